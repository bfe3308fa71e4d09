/*
 * Builds two one-day reports per department from the employees' door events and schedules, and
 * lays each out as a workbook. presence checks every employee at a given moment and sorts him into
 * present on or off schedule, at lunch, absent with a reason, or unexplained, keeping
 * per-department counts and name lists. dailyAbsence looks at a whole date and counts who came and
 * who was absent by absence type, leave pass or no reason. Both first call departments, which
 * checks the report right and resolves the department list, then walk each employee day through
 * forEachEmployeeDay, keeping each message once through a QSet.
 */
#include "eventreports/presence.h"

#include "base/errors.h"
#include "db/database.h"
#include "timesheet/employeeday.h"
#include "xlsx/style.h"

#include <QSet>

#include <numeric>

namespace tabu::eventreports {

namespace {

using xlsx::Lang;
using xlsx::Text;
using timesheet::EmployeeDayInput;

// One title per sheet, in the order Rep, Absent, Shedul, Present, Ill in which presenceWorkbook
// creates the sheets; each title ends in a space before the date and time.
constexpr Text kPresenceTitles[5] = {
    {"Наличие сотрудников на рабочих местах ", "Присутність працівників на робочих місцях "},
    {"Список отсутствующих по невыясненным причинам ", "Перелік відсутніх з нез'ясованих причин "},
    {"Список присутствующих вне графика ", "Перелік присутніх поза графіком "},
    {"Список всех присутствующих ", "Перелік всіх присутніх "},
    {"Список отсутствующих по уважительным причинам ", "Перелік відсутніх з поважних причин "},
};
constexpr Text kLeavePass{"увольнительная ", "записка про звільнення "};
constexpr Text kTotal{"ИТОГО", "ПІДСУМОК"};
constexpr Text kDailyTitle{"Суточный рапорт об отсутствующих с указанием причин",
                           "Добовий рапорт про відсутніх з наведенням причин"};
constexpr Text kNoSchedules{"(без учета рабочих графиков)", "(не враховуючи робочі графіки)"};
constexpr Text kDailyPass{";увольнительная записка ", ";звільнювальна записка "};
constexpr Text kUnexplained{";по невыясненным причинам", ";з невідомих причин"};
constexpr Text kOnDayOff{" (в выходной)", " (у вихідний)"};
constexpr Text kDailyTotal{"Итого", "Всього"};

QString noDoors(const QString &dep)
{
    return QStringLiteral("ВНИМАНИЕ! Входной контур по умолчанию для подразделения \"") + dep
           + QStringLiteral("\" не содержит ни одной двери.");
}

// True only when a contour is set (CDKont not -1) and its reader list is present and non-empty;
// departments failing this are left out of both reports.
bool contourHasDoors(const timesheet::DayContext &ctx)
{
    const auto it = ctx.contourReaders.find(ctx.CDKont);
    return ctx.CDKont != -1 && it != ctx.contourReaders.end() && !it->second.empty();
}

// The planned start and end through hmm, joined by a dash, as shown in the lists' schedule column.
QString scheduleText(const timesheet::EmployeeDayOutcome &out)
{
    return hmm(out.plan.in) + u'-' + hmm(out.plan.out);
}

// Each diary message is prefixed with the department and added once per report, in the order first
// met.
void noteErrors(QStringList &errors, QSet<QString> &seen, const QString &dep, const timesheet::EmployeeDayOutcome &o)
{
    for (const timesheet::DiaryEntry &e : o.errors) {
        const QString msg = dep + QStringLiteral(". ") + e.text.trimmed();
        if (!seen.contains(msg)) {
            seen.insert(msg);
            errors << msg;
        }
    }
}

// Rows are 0-based in the sheet calls and 1-based in the formula: with columnName(col) as C, rows
// 5 to 7 give "SUM(C6:C8)".
QString sumFormula(int col, int firstRow, int lastRow)
{
    const QString c = xlsx::columnName(col);
    return QStringLiteral("SUM(%1%2:%1%3)").arg(c).arg(firstRow + 1).arg(lastRow + 1);
}

} // namespace

std::vector<int> PresenceService::departments(int dep, bool allOwn, bool withChildren, QString *name)
{
    // The right is checked first. For all own departments the name is not written, and the base
    // names match this by leaving the name out. Otherwise a non-zero department passing
    // requireDepartment is required, name must not be null, and the list may include the
    // department's children.
    requireReportRight(s_);
    if (allOwn)
        return ownDepartments(s_);
    if (dep == 0)
        throw UserError(QStringLiteral("Укажите подразделение!"));
    requireDepartment(s_, dep);
    *name = departmentName(s_, dep);
    return reportDepartments(s_, dep, withChildren);
}

PresenceReport PresenceService::presence(const PresenceRequest &r)
{
    // A zero moment is refused before the right is checked.
    if (r.moment.isZero())
        throw UserError(QStringLiteral("Некорректные дата-время!"));
    PresenceReport rep;
    rep.request = r;
    const std::vector<int> deps = departments(r.department, r.allOwn, r.withChildren, &rep.departmentName);
    rep.lang = reportLanguage(s_);
    // day is the start of the moment's day and serves for the employee day and the start of the
    // event range; at is the moment itself.
    const Moment day = r.moment.startOfDay();
    const Moment at = r.moment;
    QSet<QString> seen;
    for (int dep : deps) {
        const QString depName = departmentName(s_, dep);
        PresenceRow row;
        row.department = depName;
        // Once an employee day shows a contour with no doors, the warning (a blank line, the name
        // and the message) is added. Later employee days of that department are ignored, and its
        // row is dropped together with the counts taken so far.
        bool skipped = false;
        forEachEmployeeDay(s_, dep, day, day, std::nullopt, [&](const EmployeeDayView &v) {
            if (skipped)
                return;
            if (!contourHasDoors(v.day.ctx)) {
                skipped = true;
                rep.errors << QString() << depName << noDoors(depName);
                return;
            }
            const EmployeeDayInput &in = v.in;
            // counts[0] takes every employee, including those with OUT_PERIM set, who are counted
            // nowhere else.
            ++row.counts[0];
            if (in.OUT_PERIM)
                return;
            noteErrors(rep.errors, seen, depName, v.out);
            // Planned means a schedule of positive length whose in-out span holds the moment, end
            // exclusive: planned 8:00 to 17:00 counts at 16:59 but not at 17:00.
            const bool planned = in.plan && v.out.plan.dur > Duration() && v.out.plan.in <= at && at < v.out.plan.out;
            if (planned)
                ++row.counts[1];
            // Events of the day up to one millisecond past the moment, so that an event stamped at
            // the moment itself is among them.
            const auto events = contourEvents(v.day.ctx, contourOf(v.day.ctx, in), in, day, at + Duration::ms(1));
            // Present when the last such event is an entry: entries at 8:00 and 13:00 with an exit
            // at 12:00 make him present at 14:00 and absent at 12:30.
            const bool here = !events.empty() && events.back().EV_N == timesheet::DoorEvent::kEntry;
            const PresenceListLine line{depName, in.fio, in.job, in.plan ? scheduleText(v.out) : QString()};
            // A present employee counts either on schedule (counts[2]) or outside it (counts[3],
            // and he is also listed in outside); either way he is in the present list.
            if (here) {
                rep.present.push_back(line);
                if (planned) {
                    ++row.counts[2];
                } else {
                    ++row.counts[3];
                    rep.outside.push_back(line);
                }
                return;
            }
            // Absent and not planned: counted in no further column and listed nowhere.
            if (!planned)
                return;
            // An employee absent for the whole day on an absence record is not at lunch.
            QString reason;
            // An absence record gives the reason at once, which also rules out the lunch check and
            // the leave passes below.
            if (in.absence.code != 0)
                reason = in.absence.shortName;
            const timesheet::PlacedPlan p = timesheet::placePlannedDay(day, *in.plan);
            auto within = [&](Moment a, Moment b) { return a != b && a <= at && at < b; };
            // With no absence, a moment inside either span of the placed plan counts as lunch
            // (counts[4], written under the lunch-break column); a span whose two ends are equal
            // counts as none.
            if (reason.isEmpty() && (within(p.DN, p.DK) || within(p.DN2, p.DK2))) {
                ++row.counts[4];
                return;
            }
            // The first leave pass holding the moment, end exclusive, gives the reason
            // "увольнительная " with its start and end; later passes no longer replace it.
            for (const timesheet::LeavePassRow &lp : in.leavePasses)
                if (reason.isEmpty() && lp.DatBeg <= at && at < lp.DatEnd)
                    reason = text(rep.lang, kLeavePass) + hmm(lp.DatBeg) + u'-' + hmm(lp.DatEnd);
            // A reason makes him excused (counts[5], listed with the reason as the note);
            // otherwise he is unexplained (counts[6], listed with his schedule).
            if (!reason.isEmpty()) {
                ++row.counts[5];
                rep.excused.push_back({depName, in.fio, in.job, reason});
            } else {
                ++row.counts[6];
                rep.absent.push_back(line);
            }
        });
        if (!skipped)
            rep.rows.push_back(std::move(row));
    }
    return rep;
}

QString PresenceService::presenceBaseName(const PresenceReport &r)
{
    // The moment is written with an underscore between hours and minutes, unlike the colon on the
    // sheets; the department name is added unless all own departments were asked for.
    QString n = QStringLiteral("Наличие сотрудников ") + r.request.moment.toString(QStringLiteral("dd.MM.yyyy hh_mm"));
    if (!r.request.allOwn)
        n += u' ' + r.departmentName;
    return n;
}

xlsx::Workbook PresenceService::presenceWorkbook(const PresenceReport &r)
{
    using xlsx::Border;
    using xlsx::Style;
    const Lang lang = r.lang;
    const bool ru = lang == Lang::Russian;
    const Style head = Style().setBold().setBorders(Border::Thin).setWrap().setAlign(xlsx::HAlign::Center,
                                                                                     xlsx::VAlign::Center);
    const Style body = Style().setBorders(Border::Thin);
    const QString when = r.request.moment.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    xlsx::Workbook book;
    // Sheet order matters: book.sheet(0) is the summary, and sheets 1 to 4 take the four lists in
    // this order.
    const char *names[5] = {"Rep", "Absent", "Shedul", "Present", "Ill"};
    for (int i = 0; i < 5; ++i) {
        xlsx::Sheet &sh = book.addSheet(QString::fromLatin1(names[i]));
        sh.set(0, 0, text(lang, kPresenceTitles[i]) + when, Style().setBold().setFontSize(12));
        if (!r.request.allOwn)
            sh.set(1, 0, r.departmentName);
    }
    xlsx::Sheet &rep = book.sheet(0);
    // Two heading rows: the presence and absence groups over their columns.
    const QStringList caps =
        ru ? QStringList{"Подразделение", "Фактическая численность", "Должны присутствовать по графику",
                         "Присутствуют на территории", "", "Отсутствуют"}
           : QStringList{"Підрозділ", "Фактична чисельність", "Повинні бути присутніми за графіком",
                         "Присутні на території", "", "Відсутні"};
    const QStringList subs =
        ru ? QStringList{"по графику", "вне графика", "обеденный перерыв", "по уважительным причинам",
                         "по невыясненным причинам", "всего"}
           : QStringList{"за графіком", "поза графіком", "обідня перерва", "з поважних причин",
                         "з нез'ясованих причин", "всього"};
    // Row 3 holds the group captions in columns 0 to 5, with columns 6 to 8 left empty for the
    // merge. Row 4 holds the sub-captions from column 3 on: present by schedule and outside it,
    // then lunch, excused, unexplained and all absent.
    for (int c = 0; c <= 8; ++c) {
        rep.set(3, c, c < caps.size() ? xlsx::Value(caps[c]) : xlsx::Value(), head);
        rep.set(4, c, c >= 3 ? xlsx::Value(subs[c - 3]) : xlsx::Value(), head);
    }
    // The first three captions span both heading rows; "present" covers columns 3 and 4, and
    // "absent" covers columns 5 to 8.
    for (int c = 0; c < 3; ++c)
        rep.merge(xlsx::Range(xlsx::CellRef(3, c), xlsx::CellRef(4, c)));
    rep.merge(xlsx::Range(xlsx::CellRef(3, 3), xlsx::CellRef(3, 4)));
    rep.merge(xlsx::Range(xlsx::CellRef(3, 5), xlsx::CellRef(3, 8)));
    rep.setColumnWidth(0, 35);
    rep.setColumnWidth(1, 8, 14);
    const int first = 5;
    int row = first;
    for (const PresenceRow &p : r.rows) {
        rep.set(row, 0, p.department, body);
        // counts[0] to counts[6] fill columns 1 to 7; column 8 is the sum of lunch, excused and
        // unexplained, so 1, 2 and 3 give 6.
        for (int c = 0; c < 7; ++c)
            rep.set(row, c + 1, p.counts[c], body);
        rep.set(row, 8, p.counts[4] + p.counts[5] + p.counts[6], body);
        ++row;
    }
    // Written only with two or more departments; each formula carries as its value the sum read
    // back from the cells already written.
    if (r.rows.size() > 1) {
        // Sums over the rows as written, so the formulas stay right.
        rep.set(row, 0, text(lang, kTotal), Style(body).setBold());
        for (int c = 1; c <= 8; ++c) {
            double sum = 0;
            for (int k = first; k < row; ++k)
                sum += rep.value(k, c).number();
            rep.set(row, c, xlsx::Value::formula(sumFormula(c, first, row - 1), sum), Style(body).setBold());
        }
    }
    // Presence by department as a chart beside the table.
    if (!r.rows.empty()) {
        xlsx::Chart chart;
        chart.kind = xlsx::ChartKind::Bar;
        chart.title = ru ? QStringLiteral("Наличие по подразделениям") : QStringLiteral("Присутність за підрозділами");
        chart.anchor = xlsx::CellRef(3, 10);
        // Categories are the department names in column 0. The three series are should-be-present
        // (column 2), present by schedule (column 3) and all absent (column 8), named from the
        // captions.
        const xlsx::Range cats(xlsx::CellRef(first, 0), xlsx::CellRef(first + int(r.rows.size()) - 1, 0));
        const QString names[] = {caps[2], caps[3] + u' ' + subs[0], caps[5] + u' ' + subs[5]};
        int k = 0;
        for (int c : {2, 3, 8})
            chart.series.push_back({names[k++], cats,
                                    xlsx::Range(xlsx::CellRef(first, c), xlsx::CellRef(first + int(r.rows.size()) - 1, c))});
        rep.addChart(std::move(chart));
    }
    // Sheet i + 1 takes list i: unexplained absent, present outside schedule, all present, and
    // excused. Only the excused list's last column holds the reason; the others show the schedule.
    const std::vector<PresenceListLine> *lists[4] = {&r.absent, &r.outside, &r.present, &r.excused};
    for (int i = 0; i < 4; ++i) {
        xlsx::Sheet &sh = book.sheet(i + 1);
        const QStringList lc = ru ? QStringList{"Подразделение", "ФИО", "Должность", i == 3 ? "Причина отсутствия" : "График"}
                                  : QStringList{"Підрозділ", "ПІБ", "Посада", i == 3 ? "Причина відсутності" : "Графік"};
        sh.set(3, 1, lc[0], head);
        sh.set(3, 3, lc[1], head);
        sh.set(3, 4, lc[2], head);
        sh.set(3, 5, lc[3], head);
        sh.setColumnWidth(1, 30);
        sh.setColumnWidth(3, 35);
        sh.setColumnWidth(4, 20);
        sh.setColumnWidth(5, 20);
        int lr = 5;
        for (const PresenceListLine &l : *lists[i]) {
            // Column 0 numbers the lines from 1 (row 5 gives 1); column 2 is left blank between
            // department and name.
            sh.set(lr, 0, lr - 4, body);
            sh.setRow(lr, 1, {l.department, QString(), l.fio, l.job, l.note}, {body, body, body, body, body});
            ++lr;
        }
    }
    return book;
}

DailyAbsenceReport PresenceService::dailyAbsence(const DailyAbsenceRequest &r)
{
    // A zero date is refused before the right is checked.
    if (r.date.isZero())
        throw UserError(QStringLiteral("Не указана дата!"));
    DailyAbsenceReport rep;
    rep.request = r;
    // withChildren is passed as false for all own departments, where departments does not read it.
    const std::vector<int> deps = departments(r.department, r.allOwn, r.allOwn ? false : r.withChildren,
                                              &rep.departmentName);
    rep.lang = reportLanguage(s_);
    const Lang lang = rep.lang;
    {
        // Only types marked InRep = "1" get a column, ordered and named by NAIM_D; row.byType
        // follows the same order.
        db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM_D, NAIM_K from TABU_TIPE_ABS where InRep='1' "
                                                  "order by NAIM_D"));
        q.exec();
        while (q.next())
            rep.columns.push_back({int(q.integer(0)), q.value(1).toString().trimmed()});
    }
    const Moment day = r.date.startOfDay();
    QSet<QString> seen;
    for (int dep : deps) {
        DailyAbsenceRow row;
        row.department = departmentName(s_, dep);
        row.byType.assign(rep.columns.size(), 0);
        // As in presence, the first employee day with no doors drops the whole department and adds
        // its warning.
        bool skipped = false;
        forEachEmployeeDay(s_, dep, day, day, std::nullopt, [&](const EmployeeDayView &v) {
            if (skipped)
                return;
            const timesheet::DayContext &ctx = v.day.ctx;
            if (!contourHasDoors(ctx)) {
                skipped = true;
                rep.errors << QStringLiteral("ВНИМАНИЕ! Входной контур по умолчанию для подразделения ")
                                  + row.department + QStringLiteral(" не содержит ни одной двери!");
                return;
            }
            const EmployeeDayInput &in = v.in;
            ++row.headCount;
            const QString who = in.fio + u'(' + in.tabn + u')';
            // By schedule, a working day is a plan of positive length; without schedules it is any
            // day not marked FHol.
            const bool workingDay = r.bySchedule ? (in.plan && v.out.plan.dur > Duration()) : !ctx.FHol;
            // A missing schedule is reported once per employee across all departments, the key
            // being the name and number with a "g" added.
            if (r.bySchedule && !in.plan && !seen.contains(who + u'g')) {
                seen.insert(who + u'g');
                rep.errors << who + QStringLiteral(" - график не найден!");
            }
            // due is counted only in schedule mode; without schedules its column is removed from
            // the sheet.
            if (r.bySchedule && workingDay)
                ++row.due;
            if (in.absence.code != 0) {
                // An absence counts on a working day, and on another day only if its type applies:
                // PDay when FHol is set, WDay otherwise. An absence that does not apply leaves the
                // employee in headCount alone.
                const bool applies = workingDay || (ctx.FHol ? in.absence.PDay : in.absence.WDay);
                if (!applies)
                    return;
                ++row.absent;
                QString reason;
                // The reason is the name of the matching column, which also counts in its byType
                // slot. A type with no column falls back to its short name, and " (в выходной)" is
                // added when the day is not a working one.
                for (size_t i = 0; i < rep.columns.size(); ++i)
                    if (rep.columns[i].code == in.absence.code) {
                        ++row.byType[i];
                        reason = rep.columns[i].name;
                    }
                if (reason.isEmpty())
                    reason = in.absence.shortName;
                if (!workingDay)
                    reason += text(lang, kOnDayOff);
                row.absentees.push_back({in.fio, in.tabn, reason});
                return;
            }
            // Without an absence, a non-working day is not counted further.
            if (!workingDay)
                return;
            // An employee with no card is reported and counted neither as came nor as absent; a
            // blocked card is reported, but the employee is still checked.
            if (in.card1 == 0 && in.card2 == 0) {
                rep.errors << who + QStringLiteral(" - ") + day.toString(QStringLiteral("dd.MM.yyyy"))
                                  + QStringLiteral(" не была выдана карта!");
                return;
            }
            if (in.blockedCard)
                rep.errors << who + QStringLiteral(" - ") + day.toString(QStringLiteral("dd.MM.yyyy"))
                                  + QStringLiteral(" карта была заблокирована!");
            // Any event of the contour during the day, entry or exit, counts as came.
            const auto events =
                contourEvents(ctx, contourOf(ctx, in), in, day, day.addDays(1));
            if (!events.empty()) {
                ++row.came;
                return;
            }
            ++row.absent;
            QString reason;
            // The first leave pass overlapping the day gives the reason with its start and end;
            // without one the absence is unexplained. So absent equals absence records plus
            // leavePass plus unexplained.
            for (const timesheet::LeavePassRow &lp : in.leavePasses)
                if (lp.DatBeg < day.addDays(1) && lp.DatEnd > day) {
                    reason = text(lang, kDailyPass) + lp.DatBeg.toString(QStringLiteral("dd.MM.yy hh:mm")) + u'-'
                             + lp.DatEnd.toString(QStringLiteral("dd.MM.yy hh:mm"));
                    break;
                }
            if (reason.isEmpty()) {
                ++row.unexplained;
                reason = text(lang, kUnexplained);
            } else {
                ++row.leavePass;
            }
            row.absentees.push_back({in.fio, in.tabn, reason});
        });
        if (!skipped)
            rep.rows.push_back(std::move(row));
    }
    return rep;
}

