/*
 * Builds the monthly second-job timesheet and writes it as an xlsx report. makeSecondJobSheet
 * picks the employees, either one or those with service history in a department during the month.
 * For each of their registrations it moves the interval onto the accounting date and trims it off
 * the planned main-job hours. It then finds the card, reads door passes from the contour's
 * readers, and measures worked, evening and night time with measureSecondJob, filling day cells
 * and totals. secondJobWorkbook lays the lines out on one sheet. writeSecondJobSheet checks that
 * the output file may be written, builds the sheet, stamps it and writes it.
 */
#include "deviations/secondjobsheet.h"

#include "access/departments.h"
#include "access/procedures.h"
#include "base/collator.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/helpers.h"
#include "base/settings.h"
#include "db/database.h"
#include "deviations/leavepassday.h"
#include "deviations/secondjob.h"
#include "timesheet/intervals.h"
#include "timesheet/normtime.h"
#include "xlsx/reportpath.h"
#include "xlsx/writer.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace tabu::deviations {

using timesheet::AddWindow;
using timesheet::AddWindows;
using Pass = timesheet::DoorEvent;

namespace {

constexpr Duration kHour = Duration::hours(1);

// Worked time as a day's cell shows it: "h:mm" with minutes, the whole hours without.
QString cellTime(Duration d)
{
    // Example: 7 h 30 min gives "7:30", 7 h 5 min gives "7:05", and exactly 8 h gives "8".
    const qint64 h = d.wholeHours();
    const qint64 m = d.wholeMinutes() % 60;
    return m != 0 ? QStringLiteral("%1:%2").arg(h).arg(m, 2, 10, QChar(u'0')) : QString::number(h);
}

qint64 hmMinutes(Duration d)
{
    // Every total is kept in whole minutes from this, so seconds never add up across days.
    return d.wholeMinutes(); // seconds dropped
}

struct Person {
    int userId = 0;
    // tabn drives the sort order; the sheet shows tabnReal.
    QString f, n, m, tabn, tabnReal;
    int professionId = 0;
    QString fullName() const { return (f + u' ' + n + u' ' + m).trimmed(); }
};

} // namespace

SecondJobSpan secondJobSpan(Moment accountingDate, Moment datBeg, Moment datEnd)
{
    // The length comes from the registration itself, so that work of exactly one day
    // keeps its 24 hours instead of collapsing to a start equal to its end.
    const Moment b = accountingDate.startOfDay() + datBeg.timeOfDay();
    // Example: a registration stored from 20:00 to 04:00 the next morning, with its accounting
    // date on another day, becomes 20:00 on the accounting date to 04:00 the following day.
    return {b, b + (datEnd - datBeg)};
}

SecondJobTime measureSecondJob(Moment day, Moment begin, Moment end, std::span<const Pass> events,
                               const AddWindows &windows, int upDown)
{
    std::vector<Pass> sorted(events.begin(), events.end());
    // Passes are ordered by time; the stable sort keeps the query's order for passes with equal
    // times.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Pass &a, const Pass &b) { return a.DT < b.DT; });
    // The breaks argument for CalcAddH is built with day in all four positions.
    const timesheet::Breaks none{day, day, day, day};
    // midnight is the end of the accounting date; crossing it is what makes a clock change apply.
    const Moment midnight = day.startOfDay().addDays(1);
    SecondJobTime t;
    bool crossesMidnight = false;
    // Each presence interval is clipped to [begin, end] before anything is added. Empty results
    // are dropped, so passes outside the span count nothing.
    auto count = [&](Moment a, Moment b) {
        if (a < begin)
            a = begin;
        if (b > end)
            b = end;
        if (!(a < b))
            return;
        t.worked += b - a;
        if (!windows.night.isOff())
            t.night += timesheet::CalcAddH(day, windows.night, a, b, none);
        if (!windows.evening.isOff())
            t.evening += timesheet::CalcAddH(day, windows.evening, a, b, none);
        // Both ends are inclusive, so an interval that ends exactly at midnight also counts as
        // crossing it.
        if (a <= midnight && midnight <= b)
            crossesMidnight = true;
    };
    bool inside = false, seenAny = false;
    Moment since;
    for (const Pass &e : sorted) {
        if (e.EV_N == Pass::kEntry) {
            // A second entry while already inside keeps the first entry's time.
            if (!inside) {
                inside = true;
                since = e.DT;
            }
        } else if (e.EV_N == Pass::kExit) {
            if (inside)
                count(since, e.DT);
            else if (!seenAny)
                count(begin, e.DT); // the entry was not recorded
            inside = false;
        }
        seenAny = true;
    }
    // A clock change is applied only when some counted interval reached midnight. For -1 worked
    // and night time go through lessClockHour. For 1 an hour is added to each of them that is
    // above zero. Evening time is left unchanged either way.
    if (crossesMidnight && (upDown == -1 || upDown == 1)) {
        if (upDown == -1) {
            t.worked = timesheet::lessClockHour(t.worked);
            t.night = timesheet::lessClockHour(t.night);
        } else {
            if (t.worked > Duration())
                t.worked += kHour;
            if (t.night > Duration())
                t.night += kHour;
        }
    }
    return t;
}

