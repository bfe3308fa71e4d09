// The calendar file: what it loads, that a year comes back out as it went in, that a
// second import changes nothing, and that a bad line or a missing right changes nothing.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "schedules/calendar.h"
#include "schedules/calendarfile.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;

namespace {

// A year with a header comment and nine entries that use every kind of day, so a first import
// reports 9 changes. The clock change of 26.10 comes after the 11-dated lines, so the export is
// compared with sorted(kYear2025), not with the file itself.
const QByteArray kYear2025 = QByteArray(
    "# Производственный календарь на 2025 год\n"
    "2025-01-01 праздник Новогодние каникулы\n"
    "2025-01-07 праздник Рождество Христово\n"
    "2025-03-07 сокращённый\n"
    "2025-03-08 праздник Международный женский день\n"
    "2025-03-30 перевод -1\n"
    "2025-05-02 выходной из 2025-01-04\n"
    "2025-11-01 рабочий\n"
    "2025-11-03 выходной\n"
    "2025-10-26 перевод +1\n");

// The same year as the export writes it: in date order.
QByteArray sorted(const QByteArray &file)
{
    // The file ends in a newline, so the split leaves a trailing empty piece; removeAll drops it
    // and any blank line.
    QList<QByteArray> lines = file.split('\n');
    lines.removeAll(QByteArray());
    // The first line, the header comment, stays on top and is not sorted.
    const QByteArray head = lines.takeFirst();
    // The first 10 bytes are the ISO date, whose text order is date order. The stable sort keeps
    // lines of the same date in their input order.
    std::stable_sort(lines.begin(), lines.end(), [](const QByteArray &a, const QByteArray &b) { return a.left(10) < b.left(10); });
    return head + '\n' + lines.join('\n') + '\n';
}

// Same per-engine fixture as CalendarStore, with a CalendarTransfer for file import and export.
class CalendarFileStore : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        as(QStringLiteral("ALL"));
    }
    void as(const QString &rights) { p_->session.keeper = core::Timekeeper{2, "tk", "Табельщик", rights, "ALL", "ALL"}; }
    // Built fresh on each call, so rights set by as() apply at once.
    CalendarTransfer transfer() { return CalendarTransfer(p_->session); }
    CalendarService cal() { return CalendarService(p_->session); }

    std::unique_ptr<CoreProgram> p_;
};

TEST_P(CalendarFileStore, AnImportedYearExportsAsTheSameFileAndReimportsWithoutChange)
{
    const ImportResult first = transfer().importFile(kYear2025);
    // years lists each year the file names; here only 2025.
    EXPECT_EQ(first.years, QList<int>{2025});
    EXPECT_EQ(first.changes, 9);
    EXPECT_EQ(transfer().exportYear(2025), sorted(kYear2025));

    // What the import stored is what the calendar answers.
    EXPECT_TRUE(cal().isHoliday(Moment::date(2031, 3, 8)));
    EXPECT_TRUE(cal().isExtraDayOff(Moment::date(2025, 5, 2)));
    EXPECT_EQ(cal().upD(Moment::date(2025, 3, 30)), -1);
    EXPECT_EQ(cal().upD(Moment::date(2025, 10, 26)), 1);
    const CalendarFacts f = cal().facts(Moment::date(2025, 1, 1), Moment::date(2025, 12, 31));
    // "сокращённый" marks a shortened day; "рабочий" on 01.11, a Saturday, marks a working
    // weekend.
    EXPECT_TRUE(f.isShortened(Moment::date(2025, 3, 7)));
    EXPECT_TRUE(f.isWorkingWeekend(Moment::date(2025, 11, 1)));

    // The exported file, imported again (also by someone without any right), changes nothing.
    as(QStringLiteral("P"));
    EXPECT_EQ(transfer().importFile(transfer().exportYear(2025)).changes, 0);
    EXPECT_EQ(transfer().importFile(kYear2025).changes, 0);
    EXPECT_EQ(transfer().exportYear(2025), sorted(kYear2025));
    // Holidays hold for every year; the dated facts stay in theirs.
    EXPECT_EQ(transfer().exportYear(2026), QByteArray("# Производственный календарь на 2026 год\n"
                                                      "2026-01-01 праздник Новогодние каникулы\n"
                                                      "2026-01-07 праздник Рождество Христово\n"
                                                      "2026-03-08 праздник Международный женский день\n"));
}