QString PresenceService::dailyAbsenceBaseName(const DailyAbsenceReport &r)
{
    QString n = QStringLiteral("Рапорт об отсутствующих ") + r.request.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (!r.request.allOwn)
        n += u' ' + r.departmentName;
    return n;
}

xlsx::Workbook PresenceService::dailyAbsenceWorkbook(const DailyAbsenceReport &r)
{
    using xlsx::Border;
    using xlsx::Style;
    const Lang lang = r.lang;
    const bool ru = lang == Lang::Russian;
    const Style head = Style().setBold().setBorders(Border::Thin).setWrap().setAlign(xlsx::HAlign::Center,
                                                                                     xlsx::VAlign::Center);
    const Style body = Style().setBorders(Border::Thin);
    const QString date = r.request.date.toString(QStringLiteral("dd.MM.yyyy"));
    xlsx::Workbook book;
    xlsx::Sheet &sum = book.addSheet(QStringLiteral("Сводка"));
    xlsx::Sheet &list = book.addSheet(QStringLiteral("Отсутствующие"));
    for (xlsx::Sheet *sh : {&sum, &list})
        sh->set(0, 0, text(lang, kDailyTitle), Style().setBold().setFontSize(12));
    sum.set(1, 0, date);
    // The list sheet carries the no-schedule note after the date; the summary puts the note in its
    // own cell, column 1 in Russian and column 2 otherwise.
    list.set(1, 0, r.request.bySchedule ? date : date + QStringLiteral("  ") + text(lang, kNoSchedules));
    if (!r.request.bySchedule)
        sum.set(1, ru ? 1 : 2, text(lang, kNoSchedules));

    // The layout as finally written: without schedules there is no should-be-present column.
    QStringList caps = ru ? QStringList{"Наименование подразделения", "Фактическая численность",
                                        "Должны присутствовать по графику", "Присутствие явочное",
                                        "Количество отсутствующих", "Отсутствуют по невыясненным причинам",
                                        "Увольнительная записка"}
                          : QStringList{"Найменування підрозділу", "Фактична чисельність",
                                        "Повинні бути присутними по графіку", "Присутність явочна",
                                        "Кількість відсутніх", "Відсутні з невідомих причин", "Звільнювальна записка"};
    // Dropping the should-be-present caption keeps the captions in step with the values written
    // per row, which add due only in schedule mode: with two report types there are 9 columns by
    // schedule and 8 without.
    if (!r.request.bySchedule)
        caps.removeAt(2);
    for (const AbsenceColumn &c : r.columns)
        caps << c.name;
    for (int c = 0; c < caps.size(); ++c)
        sum.set(2, c, caps[c], head);
    sum.setColumnWidth(0, 35);
    // Columns 1 up to the last caption get width 14.
    sum.setColumnWidth(1, int(caps.size()) - 1, 14);
    const int first = 4;
    int row = first;
    for (const DailyAbsenceRow &d : r.rows) {
        std::vector<xlsx::Value> v{d.department, d.headCount};
        if (r.request.bySchedule)
            v.emplace_back(d.due);
        for (int x : {d.came, d.absent, d.unexplained, d.leavePass})
            v.emplace_back(x);
        for (int x : d.byType)
            v.emplace_back(x);
        sum.setRow(row, 0, v);
        sum.setStyle(xlsx::Range(xlsx::CellRef(row, 0), xlsx::CellRef(row, int(v.size()) - 1)), body);
        ++row;
    }
    // The total row is always written; with no department rows each cell holds 0 rather than a
    // formula over an empty range.
    sum.set(row, 0, text(lang, kDailyTotal), Style(body).setBold());
    for (int c = 1; c < caps.size(); ++c) {
        double s = 0;
        for (int k = first; k < row; ++k)
            s += sum.value(k, c).number();
        sum.set(row, c, row > first ? xlsx::Value::formula(sumFormula(c, first, row - 1), s) : xlsx::Value(0),
                Style(body).setBold());
    }

    list.set(2, 1, ru ? QStringLiteral("ФИО") : QStringLiteral("ПІБ"), head);
    list.set(2, 2, ru ? QStringLiteral("Таб. №") : QStringLiteral("Таб. №"), head);
    list.set(2, 3, ru ? QStringLiteral("Причина отсутствия") : QStringLiteral("Причина відсутності"), head);
    list.setColumnWidth(1, 35);
    list.setColumnWidth(3, 45);
    // Each department gets a bold line, even without absentees, followed by its absentees numbered
    // from 1 again.
    int lr = 3;
    for (const DailyAbsenceRow &d : r.rows) {
        list.set(lr++, 0, d.department, Style().setBold());
        int n = 0;
        for (const DailyAbsenceRow::Absentee &a : d.absentees)
            list.setRow(lr++, 0, {++n, a.fio, a.tabn, a.reason});
    }
    return book;
}

} // namespace tabu::eventreports
