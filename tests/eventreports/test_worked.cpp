// The worked-time report over a small department tree: workbooks read back through the
// reader, on both engines.
#include "../timesheet/dayworld.h"
#include "eventreports/worked.h"
#include "base/errors.h"
#include "base/interaction.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::eventreports;
using tabu::test::DayWorld;

// Lets gtest print QString values as quoted UTF-8 text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The surname is kept and followed by initials of the parts that exist. Extra spaces are ignored,
// and a blank name gives an empty string.
TEST(ShortName, InitialsOnlyForPartsThatExist)
{
    const std::pair<QString, QString> cases[] = {
        {"Иванов Иван Петрович", "Иванов И.П."},
        {"Иванов  Иван ", "Иванов И."},
        {"Иванов", "Иванов"},
        {"  ", ""},
    };
    for (const auto &[fio, expected] : cases)
        EXPECT_EQ(shortName(fio), expected) << fio.toStdString();
}

// hmm prints a time of day without a leading zero on the hour. hhmm prints a duration with at
// least two-digit hours. hoursMinutes takes a minute count and prints short hours. Both duration
// forms go past 24 hours, for example 2880 minutes gives 48:00, and a negative count gives 0:00.
TEST(ClockTexts, HoursAndMinutesAsTheReportsWriteThem)
{
    const Moment day = Moment::date(2024, 3, 12);
    const std::tuple<Moment, QString> moments[] = {
        {day, "0:00"}, {day + Duration::minutes(9 * 60 + 5), "9:05"}, {day + Duration::minutes(23 * 60 + 59), "23:59"},
    };
    for (const auto &[m, expected] : moments)
        EXPECT_EQ(hmm(m), expected) << expected.toStdString();
    const std::tuple<int64_t, QString, QString> durations[] = {
        {0, "00:00", "0:00"},         {7, "00:07", "0:07"},        {60, "01:00", "1:00"},
        {605, "10:05", "10:05"},      {2879, "47:59", "47:59"},    {2880, "48:00", "48:00"},
        {100 * 60 + 1, "100:01", "100:01"},
    };
    for (const auto &[minutes, twoDigits, short_] : durations) {
        EXPECT_EQ(hhmm(Duration::minutes(minutes)), twoDigits) << minutes;
        EXPECT_EQ(hoursMinutes(minutes), short_) << minutes;
    }
    EXPECT_EQ(hoursMinutes(-65), "0:00");
}

TEST(LevelTotals, ClosesDeepestFirstAndCarriesIntoAncestors)
{
    // A(0) > B(1) > C(2) > E(3), then D(1): E, C, B close before D; D and A at the end.
    LevelTotals t;
    // Builds a value set with only the plan column filled, so each node's share can be traced.
    auto one = [](double v) {
        WorkedValues x{};
        x[WPlan] = v;
        return x;
    };
    std::vector<std::pair<int, double>> closed;
    auto note = [&](const std::vector<std::pair<int, WorkedValues>> &c) {
        for (const auto &[n, v] : c)
            closed.emplace_back(n, v[WPlan]);
    };
    // The comma operator records what open() closed before add() puts the value into the newly
    // opened node.
    note(t.open(1, 0)), t.add(one(1));
    note(t.open(2, 1)), t.add(one(2));
    note(t.open(3, 2)), t.add(one(4));
    note(t.open(5, 3)), t.add(one(8));
    // Opening D at level 1 closes E with 8, C with 4+8 = 12 and B with 2+12 = 14, deepest first.
    // Each closed total is carried into its parent.
    note(t.open(4, 1)), t.add(one(16));
    // closeAll closes D with 16 and then A with 1+14+16 = 31.
    note(t.closeAll());
    const std::vector<std::pair<int, double>> expected{{5, 8}, {3, 12}, {2, 14}, {4, 16}, {1, 31}};
    EXPECT_EQ(closed, expected);
}

