/*
 * Lays out the T-13 form in one sheet, using the form's 1-based rows and columns, which at and
 * span turn into the 0-based cells of the workbook. buildT13 writes the header, then computes each
 * shown employee's four-row block into a value array and writes it with styles chosen by position,
 * then adds the signature footer and the page setup. produceT13 checks the reporting right, loads
 * the month and tells the user when nobody has a day in the brigade. Otherwise it reads the codes
 * and today's date into the options, builds the workbook and saves it under the name from
 * t13BaseName.
 */
#include "reports/t13.h"

#include "base/errors.h"
#include "base/helpers.h"

#include <array>

namespace tabu::reports {

namespace {

using xlsx::Border;
using xlsx::HAlign;
using xlsx::Style;
using xlsx::VAlign;
using xlsx::Value;

// A cell by the form's 1-based row and column.
xlsx::CellRef at(int row, int col)
{
    // For example, at(1, 25) is CellRef(0, 24).
    return xlsx::CellRef(row - 1, col - 1);
}

xlsx::Range span(int r1, int c1, int r2, int c2)
{
    return xlsx::Range(r1 - 1, c1 - 1, r2 - 1, c2 - 1);
}

QString dateText(Moment m)
{
    return m.toString(QStringLiteral("dd.MM.yyyy"));
}

// Each style copies the one it starts from and adds to it, so kHead, kName and kHours all keep
// kCell's thin borders and Arial 8.
const Style kFont = Style().setFont(QStringLiteral("Arial"), 8);
const Style kCell = Style(kFont).setBorders(Border::Thin).setAlign(HAlign::Center, VAlign::Center);
const Style kHead = Style(kCell).setWrap();
const Style kName = Style(kCell).setAlign(HAlign::Left, VAlign::Center).setWrap();
const Style kHours = Style(kCell).setNumberFormat(QStringLiteral("0.00"));
const Style kTitle = Style(kFont).setFontSize(12).setBold().setAlign(HAlign::Center);

// The form's header: rows 1 to 16.
void header(xlsx::Sheet &tab, const MonthSheet &m, const T13Options &o)
{
    tab.set(at(1, 25), QStringLiteral("Унифицированная форма № Т-13"), kFont);
    tab.set(at(2, 25), QStringLiteral("Утверждена постановлением Госкомстата России от 05.01.2004 № 1"), kFont);
    tab.set(at(3, 2), QStringLiteral("Структурное подразделение"), kFont);
    // The brigade is shown beside the department in the same bold cell, not in a cell of its own.
    QString dep = m.departmentName;
    if (!m.brigadeName.isEmpty())
        dep += QStringLiteral("    Бригада: ") + m.brigadeName;
    tab.set(at(3, 5), dep, Style(kFont).setBold());
    tab.set(at(7, 21), QStringLiteral("Номер документа"), kHead);
    tab.set(at(7, 23), QStringLiteral("Дата составления"), kHead);
    tab.set(at(7, 26), QStringLiteral("Отчетный период с"), kHead);
    tab.set(at(7, 28), QStringLiteral("по"), kHead);
    // The document number is left blank, but the cell gets the bordered style so it can be filled
    // in by hand.
    tab.set(at(8, 21), Value(), kCell);
    tab.set(at(8, 23), dateText(o.today), kCell);
    tab.set(at(8, 26), dateText(m.first), kCell);
    tab.set(at(8, 28), dateText(m.last), kCell);
    tab.set(at(9, 1), QStringLiteral("ТАБЕЛЬ УЧЕТА РАБОЧЕГО ВРЕМЕНИ"), kTitle);
    tab.merge(span(9, 1, 9, t13::kLastColumn));

    tab.set(at(11, 1), QStringLiteral("Номер по порядку"), kHead);
    tab.set(at(11, 2), QStringLiteral("Фамилия, инициалы, должность (специальность, профессия)"), kHead);
    tab.set(at(11, 3), QStringLiteral("Табель- ный номер"), kHead);
    tab.set(at(11, 4), QStringLiteral("Отметки о явках и неявках на работу по числам месяца"), kHead);
    tab.set(at(11, 20), QStringLiteral("Отработано за"), kHead);
    tab.set(at(11, 22), QStringLiteral("Данные для начисления заработной платы по видам и направлениям затрат"), kHead);
    tab.set(at(11, 28), QStringLiteral("Неявки по причинам"), kHead);
    tab.set(at(12, 20), QStringLiteral("половину месяца (I, II)"), kHead);
    tab.set(at(12, 21), QStringLiteral("месяц"), kHead);
    tab.set(at(12, 22), QStringLiteral("вид оплаты"), kHead);
    tab.set(at(12, 24), QStringLiteral("дни (часы)"), kHead);
    tab.set(at(12, 28), QStringLiteral("код"), kHead);
    tab.set(at(12, 29), QStringLiteral("дни (часы)"), kHead);
    tab.set(at(14, 20), QStringLiteral("дни"), kHead);
    tab.set(at(15, 20), QStringLiteral("часы"), kHead);
    // Only cells still empty get an empty bordered value, so the header texts stay and the whole
    // block from row 11 to 15 shows grid lines, including inside the merged areas.
    for (int r = 11; r <= 15; ++r)
        for (int c = 1; c <= t13::kLastColumn; ++c)
            if (tab.value(at(r, c)).isEmpty())
                tab.set(at(r, c), Value(), kHead);
    // Day numbers in rows 12 (days 1-15) and 14 (days 16-31); the marks of days off and
    // holidays replace them below.
    for (int d = 1; d <= 31; ++d)
        tab.set(at(d <= 15 ? 12 : 14, t13::dayColumn(d)), d <= m.daysInMonth ? Value(d) : Value("X"), kHead);
    // The first half has 15 days in columns 4 to 18, so column 19 of row 12 never holds a day.
    tab.set(at(12, 19), QStringLiteral("X"), kHead);
    // Holidays are written after days off, so a day in both lists shows "праз".
    for (int d : m.daysOff)
        tab.set(at(d <= 15 ? 12 : 14, t13::dayColumn(d)), QString::number(d) + QStringLiteral("  вых"));
    for (int d : m.holidays)
        tab.set(at(d <= 15 ? 12 : 14, t13::dayColumn(d)), QString::number(d) + QStringLiteral(" праз"));
    // Row 16 holds the column numbers 1 to 31 of the form.
    for (int c = 1; c <= t13::kLastColumn; ++c)
        tab.set(at(16, c), c, kHead);
    // The merges follow the texts: number, name and personnel-number titles span rows 11 to 15,
    // and the group titles span their column ranges in row 11.
    tab.merge(span(11, 1, 15, 1));
    tab.merge(span(11, 2, 15, 2));
    tab.merge(span(11, 3, 15, 3));
    tab.merge(span(11, 4, 11, 19));
    tab.merge(span(11, 20, 11, 21));
    tab.merge(span(11, 22, 11, 27));
    tab.merge(span(11, 28, 11, 31));
}

// One employee's block: 4 rows of the form's 31 columns.
using Block = std::array<std::array<Value, t13::kLastColumn>, t13::kBlockRows>;

// Counts the days a kind of time occurred and adds up its duration. With 2 days and hoursOf giving
// 7.5, text() returns "2(7.50)".
struct Counter {
    int days = 0;
    Duration time;
    void add(Duration d)
    {
        ++days;
        time += d;
    }
    QString text() const { return QStringLiteral("%1(%2)").arg(days).arg(hoursOf(time), 0, 'f', 2); }
};

Block employeeBlock(const MonthSheet &m, const MonthEmployee &e, int number, const FormCodes &c)
{
    Block b;
    // put takes the form's 1-based block row and column, so put(1, 1) writes b[0][0].
    auto put = [&](int r, int col, const Value &v) { b[size_t(r - 1)][size_t(col - 1)] = v; };
    put(1, 1, number);
    put(1, 2, e.fullName());
    put(1, 3, e.tabn);
    put(3, 2, e.job);
    // Every day cell starts as "-", so days without a stored record still show a mark.
    for (int r = 1; r <= 4; ++r)
        for (int col = 4; col <= 19; ++col)
            put(r, col, QStringLiteral("-"));
    // Rows 1 and 2 hold days 1 to 15 in columns 4 to 18, so their column 19 is crossed out.
    put(1, 19, QStringLiteral("X"));
    put(2, 19, QStringLiteral("X"));
    // Days past the month's end are crossed out in the second-half rows. In a 30-day month, day 31
    // falls in column 19 of rows 3 and 4.
    for (int d = m.daysInMonth + 1; d <= 31; ++d) {
        put(3, t13::dayColumn(d), QStringLiteral("X"));
        put(4, t13::dayColumn(d), QStringLiteral("X"));
    }
    std::map<int, int> absenceDays;     // by type code: types not counted as worked time
    int noShows = 0;
    Counter night, evening, holiday, over, order;
    int days1 = 0, days2 = 0;
    Duration hours1, hours2;
    for (const StoredDay &d : e.days) {
        // Days outside the brigade or outside the month are skipped, and their cells keep "-" or
        // "X".
        if (!d.inBrigade || d.day < 1 || d.day > m.daysInMonth)
            continue;
        QString code;
        Duration h;
        const bool planned = d.planned();
        // An absence type sets the code first. Types not counted as worked time are also counted
        // per type code for the summary on the right.
        if (d.absence > 0)
            if (const AbsenceKind *k = m.kind(d.absence)) {
                code = k->naimK;
                if (!k->wTime)
                    ++absenceDays[k->code];
            }
        // Worked time wins over the no-show cases, and "Я" is used only when no absence code is
        // set yet. A planned day without work but with an absence keeps the absence code and is
        // not counted as a no-show.
        if (d.factWork.wholeMinutes() != 0) {
            h = d.factWork;
            if (code.isEmpty())
                code = kPresence;
        } else if (planned && d.absence <= 0) {
            // A planned, unworked day with no absence is either leave by pass, when unpaid-leave
            // time is recorded, or an unexplained absence counted in noShows.
            if (d.unpaidLeave.wholeMinutes() > 0) {
                code = kLeavePassAbsence;
            } else {
                code = c.nn;
                ++noShows;
            }
        }
        // Night and evening time are counted only when TABU_PARAMS turns them on.
        if (c.nightOn && d.factNight.wholeMinutes() != 0)
            night.add(d.factNight);
        if (c.eveningOn && d.factEvening.wholeMinutes() != 0)
            evening.add(d.factEvening);
        if (d.factHoliday.wholeMinutes() != 0)
            holiday.add(d.factHoliday);
        // Overtime and overtime by order add to the day's hours and give their codes only when no
        // code has been set. A day with both takes c.over.
        if (d.factOver.wholeMinutes() != 0) {
            over.add(d.factOver);
            if (code.isEmpty())
                code = c.over;
            h += d.factOver;
        }
        if (d.factOrder.wholeMinutes() != 0) {
            order.add(d.factOrder);
            if (code.isEmpty())
                code = c.over2;
            h += d.factOrder;
        }
        // A day counts as worked in its half only when its hours are positive. Day 15 belongs to
        // the first half.
        if (h.wholeMinutes() > 0) {
            (d.day <= 15 ? days1 : days2) += 1;
            (d.day <= 15 ? hours1 : hours2) += h;
        }
        // An unplanned day that got no other code is marked with the weekend code.
        if (!planned && code.isEmpty())
            code = c.weekend;
        // Days 1 to 15 use rows 1 and 2 (code, then hours), and days 16 to 31 use rows 3 and 4.
        const int row = d.day <= 15 ? 1 : 3;
        put(row, t13::dayColumn(d.day), code);
        // A day without positive hours gets an empty hours cell, not the "-" placed earlier.
        put(row + 1, t13::dayColumn(d.day), h.wholeMinutes() > 0 ? Value(hoursMinutes(h)) : Value());
    }
    // Totals are numbers, so that sums over the sheet work.
    put(1, 20, days1);
    // Column 20 holds the half totals (days in rows 1 and 3, hours in rows 2 and 4). Column 21
    // holds the month: days in row 1 and hours in row 3.
    put(3, 20, days2);
    put(1, 21, days1 + days2);
    put(2, 20, hoursOf(hours1));
    put(4, 20, hoursOf(hours2));
    put(3, 21, hoursOf(hours1 + hours2));
    // Each kind of extra time gets a title and a "days(hours)" text only when it occurred.
    // Overtime by order shares row 3 with overtime, in columns 25 and 27.
    if (night.days) {
        put(1, 22, QStringLiteral("ночные"));
        put(1, 24, night.text());
    }
    if (evening.days) {
        put(2, 22, c.eveningName);
        put(2, 24, evening.text());
    }
    if (over.days) {
        put(3, 22, QStringLiteral("сверхурочные"));
        put(3, 24, over.text());
    }
    if (order.days) {
        put(3, 25, QStringLiteral("по приказу"));
        put(3, 27, order.text());
    }
    if (holiday.days) {
        put(4, 22, QStringLiteral("праздничные"));
        put(4, 24, holiday.text());
    }
    // The absence summary: eight places, types by CODE, then the unexplained absences.
    std::vector<std::pair<QString, int>> summary;
    // Only types with a positive count enter the summary, in the order m.absenceKinds yields them.
    for (const auto &[code, k] : m.absenceKinds)
        if (!k.wTime)
            if (const auto it = absenceDays.find(code); it != absenceDays.end() && it->second > 0)
                summary.emplace_back(k.naimK, it->second);
    if (noShows > 0)
        summary.emplace_back(c.nn, noShows);
    // Places 0 to 3 fill column 28 in rows 1 to 4, and places 4 to 7 fill column 30. For example,
    // place 5 puts its code in row 2, column 30 and its count in column 31. Entries past the
    // eighth are dropped.
    for (size_t i = 0; i < summary.size() && i < 8; ++i) {
        const int row = int(i % 4) + 1, col = i < 4 ? 28 : 30;
        put(row, col, summary[i].first);
        put(row, col + 1, summary[i].second);
    }
    return b;
}

void writeBlock(xlsx::Sheet &tab, int firstRow, const Block &b)
{
    for (int r = 0; r < t13::kBlockRows; ++r) {
        const int row = firstRow + r;
        for (int c = 0; c < t13::kLastColumn; ++c) {
            // In 0-based terms, c == 19 is form column 20 and c == 20 is column 21. This matches
            // the hour totals put in rows 2 and 4 of column 20 and row 3 of column 21, which get
            // the "0.00" format.
            const bool hours = (c == 19 && (r == 1 || r == 3)) || (c == 20 && r == 2);
            const Style &st = c == 1 ? kName : hours ? kHours : kCell;
            tab.set(at(row, c + 1), b[size_t(r)][size_t(c)], st);
        }
    }
    // The number and personnel-number columns are merged over the block. The name column is not,
    // because its row 3 holds the job.
    tab.merge(span(firstRow, 1, firstRow + 3, 1));
    tab.merge(span(firstRow, 3, firstRow + 3, 3));
}

void footer(xlsx::Sheet &tab, int row)
{
    const QString line = QStringLiteral("_______________");
    const struct {
        const char *who;
    } lines[] = {{"Ответственное лицо"}, {"Руководитель структурного подразделения"}, {"Работник кадровой службы"}};
    // The footer starts one row below the last block. Each of the three signers takes a line row
    // and a caption row beneath it.
    int r = row + 1;
    for (const auto &l : lines) {
        tab.set(at(r, 2), QString::fromUtf8(l.who), kFont);
        tab.set(at(r, 6), line, kFont);
        tab.set(at(r, 12), line, kFont);
        tab.set(at(r, 18), line, kFont);
        tab.set(at(r + 1, 6), QStringLiteral("(должность)"), kFont);
        tab.set(at(r + 1, 12), QStringLiteral("(личная подпись)"), kFont);
        tab.set(at(r + 1, 18), QStringLiteral("(расшифровка подписи)"), kFont);
        r += 2;
    }
}

} // namespace

xlsx::Workbook buildT13(const MonthSheet &m, const T13Options &o)
{
    std::vector<const MonthEmployee *> shown;
    // Only employees with at least one day in the brigade get a block and a number.
    for (const MonthEmployee &e : m.employees)
        if (e.anyDayInBrigade())
            shown.push_back(&e);
    if (shown.empty())
        throw UserError(kEmptyTimesheet);
    xlsx::Workbook book;
    xlsx::Sheet &tab = book.addSheet(QStringLiteral("Tab"));
    // Widths use 0-based columns. The ranges 3 to 18 and 19 to 20 are the day columns 4 to 19 and
    // the totals 20 to 21 of the form.
    tab.setColumnWidth(0, 4);
    tab.setColumnWidth(1, 22);
    tab.setColumnWidth(2, 7);
    tab.setColumnWidth(3, 18, 4.3);
    tab.setColumnWidth(19, 20, 6);
    tab.setColumnWidth(21, 30, 5.5);
    header(tab, m, o);
    int r = t13::kFirstBlockRow;
    int number = 0;
    for (const MonthEmployee *e : shown) {
        writeBlock(tab, r, employeeBlock(m, *e, ++number, o.codes));
        r += t13::kBlockRows;
    }
    // After the loop, r is the 1-based row after the last block, so r - 2 is that last row in
    // 0-based terms. With two employees, r is 25 and rows 16 to 23 (form rows 17 to 24) get the
    // height.
    tab.setRowHeight(t13::kFirstBlockRow - 1, r - 2, 14.25);
    footer(tab, r);
    xlsx::PageSetup &p = tab.pageSetup();
    p.orientation = xlsx::Orientation::Landscape;
    p.paper = xlsx::paper::kA4;
    // The print is scaled to one page wide.
    p.fitWide = 1;
    p.fitTall = 0;
    p.margins = xlsx::Margins{1.0, 1.0, 1.0, 1.0};
    p.repeatFirstRow = 10;  // rows 11 to 16: the table's titles on every page
    p.repeatLastRow = 15;
    // Keeps the 16 header rows and the number, name and personnel-number columns in view while
    // scrolling.
    tab.freeze(16, 3);
    return book;
}

QString t13BaseName(const MonthSheet &m, const QString &employeeName)
{
    // The ending names the month from m.first through RusMonth and its year. Brigade and employee
    // are added only when they are non-empty.
    return reportBaseName(m.departmentName, m.brigadeName, employeeName,
                          QStringLiteral(" Табель Т13 за ") + RusMonth(m.first.month()) + QStringLiteral(" месяц ")
                              + QString::number(m.first.year()) + QStringLiteral(" года"));
}

QString produceT13(core::Session &s, int timesheet, const MonthSheetRequest &request, Interaction &ui, bool replace)
{
    // The right is checked before anything is read from the database.
    requireReportRight(s);
    const MonthSheet m = loadMonthSheet(s, timesheet, request);
    // The same emptiness test as in buildT13 is made here, so the user is informed and an empty
    // path returned instead of an error being raised.
    if (m.isEmpty() || std::none_of(m.employees.begin(), m.employees.end(),
                                    [](const MonthEmployee &e) { return e.anyDayInBrigade(); })) {
        ui.inform(kEmptyTimesheet);
        return {};
    }
    T13Options o;
    o.codes = FormCodes::read(s);
    // The session clock's time becomes the header's date of compilation.
    o.today = s.clock->now();
    const xlsx::Workbook book = buildT13(m, o);
    // For a single-employee request, the file name takes the first loaded employee's full name;
    // otherwise no employee part is added.
    const QString employee = request.employee && !m.employees.empty() ? m.employees.front().fullName() : QString();
    return saveReport(s, book, t13BaseName(m, employee), ui, replace);
}

} // namespace tabu::reports