// An import replaces all dated facts of each year it names; facts of other years stay.
TEST_P(CalendarFileStore, AFileIsTheWholeCalendarOfItsYear)
{
    transfer().importFile(kYear2025);
    cal().addDayOff(Moment::date(2026, 1, 9)); // another year: untouched
    // No header line and dates out of order; both are accepted.
    const QByteArray smaller = "2025-05-02 выходной\n2025-01-01 праздник Новый год\n";
    const ImportResult r = transfer().importFile(smaller);
    // Days off: the moved one replaced by a plain one (2), 2025-11-03 gone (1); marks gone
    // (2); clock changes gone (2); a description changed (1).
    EXPECT_EQ(r.changes, 8);
    EXPECT_EQ(transfer().exportYear(2025), QByteArray("# Производственный календарь на 2025 год\n"
                                                      "2025-01-01 праздник Новый год\n"
                                                      "2025-01-07 праздник Рождество Христово\n"
                                                      "2025-03-08 праздник Международный женский день\n"
                                                      "2025-05-02 выходной\n"));
    EXPECT_TRUE(cal().isExtraDayOff(Moment::date(2026, 1, 9)));
}

TEST_P(CalendarFileStore, ABadLineChangesNothingAndIsNamed)
{
    transfer().importFile(kYear2025);
    // Snapshot taken after the full year was loaded; every case is compared with it.
    const QByteArray before = transfer().exportYear(2025);
    struct Case { const char *line; const char *message; };
    const Case cases[] = {
        {"2025-02-30 праздник", "Строка 3: некорректная дата \"2025-02-30\" (нужно ГГГГ-ММ-ДД)"},
        {"25.02.2025 праздник", "Строка 3: некорректная дата \"25.02.2025\" (нужно ГГГГ-ММ-ДД)"},
        {"2025-06-11", "Строка 3: не указан вид дня"},
        {"2025-06-11 отпуск", "Строка 3: неизвестный вид дня \"отпуск\" (праздник, выходной, сокращённый, рабочий, перевод)"},
        {"2025-06-11 перевод 2", "Строка 3: после \"перевод\" ожидается -1 или +1"},
        {"2025-06-11 выходной с 2025-06-14", "Строка 3: после \"выходной\" ожидается \"из ГГГГ-ММ-ДД\" или ничего"},
        {"2025-06-11 выходной из 2025-06-11", "Строка 3: выходной не может быть перенесён на тот же день"},
        {"2025-06-11 рабочий", "Строка 3: 11.06.2025 не суббота и не воскресенье"},
        {"2025-12-31 сокращённый", "Строка 3: дата 31.12.2025 уже указана в строке 1"},
        {"2025-06-12 праздник День России и ещё очень длинный текст", "Строка 3: описание праздника длиннее 32 символов"},
        // The last line names 2 January without a description.
        {"2026-01-02 праздник Новогодние каникулы", "Строка 4: праздник 02.01 уже указан в строке 3 с другим описанием"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A good first half that would change the calendar, the bad line, a good rest.
        const QByteArray file = QByteArray("2025-12-31 выходной\n# комментарий\n") + c.line + "\n2025-01-02 праздник\n";
        try {
            transfer().importFile(file);
            ADD_FAILURE() << "accepted";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(transfer().exportYear(2025), before);
    }
}

// Holiday lines need H, day-off lines W, clock-change lines O. A file needs every right for the
// kinds it would change: H alone fails once a day-off line is added, and HW fails once a clock
// change is added.
TEST_P(CalendarFileStore, AnImportNeedsTheRightsOfWhatItChanges)
{
    struct Case { const char *rights; const char *file; bool allowed; };
    const Case cases[] = {
        {"H", "2025-06-12 праздник День России\n", true},
        {"W", "2025-06-12 праздник День России\n", false},
        {"H", "2025-06-12 праздник День России\n2025-06-13 выходной\n", false},
        {"HW", "2025-06-12 праздник День России\n2025-06-13 выходной\n", true},
        {"HW", "2025-06-12 праздник\n2025-03-30 перевод -1\n", false},
        {"O", "2025-03-30 перевод -1\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.rights) + ": " + c.file);
        // A new program per case, so each import starts on an empty calendar and an earlier
        // allowed import cannot turn a later one into a no-change.
        p_ = std::make_unique<CoreProgram>(GetParam());
        as(QString::fromUtf8(c.rights));
        bool ok = true;
        try {
            transfer().importFile(QByteArray(c.file));
        } catch (const UserError &e) {
            ok = false;
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Недостаточно прав"))) << e.text().toStdString();
        }
        EXPECT_EQ(ok, c.allowed);
        // An empty calendar exports only the header, so a refused import must leave exactly this,
        // and an allowed one must add lines.
        const QByteArray empty = "# Производственный календарь на 2025 год\n";
        if (!c.allowed)
            EXPECT_EQ(transfer().exportYear(2025), empty);
        else
            EXPECT_NE(transfer().exportYear(2025), empty);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CalendarFileStore, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

TEST(CalendarFile, AnOversizedFileIsRefusedBeforeReading)
{
    // The content is a single comment line, which would parse, so the refusal comes from the size
    // being one byte over kMaxCalendarFile.
    EXPECT_THROW(parseCalendarFile(QByteArray(kMaxCalendarFile + 1, '#')), UserError);
}

} // namespace