// Runs once per engine. The tree under department 30 has one employee in each department, all
// planned on the world's day, which the report paths show as 12.03.2024.
class Worked : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        w->session.reportFolder = w->dir.path() + u'/';
        w->session.programFolder = w->dir.path() + u'/';
        db::Database &v = w->vorta.db();
        // 30 Цех сборки > 40 Участок > 50 Бригада; 60 Склад under 30.
        for (auto [code, name, parent, pos] : {std::tuple{40, "Участок", 30, 1}, std::tuple{50, "Бригада", 40, 1},
                                               std::tuple{60, "Склад", 30, 2}}) {
            db::Query(v, "insert into DEPARTMENT (CODE, NAME, P_IN, R_OUT, MAX_AB, COD_KONT) values (:c, :n, 0, 0, 0, 5)")
                .bind(":c", code)
                .bind(":n", QString::fromUtf8(name))
                .exec();
            db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:c, :p, :pos)")
                .bind(":c", code)
                .bind(":p", parent)
                .bind(":pos", pos)
                .exec();
        }
        w->addEmployee(31, "Андреев");
        w->addEmployee(41, "Борисов", false, 40);
        w->addEmployee(51, "Волков", false, 50);
        w->addEmployee(61, "Григорьев", false, 60);
        for (int id : {31, 41, 51, 61})
            w->plan(id, w->day);
        w->visit(31, 8, 0, 17, 0);  // a full day
        // 41 never comes
        w->visit(51, 9, 0, 17, 0);  // an hour late
        // Type 3 is given to 61 for the day; it is expected in the sick column, not as worked
        // time.
        w->absenceType(3, "Б", false, false, false);
        w->absence(61, 3, w->day, w->day); // sick, not counted as work
    }

    // A one-day request for department 30 with its children. detail decides whether the Detail
    // sheet gets deviation rows.
    WorkedRequest request(bool detail)
    {
        WorkedRequest r;
        r.department = DayWorld::kDep;
        r.withChildren = true;
        r.from = r.to = w->day;
        r.detail = detail;
        return r;
    }

    // Column A of the summary sheet from the first data row, and the row of a name.
    static QStringList firstColumn(const xlsx::Sheet &sh)
    {
        QStringList out;
        // Reads from row 6, 0-based 5, down to the first empty cell of column A, so the list ends
        // at the first gap.
        for (int r = 5; !sh.value(r, 0).isEmpty(); ++r)
            out << sh.value(r, 0).text();
        return out;
    }

    std::unique_ptr<DayWorld> w;
    ScriptedInteraction ui;
};

TEST_P(Worked, NestedDepartmentsWithTotalsAtEveryLevel)
{
    // FNight and FEven set to '1' keep the night and evening columns G and H. The next test clears
    // them, and the later columns then shift two to the left.
    db::Query(w->tab.db(), "update TABU_PARAMS set FNight='1', FEven='1'").exec();
    WorkedService svc(w->session);
    const QString path = svc.make(request(true), ui);
    EXPECT_TRUE(path.endsWith("Отчет об отработанном времени 12.03.2024-12.03.2024 Цех сборки.xlsx"))
        << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw file bytes are searched for the chart part's name, which the zip container stores
    // uncompressed in its headers.
    EXPECT_TRUE(f.readAll().contains("xl/charts/chart1.xml")) << "the chart part is written";
    const xlsx::Workbook book = xlsx::readWorkbook(path);
    const xlsx::Sheet &rep = *book.findSheet(u"Rep");
    EXPECT_EQ(rep.value(0, 0).text(), "Отчет об отработанном времени за период с 12.03.2024 по 12.03.2024");
    // Each department row is followed by its employees, then its subdepartments, and its total
    // comes after all of them. Totals therefore close deepest first, as in LevelTotals.
    EXPECT_EQ(firstColumn(rep), (QStringList{"Цех сборки", "31", "Участок", "41", "Бригада", "51",
                                              "Бригада:  ИТОГО", "Участок:  ИТОГО", "Склад", "61",
                                              "Склад:  ИТОГО", "Цех сборки:  ИТОГО"}));
    // All columns: D plan, E fact, F delta, G night, H evening, I holiday, J overtime,
    // K by order, L attendances, M sick, N absent, O and P late.
    auto num = [&](int row, int col) { return rep.value(5 + row, col).number(); };
    EXPECT_EQ(num(1, 3), 8.0);
    EXPECT_EQ(num(1, 4), 8.0);
    // Андреев worked his full 8 planned hours, so nothing is written for the deviation.
    EXPECT_TRUE(rep.value(6, 5).isEmpty()) << "no deviation written";
    EXPECT_EQ(num(1, 11), 1.0);
    EXPECT_EQ(num(3, 3), 8.0);     // Борисов planned, absent
    EXPECT_TRUE(rep.value(8, 4).isEmpty());
    EXPECT_EQ(num(3, 11), 0.0);     // attendances are always written
    EXPECT_EQ(num(3, 13), 1.0);
    // Arriving at 9:00 and leaving at 17:00 gives 7 hours. Both lateness columns hold 1.
    EXPECT_EQ(num(5, 4), 7.0);     // Волков an hour late
    EXPECT_EQ(num(5, 14), 1.0);
    EXPECT_EQ(num(5, 15), 1.0);
    EXPECT_EQ(num(9, 12), 1.0);    // Григорьев sick
    // Totals: Участок holds Бригада, Цех сборки holds everything.
    EXPECT_EQ(num(7, 3), 16.0);
    EXPECT_EQ(num(7, 4), 7.0);
    EXPECT_EQ(num(7, 5), -9.0);
    // Цех сборки: the four plans of 8 give 32, the facts 8+7 give 15, and the two attendances come
    // from 31 and 51. The sick, absent and late counts are one each.
    EXPECT_EQ(num(11, 3), 32.0);
    EXPECT_EQ(num(11, 4), 15.0);
    EXPECT_EQ(num(11, 11), 2.0);
    EXPECT_EQ(num(11, 12), 1.0);
    EXPECT_EQ(num(11, 13), 1.0);
    EXPECT_EQ(num(11, 14), 1.0);

    const xlsx::Sheet &det = *book.findSheet(u"Detail");
    EXPECT_EQ(det.value(0, 1).text(), "Отклонения от рабочих графиков за период с 12.03.2024 по 12.03.2024");
    // Борисов missed the whole day, Волков came late.
    EXPECT_EQ(det.value(4, 0).text(), "Участок");
    EXPECT_EQ(det.value(4, 3).text(), "Борисов И.П.");
    EXPECT_EQ(det.value(4, 13).text(), "да");
    // Wolkov's row holds his 9:00 arrival and the 1:00 of lateness. Андреев has no deviation, so
    // the list ends on row 7.
    EXPECT_EQ(det.value(5, 3).text(), "Волков И.П.");
    EXPECT_EQ(det.value(5, 5).text(), "9:00");
    EXPECT_EQ(det.value(5, 6).text(), "1:00");
    EXPECT_TRUE(det.value(6, 0).isEmpty());
}

