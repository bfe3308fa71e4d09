/*
 * Builds the department's own-layout monthly timesheet as an xlsx workbook from a MonthSheet.
 * produceOwnForm checks the report right and loads the sheet, then takes the options from settings
 * through ownFormOptions, builds the workbook with buildOwnForm and saves it with saveReport.
 * buildOwnForm addresses cells by the full layout's logical column numbers, from 1 to b + t, where
 * b comes from ownFormB and t is the number of absence types that are not worked time.
 * ownFormColumns gives the logical columns kept, and every write passes through one helper that
 * maps a logical column to a sheet column and drops writes to left-out columns. Each employee
 * takes one or two sheet rows: day cells, then day counts and hour sums.
 */
#include "reports/ownform.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "base/settings.h"

#include <set>

namespace tabu::reports {

namespace {

using xlsx::Border;
using xlsx::HAlign;
using xlsx::Style;
using xlsx::VAlign;
using xlsx::Value;

// All styles derive from the Arial 8 font. kHours writes the hour sums as numbers with two
// decimals.
const Style kFont = Style().setFont(QStringLiteral("Arial"), 8);
const Style kCell = Style(kFont).setBorders(Border::Thin).setAlign(HAlign::Center, VAlign::Center).setWrap();
const Style kHead = Style(kCell).setBold();
const Style kLeft = Style(kCell).setAlign(HAlign::Left, VAlign::Center);
const Style kHours = Style(kCell).setNumberFormat(QStringLiteral("0.00"));
const Style kFooter = Style(kFont).setAlign(HAlign::Left);

// Four blanks separate the parts of a day cell, such as a type name and its hours.
const QString kSep = QStringLiteral("    ");

QString padded(const QString &s)
{
    // Pads short texts to 11 characters. Longer texts stay whole because leftJustified does not
    // truncate by default.
    return s.leftJustified(11, u' ');
}

bool shown(const IniFile *ini, const QString &key)
{
    // Without settings, or with an empty value, the column is shown. Any value other than "Да"
    // hides it.
    if (!ini)
        return true;
    const QString v = ini::readText(*ini, ini::kReports, key).trimmed();
    return v.isEmpty() || v == u"Да";
}

} // namespace

std::vector<int> ownFormColumns(const OwnFormOptions &o, int types)
{
    const int b = ownFormB(o.twoRows);
    std::vector<int> cols;
    // Columns 5, 6 and 7 are grade, brigade and payment sign. b-7 holds evening hours and b-6
    // holds night hours. The list is ascending, so sheet columns keep the layout's order.
    for (int c = 1; c <= b + types; ++c) {
        if ((c == 5 && !o.showGrade) || (c == 6 && !o.showBrigade) || (c == 7 && !o.showPayment))
            continue;
        if ((c == b - 6 && !o.codes.nightOn) || (c == b - 7 && !o.codes.eveningOn))
            continue;
        cols.push_back(c);
    }
    return cols;
}

QString ownFormBaseName(const MonthSheet &m, const QString &employeeName, xlsx::Lang lang)
{
    const bool ru = lang == xlsx::Lang::Russian;
    // Builds the same period phrase as buildOwnForm, from the month name and the year in the
    // chosen language.
    const QString period = ru ? QStringLiteral("за ") + RusMonth(m.first.month()) + QStringLiteral(" месяц ")
                                    + QString::number(m.first.year()) + QStringLiteral(" года")
                              : QStringLiteral("за ") + UkrMonth(m.first.month()) + QStringLiteral(" місяць ")
                                    + QString::number(m.first.year()) + QStringLiteral(" року");
    return reportBaseName(m.departmentName, m.brigadeName, employeeName, QStringLiteral(" Табель ") + period);
}

xlsx::Workbook buildOwnForm(const MonthSheet &m, const OwnFormOptions &o)
{
    const FormCodes &c = o.codes;
    const xlsx::Lang lang = c.lang;
    const bool ru = lang == xlsx::Lang::Russian;
    std::vector<const AbsenceKind *> types;
    // std::map iterates by CODE, so the type columns follow code order. Types with wTime get no
    // column of their own; their days count as worked days.
    for (const auto &[code, k] : m.absenceKinds)
        if (!k.wTime)
            types.push_back(&k);
    const int t = int(types.size());
    const int b = ownFormB(o.twoRows);
    const int rowsPer = o.twoRows ? 2 : 1;
    const int width = b + t;

    // Logical grid first (the full layout's column numbers), then written through the
    // column map so that left-out columns leave no gap.
    const std::vector<int> map = ownFormColumns(o, t);
    // physical is indexed by 1-based logical column, so it has width + 1 entries, and -1 marks a
    // left-out column.
    std::vector<int> physical(static_cast<size_t>(width + 1), -1);
    for (int i = 0; i < int(map.size()); ++i)
        physical[size_t(map[size_t(i)])] = i;   // 0-based sheet column

    xlsx::Workbook book;
    xlsx::Sheet &sh = book.addSheet(QStringLiteral("Tab"));
    // Converts the 1-based row to the sheet's 0-based row. A column out of range or left out is
    // silently dropped, so header and body code can name every layout column unconditionally.
    auto set = [&](int row, int col, const Value &v, const Style &st) {
        if (col >= 1 && col <= width && physical[size_t(col)] >= 0)
            sh.set(row - 1, physical[size_t(col)], v, st);
    };
    const QString period = ru ? QStringLiteral("за ") + RusMonth(m.first.month()) + QStringLiteral(" месяц ")
                                    + QString::number(m.first.year()) + QStringLiteral(" года")
                              : QStringLiteral("за ") + UkrMonth(m.first.month()) + QStringLiteral(" місяць ")
                                    + QString::number(m.first.year()) + QStringLiteral(" року");
    set(1, 3, xlsx::text(lang, {"Табель учета рабочего времени", "Табель обліку робочого часу"}),
        Style(kFont).setFontSize(12).setBold());
    set(2, 3, period, kFooter);
    set(3, 3, m.departmentName + (m.brigadeName.isEmpty() ? QString() : QStringLiteral("   (бригада:   ") + m.brigadeName + u')'),
        Style(kFont).setBold());
    // Header rows are 4 to 5 in the one-row layout and 4 to 6 in the two-row layout; employees
    // start on the row after.
    const int firstRow = o.twoRows ? 7 : 6;
    const int headLast = firstRow - 1;
    // Every header cell gets the bordered head style first, so borders run across cells that
    // receive no title.
    for (int r = 4; r <= headLast; ++r)
        for (int col = 1; col <= width; ++col)
            set(r, col, Value(), kHead);
    set(4, 1, QStringLiteral("№"), kHead);
    set(4, 2, xlsx::text(lang, {"Таб. №", "Таб. №"}), kHead);
    set(4, 3, xlsx::text(lang, {"ФИО", "ПІБ"}), kHead);
    set(4, 4, xlsx::text(lang, {"Должность", "Посада"}), kHead);
    set(4, 5, xlsx::text(lang, {"Разряд", "Розряд"}), kHead);
    set(4, 6, xlsx::text(lang, {"Бригада", "Бригада"}), kHead);
    set(4, 7, xlsx::text(lang, {"Признак оплаты", "Ознака оплати"}), kHead);
    set(4, 8, xlsx::text(lang, {"Отметки о присутствии на работе по числам месяца",
                                "Відмітки про присутність на роботі по числах місяця"}), kHead);
    set(4, b - 9, xlsx::text(lang, {"Отработано", "Відпрацьовано"}), kHead);
    set(5, b - 9, xlsx::text(lang, {"Дней", "Днів"}), kHead);
    set(5, b - 8, xlsx::text(lang, {"Часов", "Часів"}), kHead);
    set(5, b - 7, c.eveningName, kHead);
    set(5, b - 6, xlsx::text(lang, {"Ночные", "Нічні"}), kHead);
    set(5, b - 5, xlsx::text(lang, {"Праздничные", "Святкові"}), kHead);
    set(5, b - 4, xlsx::text(lang, {"Сверхурочные", "Наднормові"}), kHead);
    set(5, b - 3, xlsx::text(lang, {"По приказу", "За наказом"}), kHead);
    set(5, b - 2, xlsx::text(lang, {"Выходные и празднич. дни", "Вихiднi i святковi днi"}), kHead);
    // Type columns start at b-1. The unexplained count follows at b+t-1 and the total at b+t, the
    // last column.
    for (int i = 0; i < t; ++i)
        set(5, b - 1 + i, types[size_t(i)]->naimD, kHead);
    set(5, b + t - 1, xlsx::text(lang, {"По невыясн. причинам", "З нез'ясов. причин"}), kHead);
    set(4, b + t, xlsx::text(lang, {"Итого", "Загалом"}), kHead);
    // Day numbers under the title; days off and holidays marked by their fill.
    std::set<int> off(m.daysOff.begin(), m.daysOff.end()), hol(m.holidays.begin(), m.holidays.end());
    // In one-row layout every day goes to column d + 7, that is 8 to 38. In two-row layout days 1
    // to 15 go to row 0, columns 8 to 22, and days 16 to 31 go to row 1, columns 8 to 23. For
    // example, day 31 lands at (1, 23), which leaves row 0 column 23 free.
    auto dayPlace = [&](int d) -> std::pair<int, int> {   // (row within the employee's rows, logical column)
        if (!o.twoRows || d <= 15)
            return {0, d + 7};
        return {1, d - 8};
    };
    for (int d = 1; d <= 31; ++d) {
        const auto [dr, col] = dayPlace(d);
        Style st = kHead;
        // A holiday's fill wins over a day off.
        if (hol.count(d))
            st.setFill(0xFF99CC);   // holidays
        else if (off.count(d))
            st.setFill(0xCCFFFF);   // days off
        set(headLast - (o.twoRows ? 1 - dr : 0), col, d <= m.daysInMonth ? Value(d) : Value("X"), st);
    }

    int row = firstRow;
    int number = 0;
    for (const MonthEmployee &e : m.employees) {
        if (!e.anyDayInBrigade())
            continue;
        // Cells are indexed by logical column, and index 0 is unused. Columns 8 through b-2 start
        // as a dash, so days without a stored row show "-". In row 0 the sums overwrite their part
        // later.
        std::vector<std::vector<Value>> cells(size_t(rowsPer), std::vector<Value>(size_t(width + 1)));
        for (int r = 0; r < rowsPer; ++r)
            for (int col = 8; col <= b - 2; ++col)
                cells[size_t(r)][size_t(col)] = QStringLiteral("-");
        // The unused slot at row 0 column 23 of the two-row layout is crossed out.
        if (o.twoRows)
            cells[0][23] = QStringLiteral("X");
        for (int d = m.daysInMonth + 1; d <= 31; ++d) {
            const auto [dr, col] = dayPlace(d);
            cells[size_t(dr)][size_t(col)] = QStringLiteral("X");
        }
        int64_t daysWorked = 0, offAndHol = 0, unexplained = 0;
        std::vector<int64_t> typeDays(static_cast<size_t>(t));
        Duration worked, evening, night, holiday, over, order;
        for (const StoredDay &d : e.days) {
            // Days outside the brigade, or past the month's end, keep their dash and count
            // nothing.
            if (!d.inBrigade || d.day < 1 || d.day > m.daysInMonth)
                continue;
            const bool planned = d.planned();
            if (!planned)
                ++offAndHol;
            QString text;
            auto eveningAndNight = [&] {
                if (c.eveningOn && d.factEvening.wholeMinutes() != 0) {
                    evening += d.factEvening;
                    text += kSep + c.evening + hoursMinutes(d.factEvening);
                }
                if (c.nightOn && d.factNight.wholeMinutes() != 0) {
                    night += d.factNight;
                    text += kSep + c.night + hoursMinutes(d.factNight);
                }
            };
            if (d.absence != 0) {
                const AbsenceKind *k = m.kind(d.absence);
                // A code with no type leaves the day's cell as a dash.
                if (!k)
                    continue;
                for (int i = 0; i < t; ++i)
                    if (types[size_t(i)]->code == k->code)
                        ++typeDays[size_t(i)];
                // An unplanned day with a wDay type is taken back out of days off.
                if (!planned && k->wDay)
                    --offAndHol;
                text = padded(k->naimK);
                // Worked-time types add the planned duration, not the fact, together with evening,
                // night and holiday hours.
                if (k->wTime) {
                    ++daysWorked;
                    worked += d.planWork;
                    text += kSep + c.day + hoursMinutes(d.planWork);
                    eveningAndNight();
                    if (d.factHoliday.wholeMinutes() != 0)
                        holiday += d.factHoliday;
                }
            } else {
                // An unplanned day shows the weekend mark. A planned day with fact work shows the
                // day code and hours. A planned day without work shows the unpaid-leave absence
                // and counts as off, or else the unexplained mark.
                if (!planned)
                    text = padded(c.weekend);
                else if (d.factWork.wholeMinutes() != 0)
                    text = c.day + hoursMinutes(d.factWork);
                if (d.factWork.wholeMinutes() != 0) {
                    worked += d.factWork;
                    ++daysWorked;
                    if (d.factHoliday.wholeMinutes() != 0)
                        holiday += d.factHoliday;
                } else if (planned) {
                    if (d.unpaidLeave.wholeMinutes() != 0) {
                        text = kLeavePassAbsence;
                        ++offAndHol;
                    } else {
                        text = c.nn;
                        ++unexplained;
                    }
                }
                eveningAndNight();
                // Overtime adds to both overtime and worked hours. On an unplanned day it also
                // turns the day into a worked day.
                if (d.factOver.wholeMinutes() != 0) {
                    over += d.factOver;
                    worked += d.factOver;
                    text += kSep + c.over + hoursMinutes(d.factOver);
                    if (!planned) {
                        ++daysWorked;
                        --offAndHol;
                    }
                }
                if (d.factOrder.wholeMinutes() != 0) {
                    order += d.factOrder;
                    worked += d.factOrder;
                    text += kSep + c.over2 + hoursMinutes(d.factOrder);
                    // Order hours turn an unplanned day into a worked day only when overtime has
                    // not done it already. For example, a Saturday with 4:00 overtime and 2:00 by
                    // order gives days off +1 -1 = 0, one worked day and 6:00 worked.
                    if (!planned && d.factOver.wholeMinutes() == 0) {
                        ++daysWorked;
                        --offAndHol;
                    }
                }
            }
            const auto [dr, col] = dayPlace(d.day);
            cells[size_t(dr)][size_t(col)] = text;
        }
        auto &r0 = cells[0];
        // The number counts only employees actually written.
        r0[1] = ++number;
        r0[2] = e.tabn;
        r0[3] = e.fullName();
        r0[4] = e.job;
        // With a brigade chosen, every row shows that brigade; otherwise the employee's last
        // brigade of the month.
        r0[6] = m.brigadeName.isEmpty() ? e.brigade : m.brigadeName;
        // Sums are numbers, so that formulas over the sheet work.
        r0[size_t(b - 9)] = static_cast<long long>(daysWorked);
        // The order matches the headers from b-8 to b-3: hours, evening, night, holiday, overtime,
        // order.
        const Duration hours[] = {worked, evening, night, holiday, over, order};
        for (int i = 0; i < 6; ++i)
            r0[size_t(b - 8 + i)] = hoursOf(hours[i]);
        r0[size_t(b - 2)] = static_cast<long long>(offAndHol);
        // Total days are worked days + days off + unexplained days + the days of each type column.
        int64_t total = daysWorked + offAndHol + unexplained;
        for (int i = 0; i < t; ++i) {
            r0[size_t(b - 1 + i)] = static_cast<long long>(typeDays[size_t(i)]);
            total += typeDays[size_t(i)];
        }
        r0[size_t(b + t - 1)] = static_cast<long long>(unexplained);
        r0[size_t(b + t)] = static_cast<long long>(total);
        for (int r = 0; r < rowsPer; ++r)
            for (int col = 1; col <= width; ++col) {
                // Only row 0's hour columns take the two-decimal style. The first four columns are
                // left-aligned.
                const bool isHours = r == 0 && col >= b - 8 && col <= b - 3;
                set(row + r, col, cells[size_t(r)][size_t(col)], col <= 4 ? kLeft : isHours ? kHours : kCell);
            }
        for (int r = 0; r < rowsPer; ++r)
            sh.setRowHeight(row - 1 + r, 42.75);
        row += rowsPer;
    }
    // produceOwnForm checks this before building; here it keeps a direct call from producing a
    // sheet with no rows.
    if (number == 0)
        throw UserError(kOwnFormEmpty);
    const int mRows = row - firstRow;
    // Absolute row. With firstRow 6 the footer falls 3 rows after the last employee row, and with
    // firstRow 7 it falls 2 rows after.
    const int footer = mRows + 8;
    set(footer, 1, xlsx::text(lang, {"Табельщик (мастер) _____________________  /__________/",
                                     "Табельник (майстер) _____________________  /__________/"}), kFooter);
    set(footer, 8, xlsx::text(lang, {"Начальник подразделения  _____________________  /__________/",
                                     "Начальник підрозділу  _____________________  /__________/"}), kFooter);
    set(footer + 1, 1, xlsx::text(lang, {"Инспектор ОК   _______________________  /__________/",
                                         "Інспектор ВК   _______________________  /__________/"}), kFooter);
    set(footer + 3, 1,
        (ru ? QStringLiteral("Сформирован ") : QStringLiteral("Сформований ")) + o.now.toString(QStringLiteral("dd.MM.yyyy h:mm"))
            + (ru ? QStringLiteral(" программой \"Табулон\" ") : QStringLiteral(" програмой \"Табулон\" ")) + o.version,
        kFooter);
    sh.setColumnWidth(physical[3], 24);   // the name column is always there
    xlsx::PageSetup &ps = sh.pageSetup();
    ps.orientation = xlsx::Orientation::Landscape;
    ps.paper = xlsx::paper::kA4;
    ps.fitWide = 1;
    ps.fitTall = 0;
    // The page setup takes 0-based rows, as set and setRowHeight use, so 3 through headLast-1 are
    // form rows 4 through headLast: the whole column header repeats on every page. The sheet fits
    // one page wide and any number of pages tall.
    ps.repeatFirstRow = 3;
    ps.repeatLastRow = headLast - 1;
    return book;
}

OwnFormOptions ownFormOptions(core::Session &s, bool twoRows)
{
    OwnFormOptions o;
    o.codes = FormCodes::read(s);
    o.twoRows = twoRows;
    // Each switch is read from the reports section of the settings. The clock time and version
    // text go into the footer line.
    o.showBrigade = shown(s.ini, QStringLiteral("Отображать код бригады"));
    o.showGrade = shown(s.ini, QStringLiteral("Отображать разряд"));
    o.showPayment = shown(s.ini, QStringLiteral("Отображать пр.оплаты"));
    o.now = s.clock->now();
    o.version = s.versionText();
    return o;
}

QString produceOwnForm(core::Session &s, int timesheet, const MonthSheetRequest &request, bool twoRows, Interaction &ui,
                       bool replace)
{
    requireReportRight(s);
    const MonthSheet m = loadMonthSheet(s, timesheet, request);
    // The empty check runs before any settings are read or a file is written. The user is informed
    // and an empty string is returned.
    if (std::none_of(m.employees.begin(), m.employees.end(), [](const MonthEmployee &e) { return e.anyDayInBrigade(); })) {
        ui.inform(kOwnFormEmpty);
        return {};
    }
    const OwnFormOptions o = ownFormOptions(s, twoRows);
    const xlsx::Workbook book = buildOwnForm(m, o);
    // The employee's name joins the file name only when the request chose one employee.
    const QString employee = request.employee && !m.employees.empty() ? m.employees.front().fullName() : QString();
    return saveReport(s, book, ownFormBaseName(m, employee, o.codes.lang), ui, replace);
}

} // namespace tabu::reports
