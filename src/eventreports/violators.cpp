/*
 * Finds discipline violations from door events against each employee's planned day and writes them
 * to workbooks. judgeDay decides one employee-day: work outside the schedule, absence, lateness
 * and early departure, with the leave-pass time inside each gap. lists() runs judgeDay over one
 * date for the chosen departments and collects the rows of four sheets, with data problems as
 * messages. summary() runs it over a period and counts the cases per department. listsWorkbook and
 * summaryWorkbook only lay out what those two collected.
 */
#include "eventreports/violators.h"

#include "base/errors.h"
#include "core/parameters.h"
#include "timesheet/employeeday.h"
#include "xlsx/style.h"

#include <algorithm>

namespace tabu::eventreports {

namespace {

using xlsx::Lang;
using xlsx::Text;
using timesheet::DoorEvent;

constexpr Text kDepartment{"Подразделение", "Підрозділ"};
constexpr Text kFio{"ФИО", "ПІБ"};
constexpr Text kJob{"Должность", "Посада"};
constexpr Text kTabn{"Таб.№", "Таб.№"};
constexpr Text kSchedule{"График", "Графік"};
constexpr Text kNotFound{"не найден", "не знайдено"};
constexpr Text kBySchedule{"по графику", "за графіком"};

// Time of a leave pass of `kind` inside [from, to).
Duration passTime(std::span<const timesheet::LeavePassRow> passes, std::optional<uint8_t> kind, Moment from, Moment to)
{
    // Each pass is clipped to [from, to) and only the overlapping part is added; passes are
    // filtered by kind only when a kind is given. A pass from 08:50 to 10:00 against a 09:00–18:00
    // window adds 60 minutes.
    Duration sum;
    for (const auto &p : passes) {
        if (kind && p.TypePass != *kind)
            continue;
        const Moment b = std::max(p.DatBeg, from), e = std::min(p.DatEnd, to);
        if (b < e)
            sum += e - b;
    }
    return sum;
}

QString timeText(Moment m)
{
    // A zero moment prints as an empty cell.
    return m.isZero() ? QString() : hhmm(m.timeOfDay());
}

QString durText(Duration d)
{
    // Zero or negative durations print as an empty cell.
    return d > Duration() ? hhmm(d) : QString();
}

} // namespace

Duration latestExitAfterEnd(core::Session &s)
{
    const core::ParameterRow row = core::ParametersService(s).load().row;
    // With the late-departure parameter on, the limit is its minutes plus one second (30 minutes
    // gives 30:01); otherwise it is 1:10.
    if (row.lateDeparture)
        return Duration::minutes(row.lateMinutes) + Duration::seconds(1);
    return Duration::hm(1, 10);
}

DayJudgement judgeDay(const EmployeeDayView &v, const Tolerances &t)
{
    DayJudgement j;
    const timesheet::DayContext &ctx = v.day.ctx;
    const timesheet::EmployeeDayInput &in = v.in;
    const Moment DR = ctx.DR;
    if (v.out.leftOut || v.out.fact.tp != 0)
        return j; // no card at all, or an absence for a valid reason settles the day
    const int contour = contourOf(ctx, in);
    // Planned work needs a plan with a positive duration; a plan of zero length is treated as a
    // day off.
    const bool plannedWork = in.plan && v.out.plan.dur > Duration();
    if (!plannedWork) {
        // On a day without planned work, any door event of the contour during the calendar day
        // makes the day judged, as work outside the schedule.
        const auto events = contourEvents(ctx, contour, in, DR, DR.addDays(1));
        if (events.empty())
            return j;
        j.judged = j.outside = true;
        for (const DoorEvent &e : events) {
            // First entry and last exit of the day, in the order contourEvents returns them.
            if (e.EV_N == DoorEvent::kEntry && j.firstIn.isZero())
                j.firstIn = e.DT;
            if (e.EV_N == DoorEvent::kExit)
                j.lastOut = e.DT;
        }
        // A zero-length plan still has its times copied, so the list can show the schedule beside
        // the visit.
        if (in.plan) {
            j.planBegin = v.out.plan.in;
            j.planEnd = v.out.plan.out;
        }
        return j;
    }
    // Planned days are judged only when the day's analysis exists.
    if (!v.out.analysis)
        return j;
    j.judged = true;
    j.planBegin = v.out.plan.in;
    j.planEnd = v.out.plan.out;
    // Only the parts of paid and unpaid passes that fall inside the planned hours are counted.
    j.paidPass = passTime(in.leavePasses, timesheet::LeavePassRow::Paid, j.planBegin, j.planEnd);
    j.unpaidPass = passTime(in.leavePasses, timesheet::LeavePassRow::Unpaid, j.planBegin, j.planEnd);
    // The doors' own record of the planned day, widened as the analysis widens it: the
    // first entry and the last exit up to the latest accepted one. Leave-pass boundaries,
    // which the analysis counts as presence, are not door events here.
    const Moment latest = j.planEnd + t.latestExit;
    // Events are read from four hours before the start up to the latest accepted exit; the extra
    // millisecond keeps an exit exactly at that moment inside the upper bound.
    const auto events = contourEvents(ctx, contour, in, j.planBegin - Duration::hours(4), latest + Duration::ms(1));
    for (const DoorEvent &e : events) {
        if (e.EV_N == DoorEvent::kEntry && j.firstIn.isZero())
            j.firstIn = e.DT;
        if (e.EV_N == DoorEvent::kExit)
            j.lastOut = e.DT;
    }
    // Without an entry in the window the day is either absent or nothing; lateness and early
    // departure are not looked at.
    if (j.firstIn.isZero()) {
        // A VIP's presence is not checked.
        j.absent = !in.VIP;
        return j;
    }

    // Lateness: beyond the tolerance, or past the changing-room lead before the start.
    Moment lateFrom = j.planBegin;
    Duration lateTol;
    // A negative setting moves the reference earlier by that many minutes with no tolerance; a
    // positive one is a tolerance after the start. With -10 and a plan at 08:00, the reference is
    // 07:50, so an entry at 07:55 is 5 minutes late.
    if (t.lateMinutes) {
        if (*t.lateMinutes < 0)
            lateFrom = j.planBegin - Duration::minutes(-*t.lateMinutes);
        else
            lateTol = Duration::minutes(*t.lateMinutes);
    } else {
        // Without a setting, the post's own entry tolerance applies when the post has maxAb and
        // pIn; otherwise the department's DepPIn.
        lateTol = Duration::minutes(in.post.maxAb && in.post.pIn ? *in.post.pIn : ctx.DepPIn);
    }
    // Only a gap strictly greater than the tolerance counts as lateness.
    if (j.firstIn - lateFrom > lateTol) {
        j.late = true;
        j.lateBy = j.firstIn - lateFrom;
        // Passes of any kind between the reference and the entry are taken off, never going below
        // zero: 20 minutes late with a 15-minute pass leaves 5 unconfirmed.
        j.lateUnconfirmed = std::max(Duration(), j.lateBy - passTime(in.leavePasses, {}, lateFrom, j.firstIn));
    }

    // Early departure: the last exit up to the latest accepted one.
    if (!j.lastOut.isZero() && j.lastOut > j.firstIn) {
        // Unlike lateness, a set early tolerance is used by its absolute value, so a negative
        // setting still gives that many minutes of tolerance.
        const Duration tol = t.earlyMinutes ? Duration::minutes(std::abs(*t.earlyMinutes))
                                            : Duration::minutes(in.post.maxAb && in.post.rOut ? *in.post.rOut : ctx.DepROut);
        // A plan ending at 17:00, a last exit at 16:40 and a 10-minute tolerance give 20 minutes
        // early.
        if (j.planEnd - j.lastOut > tol) {
            j.early = true;
            j.earlyBy = j.planEnd - j.lastOut;
            j.earlyUnconfirmed = std::max(Duration(), j.earlyBy - passTime(in.leavePasses, {}, j.lastOut, j.planEnd));
        }
    }
    return j;
}

std::vector<int> ViolatorService::departments(const DepartmentChoice &d)
{
    // Own departments take no chosen department and no access check; otherwise a department must
    // be chosen and accessible, optionally with its children.
    if (d.ownDepartments)
        return ownDepartments(s_);
    if (d.department <= 0)
        throw UserError(QStringLiteral("Укажите подразделение!"));
    requireDepartment(s_, d.department);
    return reportDepartments(s_, d.department, d.withChildren);
}

ViolatorLists ViolatorService::lists(Moment date, const DepartmentChoice &choice, const Tolerances &t)
{
    // Checked in this order: report right, date, then the department choice.
    requireReportRight(s_);
    if (date.isZero())
        throw UserError(QStringLiteral("Укажите дату!"));
    const std::vector<int> deps = departments(choice);
    ViolatorLists l;
    l.lang = reportLanguage(s_);
    l.date = date.startOfDay();
    l.lateMinutes = t.lateMinutes;
    l.earlyMinutes = t.earlyMinutes;
    if (!choice.ownDepartments)
        l.departmentName = departmentName(s_, choice.department);
    const Lang lang = l.lang;
    const QString day = l.date.toShortDate();
    for (int dep : deps) {
        const QString name = departmentName(s_, dep);
        bool contourChecked = false;
        // Visits each employee-day of the department on that one date.
        forEachEmployeeDay(s_, dep, l.date, l.date, std::nullopt, [&](const EmployeeDayView &v) {
            const timesheet::EmployeeDayInput &in = v.in;
            // The department's default contour is checked once, on its first employee-day; an
            // empty contour is reported but the days are still judged.
            if (!contourChecked) {
                contourChecked = true;
                const auto it = v.day.ctx.contourReaders.find(v.day.ctx.CDKont);
                if (it == v.day.ctx.contourReaders.end() || it->second.empty())
                    l.errors << QStringLiteral("ВНИМАНИЕ! Входной контур по умолчанию для подразделения \"") + name
                                    + QStringLiteral("\" не содержит ни одной двери.");
            }
            // Without a card, and unless the employee works outside the perimeter, the day only
            // yields a message and is not judged.
            if (in.card1 == 0 && !in.OUT_PERIM) {
                if (in.blockedCard)
                    l.errors << name + QStringLiteral(". ") + day
                                    + text(lang, {" карта сотрудника ", " карту працівника "}) + in.fio
                                    + text(lang, {" была заблокирована", " було заблоковано"});
                else
                    l.errors << name + text(lang, {". Сотруднику ", ". Працівнику "}) + in.fio
                                    + text(lang, {" в \"Картовед\" не была выдана карта ",
                                                  " в \"Картовед\" не було видано карти "})
                                    + day;
                return;
            }
            // A missing schedule is reported, but the day still goes on to judgeDay.
            if (!in.plan && v.out.fact.tp == 0)
                l.errors << name + text(lang, {". Не найден график сотрудника ", ". Не знайдено графік працівника "})
                                + in.fio + text(lang, {" на ", " на "}) + day;
            const DayJudgement j = judgeDay(v, t);
            if (!j.judged)
                return;
            const QString schedule = j.planBegin.isZero()
                                         ? QString()
                                         : timeText(j.planBegin) + QStringLiteral(" - ") + timeText(j.planEnd);
            // The first four fields match the first four captions of every list sheet: department,
            // tab number, name, job.
            auto base = [&] { return std::vector<QString>{name, in.tabn, in.fio, in.job}; };
            if (j.absent) {
                auto f = base();
                f.push_back(schedule);
                l.absent.push_back({in.userId, std::move(f)});
            }
            if (j.outside) {
                auto f = base();
                // The schedule appears, with its prefix, only when a plan exists.
                f.push_back(in.plan ? text(lang, kBySchedule) + u' ' + schedule : QString());
                f.push_back(j.firstIn.isZero() ? text(lang, kNotFound) : timeText(j.firstIn));
                f.push_back(j.lastOut.isZero() ? text(lang, kNotFound) : timeText(j.lastOut));
                l.shedul.push_back({in.userId, std::move(f)});
            }
            // One day can land in both the late and the early lists.
            if (j.late) {
                auto f = base();
                f.insert(f.end(), {timeText(j.firstIn), timeText(j.planBegin), durText(j.lateBy), durText(j.paidPass),
                                   durText(j.unpaidPass), durText(j.lateUnconfirmed)});
                l.late.push_back({in.userId, std::move(f)});
            }
            if (j.early) {
                auto f = base();
                f.insert(f.end(), {timeText(j.lastOut), timeText(j.planEnd), durText(j.earlyBy), durText(j.paidPass),
                                   durText(j.unpaidPass), durText(j.earlyUnconfirmed)});
                l.goHome.push_back({in.userId, std::move(f)});
            }
        });
    }
    return l;
}

QString ViolatorService::listsBaseName(const ViolatorLists &l)
{
    return QStringLiteral("Списки нарушителей ") + (l.departmentName.isEmpty() ? QString() : l.departmentName + u' ')
           + l.date.toShortDate();
}

xlsx::Workbook ViolatorService::listsWorkbook(const ViolatorLists &l)
{
    using namespace xlsx;
    const Lang lang = l.lang;
    Workbook book;
    const Style title = Style().setBold().setFontSize(12);
    const Style head = Style().setBold().setWrap().setAlign(HAlign::Center, VAlign::Center).setBorders(Border::Thin);
    const Style cell = Style().setWrap().setVAlign(VAlign::Center).setBorders(Border::Thin);
    const QString date = l.date.toShortDate();
    struct SheetDef {
        const char *name;
        Text title;
        std::vector<Text> caps; // columns B.. in order
        const std::vector<ViolatorLine> *lines;
        // Set only for a negative tolerance, so the lead line appears just when lateness is
        // measured from before the start.
        std::optional<int> lead;
    };
    const Text passLen{"Длительность увольнительной", "Тривалість записки про звільнення"};
    const Text paid{"оплачиваемая", "оплачувана"}, unpaid{"неоплачиваемая", "не оплачувана"};
    const Text prog{"Прогул (неподтвержденное отсутствие)", "Прогул (непідтверджена відстутність)"};
    const Text byPlan{"Начало по графику", "Початок за графіком"}, endPlan{"Окончание по графику", "Кінець за графіком"};
    const SheetDef defs[] = {
        {"Late",
         {"Список опоздавших  ", "Перелік працівників, що запізнилися  "},
         {kDepartment, kTabn, kFio, kJob, {"Время прихода", "Час приходу"}, byPlan, {"Опоздание на ", "Запізнення на"},
          paid, unpaid, prog},
         &l.late,
         l.lateMinutes && *l.lateMinutes < 0 ? l.lateMinutes : std::nullopt},
        {"GoHome",
         {"Список ушедших раньше окончания рабочего дня  ",
          "Перелік працівників, що передчасно закінчили робочий день  "},
         {kDepartment, kTabn, kFio, kJob, {"Время ухода", "Час виходу"}, endPlan, {"Раньше на ", "Раніше на "}, paid,
          unpaid, prog},
         &l.goHome,
         l.earlyMinutes && *l.earlyMinutes < 0 ? l.earlyMinutes : std::nullopt},
        {"Absent", {"Список отсутствующих  ", "Перелік відсутніх  "}, {kDepartment, kTabn, kFio, kJob, kSchedule},
         &l.absent, std::nullopt},
        {"Shedul",
         {"Список приходивших вне графика  ", "Перелік працівників, що приходили поза графіком  "},
         {kDepartment, kTabn, kFio, kJob, kSchedule, {"Приход", "Вхід"}, {"Уход", "Вихід"}},
         &l.shedul,
         std::nullopt},
    };
    for (const SheetDef &d : defs) {
        Sheet &sh = book.addSheet(QString::fromLatin1(d.name));
        sh.set(0, 0, text(lang, d.title) + date, title);
        if (!l.departmentName.isEmpty())
            sh.set(1, 0, l.departmentName, Style().setBold());
        // Shows the lead as a positive count: a setting of -10 shows 10.
        if (d.lead)
            sh.set(2, 0, text(lang, {"время до раздевалки = ", "час до роздягальні = "}) + QString::number(-*d.lead)
                             + text(lang, {" мин.", " хв."}));
        // One column more than the captions for the running number; only the Late and GoHome
        // sheets have 10 captions and so 11 columns.
        const int cols = int(d.caps.size()) + 1;
        sh.set(3, 0, QStringLiteral("№"), head);
        sh.set(4, 0, Value(), head);
        sh.merge(Range(CellRef(3, 0), CellRef(4, 0)));
        const bool passes = cols == 11;
        for (int c = 1; c < cols; ++c) {
            sh.set(3, c, text(lang, d.caps[size_t(c - 1)]), head);
            sh.set(4, c, Value(), head);
            // Each caption spans the two header rows, except the two leave-pass columns at 8 and
            // 9.
            if (!(passes && (c == 8 || c == 9)))
                sh.merge(Range(CellRef(3, c), CellRef(4, c)));
        }
        // Their captions from the loop in row 3 are replaced: column 8 gets the shared caption
        // merged over column 9, and row 4 gets "paid" and "unpaid".
        if (passes) {
            // The two leave-pass columns share one caption over "paid" / "unpaid".
            sh.set(3, 8, text(lang, passLen), head);
            sh.set(4, 8, text(lang, paid), head);
            sh.set(4, 9, text(lang, unpaid), head);
            sh.merge(Range(CellRef(3, 8), CellRef(3, 9)));
        }
        sh.setColumnWidth(0, 5);
        sh.setColumnWidth(1, 24);
        sh.setColumnWidth(2, 9);
        sh.setColumnWidth(3, 28);
        sh.setColumnWidth(4, cols - 1, 14);
        // Data starts at index 6, leaving a blank row under the header; lines are numbered from 1
        // in each sheet.
        int row = 6;
        int no = 0;
        for (const ViolatorLine &line : *d.lines) {
            sh.set(row, 0, ++no, cell);
            for (size_t i = 0; i < line.fields.size(); ++i)
                sh.set(row, int(i) + 1, line.fields[i], cell);
            ++row;
        }
    }
    return book;
}

ViolatorSummary ViolatorService::summary(Moment from, Moment to, const DepartmentChoice &choice)
{
    requireReportRight(s_);
    // The department choice is checked before the period, so its refusals come first.
    const std::vector<int> deps = departments(choice);
    if (from.isZero() || to.isZero() || to < from)
        throw UserError(QStringLiteral("Некорректно определён период!"));
    ViolatorSummary r;
    r.lang = reportLanguage(s_);
    r.from = from.startOfDay();
    r.to = to.startOfDay();
    if (!choice.ownDepartments)
        r.departmentName = departmentName(s_, choice.department);
    const Lang lang = r.lang;
    Tolerances t;
    // Only the latest exit is set; with lateMinutes and earlyMinutes unset, judgeDay uses each
    // post's or department's own tolerances.
    t.latestExit = latestExitAfterEnd(s_);
    for (int dep : deps) {
        SummaryRow row;
        row.department = dep;
        row.name = departmentName(s_, dep);
        forEachEmployeeDay(s_, dep, r.from, r.to, std::nullopt, [&](const EmployeeDayView &v) {
            const timesheet::EmployeeDayInput &in = v.in;
            if (in.OUT_PERIM)
                return; // works outside the perimeter: never counted
            const QString who = row.name + QStringLiteral(". ") + in.fio;
            const QString day = v.day.ctx.DR.toShortDate();
            // A missing or blocked card ends the day with a message; the card test comes after the
            // perimeter test, so outside-perimeter staff are never reported.
            if (in.card1 == 0) {
                r.errors << (in.blockedCard ? who + text(lang, {" - карта была заблокирована ", " - карту було заблоковано "}) + day
                                            : who + text(lang, {" - не выдана карта ", " - не видана карта "}) + day);
                return;
            }
            const int contour = contourOf(v.day.ctx, in);
            if (contour == -1) {
                r.errors << who + text(lang, {" - входной контур не определён.", " - вхідний контур не визначено."});
                return;
            }
            const auto it = v.day.ctx.contourReaders.find(contour);
            if (it == v.day.ctx.contourReaders.end() || it->second.empty()) {
                r.errors << who + text(lang, {" - входной контур не содержит ни одной двери.",
                                              " - вхідний контур не містить жодної двері."});
                return;
            }
            // Unlike lists(), a day with no schedule and no absence is reported and then not
            // judged.
            if (!in.plan && v.out.fact.tp == 0) {
                r.errors << who + text(lang, {" - нет графика за ", " - немає графіка на "}) + day
                                + text(lang, {"г.", "р."});
                return;
            }
            const DayJudgement j = judgeDay(v, t);
            // Each violation of the day is recorded as a case and also counted in the department's
            // row.
            const SummaryCase c{row.name, v.day.ctx.DR, in.fio};
            if (j.late) {
                ++row.late;
                r.late.push_back(c);
            }
            if (j.early) {
                ++row.early;
                r.early.push_back(c);
            }
            if (j.absent) {
                ++row.absent;
                r.absent.push_back(c);
            }
        });
        // A department with no violations still gets a row of zeros.
        r.rows.push_back(std::move(row));
    }
    return r;
}

QString ViolatorService::summaryBaseName(const ViolatorSummary &s)
{
    return QStringLiteral("Итоговый отчет за период ") + s.from.toShortDate() + u'-' + s.to.toShortDate()
           + (s.departmentName.isEmpty() ? QString() : u' ' + s.departmentName);
}

xlsx::Workbook ViolatorService::summaryWorkbook(const ViolatorSummary &s)
{
    using namespace xlsx;
    const Lang lang = s.lang;
    Workbook book;
    const QString period = text(lang, {" с ", " з "}) + s.from.toShortDate() + text(lang, {" по ", " по "})
                           + s.to.toShortDate();
    const Style bold = Style().setBold();
    const Style head = Style().setBold().setWrap().setAlign(HAlign::Center, VAlign::Center).setBorders(Border::Thin);
    const Style block = Style().setWrap().setAlign(HAlign::Center, VAlign::Center).setBorders(Border::Thin);
    const Style first = Style(block).setAlign(HAlign::Left);

    Sheet &rep = book.addSheet(QStringLiteral("Rep"));
    rep.set(0, 0,
            text(lang, {"Итоги по нарушениям трудовой дисциплины за период",
                        "Підсумки по порушеннях трудової дисципліни за період"})
                + period,
            bold);
    const Text caps[] = {kDepartment,
                         {"Опоздания", "Запізнення"},
                         {"Преждевременное окончание рабоч. дня", "Передчасне закінчення роб.дня"},
                         {"Отсутствия по невыясненным причинам", "Відсутність з нез'ясованих причин"}};
    // Column A's caption spans rows 3 and 4; the three count columns have "count" under their
    // captions.
    for (int c = 0; c < 4; ++c) {
        rep.set(2, c, text(lang, caps[c]), head);
        rep.set(3, c, c == 0 ? Value() : Value(text(lang, {"кол-во", "кількість"})), head);
    }
    rep.merge(Range("A3:A4"));
    rep.setColumnWidth(0, 40);
    rep.setColumnWidth(1, 3, 16);
    // Department rows start at index 4, sheet row 5.
    int row = 4;
    for (const SummaryRow &r : s.rows) {
        rep.setRow(row, 0, {Value(r.name), Value(r.late), Value(r.early), Value(r.absent)},
                   {first, block, block, block});
        ++row;
    }
    // A total row appears only with more than one department.
    if (s.rows.size() > 1) {
        const Style total = Style(block).setBold();
        // The total row's 0-based index equals the 1-based number of the last data row; with three
        // departments the data sits in sheet rows 5 to 7 and the formulas read "SUM(B5:B7)", each
        // cached with the sum counted here.
        const QString last = QString::number(row);
        int late = 0, early = 0, absent = 0;
        for (const SummaryRow &r : s.rows) {
            late += r.late;
            early += r.early;
            absent += r.absent;
        }
        rep.setRow(row, 0,
                   {Value(QStringLiteral("ИТОГО")),
                    Value::formula(QStringLiteral("=SUM(B5:B") + last + u')', Value(late)),
                    Value::formula(QStringLiteral("=SUM(C5:C") + last + u')', Value(early)),
                    Value::formula(QStringLiteral("=SUM(D5:D") + last + u')', Value(absent))},
                   {Style(first).setBold(), total, total, total});
    }

    struct CaseSheet {
        const char *name;
        Text title;
        const std::vector<SummaryCase> *cases;
    };
    const CaseSheet sheets[] = {
        {"Late", {"Опоздания за период", "Запізнення за період"}, &s.late},
        {"Go",
         {"Преждевременное окончание рабочего дня за период", "Передчасне закінчення робочего дня за період"},
         &s.early},
        {"Abs",
         {"Прогулы и отсутствия по невыясненным причинам за период", "Відсутність з нез'ясованих причин за період"},
         &s.absent},
    };
    // One case sheet per violation kind, with a header in row 2 and one row per case below it.
    for (const CaseSheet &cs : sheets) {
        Sheet &sh = book.addSheet(QString::fromLatin1(cs.name));
        sh.set(0, 0, text(lang, cs.title) + period, bold);
        sh.setRow(1, 0, {Value(text(lang, kDepartment)), Value(text(lang, {"Дата", "Дата"})), Value(text(lang, kFio))},
                  {head, head, head});
        sh.setColumnWidth(0, 40);
        sh.setColumnWidth(1, 12);
        sh.setColumnWidth(2, 36);
        int r = 2;
        for (const SummaryCase &c : *cs.cases)
            sh.setRow(r++, 0, {Value(c.department), Value(c.date.toShortDate()), Value(c.fio)}, {block, block, first});
    }
    return book;
}

} // namespace tabu::eventreports