// The parameters are changed after the request is built and still take effect, so make() reads
// them when it runs.
TEST_P(Worked, TotalsOnlyAndUkrainianAndMinutesTolerance)
{
    db::Query(w->tab.db(), "update TABU_PARAMS set RULang='0'").exec();
    WorkedService svc(w->session);
    WorkedRequest r = request(false);
    db::Query(w->tab.db(), "update TABU_PARAMS set FNight='0', FEven='0'").exec();
    r.toleranceMinutes = 60; // the hour late is within the tolerance now
    const xlsx::Workbook book = xlsx::readWorkbook(svc.make(r, ui));
    const xlsx::Sheet &rep = *book.findSheet(u"Rep");
    EXPECT_EQ(rep.value(0, 0).text(), "Звіт про відпрацьований час за період з 12.03.2024 по 12.03.2024");
    // Without detail, column A holds only the total rows, in the same deepest-first order and with
    // the Ukrainian word for total.
    EXPECT_EQ(firstColumn(rep), (QStringList{"Бригада:  ПІДСУМОК", "Участок:  ПІДСУМОК", "Склад:  ПІДСУМОК",
                                              "Цех сборки:  ПІДСУМОК"}));
    // Night and evening columns dropped: the attendances move from L to J, lateness from O to M.
    EXPECT_EQ(rep.value(8, 9).number(), 2.0);
    EXPECT_TRUE(rep.value(8, 12).isEmpty()) << "no lateness beyond 60 minutes";
    const xlsx::Sheet &det = *book.findSheet(u"Detail");
    // Without detail, the Detail sheet has no deviation rows.
    EXPECT_TRUE(det.value(4, 0).isEmpty());
}

TEST_P(Worked, Refusals)
{
    WorkedService svc(w->session);
    // Calls build() rather than make(), so only the request checks run, and returns the refusal
    // text or an empty string.
    auto refusal = [&](const WorkedRequest &r) {
        try {
            svc.build(r);
        } catch (const UserError &e) {
            return e.text();
        }
        return QString();
    };
    WorkedRequest r = request(true);
    r.department = 0;
    EXPECT_EQ(refusal(r), "Выберите подразделение!");
    r = request(true);
    // A period ending the day before it starts is refused.
    r.to = r.from.addDays(-1);
    EXPECT_EQ(refusal(r), "Некорректно определён период!");
    r = request(true);
    r.allOwn = true; // the administrator works with all departments
    // Only the first 35 characters are compared, enough to identify the refusal of the "По
    // подотчетным" option.
    EXPECT_EQ(refusal(r).left(35), "Выбор опции \"По подотчетным\" запрещ");
}

// Names each instance after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, Worked, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
