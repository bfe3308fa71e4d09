/*
 * Builds the monthly working-time use and staff movement form of one department and writes it as a
 * workbook. build() checks the request and clears the per-run person and absence-type caches. It
 * then counts movement from the personnel history, loads the absence-type-to-row mapping, and
 * fills rows 11 onward from the department's timesheet through countDays; with no timesheet it
 * returns after the movement rows. Every figure passes through add, which spreads it over the
 * total, ITR or worker, and women columns from a cached person lookup. workbook() lays out the
 * "Rep" sheet, with formulas for the derived rows, and an "Error" sheet of messages.
 */
#include "eventreports/usage.h"

#include "base/collator.h"
#include "base/errors.h"
#include "db/database.h"
#ifdef TABULON_EVENTREPORTS_SECONDJOBS
#include "deviations/secondjobsheet.h"
#endif
#include "xlsx/style.h"

#include <QCollator>

#include <algorithm>
#include <set>

namespace tabu::eventreports {

namespace {

using xlsx::Lang;
using xlsx::Text;
namespace row = usagerow;

// Each Text holds the Russian wording first and the Ukrainian second; text(lang, …) takes the one
// for the report language.
constexpr Text kTitle{"Учет использования рабочего времени и движение кадров",
                      "Облік використання робочого часу та рух кадрів"};
constexpr Text kYearSuffix{"г.", "р."};
constexpr Text kHead[] = {{"Наименование показателя", "Назва показника"},
                          {"Ед.изм.", "Од.вим."},
                          {"Всего", "Всього"},
                          {"ИТР", "ІТР"},
                          {"Рабочих", "Робітників"},
                          {"Женщин", "Жінок"}};
constexpr Text kPersons{"чел.", "чол."};
constexpr Text kPersonDays{"чел/дн.", "люд/дн."};
constexpr Text kPersonHours{"чел/час.", "люд/год."};

// Captions of rows 4 to 32 in order.
constexpr Text kRows[] = {
    {"Списочная численн. на начало м-ца", "Облікова чисельн. на початок м-ця"},
    {"Принято", "Прийнято"},
    {"Уволено", "Звільнено"},
    {"Переведено в цех (+)", "Переведено в цех (+)"},
    {"Переведено из цеха (-)", "Переведено з цеху (-)"},
    {"Списочная численн. на конец отчетн.м-ца  гр1+гр2-гр3+гр4-гр5",
     "Облікова чисельн. на кінець звітн.м-ця  гр1+гр2-гр3+гр4-гр5"},
    {"в т.ч. наход.в отп.по беременности, родам, уходу за детьми до 3-х, 6 л.",
     "в т.ч. знах.у відп.по вагітності, пологах, догл. за дітьми до 3-х, 6 р."},
    {"Фактически отработано", "Фактично відпрацьовано"},
    {"Учебный отпуск в календарных дн.", "Учбова відпустка в календарних дн."},
    {"в т.ч. в рабочих днях", "в т.ч. у робочих днях"},
    {"Очередной отпуск в календарных дн.", "Чергова відпустка в календарних дн."},
    {"в т.ч. в рабочих днях", "в т.ч. у робочих днях"},
    {"Больничные", "Лікарняні"},
    {"Неявки, предусмотренные законодательством", "Неявки передбачені законодавством"},
    {"Неявки с разрешения администрации", "Неявки з дозволу адміністрації"},
    {"Неявки по инициативе администрации", "Неявки з ініціативи адміністрації"},
    {"Прогулы", "Прогули"},
    {"Отп.согласно колдог.(беременных женщин и на похороны близких родственников)",
     "Відп.згідно колдог.(вагітних жінок та на поховання близьких родичів)"},
    {"Выходные и праздничные", "Вихідні та святкові"},
    {"Всего явок  неявок    гр8+гр9+гр11 +гр13+гр14+гр15+гр16+гр17+гр18+гр19",
     "Всього явок  неявок    гр8+гр9+гр11 +гр13+гр14+гр15+гр16+гр17+гр18+гр19"},
    {"Среднесписочная численн.отчетного м-ца (гр20 : кол.календ.дней м-ца)",
     "Середньооблікова чисельн.звітного м-ця (гр20 : кільк.календ.днів м-ця)"},
    {"Среднесписочная числ.предыдущ. м-ца", "Середньооблікова чис.попередн. м-ця"},
    {"Отработано", "Відпрацьовано"},
    {"в т.ч. по совместительству", "в т.ч. за сумісництвом"},
    {"в т.ч. сверхурочно", "в т.ч. понадурочно"},
    {"Работа в выходные согласно приказу", "Робота в вихідні згідно наказу"},
    {"Простои целосуточные", "Простої цілодобові"},
    {"Простои внутрисменные", "Простої внутрішньозмінні"},
    {"Неявки в связи с переводом на сокращенный рабочий день, неделю",
     "Неявки у зв'язку з переведенням на скорочений робочий день, тиждень"},
};
// One caption per form row from StartCount to Last, that is rows 4 to 32 and 29 entries, so a row
// count that drifts from the captions stops the build.
static_assert(std::size(kRows) == row::Last - row::StartCount + 1);

constexpr Text kTimekeeper{"Табельщик", "Табельник"};
constexpr Text kDistributor{"(Распределитель работ)", "(Розподільник робіт)"};
constexpr Text kChecked{"С табелем учета рабочего времени сверено:", "З табелем обліку робочого часу звірено:"};
constexpr Text kInspector{"Инспектор отдела кадров", "Інспектор відділу кадрів"};
// The heading of the messages is the same whatever the report language.
constexpr Text kErrors{"Список ошибок при построении отчета", nullptr};

// The rows that make up the day total of row 23 (the "in which" rows 13 and 15 excluded).
constexpr int kDayTotalRows[] = {11, 12, 14, 16, 17, 18, 19, 20, 21, 22};

// Hours (whole minutes) of a stored duration: held on the zero date, or as its day plus
// the duration.
double hoursOf(const std::optional<Moment> &m, Moment day)
{
    // Seconds are dropped before dividing; a stored 8:30 gives 510 minutes and so 8.5 hours.
    return double(storedDuration(m, day).wholeMinutes()) / 60.0;
}

bool covers(const HistoryRow &h, Moment day)
{
    // Both ends are compared by day and the end day is inclusive: a row ending on 31 March covers
    // 31 March, and a row with no end covers every day from its start.
    return h.start.startOfDay() <= day && (!h.end || h.end->startOfDay() >= day);
}

QString columnLetter(int c)
{
    // Maps value column 0 to "D" up to 3 to "G", the sheet columns of UTotal to UWomen, for
    // building formula text.
    return QString(QChar(u'D' + c));
}

} // namespace

// Rows of other departments are skipped for counting but still serve as neighbours. Example for
// department 5 in March: row 0 is department 7 ending 9 March, row 1 is department 5 starting 10
// March. Row 1 starts in the month and its predecessor is another department, so transferredIn is
// 1, and atStart is false.
Movement movementOf(const std::vector<HistoryRow> &rows, int department, Moment month)
{
    const Moment d1 = month.startOfMonth(), d2 = d1.addMonths(1);
    Movement m;
    // Gathered over all of the department's rows, so two consecutive rows of the same department
    // still count as presence on the 1st and the day before.
    bool onFirst = false, dayBefore = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const HistoryRow &h = rows[i];
        if (h.department != department)
            continue;
        onFirst = onFirst || covers(h, d1);
        dayBefore = dayBefore || covers(h, d1.addDays(-1));
        // Leaving: the row ends within the month.
        if (h.end && h.end->startOfDay() >= d1 && h.end->startOfDay() < d2) {
            // Reason 3 counts as a dismissal. Any other end counts as a transfer out only when no
            // row follows or the next row is another department; a row followed by one of the same
            // department is a continuing stay and counts as neither.
            if (h.reason == 3)
                ++m.dismissed;
            else if (i + 1 == rows.size() || rows[i + 1].department != department)
                ++m.transferredOut;
        }
        // Joining: the row starts within the month.
        const Moment start = h.start.startOfDay();
        if (start >= d1 && start < d2) {
            // A start in the month counts as a hiring only on the person's first history row;
            // otherwise it is a transfer in when the previous row belongs to another department.
            if (i == 0)
                ++m.hired;
            else if (rows[i - 1].department != department)
                ++m.transferredIn;
        }
    }
    // Both days are required, so someone whose first row in the department starts on the 1st is
    // not in the start count; that row is counted as hired or transferred in instead.
    m.atStart = onFirst && dayBefore;
    return m;
}

