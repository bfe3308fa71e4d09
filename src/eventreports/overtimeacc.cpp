/*
 * Builds the yearly overtime report and lays it out as a workbook. build reads the typical
 * schedule's hours per day for each month of the year and the WTime and WDay flags of the absence
 * types. It then reads every stored timesheet day of the department, or of the employee, in that
 * year and passes each day through addOvertimeDay into that user's month; the twelve months are
 * then summed into the year. Along the way it collects messages about months not calculated to
 * their end. workbook turns the lines into a balance sheet Rep1 with a chart, a norm/fact/balance
 * sheet Rep2 and the message sheet Err.
 */
#include "eventreports/overtimeacc.h"

#include "base/collator.h"
#include "base/errors.h"
#include "db/database.h"
#include "xlsx/style.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <map>

namespace tabu::eventreports {

namespace {

using xlsx::Lang;
using xlsx::Text;

constexpr Text kTitle{"Учет переработок", "Звіт про перепрацьований час"};
constexpr Text kYearSuffix{" г.", " р."};
constexpr Text kYear{"За год", "За рік"};
constexpr Text kName{"ФИО", "ПІБ"};
constexpr Text kNorm{"норма", "норма"};
constexpr Text kFact{"факт", "факт"};
constexpr Text kBalance{"баланс", "баланс"};
// The heading of the messages is the same whatever the report language.
constexpr Text kErrors{"Список ошибок при построении отчета", nullptr};

// Hours as a fraction: the whole minutes of storedDuration divided by 60, so 7 h 30 min (450
// minutes) gives 7.5.
double hoursOf(const std::optional<Moment> &m, Moment day)
{
    return double(storedDuration(m, day).wholeMinutes()) / 60.0;
}

// Month name in the report language followed by a space and the year, used inside the error
// messages.
QString monthYear(Lang lang, int month, int year)
{
    return xlsx::monthName(lang, month) + u' ' + QString::number(year);
}

} // namespace

// Every day added marks the month known, even a day that changes no total. A day with an absence
// code is judged by its type. With planned hours, a work-time type counts the plan as fact (plan
// 8, norm 8 adds 8 to norm and to fact and 0 to the balance), and other types leave the day out.
// Without planned hours, a type that does not apply on days off still takes the norm, lowering the
// balance by it; a type that does apply leaves the day out.
void addOvertimeDay(OvertimeMonth &m, const OvertimeDay &d)
{
    m.known = true;
    if (d.absence != 0) {
        if (d.plan > 0) {
            // A release from work (a type not counted as work) leaves the day out entirely.
            if (d.workTime) {
                m.balance += d.plan - d.norm;
                m.norm += d.norm;
                m.fact += d.plan;
            }
        } else if (!d.appliesOnDaysOff) {
            m.balance += d.plan - d.norm;
            m.norm += d.norm;
        }
        return;
    }
    // An ordinary day sets fact against norm: norm 8 and fact 9.5 add 1.5 to the balance, while a
    // day with norm 0 and fact 4 adds 4.
    m.fact += d.fact;
    m.balance += d.fact - d.norm;
    m.norm += d.norm;
}

OvertimeReport OvertimeService::build(const OvertimeRequest &r)
{
    // The right is checked before the request's fields, so a user without it is refused whatever
    // he chose.
    requireReportRight(s_);
    // An employee given means employee mode and the department is ignored; a zero id is refused
    // rather than read as no employee.
    if (r.employee) {
        if (*r.employee == 0)
            throw UserError(QStringLiteral("Выберите сотрудника!"));
    } else {
        if (r.department == 0)
            throw UserError(QStringLiteral("Укажите подразделение!"));
        requireDepartment(s_, r.department);
    }
    OvertimeReport rep;
    rep.request = r;
    rep.lang = reportLanguage(s_);
    db::Database &t = *s_.timesheet;
    // The timesheet and norm queries bound MON by January 1 and December 1, while the stored days
    // are read up to the next January 1, exclusive, so every day of December is taken.
    const Moment first = Moment::date(r.year, 1, 1), last = Moment::date(r.year, 12, 1);

    // The typical schedule's hours per day of each month.
    std::map<int, std::array<double, 31>> norms;
    {
        // Each row gives one month's 31 daily norms from columns d1 to d31, stored under the month
        // of MON. A second row for the same month replaces the first, and a month with no row gets
        // norm 0 on every day.
        db::Query q(t, QStringLiteral("select * from TABU_TIPGRAPH where (MON >= :pD1) and (MON <= :pD2) order by MON"));
        q.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
        while (q.next()) {
            std::array<double, 31> a{};
            for (int d = 0; d < 31; ++d)
                a[d] = q.value(QStringLiteral("d%1").arg(d + 1)).toDouble();
            norms[q.moment(QStringLiteral("MON"))->month()] = a;
        }
    }
    // Without any row for the year the report is refused; a year with only some months written
    // still builds, the other months having zero norms.
    if (norms.empty())
        throw UserError(QStringLiteral("Типовой график для расчета переработок на %1 год не составлен! Переработки "
                                       "не будут подсчитаны.")
                            .arg(r.year));

    // Absence types: worked time and days off.
    std::map<int, std::pair<bool, bool>> types;
    {
        // Each code maps to (WTime is "1", WDay is "1") after trimming; a code missing here leaves
        // both flags false in the day.
        db::Query q(t, QStringLiteral("select CODE, WTime, WDay from TABU_TIPE_ABS"));
        q.exec();
        while (q.next())
            types[int(q.integer(0))] = {q.text(1).trimmed() == u"1", q.text(2).trimmed() == u"1"};
    }

    // The stored days: of the department's timesheets, or of the employee's rows in any timesheet.
    QString sql = QStringLiteral(
        "select d.USER_ID, d.DAT, d.PlanWorkTime, d.FactWorkTime, d.COD_ABS, t.MON, t.LastCalc, t.STATUS_ID "
        "from TABU_TSHEETDAYS d join TABU_TIMESHEET t on t.CODE=d.COD_TS "
        "where d.DAT >= :pD1 and d.DAT < :pD2 and ");
    // One key parameter serves both modes: either the employee's rows in any timesheet or all rows
    // of the department's timesheets, ordered by user and date.
    sql += r.employee ? QStringLiteral("d.USER_ID=:pKey") : QStringLiteral("t.DEPARTMENT_ID=:pKey");
    sql += QStringLiteral(" order by d.USER_ID, d.DAT");
    db::Query q(t, sql);
    q.bind(QStringLiteral(":pD1"), first)
        .bind(QStringLiteral(":pD2"), Moment::date(r.year + 1, 1, 1))
        .bind(QStringLiteral(":pKey"), r.employee ? *r.employee : r.department)
        .exec();
    // Lines are made on first use, so here only users with stored days get one; the two modes
    // below add the rest.
    std::map<int, OvertimeLine> byUser;
    std::map<int, Moment> lastCalc;    // department timesheets by month
    // Holds the latest stored day of each user and month; only employee mode reads it.
    std::map<std::pair<int, int>, Moment> lastDay; // employee mode: last stored day per month
    while (q.next()) {
        const int user = int(q.integer(0));
        const Moment day = *q.moment(1);
        const int month = day.month();
        OvertimeLine &line = byUser[user];
        OvertimeDay d;
        d.plan = hoursOf(q.moment(2), day);
        d.fact = hoursOf(q.moment(3), day);
        d.absence = int(q.integer(4));
        const auto n = norms.find(month);
        // Day d of a month reads norm index d - 1, so March 5 takes the fifth value of March's
        // row.
        d.norm = n == norms.end() ? 0.0 : n->second[day.day() - 1];
        if (d.absence != 0) {
            const auto ty = types.find(d.absence);
            // Known types fill workTime and appliesOnDaysOff; days without an absence code keep
            // both false, and addOvertimeDay does not read them for such days.
            if (ty != types.end())
                std::tie(d.workTime, d.appliesOnDaysOff) = ty->second;
        }
        addOvertimeDay(line.months[month - 1], d);
        if (const auto lc = q.moment(6))
            lastCalc[month] = *lc;
        Moment &ld = lastDay[{user, month}];
        // std::max keeps the latest day met so far for this user and month.
        ld = std::max(ld, day);
    }

    if (r.employee) {
        db::Query p(*s_.vorta, QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID=:pId"));
        p.bind(QStringLiteral(":pId"), *r.employee).exec();
        // The three name parts are joined by spaces and simplified, so an empty part leaves no
        // double space; without a PERSONNEL row the id itself becomes the title.
        rep.title = p.next() ? QStringList{p.text(0).trimmed(), p.text(1).trimmed(), p.text(2).trimmed()}.join(u' ').simplified()
                             : QString::number(*r.employee);
        // A month whose latest stored day falls before its last day is reported as calculated only
        // to that day. For March 2024 with days stored to March 20, the message ends in 20.03.24.
        // Months with no stored day give no message.
        for (const auto &[key, day] : lastDay) {
            const Moment monthEnd = Moment::date(r.year, key.second, 1).addMonths(1).addDays(-1);
            if (day < monthEnd)
                rep.errors << QStringLiteral("Табель для сотрудника ") + rep.title + QStringLiteral(" за ")
                                  + monthYear(rep.lang, key.second, r.year) + QStringLiteral("г. рассчитан только до ")
                                  + day.toString(QStringLiteral("dd.MM.yy"));
        }
        // operator[] yields an empty line when the employee has no stored day, so employee mode
        // always reports exactly one line, in that case with every month unknown.
        OvertimeLine line = byUser[*r.employee];
        line.name = rep.title;
        rep.lines.push_back(std::move(line));
    } else {
        rep.title = departmentName(s_, r.department);
        // Months without a timesheet or calculated only part-way.
        db::Query ts(t, QStringLiteral("select MON, LastCalc, STATUS_ID from TABU_TIMESHEET where DEPARTMENT_ID=:pDep "
                                       "and MON >= :pD1 and MON <= :pD2"));
        ts.bind(QStringLiteral(":pDep"), r.department).bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
        // The month of MON is mapped to (LastCalc, STATUS_ID); LastCalc may be null.
        std::map<int, std::pair<std::optional<Moment>, int>> sheets;
        while (ts.next())
            sheets[ts.moment(0)->month()] = {ts.moment(1), int(ts.integer(2))};
        // Each month of the year without a department timesheet gets a "не рассчитан" message and
        // no further check.
        for (int m = 1; m <= 12; ++m) {
            const auto it = sheets.find(m);
            const QString head = QStringLiteral("Табель подразделения ") + rep.title + QStringLiteral(" за ")
                                 + monthYear(rep.lang, m, r.year);
            if (it == sheets.end()) {
                rep.errors << head + QStringLiteral("г. не рассчитан!");
                continue;
            }
            const Moment monthEnd = Moment::date(r.year, m, 1).addMonths(1).addDays(-1);
            const auto &[lc, status] = it->second;
            // A partial-calculation message needs STATUS_ID 0 and a LastCalc whose day starts
            // before the month's last day: a LastCalc on March 15, 2024 in March gives "рассчитан
            // только до 15.03.24".
            if (status == 0 && lc && lc->startOfDay() < monthEnd)
                rep.errors << head + QStringLiteral("г. рассчитан только до ") + lc->toString(QStringLiteral("dd.MM.yy"));
        }
        // Employees of the department during the year, by name.
        db::Query e(*s_.vorta, QStringLiteral(
                                   "select distinct p.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME from PERS_HISTORY h "
                                   "join PERSONNEL p on p.USER_ID=h.USER_ID where h.DEPARTMENT_ID=:pDep and "
                                   "h.DATE_START<=:pD2 and (h.DATE_END is null or h.DATE_END>=:pD1)"));
        // Selects people whose department history overlaps the year, that is, started by December
        // 31 and not ended before January 1. A user with stored days but no such history row gets
        // no line.
        e.bind(QStringLiteral(":pDep"), r.department)
            .bind(QStringLiteral(":pD1"), first)
            .bind(QStringLiteral(":pD2"), Moment::date(r.year, 12, 31))
            .exec();
        std::vector<std::pair<QString, int>> people;
        while (e.next())
            people.emplace_back(QStringList{e.text(1).trimmed(), e.text(2).trimmed(), e.text(3).trimmed()}.join(u' ').simplified(),
                                int(e.integer(0)));
        const QCollator coll = russianCollator();
        // Sorted by name with the Russian collator; std::sort gives equal names no set order.
        std::sort(people.begin(), people.end(), [&](const auto &a, const auto &b) { return coll.compare(a.first, b.first) < 0; });
        for (const auto &[name, id] : people) {
            OvertimeLine line = byUser[id];
            line.name = name;
            // Months without a department timesheet are cleared to unknown, so the sheets show
            // them blank and they add nothing to the year.
            for (int m = 0; m < 12; ++m)
                if (!sheets.contains(m + 1))
                    line.months[m] = {};
            rep.lines.push_back(std::move(line));
        }
    }
    // The year sums the twelve months and is known when any month is known.
    for (OvertimeLine &l : rep.lines)
        for (const OvertimeMonth &m : l.months) {
            l.year.norm += m.norm;
            l.year.fact += m.fact;
            l.year.balance += m.balance;
            l.year.known = l.year.known || m.known;
        }
    return rep;
}

QString OvertimeService::baseName(const OvertimeReport &r)
{
    // Year 2024 gives "Учет переработок 2024г " followed by the department or employee title.
    return QStringLiteral("Учет переработок ") + QString::number(r.request.year) + QStringLiteral("г ") + r.title;
}

// Rep1 holds one balance column per month from column 1, with the year in column 13. Rep2 holds
// three columns per month, month m at columns 1 + 3m to 3 + 3m, so the year's triple lands at 37
// to 39. Headings sit in rows 2 and 3, and lines start at row 4.
xlsx::Workbook OvertimeService::workbook(const OvertimeReport &r)
{
    using xlsx::Border;
    using xlsx::Style;
    const Lang lang = r.lang;
    const Style head = Style().setBold().setBorders(Border::Thin).setWrap().setAlign(xlsx::HAlign::Center,
                                                                                     xlsx::VAlign::Center);
    const Style body = Style().setBorders(Border::Thin);
    const Style num = Style(body).setNumberFormat(QStringLiteral("0.00"));
    xlsx::Workbook book;
    xlsx::Sheet &r1 = book.addSheet(QStringLiteral("Rep1"));
    xlsx::Sheet &r2 = book.addSheet(QStringLiteral("Rep2"));
    xlsx::Sheet &err = book.addSheet(QStringLiteral("Err"));
    const QString caption = r.title + QStringLiteral(" за ") + QString::number(r.request.year) + text(lang, kYearSuffix);
    for (xlsx::Sheet *sh : {&r1, &r2}) {
        sh->set(0, 0, text(lang, kTitle), Style().setBold().setFontSize(12));
        sh->set(1, 0, caption, Style().setBold());
        sh->set(2, 0, text(lang, kName), head);
        sh->setColumnWidth(0, 35);
    }
    for (int m = 0; m < 12; ++m) {
        r1.set(2, 1 + m, xlsx::monthName(lang, m + 1), head);
        r2.set(2, 1 + 3 * m, xlsx::monthName(lang, m + 1), head);
        r2.merge(xlsx::Range(xlsx::CellRef(2, 1 + 3 * m), xlsx::CellRef(2, 3 + 3 * m)));
    }
    r1.set(2, 13, text(lang, kYear), head);
    r2.set(2, 37, text(lang, kYear), head);
    r2.merge(xlsx::Range(xlsx::CellRef(2, 37), xlsx::CellRef(2, 39)));
    for (int k = 0; k < 13; ++k)
        r2.setRow(3, 1 + 3 * k, {text(lang, kNorm), text(lang, kFact), text(lang, kBalance)}, {head, head, head});
    int row = 4;
    // Writes at the current row, which is captured by reference; a hidden value is written as an
    // empty value but keeps the number style and border.
    auto put = [&](xlsx::Sheet &sh, int col, double v, bool show) {
        sh.set(row, col, show ? xlsx::Value(v) : xlsx::Value(), num);
    };
    for (const OvertimeLine &l : r.lines) {
        r1.set(row, 0, l.name, body);
        r2.set(row, 0, l.name, body);
        for (int m = 0; m <= 12; ++m) {
            const OvertimeMonth &v = m < 12 ? l.months[m] : l.year;
            // On Rep1 a balance within 0.001 of zero is left blank, as is any month that is not
            // known.
            put(r1, 1 + m, v.balance, v.known && std::abs(v.balance) > 0.001);
            // Rep2 shows a month's triple only when the month is known and its norm or fact is
            // positive.
            const bool any = v.known && (v.norm > 0 || v.fact > 0);
            put(r2, 1 + 3 * m, v.norm, any);
            put(r2, 2 + 3 * m, v.fact, any);
            put(r2, 3 + 3 * m, v.balance, any);
        }
        ++row;
    }
    // The monthly balance of the first line (the employee, or the department's first) as a
    // line chart beside the table; the norm and fact of the whole table on Rep2 stay numbers.
    if (!r.lines.empty()) {
        xlsx::Chart chart;
        chart.kind = xlsx::ChartKind::Line;
        chart.title = text(lang, kTitle);
        // The chart sits one row below the last line. Its categories are Rep1's twelve month
        // headings, and each series is one line's twelve balances, for at most the first ten
        // lines, with the year column left out.
        chart.anchor = xlsx::CellRef(row + 1, 1);
        chart.widthScale = 1.5;
        const xlsx::Range cats(xlsx::CellRef(2, 1), xlsx::CellRef(2, 12));
        for (int k = 0; k < int(std::min<size_t>(r.lines.size(), 10)); ++k)
            chart.series.push_back({r.lines[k].name, cats, xlsx::Range(xlsx::CellRef(4 + k, 1), xlsx::CellRef(4 + k, 12))});
        r1.addChart(std::move(chart));
    }
    // Messages start two rows below the heading, one per row.
    err.set(0, 0, text(lang, kErrors), Style().setBold());
    int er = 2;
    for (const QString &e : r.errors)
        err.set(er++, 0, e);
    return book;
}

} // namespace tabu::eventreports
