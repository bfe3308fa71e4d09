/*
 * Builds the monthly in-out timesheet: one line per employee, with a cell for each day of the
 * month and totals of worked days and hours, laid out as a Russian or Ukrainian workbook. build
 * checks the right and the department, then walks every employee-day of each report department
 * through forEachEmployeeDay. A Work record per employee collects the line, the days present and
 * which warnings were already raised, so each warning is raised once per employee and department.
 * Cells come either from the calculated schedule result or, in the mode without schedules, from
 * the contour's raw entries and exits; lines are sorted per department, and make saves the
 * workbook under the name from baseName.
 */
#include "eventreports/inout.h"

#include "base/collator.h"
#include "base/errors.h"
#include "xlsx/style.h"

#include <QCollator>

#include <algorithm>
#include <map>

namespace tabu::eventreports {

namespace {

using xlsx::Lang;
using xlsx::Text;

// Each Text pairs a Russian and a Ukrainian wording, and text(lang, ...) picks one by the report
// language.
constexpr Text kTitle{"Отчет \"табель приход-уход\"", "Звіт \"табель вхід-вихід\""};
constexpr Text kWithin{" (в пределах рабочих графиков)", " (в межах робочіх графіків)"};
constexpr Text kWithout{" (без учета рабочих графиков)", " (не враховуючи робочі графіки)"};
constexpr Text kNoContour{"Не найден входной контур для сотрудника ", "Не знайдено вхідний контур для працівника "};
constexpr Text kNoSchedule{"Нет графика для сотрудника ", "Не знайдено графік працівника "};
constexpr Text kNoScheduleCell{"нет графика", "немає графіка"};
constexpr Text kNoCardCell{"нет карты", "немає карти"};
constexpr Text kBlocked1{"Карта сотрудника ", "Карту працівника "};
constexpr Text kBlocked2{" была заблокирована ", " було заблоковано "};
constexpr Text kNoCard1{"Сотруднику ", "Працівнику "};
constexpr Text kNoCard2{" в \"Картовед\" не была выдана карта ", " в \"Картовед\" не було видано карти "};
constexpr Text kChief{"Начальник подразделения  ___________________  /___________/",
                      "Керівник підрозділу  ___________________  /___________/"};
constexpr Text kKeeper{"Табельщик (мастер)  ___________________  /___________/",
                       "Табельник (майстер)  ___________________  /___________/"};

// Each day starts with this mark, and only cells still holding it are turned into no-schedule
// cells later.
const QString kDash = QStringLiteral("-");

// Accumulates one employee during one department's run; the map is keyed by user id and a separate
// order vector keeps first appearance.
struct Work {
    InOutLine line;
    std::vector<int> presentDays; // days of the month the employee belonged to the department
    bool anyPlan = false;
    // Each flag is set once its warning is recorded, so later days do not repeat it; either flag
    // also suppresses the no-schedule warning.
    bool noContourNoted = false;
    bool cardNoted = false;
};

QString scheduleCell(const QString &absence, Moment in, Moment out, Duration worked)
{
    // A day with no entry, no exit and nothing worked shows only the absence name, or the dash
    // when there is none.
    if (in.isZero() && out.isZero() && worked <= Duration())
        return absence.isEmpty() ? kDash : absence;
    QString c = absence;
    if (!in.isZero())
        c += QStringLiteral(" вх ") + hmm(in);
    else
        c += absence.isEmpty() ? QStringLiteral(" --      ") : QStringLiteral("    --     ");
    c += QStringLiteral("     ");
    // With no absence, entry 8:05, exit 17:10 and 9 hours worked, the cell is ' вх 8:05     вых
    // 17:10      (09:00)'.
    c += out.isZero() ? QStringLiteral("       --") : QStringLiteral("вых ") + hmm(out);
    if (worked > Duration())
        c += QStringLiteral("      (") + hhmm(worked) + u')';
    return c;
}

QString hoursText(Duration d)
{
    // Rounds to hundredths of an hour: 125 minutes gives (12500 + 30) / 60 = 208, shown as '2.08'.
    const int64_t centi = (d.wholeMinutes() * 100 + 30) / 60; // hours with two decimals, rounded
    return QStringLiteral("%1.%2").arg(centi / 100).arg(centi % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

Duration unscheduledWorkedTime(std::span<const timesheet::DoorEvent> events, Moment day, int upDown)
{
    Duration sum;
    std::optional<Moment> open;
    // Each entry pairs with the next exit: further entries while one is open are ignored, and an
    // exit with none open is skipped.
    for (const timesheet::DoorEvent &e : events) {
        if (e.EV_N == timesheet::DoorEvent::kEntry) {
            if (!open)
                open = e.DT;
        } else if (open) {
            sum += e.DT - *open;
            open.reset();
        }
    }
    // An entry still open at the end runs to the midnight that ends the day, so an entry at 22:00
    // with no exit gives 2 hours.
    if (open)
        sum += day.startOfDay().addDays(1) - *open;
    // The sign of UpDown as the calendar keeps it: -1 the night is an hour shorter, 1 longer.
    if (upDown == -1 && sum > Duration::hours(1))
        sum -= Duration::hours(1);
    else if (upDown == 1 && sum > Duration())
        sum += Duration::hours(1);
    // With upDown 1, 23:30 becomes 24:30 and is then capped to 23:59; with -1 an hour is taken off
    // only when more than one hour was worked.
    return std::min(sum, Duration::hm(23, 59));
}

InOutReport InOutService::build(const InOutRequest &r)
{
    requireReportRight(s_);
    // The refusals come in this order: the right, then the month, then the department scope.
    if (r.month.isZero())
        throw UserError(QStringLiteral("Не указан месяц!"));
    requireDepartment(s_, r.department);

    InOutReport rep;
    rep.request = r;
    rep.lang = reportLanguage(s_);
    const Lang lang = rep.lang;
    const Moment first = r.month.startOfMonth();
    // first and last are the first and last dates of the requested month, and forEachEmployeeDay
    // includes both.
    const Moment last = first.addMonths(1).addDays(-1);
    rep.departmentName = departmentName(s_, r.department);
    rep.periodText = QStringLiteral("за ") + xlsx::monthName(lang, first.month()) + u' '
                     + QString::number(first.year())
                     + (lang == Lang::Russian ? QStringLiteral(" года") : QStringLiteral(" року"));

    // For one employee only the chosen department is walked and withChildren is ignored.
    const std::vector<int> deps = r.employee ? std::vector<int>{r.department}
                                             : reportDepartments(s_, r.department, r.withChildren);
    for (int dep : deps) {
        // works, order and the warning flags are per department, so an employee in two report
        // departments gets two lines and may get each warning twice.
        std::map<int, Work> works;
        std::vector<int> order;
        forEachEmployeeDay(s_, dep, first, last, r.employee, [&](const EmployeeDayView &v) {
            const timesheet::EmployeeDayInput &in = v.in;
            auto [it, fresh] = works.try_emplace(in.userId);
            Work &w = it->second;
            // The first sight of an employee sets the fixed columns and fills all 31 cells with
            // the dash; days outside the department keep it.
            if (fresh) {
                order.push_back(in.userId);
                w.line.userId = in.userId;
                w.line.department = dep;
                w.line.tabn = in.tabn;
                w.line.fio = in.fio;
                w.line.days.fill(kDash);
            }
            // A later non-empty position overwrites an earlier one, so the line shows the last
            // position seen in the month.
            if (!in.job.isEmpty())
                w.line.job = in.job; // the position as the history gives it late in the month
            const Moment DR = v.day.ctx.DR;
            const int idx = DR.day() - 1;
            // The day is recorded before any early return, so no-card and no-contour days also
            // count as present when no-schedule cells are marked.
            w.presentDays.push_back(idx);
            QString &cell = w.line.days[size_t(idx)];

            // Without a first card, unless the employee is flagged OUT_PERIM, the cell is marked
            // and the day stops; the single warning names the first such date and tells a blocked
            // card from none.
            if (in.card1 == 0 && !in.OUT_PERIM) {
                cell = text(lang, kNoCardCell);
                if (!w.cardNoted) {
                    w.cardNoted = true;
                    rep.errors << (in.blockedCard
                                       ? text(lang, kBlocked1) + in.fio + text(lang, kBlocked2) + DR.toShortDate()
                                       : text(lang, kNoCard1) + in.fio + text(lang, kNoCard2) + DR.toShortDate());
                }
                return;
            }
            const int contour = contourOf(v.day.ctx, in);
            // Without a contour the cell keeps its dash and the day adds nothing to the totals.
            if (contour == -1 && !in.OUT_PERIM) {
                if (!w.noContourNoted) {
                    w.noContourNoted = true;
                    rep.errors << text(lang, kNoContour) + in.fio;
                }
                return;
            }

            // Schedule mode takes its times from the calculation rather than from door events:
            // FIn, LOut, and PDur plus POv as the worked time.
            if (r.bySchedule) {
                if (in.plan)
                    w.anyPlan = true;
                // The absence short name is shown only when the day's fact has a nonzero type.
                const QString absence = v.out.fact.tp != 0 ? in.absence.shortName.trimmed() : QString();
                Moment fin, lout;
                Duration worked;
                // Without an analysis the times stay zero and nothing is worked, so the cell shows
                // the absence or the dash.
                if (v.out.analysis) {
                    const timesheet::DayResult &res = v.out.analysis->result;
                    fin = res.FIn;
                    lout = res.LOut;
                    worked = res.PDur + res.POv;
                }
                cell = scheduleCell(absence, fin, lout, worked);
                // Only days with positive worked time count toward the day and hour totals.
                if (worked > Duration()) {
                    ++w.line.workedDays;
                    w.line.worked += worked;
                }
                return;
            }

            // Without schedules the window is the calendar day [DR, DR+1) at the contour's
            // readers.
            const auto events = contourEvents(v.day.ctx, contour, in, DR, DR.addDays(1));
            if (events.empty()) {
                // With no door events, a leave pass that overlaps any part of the day marks the
                // cell 'Ув.зап.'; otherwise the dash stays.
                for (const timesheet::LeavePassRow &p : in.leavePasses)
                    if (p.DatBeg < DR.addDays(1) && p.DatEnd > DR) {
                        cell = QStringLiteral("Ув.зап.");
                        break;
                    }
                return;
            }
            // The first entry and the last exit are looked up separately, and a missing one shows
            // as '--'.
            const auto firstIn = std::find_if(events.begin(), events.end(),
                                              [](const auto &e) { return e.EV_N == timesheet::DoorEvent::kEntry; });
            const auto lastOut = std::find_if(events.rbegin(), events.rend(),
                                              [](const auto &e) { return e.EV_N == timesheet::DoorEvent::kExit; });
            // Worked time follows the pairing rules of unscheduledWorkedTime, so it can differ
            // from the last exit minus the first entry.
            const Duration worked = unscheduledWorkedTime(events, DR, v.day.ctx.UpD);
            cell = QStringLiteral(" вх ") + (firstIn != events.end() ? hmm(firstIn->DT) : QStringLiteral("    -- "))
                   + QStringLiteral("     вых ")
                   + (lastOut != events.rend() ? hmm(lastOut->DT) : QStringLiteral("    -- "))
                   + QStringLiteral("  (") + hhmm(worked) + u')';
            if (worked > Duration()) {
                ++w.line.workedDays;
                w.line.worked += worked;
            }
        });

        std::vector<InOutLine> lines;
        for (int id : order) {
            Work &w = works[id];
            // The no-schedule warning goes only to employees who had no plan on any day they
            // reached the schedule step and who got no card or contour warning; their present days
            // that still hold the dash then say no schedule.
            if (r.bySchedule && !w.anyPlan && !w.cardNoted && !w.noContourNoted) {
                rep.errors << text(lang, kNoSchedule) + w.line.fio + QStringLiteral(" за ") + first.toShortDate()
                                  + u'-' + last.toShortDate() + u'.';
                for (int idx : w.presentDays)
                    if (w.line.days[size_t(idx)] == kDash)
                        w.line.days[size_t(idx)] = text(lang, kNoScheduleCell);
            }
            lines.push_back(std::move(w.line));
        }
        const QCollator coll = russianCollator();
        // Lines are sorted within each department, so the department order of deps stays, and the
        // stable sort keeps first-appearance order for ties.
        std::stable_sort(lines.begin(), lines.end(), [&](const InOutLine &a, const InOutLine &b) {
            if (r.sortByName)
                return coll.compare(a.fio, b.fio) < 0;
            bool okA = false, okB = false;
            const qlonglong na = a.tabn.toLongLong(&okA), nb = b.tabn.toLongLong(&okB);
            // Personnel numbers compare as numbers when both parse and differ, so '9' comes before
            // '10'; otherwise they are collated as text, so '007' and '7' are ordered as strings.
            if (okA && okB && na != nb)
                return na < nb;
            return coll.compare(a.tabn, b.tabn) < 0;
        });
        for (InOutLine &l : lines)
            rep.lines.push_back(std::move(l));
    }
    return rep;
}

QString InOutService::baseName(const InOutReport &r)
{
    const Moment m = r.request.month.startOfMonth();
    // The file is named after the employee only when one was requested and a line exists;
    // otherwise after the department.
    QString who = r.request.employee && !r.lines.empty() ? r.lines.front().fio : r.departmentName;
    return who + QStringLiteral(" Табель приход-уход за ") + QString::number(m.month()) + u'-'
           + QString::number(m.year()) + (r.request.bySchedule ? QStringLiteral(" по графику") : QString());
}

xlsx::Workbook InOutService::workbook(const InOutReport &r)
{
    using namespace xlsx;
    const Lang lang = r.lang;
    Workbook book;
    Sheet &sh = book.addSheet(QStringLiteral("Tab"));
    const Style bold = Style().setBold();
    const Style head = Style().setBold().setWrap().setAlign(HAlign::Center, VAlign::Center).setBorders(Border::Thin);
    const Style cell = Style().setWrap().setFontSize(8).setAlign(HAlign::Center, VAlign::Center).setBorders(Border::Thin);
    const Style left = Style().setWrap().setAlign(HAlign::Left, VAlign::Center).setBorders(Border::Thin);
    const bool two = r.request.twoRows;
    const int dayCol = 4;
    const int perRow = two ? 16 : 31;
    // Four fixed columns, then the day columns, then worked days and hours: two-row mode gives
    // daysCol 20 and hoursCol 21, one-row mode 35 and 36.
    const int daysCol = dayCol + perRow, hoursCol = daysCol + 1;

    sh.set(0, 0, text(lang, kTitle) + text(lang, r.request.bySchedule ? kWithin : kWithout), bold);
    sh.set(1, 2, r.periodText, bold);
    sh.set(2, 2, r.departmentName, bold);
    const Text caps[] = {{"№", "№"}, {"Таб.№", "Таб.№"}, {"ФИО", "ПІБ"}, {"Должность", "Посада"}};
    // Each fixed caption spans rows 3 and 4: both cells are styled, then merged.
    for (int c = 0; c < 4; ++c) {
        sh.set(3, c, text(lang, caps[c]), head);
        sh.set(4, c, Value(), head);
        sh.merge(Range(CellRef(3, c), CellRef(4, c)));
    }
    sh.set(3, dayCol,
           text(lang, {"Отметки о присутствии на работе по числам месяца",
                       "Відмітки про присутність на роботі по числах місяця"}),
           head);
    for (int c = dayCol + 1; c < daysCol; ++c)
        sh.set(3, c, Value(), head);
    sh.merge(Range(CellRef(3, dayCol), CellRef(3, daysCol - 1)));
    for (int i = 0; i < perRow; ++i)
        sh.set(4, dayCol + i, two && i == 15 ? QStringLiteral("X") : QString::number(i + 1), head);
    sh.set(3, daysCol, text(lang, {"Отработано", "Відпрацьовано"}), head);
    sh.set(3, hoursCol, Value(), head);
    sh.merge(Range(CellRef(3, daysCol), CellRef(3, hoursCol)));
    sh.set(4, daysCol, text(lang, {"дней", "днів"}), head);
    sh.set(4, hoursCol, text(lang, {"часов", "часів"}), head);
    sh.setColumnWidth(0, 4);
    sh.setColumnWidth(1, 8);
    sh.setColumnWidth(2, 24);
    sh.setColumnWidth(3, 16);
    // All day columns share a width of 9.
    sh.setColumnWidth(dayCol, daysCol - 1, 9);
    sh.freeze(5, 4);

    int row = 5;
    int no = 0;
    for (const InOutLine &l : r.lines) {
        const int rows = two ? 2 : 1;
        const std::array<QString, 31> &d = l.days;
        // Every cell of the line's rows is first given its style, with a dash in each day cell,
        // and the values are then written over them.
        for (int k = 0; k < rows; ++k) {
            for (int c = 0; c < 4; ++c)
                sh.set(row + k, c, Value(), c >= 2 ? left : cell);
            for (int i = 0; i < perRow; ++i)
                sh.set(row + k, dayCol + i, Value(kDash), cell);
            sh.set(row + k, daysCol, Value(), cell);
            sh.set(row + k, hoursCol, Value(), cell);
        }
        sh.set(row, 0, ++no);
        sh.set(row, 1, l.tabn);
        sh.set(row, 2, l.fio);
        sh.set(row, 3, l.job);
        if (!two) {
            for (int i = 0; i < 31; ++i)
                sh.set(row, dayCol + i, d[size_t(i)]);
        } else {
            for (int i = 0; i < 15; ++i)
                sh.set(row, dayCol + i, d[size_t(i)]);
            sh.set(row, dayCol + 15, QStringLiteral("X"));
            for (int i = 15; i < 31; ++i)
                sh.set(row + 1, dayCol + i - 15, d[size_t(i)]);
            for (int c : {0, 1, 2, 3, daysCol, hoursCol})
                sh.merge(Range(CellRef(row, c), CellRef(row + 1, c)));
        }
        sh.set(row, daysCol, l.workedDays);
        // Hours are written as text with two decimals from hoursText.
        sh.set(row, hoursCol, hoursText(l.worked));
        if (r.request.employee)
            sh.setRowHeight(row, row + rows - 1, 37.5);
        row += rows;
    }
    const Style small = Style().setFontSize(9);
    // The signature lines sit two and four rows below the last line.
    sh.set(row + 2, 0, text(lang, kChief), small);
    sh.set(row + 4, 0, text(lang, kKeeper), small);
    sh.pageSetup().orientation = Orientation::Landscape;
    sh.pageSetup().fitWide = 1;
    return book;
}

QString InOutService::make(const InOutRequest &r, Interaction &ui, QStringList *errors)
{
    const InOutReport rep = build(r);
    // The warnings are handed back before saving, so the caller gets them even when the user
    // declines to overwrite and the returned path is empty.
    if (errors)
        *errors = rep.errors;
    return saveReport(s_, workbook(rep), s_.outputFolder(), baseName(rep), ui);
}

} // namespace tabu::eventreports