QString secondJobHours(qint64 minutes)
{
    // Hundredths of an hour, rounded half up, in integers.
    const qint64 hundredths = (minutes * 100 + 30) / 60;
    return QStringLiteral("%1,%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

SecondJobSheet makeSecondJobSheet(core::Session &s, const SecondJobSheetRequest &req,
                                  const std::function<void(int, int)> &progress)
{
    // A request needs either an employee or a positive department. An employee id must be
    // positive, and the contour must always be positive.
    if (!req.userId && (!req.department || *req.department <= 0))
        throw UserError(kSecondJobNoDepartment);
    if (req.userId && *req.userId <= 0)
        throw UserError(kSecondJobNoEmployee);
    if (req.contour <= 0)
        throw UserError(kSecondJobNoContour);
    db::Database &v = *s.vorta;
    db::Database &t = *s.timesheet;

    SecondJobSheet sheet;
    sheet.month = req.month.startOfMonth();
    sheet.selectionName = req.selectionName;
    const Moment d1 = sheet.month;
    // d2 is the first day of the next month and serves as the exclusive bound for registrations;
    // lastDay bounds the service history.
    const Moment d2 = d1.addMonths(1);
    const Moment lastDay = d2.addDays(-1);

    // Parameters of the timesheet database.
    const core::Parameters params = core::readParameters(t);
    AddWindows windows;
    windows.night = AddWindow::fromParams(params.nightOn, params.nightBegin, params.nightLength);
    windows.evening = AddWindow::fromParams(params.eveningOn, params.eveningBegin, params.eveningLength);
    QString nmEv, nmNight;
    {
        db::Query q(t, QStringLiteral("select NmEv, NmNight, RULang from TABU_PARAMS"));
        q.exec();
        // Only the first parameters row is read. Without one, the evening and night labels stay
        // empty and the language keeps its default.
        if (q.next()) {
            nmEv = q.text(0).trimmed();
            nmNight = q.text(1).trimmed();
            sheet.lang = xlsx::langFromParameter(q.text(2).trimmed());
        }
    }
    // The key has no year, so each entry repeats every year. Example: the 1st of May is stored as
    // 501.
    QSet<int> holidays; // month * 100 + day
    {
        db::Query q(t, QStringLiteral("select M, D from TABU_HLDTAB"));
        q.exec();
        while (q.next())
            holidays.insert(int(q.integer(0)) * 100 + int(q.integer(1)));
    }
    auto isHoliday = [&](Moment d) { return holidays.contains(d.month() * 100 + d.day()); };
    std::map<qint64, int> clockChanges; // day number -> UpDown
    {
        db::Query q(t, QStringLiteral("select DAT, UpDown from TABU_SUMMERTIME where DAT >= :pD1 and DAT <= :pD2"));
        // The range reaches 31 days past each end of the month; lookups later use each
        // registration's accounting date. UpDown is clamped to -1, 0 or 1.
        q.bind(QStringLiteral(":pD1"), d1.addDays(-31)).bind(QStringLiteral(":pD2"), d2.addDays(31)).exec();
        while (q.next())
            if (const auto d = q.moment(0))
                clockChanges[d->startOfDay().dayNumber()] = std::clamp(int(q.integer(1)), -1, 1);
    }
    std::vector<int> readers;
    {
        db::Query q(v, QStringLiteral("select SNS_N from TABU_D_IN_KONT where COD_KONT = :pK"));
        q.bind(QStringLiteral(":pK"), req.contour).exec();
        while (q.next())
            readers.push_back(int(q.integer(0)));
        // The readers are sorted so that binary_search can filter passes below.
        std::sort(readers.begin(), readers.end());
    }

    // The employees: one, or everyone with service history in the department (sub-tree)
    // during the month, each once by id, so that namesakes keep their own lines.
    std::vector<Person> people;
    {
        QList<int> deps;
        if (!req.userId) {
            // In sub-tree mode the department ids come from FindDepChild's comma list. When that
            // list is empty, or sub-tree mode is off, the department alone is used.
            if (req.subtree) {
                for (const QString &c : access::FindDepChild(v, *req.department).split(u',', Qt::SkipEmptyParts))
                    deps.push_back(c.toInt());
            }
            if (deps.isEmpty())
                deps.push_back(*req.department);
        }
        std::map<int, std::pair<Moment, Person>> latest; // the last history row of the month
        auto take = [&](db::Query &q) {
            q.bind(QStringLiteral(":pD1"), d1).bind(QStringLiteral(":pD2"), lastDay).exec();
            while (q.next()) {
                Person p;
                p.userId = int(q.integer(0));
                p.f = q.text(1);
                p.n = q.text(2);
                p.m = q.text(3);
                p.tabn = q.text(4);
                p.tabnReal = q.text(5);
                p.professionId = int(q.integer(6));
                const Moment start = q.moment(7).value_or(Moment());
                auto it = latest.find(p.userId);
                // Per employee, the history row with the latest DATE_START wins; with `<=`, a tie
                // goes to the row read later. A missing DATE_START compares as Moment().
                if (it == latest.end() || it->second.first <= start)
                    latest[p.userId] = {start, p};
            }
        };
        const QString sql = QStringLiteral(
            "select p.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN, p.TABN_REAL, h.PROFESSION_ID, h.DATE_START\n"
            "from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID\n"
            "where %1 and h.DATE_START <= :pD2 and (h.DATE_END is null or h.DATE_END >= :pD1)");
        if (req.userId) {
            db::Query q(v, sql.arg(QStringLiteral("h.USER_ID = :pX")));
            q.bind(QStringLiteral(":pX"), *req.userId);
            take(q);
            // An employee with no history in the month still gets a line, without a position, from
            // PERSONNEL; an unknown id throws kEmployeeNotFound.
            if (latest.empty()) {
                // Not in any department this month: still his line, without a position.
                db::Query e(v, QStringLiteral("select USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL from PERSONNEL "
                                              "where USER_ID = :pX"));
                e.bind(QStringLiteral(":pX"), *req.userId).exec();
                if (!e.next())
                    throw UserError(kEmployeeNotFound);
                Person p;
                p.userId = *req.userId;
                p.f = e.text(1);
                p.n = e.text(2);
                p.m = e.text(3);
                p.tabn = e.text(4);
                p.tabnReal = e.text(5);
                latest[p.userId] = {Moment(), p};
            }
        } else {
            for (int dep : deps) {
                db::Query q(v, sql.arg(QStringLiteral("h.DEPARTMENT_ID = :pX")));
                q.bind(QStringLiteral(":pX"), dep);
                take(q);
            }
        }
        for (auto &[id, row] : latest)
            people.push_back(row.second);
        // With the "FIO" setting, lines sort by surname, then first name, then id. Otherwise they
        // sort by tabn, numerically when both parse and differ (so "9" comes before "10"), else by
        // collated text, then by id.
        const bool byName = s.ini && s.ini->readString(ini::kReports, QStringLiteral("Сортировка")) == u"FIO";
        const QCollator coll = russianCollator();
        std::stable_sort(people.begin(), people.end(), [&](const Person &a, const Person &b) {
            if (byName) {
                if (const int c = coll.compare(a.f, b.f))
                    return c < 0;
                if (const int c = coll.compare(a.n, b.n))
                    return c < 0;
            } else if (a.tabn != b.tabn) {
                bool okA = false, okB = false;
                const qint64 na = a.tabn.toLongLong(&okA), nb = b.tabn.toLongLong(&okB);
                if (okA && okB && na != nb)
                    return na < nb;
                return coll.compare(a.tabn, b.tabn) < 0;
            }
            return a.userId < b.userId;
        });
    }

    std::map<int, QString> professions;
    // Profession names are looked up once per id and cached; ids of 0 or less give an empty
    // position.
    auto professionName = [&](int id) -> QString {
        if (id <= 0)
            return {};
        auto it = professions.find(id);
        if (it == professions.end()) {
            db::Query q(v, QStringLiteral("select NAME from PROFESSION where PROFESSION_ID = :pP"));
            q.bind(QStringLiteral(":pP"), id);
            it = professions.emplace(id, q.scalar().toString()).first;
        }
        return it->second;
    };

    access::SqlProcedures procs(v);
    const int total = int(people.size());
    int done = 0;
    for (const Person &p : people) {
        // Progress reports the count already done before each employee, and a final call reports
        // total of total.
        if (progress)
            progress(done++, total);
        // In single-employee mode a non-empty selection name replaces the name built from the
        // record.
        const QString fio = req.userId && !req.selectionName.isEmpty() ? req.selectionName : p.fullName();
        SecondJobLine line;
        line.userId = p.userId;
        line.tabn = p.tabnReal;
        line.fullName = fio;
        line.position = professionName(p.professionId);

        db::Query q(t,
                    QStringLiteral("select DAT, DatBeg, DatEnd, TEven, TNight from TABU_PLURAL\n"
                                   "where USER_ID = :pID and DatBeg < :pD2 and DatEnd > :pD1 order by DatBeg, CODE"));
        q.bind(QStringLiteral(":pID"), p.userId)
            .bind(QStringLiteral(":pD1"), d1)
            .bind(QStringLiteral(":pD2"), d2)
            .exec();
        struct Reg {
            Moment dat, beg, end;
            bool even, night;
        };
        std::vector<Reg> regs;
        while (q.next()) {
            const auto a = q.moment(0), b = q.moment(1), e = q.moment(2);
            // Rows with a missing moment, or with an end not after the start, are dropped.
            if (a && b && e && *b < *e)
                regs.push_back({a->startOfDay(), *b, *e, q.integer(3) == 1, q.integer(4) == 1});
        }
        // An employee with no usable registrations gets a line only when the sheet is for that one
        // employee.
        if (regs.empty()) {
            if (req.userId)
                sheet.lines.push_back(std::move(line));
            continue;
        }
        for (const Reg &r : regs) {
            const Moment A = r.dat;
            const bool fHol = isHoliday(A);
            SecondJobSpan span = secondJobSpan(A, r.beg, r.end);
            if (const auto sd = storedDay(s, p.userId, A)) {
                const PlannedSpan plan = plannedSpan(*sd);
                // On overlap a message is recorded, then the span is cut. A span wholly inside the
                // plan is skipped; one starting inside keeps only the part after plan.end; any
                // other keeps only the part before plan.start. Example, plan 08:00–17:00:
                // 15:00–19:00 becomes 17:00–19:00, and 06:00–19:00 becomes 06:00–08:00.
                if (span.begin < plan.end && plan.start < span.end) {
                    sheet.messages.push_back(A.toString(u"dd.MM.yy") + u' ' + fio + QStringLiteral(" рабочий график (")
                                             + plan.start.toString(kTimeFormat) + QStringLiteral(" - ")
                                             + plan.end.toString(kTimeFormat)
                                             + QStringLiteral(") пересекается с графиком на совместительство (")
                                             + span.begin.toString(kTimeFormat) + QStringLiteral(" - ")
                                             + span.end.toString(kTimeFormat) + QStringLiteral(")!"));
                    if (span.begin >= plan.start && span.end <= plan.end)
                        continue;
                    if (span.begin >= plan.start)
                        span.begin = plan.end;
                    else
                        span.end = plan.start;
                }
            }
            const Moment dayEnd = A + Duration::hours(23) + Duration::minutes(59) + Duration::seconds(59)
                                  + Duration::ms(59);
            // Cards are looked up over the whole accounting date, from its midnight to dayEnd.
            const access::UserCards cards = procs.FindUserCard(A, dayEnd, p.userId);
            // With no first card the registration is skipped with a message: bCard above 0 gives
            // the blocked text, otherwise the not-issued text.
            if (cards.card1 == 0) {
                sheet.messages.push_back(cards.bCard > 0
                                             ? A.toShortDate() + QStringLiteral(" карта сотрудника ") + fio
                                                   + QStringLiteral(" была заблокирована.")
                                             : A.toShortDate() + QStringLiteral(" сотруднику ") + fio
                                                   + QStringLiteral(" в \"Картовед\" не была выдана карта."));
                continue;
            }
            std::vector<Pass> events;
            {
                db::Query e(v, QStringLiteral("select DT, EV_N, POBJ_N from LOGTAB where CLI_N in (:pC1, :pC2)\n"
                                              "and DT >= :pE1 and DT <= :pE2 and EV_N in (7, 8) order by DT, N"));
                e.bind(QStringLiteral(":pC1"), cards.card1)
                    .bind(QStringLiteral(":pC2"), cards.card2 != 0 ? cards.card2 : cards.card1)
                    .bind(QStringLiteral(":pE1"), span.begin - Duration::days(1))
                    .bind(QStringLiteral(":pE2"), span.end + Duration::days(1))
                    .exec();
                while (e.next()) {
                    // Only passes whose POBJ_N is one of the contour's readers are kept.
                    if (!std::binary_search(readers.begin(), readers.end(), int(e.integer(2))))
                        continue;
                    events.push_back({e.moment(0).value_or(Moment()), uint8_t(e.integer(1))});
                }
            }
            const auto cc = clockChanges.find(A.dayNumber());
            SecondJobTime time = measureSecondJob(A, span.begin, span.end, events, windows,
                                                  cc == clockChanges.end() ? 0 : cc->second);
            // Evening and night time count only when the registration's flags ask for them.
            if (!r.even)
                time.evening = Duration();
            if (!r.night)
                time.night = Duration();
            const qint64 worked = hmMinutes(time.worked);
            // Less than one whole minute of work leaves the cell empty and does not count a day.
            if (worked <= 0)
                continue;
            ++line.workedDays;
            line.totalMinutes += worked;
            if (fHol)
                line.holidayMinutes += worked;
            QString text = cellTime(time.worked);
            // Evening time appears in the cell and the totals only when the parameters enable it,
            // the registration asks for it, and at least a minute was measured; night time follows
            // the same rule.
            if (params.eveningOn && r.even && hmMinutes(time.evening) > 0) {
                line.eveningMinutes += hmMinutes(time.evening);
                text += u' ' + nmEv + cellTime(time.evening);
            }
            if (params.nightOn && r.night && hmMinutes(time.night) > 0) {
                line.nightMinutes += hmMinutes(time.night);
                text += u' ' + nmNight + cellTime(time.night);
            }
            // The cell is indexed by the accounting date's day, 0 to 30. A second registration on
            // the same date overwrites the text, while the totals include both.
            line.days[size_t(A.day() - 1)] = text;
        }
        sheet.lines.push_back(std::move(line));
    }
    if (progress)
        progress(total, total);
    return sheet;
}

xlsx::Workbook secondJobWorkbook(const SecondJobSheet &sheet, const QString &generated)
{
    using xlsx::Text;
    const xlsx::Lang lang = sheet.lang;
    auto tr = [&](const char *ru, const char *uk) { return xlsx::text(lang, Text{ru, uk}); };
    xlsx::Workbook book;
    xlsx::Sheet &s = book.addSheet(QStringLiteral("Rep"));
    const xlsx::Style title = xlsx::Style().setBold().setFontSize(12);
    const xlsx::Style head = xlsx::Style()
                                 .setFontSize(8)
                                 .setBold()
                                 .setBorders(xlsx::Border::Thin)
                                 .setAlign(xlsx::HAlign::Center, xlsx::VAlign::Center)
                                 .setWrap();
    const xlsx::Style cell = xlsx::Style().setFontSize(8).setBorders(xlsx::Border::Thin).setWrap();
    const xlsx::Style centred =
        xlsx::Style().setFontSize(8).setBorders(xlsx::Border::Thin).setAlign(xlsx::HAlign::Center).setWrap();
    const xlsx::Style foot = xlsx::Style().setFontSize(8);

    const int year = sheet.month.year(), month = sheet.month.month();
    s.set(
        0, 0,
        lang == xlsx::Lang::Russian
            ? QStringLiteral("Табель на совместительство за %1 %2г.")
                  .arg(xlsx::monthName(lang, month).toLower())
                  .arg(year)
            : QStringLiteral("Табель на сумістництво за %1 %2р.").arg(xlsx::monthName(lang, month).toLower()).arg(year),
        title);
    s.set(1, 0, sheet.selectionName, xlsx::Style().setBold());
    // Header rows 3 and 4 of the sheet.
    s.set(2, 0, tr("№ п/п", "№ п/п"), head);
    s.set(2, 1, tr("Таб. №", "Таб. №"), head);
    s.set(2, 2, tr("ФИО", "ПІБ"), head);
    s.set(2, 3, tr("Должность", "Посада"), head);
    s.set(2, 4, tr("ЧИСЛА МЕСЯЦА", "ЧИСЛА МІСЯЦЯ"), head);
    s.set(2, 35, tr("Отработано по совместительству", "Відпрацьовано за сумісництвом"), head);
    for (int c = 0; c < 4; ++c) {
        s.set(3, c, xlsx::Value(), head);
        s.merge(xlsx::Range(2, c, 3, c));
    }
    s.merge(xlsx::Range(2, 4, 2, 34));
    s.merge(xlsx::Range(2, 35, 2, 39));
    for (int d = 1; d <= 31; ++d)
        s.set(3, 3 + d, d, head);
    s.set(3, 35, tr("дней", "днів"), head);
    s.set(3, 36, tr("часов", "часів"), head);
    s.set(3, 37, tr("ночных", "нічних"), head);
    s.set(3, 38, tr("вечерних", "вечірніх"), head);
    s.set(3, 39, tr("праздничных", "святкових"), head);
    s.setColumnWidth(0, 4);
    s.setColumnWidth(1, 8);
    s.setColumnWidth(2, 28);
    s.setColumnWidth(3, 18);
    s.setColumnWidth(4, 34, 5.5);
    s.setColumnWidth(35, 39, 8);
    // Freezing at 4, 4 keeps both header rows and the four person columns in view while scrolling.
    s.freeze(4, 4);

    int row = 4;
    for (const SecondJobLine &l : sheet.lines) {
        // Data starts at row 4, so row - 3 numbers the lines from 1.
        s.set(row, 0, row - 3, centred);
        s.set(row, 1, l.tabn, centred);
        s.set(row, 2, l.fullName, cell);
        s.set(row, 3, l.position, cell);
        for (int d = 0; d < 31; ++d)
            s.set(row, 4 + d, l.days[size_t(d)], centred);
        s.set(row, 35, l.workedDays, centred);
        // The hour totals are shown as hundredths of an hour by secondJobHours, not in the cells'
        // h:mm form.
        s.set(row, 36, secondJobHours(l.totalMinutes), centred);
        s.set(row, 37, secondJobHours(l.nightMinutes), centred);
        s.set(row, 38, secondJobHours(l.eveningMinutes), centred);
        s.set(row, 39, secondJobHours(l.holidayMinutes), centred);
        ++row;
    }
    // One blank row separates the last line from the signature rows.
    const int r = row + 1;
    s.set(
        r, 3,
        tr("Начальник цеха _____________________  /__________/", "Начальник цеху _____________________  /__________/"),
        foot);
    s.set(r, 24,
          tr("Распределитель работ _____________________  /__________/",
             "Розподілювач робіт _____________________  /__________/"),
          foot);
    s.set(r + 2, 3,
          tr("Инспектор ОК   _______________________  /__________/",
             "Інспектор ВК   _______________________  /__________/"),
          foot);
    s.set(r + 5, 0, generated, foot);
    s.pageSetup().orientation = xlsx::Orientation::Landscape;
    s.pageSetup().paper = xlsx::paper::kA4;
    s.pageSetup().fitWide = 1;
    return book;
}

QString secondJobSheetPath(const QString &folder, Moment month, const QString &name)
{
    const QString base = QStringLiteral("Табель на совместительство за ")
                         + xlsx::monthName(xlsx::Lang::Russian, month.month()).toLower() + u' '
                         + QString::number(month.year()) + u' ' + name;
    // The name combines the Russian month name, the year and the selection name; DelForbidSimbol
    // is passed along to reportPath.
    return xlsx::reportPath(folder, base, QStringLiteral("xlsx"), &DelForbidSimbol);
}

SecondJobSheet writeSecondJobSheet(core::Session &s, const SecondJobSheetRequest &req, const QString &path,
                                   Interaction &ui, bool replace)
{
    OutputFileOptions options;
    options.protectedFiles = s.protectedFiles();
    options.replace = replace;
    // When the file may not be written, an empty sheet is returned and nothing is built.
    if (!mayWriteOutputFile(path, options, ui))
        return {};
    SecondJobSheet sheet = makeSecondJobSheet(s, req);
    const Moment now = s.clock->now();
    // The stamp follows the sheet's language and includes the build time and the first 11
    // characters of the version text.
    const QString generated = (sheet.lang == xlsx::Lang::Russian ? QStringLiteral("Сформирован ")
                                                                 : QStringLiteral("Сформований "))
                              + now.toString(u"dd.MM.yyyy h:mm") + QStringLiteral(" модулем \"Табулон\" ")
                              + s.versionText().left(11);
    xlsx::writeWorkbook(secondJobWorkbook(sheet, generated), path, options);
    return sheet;
}

} // namespace tabu::deviations