std::vector<std::pair<int, QString>> usageContours(core::Session &s)
{
    std::vector<std::pair<int, QString>> out;
    // Codes with trimmed names; the list keeps every row the table returns.
    db::Query q(*s.vorta, QStringLiteral("select CODE, NAIM from TABU_KONTUR"));
    q.exec();
    while (q.next())
        out.emplace_back(int(q.integer(0)), q.text(1).trimmed());
    // Sorted by name under Russian collation, so Cyrillic names follow alphabetical rather than
    // code-point order.
    const QCollator coll = russianCollator();
    std::sort(out.begin(), out.end(),
              [&](const auto &a, const auto &b) { return coll.compare(a.second, b.second) < 0; });
    return out;
}

int workingDaysOf(core::Session &s, Moment month)
{
    const Moment d1 = month.startOfMonth(), d2 = d1.addMonths(1);
    // Holds day-of-month numbers, so entries from both tables are matched to this month's days by
    // their day number alone.
    std::set<int> holidays; // days of the month
    {
        // Holiday rows are selected by the month number of d1.
        db::Query q(*s.timesheet, QStringLiteral("select D from TABU_HLDTAB where M=:pM"));
        q.bind(QStringLiteral(":pM"), d1.month()).exec();
        while (q.next())
            holidays.insert(int(q.integer(0)));
    }
    {
        // Moved days off dated within [d1, d2); rows with a null date are skipped.
        db::Query q(*s.timesheet, QStringLiteral("select DAT from TABU_NEWWEEKEND where DAT >= :pD1 and DAT < :pD2"));
        q.bind(QStringLiteral(":pD1"), d1).bind(QStringLiteral(":pD2"), d2).exec();
        while (q.next())
            if (const auto d = q.moment(0))
                holidays.insert(d->day());
    }
    int n = 0;
    // Counts days whose dayOfWeek is at most 5 and that are not in the set. A 31-day month
    // starting on a Monday has 23 such days; one holiday on a Wednesday leaves 22.
    for (Moment d = d1; d < d2; d = d.addDays(1))
        if (d.dayOfWeek() <= 5 && !holidays.contains(d.day()))
            ++n;
    return n;
}

// Looked up once per user and cached in people_ until build clears it.
UsageService::Person UsageService::person(int userId)
{
    const auto it = people_.find(userId);
    if (it != people_.end())
        return it->second;
    Person p;
    db::Query q(*s_.timesheet, QStringLiteral("select ITR, POL from TABU_PERSONNEL where USER_ID=:pID"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    // With no personnel row both flags stay false, so the person's figures go to the worker column
    // and not to women.
    if (q.next()) {
        p.itr = q.text(0).trimmed() == u"1";
        p.woman = q.text(1).trimmed() == u"1";
    }
    people_.emplace(userId, p);
    return p;
}

void UsageService::add(UsageReport &rep, int r, int userId, double v)
{
    // A zero adds nothing and skips the person lookup; build calls add with zero movement counts
    // for most people.
    if (v == 0)
        return;
    const Person p = person(userId);
    UsageValues &values = rep.rows[size_t(r)];
    values[UTotal] += v;
    // ITR and workers are exclusive, so the total equals their sum, and women is a subset of the
    // total.
    values[p.itr ? UItr : UWorkers] += v;
    if (p.woman)
        values[UWomen] += v;
}

std::vector<int> UsageService::countDays(UsageReport &rep, int timesheet)
{
    // Ordered by user, then date; countDays relies on the user grouping to collect each worker
    // once.
    db::Query q(*s_.timesheet,
                QStringLiteral("select USER_ID, DAT, PlanWorkTime, FactWorkTime, FactOverTime, FactOrderTime, COD_ABS "
                               "from TABU_TSHEETDAYS where COD_TS=:pTS order by USER_ID, DAT"));
    q.bind(QStringLiteral(":pTS"), timesheet).exec();
    std::vector<int> workers;
    while (q.next()) {
        const int user = int(q.integer(0));
        // A null date becomes the zero moment, so hoursOf reads its durations against that day.
        const Moment day = q.moment(1).value_or(Moment()).startOfDay();
        const double plan = hoursOf(q.moment(2), day), fact = hoursOf(q.moment(3), day),
                     over = hoursOf(q.moment(4), day), order = hoursOf(q.moment(5), day);
        const int absence = int(q.integer(6));
        if (fact > 0) {
            add(rep, row::Worked, user, 1);
            add(rep, row::Hours, user, fact);
            // Because rows arrive grouped by user, comparing with the last entry keeps each user
            // once and in ascending order, which the binary_search in build needs.
            if (workers.empty() || workers.back() != user)
                workers.push_back(user);
        }
        // Added on every day; add drops the zero of days without overtime.
        add(rep, row::OvertimeHours, user, over);
        // Work by order counts a day in row 29, and its hours also go into the overtime hours of
        // row 28.
        if (order > 0) {
            add(rep, row::OrderDays, user, 1);
            add(rep, row::OvertimeHours, user, order);
        }
        // An absence code missing from absenceRows_ is counted in no row.
        if (absence != 0) {
            const auto it = absenceRows_.find(absence);
            if (it != absenceRows_.end()) {
                add(rep, it->second, user, 1);
                // Leave counted in calendar days; the working days among them beside it.
                if (plan > 0 && (it->second == row::StudyLeave || it->second == row::Leave))
                    add(rep, it->second + 1, user, 1);
            }
        } else if (fact <= 0) {
            // No absence and no work: a day with planned time is truancy, one without is a day
            // off. A planned 8-hour day with nothing worked adds 1 to row 20.
            add(rep, plan > 0 ? row::Truancy : row::DaysOff, user, 1);
        }
    }
    return workers;
}

UsageReport UsageService::build(const UsageRequest &r)
{
    // Checked in this order: report right, department chosen, month chosen, then access to the
    // department.
    requireReportRight(s_);
    if (r.department <= 0)
        throw UserError(QStringLiteral("Укажите подразделение!"));
    if (r.month.isZero())
        throw UserError(QStringLiteral("Задайте период!"));
    requireDepartment(s_, r.department);
    // The caches live in the service across calls; absenceRows_ must be refilled before countDays
    // reads it.
    people_.clear();
    absenceRows_.clear();

    UsageReport rep;
    rep.request = r;
    // Normalised to the 1st, so d1, d2 and the workbook title all use the month start.
    rep.request.month = r.month.startOfMonth();
    rep.lang = reportLanguage(s_);
    rep.departmentName = departmentName(s_, r.department);
    const Moment d1 = rep.request.month, d2 = d1.addMonths(1), lastDay = d2.addDays(-1);
    db::Database &v = *s_.vorta;
    db::Database &t = *s_.timesheet;

    // Staff movement: the whole history of everyone in the department from the day before
    // the month to its end.
    {
        // Takes every history row of each person who had a department row overlapping the day
        // before the month up to its end. The whole history is needed because movementOf looks at
        // neighbouring rows in other departments; ties on start are broken by CODE.
        db::Query q(v, QStringLiteral("select h.USER_ID, h.DEPARTMENT_ID, h.DATE_START, h.DATE_END, h.REASON "
                                      "from PERS_HISTORY h where h.USER_ID in (select USER_ID from PERS_HISTORY "
                                      "where DEPARTMENT_ID=:pDep and DATE_START < :pD2 and "
                                      "(DATE_END is null or DATE_END >= :pD0)) "
                                      "order by h.USER_ID, h.DATE_START, h.CODE"));
        q.bind(QStringLiteral(":pDep"), r.department)
            .bind(QStringLiteral(":pD2"), d2)
            .bind(QStringLiteral(":pD0"), d1.addDays(-1))
            .exec();
        // The map groups the rows by user, and each person's rows keep the query's order.
        std::map<int, std::vector<HistoryRow>> history;
        while (q.next())
            history[int(q.integer(0))].push_back(
                {int(q.integer(1)), q.moment(2).value_or(Moment()), q.moment(3), int(q.integer(4))});
        // Maternity and child-care leave on the last day of the month.
        std::set<int> childCare;
        {
            // People with an absence of the type the query selects, running into the month and
            // through its last day.
            db::Query a(t, QStringLiteral("select distinct a.USER_ID from TABU_ABSENCE a join TABU_TIPE_ABS t "
                                          "on t.CODE=a.COD_ABS where t.RowRep=7 and a.DAT_N < :pNext "
                                          "and (a.DAT_K is null or a.DAT_K >= :pLast)"));
            a.bind(QStringLiteral(":pNext"), d2).bind(QStringLiteral(":pLast"), lastDay).exec();
            while (a.next())
                childCare.insert(int(a.integer(0)));
        }
        for (const auto &[user, rows] : history) {
            const Movement m = movementOf(rows, r.department, d1);
            add(rep, row::StartCount, user, m.atStart ? 1 : 0);
            add(rep, row::Hired, user, m.hired);
            add(rep, row::Dismissed, user, m.dismissed);
            add(rep, row::TransferredIn, user, m.transferredIn);
            add(rep, row::TransferredOut, user, m.transferredOut);
            // Maternity counts only for people who are in the department on the month's last day
            // as well.
            const bool onLastDay = std::any_of(rows.begin(), rows.end(), [&](const HistoryRow &h) {
                return h.department == r.department && covers(h, lastDay);
            });
            if (onLastDay && childCare.contains(user))
                add(rep, row::Maternity, user, 1);
        }
        // Per column, row 9 = row 4 + row 5 - row 6 + row 7 - row 8; for example 10 + 2 - 1 + 1 -
        // 0 = 12.
        for (int c = 0; c < UColumnCount; ++c) {
            const auto at = [&](int rr) { return rep.rows[size_t(rr)][size_t(c)]; };
            rep.rows[row::EndCount][size_t(c)] = at(row::StartCount) + at(row::Hired) - at(row::Dismissed)
                                                 + at(row::TransferredIn) - at(row::TransferredOut);
        }
    }

    // The form row of each absence type, from the report mapping of this form.
    {
        // Maps each absence type to the form row that the report mapping joined in the query gives
        // it.
        db::Query q(t,
                    QStringLiteral("select t.CODE, t.RowRep, r.NUMCOL\nfrom TABU_TIPE_ABS t inner join TAB_REP_COL r\n"
                                   "     on t.RowRep=r.CODE  \nwhere r.COD_TR=2\nand t.RowRep > 0"));
        q.exec();
        while (q.next()) {
            const int n = int(q.integer(2));
            // Only rows 11 to 22 are accepted; a type mapped elsewhere is ignored, and a later row
            // for the same type replaces an earlier one.
            if (n >= row::Worked && n <= row::DaysOff)
                absenceRows_[int(q.integer(0))] = n;
        }
    }

    const QString monthText = xlsx::monthName(rep.lang, d1.month()) + u' ' + QString::number(d1.year());
    // Returns the timesheet code for the department and month, and writes its last calculation
    // time when lastCalc is given.
    auto findTimesheet = [&](Moment month, std::optional<Moment> *lastCalc) -> std::optional<int> {
        db::Query q(
            t, QStringLiteral("select CODE, LastCalc from TABU_TIMESHEET where DEPARTMENT_ID=:pDep and MON=:pMon"));
        q.bind(QStringLiteral(":pDep"), r.department).bind(QStringLiteral(":pMon"), month).exec();
        if (!q.next())
            return std::nullopt;
        if (lastCalc)
            *lastCalc = q.moment(1);
        return int(q.integer(0));
    };

    std::optional<Moment> lastCalc;
    const auto sheet = findTimesheet(d1, &lastCalc);
    const QString head = QStringLiteral("Табель подразделения ") + rep.departmentName + QStringLiteral(" за ")
                         + monthText;
    // With no timesheet, rows 11 onward stay zero and timesheetFound stays false, so the workbook
    // leaves them blank.
    if (!sheet) {
        rep.errors << head + QStringLiteral("г. не рассчитан!");
        return rep;
    }
    rep.timesheetFound = true;
    // Warns when the calculation stops before the day preceding the month's last day; for March
    // the bound is 30 March, so a calculation up to 29 March is reported.
    if (lastCalc && lastCalc->startOfDay() < d2.addDays(-2))
        rep.errors << head + QStringLiteral("г. рассчитан только до ") + lastCalc->toString(QStringLiteral("dd.MM.yy"));
    // Must follow the absence mapping above; the returned workers are sorted by user id.
    const std::vector<int> workers = countDays(rep, *sheet);

    // Second-job hours of those who worked, measured over the contour's door events.
#ifdef TABULON_EVENTREPORTS_SECONDJOBS
    if (r.contour > 0) {
        // Only with a contour chosen; the second-job sheet is made for this department and month.
        deviations::SecondJobSheetRequest req;
        req.month = d1;
        req.department = r.department;
        req.contour = r.contour;
        req.selectionName = rep.departmentName;
        const deviations::SecondJobSheet jobs = deviations::makeSecondJobSheet(s_, req);
        for (const deviations::SecondJobLine &l : jobs.lines) {
            // Hours are kept only for people with at least one worked day in the timesheet.
            if (!std::binary_search(workers.begin(), workers.end(), l.userId))
                continue;
            const double h = double(l.totalMinutes) / 60.0;
            // The hours go both into total hours (row 26) and into the second-job row (row 27).
            add(rep, row::Hours, l.userId, h);
            add(rep, row::SecondJobHours, l.userId, h);
        }
        // The second-job messages go to the Error sheet together with this report's own.
        rep.errors << jobs.messages;
    }
#endif

    // Sums the rows listed in kDayTotalRows for one value column.
    auto dayTotal = [](const UsageReport &x, int c) {
        double sum = 0;
        for (int rr : kDayTotalRows)
            sum += x.rows[size_t(rr)][size_t(c)];
        return sum;
    };
    rep.workingDays = workingDaysOf(s_, d1);
    for (int c = 0; c < UColumnCount; ++c) {
        rep.rows[row::AllDays][size_t(c)] = dayTotal(rep, c);
        // Row 24 is row 23 divided by the working days, or 0 when there are none; 220 person-days
        // over 22 working days gives 10.
        rep.rows[row::Average][size_t(c)] = rep.workingDays > 0 ? dayTotal(rep, c) / rep.workingDays : 0.0;
    }

    // The previous month's average from its own timesheet, by the same rule.
    const Moment prev = d1.addMonths(-1);
    // The previous month is counted again from its own timesheet, with the same caches and rule;
    // without a timesheet, row 25 stays empty.
    if (const auto prevSheet = findTimesheet(prev, nullptr)) {
        UsageReport before;
        // Only rows 11 to 22 of this scratch report feed the average; its movement rows stay zero.
        countDays(before, *prevSheet);
        const int n = workingDaysOf(s_, prev);
        // With no working days in the previous month, neither previousAverage nor row 25 is set.
        if (n > 0) {
            UsageValues avg{};
            for (int c = 0; c < UColumnCount; ++c)
                avg[size_t(c)] = dayTotal(before, c) / n;
            rep.previousAverage = avg;
            rep.rows[row::PreviousAverage] = avg;
        }
    }
    return rep;
}

QString UsageService::baseName(const UsageReport &r)
{
    // The file name always uses the Russian month name, whatever the report language.
    return QStringLiteral("Использование рабочего времени ") + r.departmentName + u' '
           + xlsx::monthName(Lang::Russian, r.request.month.month()) + u' ' + QString::number(r.request.month.year());
}

xlsx::Workbook UsageService::workbook(const UsageReport &r)
{
    using xlsx::Border;
    using xlsx::Style;
    const Lang lang = r.lang;
    const Style head =
        Style().setBold().setBorders(Border::Thin).setWrap().setAlign(xlsx::HAlign::Center, xlsx::VAlign::Center);
    const Style caption = Style().setBorders(Border::Thin).setWrap();
    const Style unit = Style(caption).setAlign(xlsx::HAlign::Center, xlsx::VAlign::Center);
    const Style count = Style().setBorders(Border::Thin).setNumberFormat(QStringLiteral("0"));
    const Style num = Style().setBorders(Border::Thin).setNumberFormat(QStringLiteral("0.00"));

    xlsx::Workbook book;
    xlsx::Sheet &rep = book.addSheet(QStringLiteral("Rep"));
    xlsx::Sheet &err = book.addSheet(QStringLiteral("Error"));
    // (row, col) of the form are 1-based; the model counts from 0.
    auto cell = [&](int row1, int col1, const xlsx::Value &v, const Style &st) { rep.set(row1 - 1, col1 - 1, v, st); };

    rep.setColumnWidth(0, 4);
    rep.setColumnWidth(1, 48);
    rep.setColumnWidth(2, 10);
    rep.setColumnWidth(3, 6, 12);
    const Moment m = r.request.month;
    cell(1, 1, text(lang, kTitle), Style().setBold().setFontSize(12));
    cell(2, 1,
         r.departmentName + QStringLiteral("  за ") + xlsx::monthName(lang, m.month()) + u' '
             + QString::number(m.year()) + text(lang, kYearSuffix),
         Style().setBold());
    // The indicator's heading spans the number column and the caption column.
    cell(3, 1, text(lang, kHead[0]), head);
    cell(3, 2, QString(), head);
    // Zero-based (2,0) to (2,1) is A3:B3, the number and caption columns of the heading.
    rep.merge(xlsx::Range(xlsx::CellRef(2, 0), xlsx::CellRef(2, 1)));
    // The remaining captions go to C3 to G3: unit, then the four value columns.
    for (int k = 1; k < int(std::size(kHead)); ++k)
        cell(3, 2 + k, text(lang, kHead[k]), head);
    for (int rr = row::StartCount; rr <= row::Last; ++rr) {
        // The line numbers the captions refer to ("гр1+гр2...").
        cell(rr, 1, rr - row::StartCount + 1, unit);
        cell(rr, 2, text(lang, kRows[rr - row::StartCount]), caption);
        // Rows 4 to 10, 24 and 25 are in persons; rows 11 to 23 and 29 in person-days; the rest in
        // person-hours.
        const bool persons = rr <= row::Maternity || rr == row::Average || rr == row::PreviousAverage;
        const bool days = (rr >= row::Worked && rr <= row::AllDays) || rr == row::OrderDays;
        cell(rr, 3, text(lang, persons ? kPersons : days ? kPersonDays : kPersonHours), unit);
        // Every value cell gets a bordered blank first, so rows left without figures still show
        // the grid.
        for (int c = 0; c < UColumnCount; ++c)
            cell(rr, 4 + c, xlsx::Value(), count);
    }

    auto values = [&](int first, int last, const Style &st) {
        for (int rr = first; rr <= last; ++rr)
            for (int c = 0; c < UColumnCount; ++c)
                cell(rr, 4 + c, r.rows[size_t(rr)][size_t(c)], st);
    };
    // Formulas over the cells above them, with the program's own result cached.
    auto formula = [&](int rr, const QString &expr, const Style &st) {
        for (int c = 0; c < UColumnCount; ++c) {
            QString f = expr;
            // '#' becomes the column letter: for the ITR column (c = 1) row 9 gets
            // "E4+E5-E6+E7-E8", cached with the value computed in build.
            f.replace(u'#', columnLetter(c));
            cell(rr, 4 + c, xlsx::Value::formula(f, r.rows[size_t(rr)][size_t(c)]), st);
        }
    };
    values(row::StartCount, row::TransferredOut, count);
    formula(row::EndCount, QStringLiteral("#4+#5-#6+#7-#8"), count);
    values(row::Maternity, row::Maternity, count);
    // Rows 11 onward are written only when a timesheet was found; rows 30 to 32 are never filled.
    if (r.timesheetFound) {
        values(row::Worked, row::DaysOff, count);
        QStringList terms;
        // Row 23 becomes, for column D, "D11+D12+D14+D16+D17+D18+D19+D20+D21+D22".
        for (int rr : kDayTotalRows)
            terms << u'#' + QString::number(rr);
        formula(row::AllDays, terms.join(u'+'), count);
        if (r.workingDays > 0)
            formula(row::Average, QStringLiteral("#23/") + QString::number(r.workingDays), num);
        if (r.previousAverage)
            values(row::PreviousAverage, row::PreviousAverage, num);
        // Rows 26 to 28 are written as hours with two decimals; row 29 as a day count.
        values(row::Hours, row::OvertimeHours, num);
        values(row::OrderDays, row::OrderDays, count);
    }

    // Signature captions below the form, in rows 34 and 35.
    cell(34, 1, text(lang, kTimekeeper), Style());
    cell(35, 1, text(lang, kDistributor), Style());
    cell(34, 3, text(lang, kChecked), Style());
    cell(35, 3, text(lang, kInspector), Style());

    err.set(0, 0, text(lang, kErrors), Style().setBold());
    err.setColumnWidth(0, 100);
    // Messages start at index 2, leaving a blank row under the heading.
    int er = 2;
    for (const QString &e : r.errors)
        err.set(er++, 0, e);
    return book;
}

} // namespace tabu::eventreports
