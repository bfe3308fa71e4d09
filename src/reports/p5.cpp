/*
 * Turns a loaded month into the P-5 timesheet workbook and writes it to a file. produceP5 checks
 * the report right, then loadForP5 reads the layout's summary columns and mapping column, which it
 * must have before the month is loaded. buildP5 then fills sheet L2 one employee at a time, and
 * saveReport writes the book under p5BaseName. Rows and columns in buildP5 are 1-based and become
 * zero-based only through at and span. Each employee's four rows go first into a buffer and are
 * then copied to the sheet with styles.
 */
#include "reports/p5.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "xlsx/cellref.h"

namespace tabu::reports {

namespace {

using xlsx::Border;
using xlsx::HAlign;
using xlsx::Style;
using xlsx::VAlign;
using xlsx::Value;

// Shifts a 1-based row and column to the zero-based CellRef, so at(8, 1) is (7, 0).
xlsx::CellRef at(int row, int col)
{
    return xlsx::CellRef(row - 1, col - 1);
}

// Shifts both corners by one, like at.
xlsx::Range span(int r1, int c1, int r2, int c2)
{
    return xlsx::Range(r1 - 1, c1 - 1, r2 - 1, c2 - 1);
}

// Each style copies the one above it and adds to it, so changing kFont changes every other style.
const Style kFont = Style().setFont(QStringLiteral("Arial"), 8);
const Style kCell = Style(kFont).setBorders(Border::Thin).setAlign(HAlign::Center, VAlign::Center);
const Style kHead = Style(kCell).setWrap();
const Style kBoldHead = Style(kHead).setBold();
const Style kName = Style(kCell).setAlign(HAlign::Left, VAlign::Center).setWrap();
const Style kHours = Style(kCell).setNumberFormat(QStringLiteral("0.00"));
const Style kTotal = Style(kHours).setBold();

// Lets a code left empty in FormCodes fall back to the form's own letter.
QString orDefault(const QString &v, const QString &def)
{
    return v.isEmpty() ? def : v;
}

// What one summary column sums for an employee.
struct Sum {
    int64_t days = 0;
    Duration time;
};

// The hours cell of a day: "h:mm", whole hours as a number, empty for none.
Value dayHours(Duration t)
{
    // Whole minutes decide the form: 480 gives the number 8, 450 gives hoursMinutes text, and 0
    // gives an empty cell.
    const int64_t m = t.wholeMinutes();
    if (m == 0)
        return {};
    if (m % 60 == 0)
        return Value(static_cast<long long>(m / 60));
    return hoursMinutes(t);
}

struct Roles {
    // -1 means the layout has no column with that role. unexplained and unpaid later fall back to
    // the last column, but lost stays -1 and lost time is then not counted at all.
    int unexplained = -1, unpaid = -1, lost = -1;   // positions of the summary columns
};

} // namespace

// The month in the name is always Russian, whatever language the form uses.
QString p5BaseName(const MonthSheet &m, const QString &employeeName)
{
    return reportBaseName(m.departmentName, m.brigadeName, employeeName,
                          QStringLiteral(" Табель П5 за ") + RusMonth(m.first.month()) + u' '
                              + QString::number(m.first.year()) + QStringLiteral(" года"));
}

xlsx::Workbook buildP5(const MonthSheet &m, const P5Options &o)
{
    const FormCodes &c = o.codes;
    const xlsx::Lang lang = c.lang;
    const bool ru = lang == xlsx::Lang::Russian;
    // Empty codes fall back to these letters.
    const QString dayCode = orDefault(c.day, QStringLiteral("Р"));
    const QString overCode = orDefault(c.over, QStringLiteral("PВ"));   // Latin P, Cyrillic В
    const QString nnCode = orDefault(c.nn, QStringLiteral("НЗ"));
    // Written instead of the kind's own code for absence kinds that count as working time.
    const QString workType = ru ? QStringLiteral("К") : QStringLiteral("ВД");

    // Summary columns by position: the k-th column of the layout in number order is
    // worksheet column 30 + k, whatever its number, so titles and data stay together.
    const int n = std::max<int>(int(o.columns.size()), 3);
    // The summary columns start at column 30. n is at least 3, so the fallback index n - 1 always
    // falls inside summary.
    const int lastCol = p5::kFirstSummaryColumn + n;   // the block's last column
    // Only numbered layout columns get an entry, so an absence kind mapped to an unnumbered column
    // is not summed. If two columns share a code, the later one wins.
    std::map<int, int> position;                      // TAB_REP_COL CODE -> position
    Roles roles;
    // For each role, the first column that has it wins.
    for (int i = 0; i < int(o.columns.size()); ++i) {
        const LayoutColumn &lc = o.columns[size_t(i)];
        if (lc.number > 0)
            position[lc.code] = i;
        if (lc.role == ColumnRole::Unexplained && roles.unexplained < 0)
            roles.unexplained = i;
        if (lc.role == ColumnRole::UnpaidLeave && roles.unpaid < 0)
            roles.unpaid = i;
        if (lc.role == ColumnRole::LostTime && roles.lost < 0)
            roles.lost = i;
    }
    if (roles.unexplained < 0)
        roles.unexplained = n - 1;
    if (roles.unpaid < 0)
        roles.unpaid = n - 1;

    xlsx::Workbook book;
    xlsx::Sheet &l1 = book.addSheet(QStringLiteral("L1"));
    xlsx::Sheet &l2 = book.addSheet(QStringLiteral("L2"));
    const QString monthTitle = ru ? RusMonth(m.first.month()) : UkrMonth(m.first.month());
    l1.set(at(3, 1), m.departmentName, Style(kFont).setFontSize(12).setBold());
    l1.set(at(5, 1), ru ? QStringLiteral("ТАБЕЛЬ УЧЕТА РАБОЧЕГО ВРЕМЕНИ") : QStringLiteral("ТАБЕЛЬ ОБЛІКУ РОБОЧОГО ЧАСУ"),
           Style(kFont).setFontSize(14).setBold());
    l1.set(at(7, 11), ru ? QStringLiteral("Дата составления") : QStringLiteral("Дата складання"), kFont);
    l1.set(at(7, 12), o.today.toString(QStringLiteral("dd.MM.yyyy")), kFont);
    l1.set(at(8, 12), ru ? QStringLiteral("Отчетный период") : QStringLiteral("Звітний період"), kFont);
    l1.set(at(8, 13), m.first.toString(QStringLiteral("dd.MM.yyyy")), kCell);
    l1.set(at(8, 14), m.last.toString(QStringLiteral("dd.MM.yyyy")), kCell);
    // The title page is kept only for the Ukrainian form.
    if (ru)
        l1.setHidden(true);

    // ---- the table's header
    l2.set(at(1, 1),
           m.departmentName
               + (ru ? QStringLiteral("          ТАБЕЛЬ УЧЕТА РАБОЧЕГО ВРЕМЕНИ за ") + monthTitle + QStringLiteral(" месяц ")
                           + QString::number(m.first.year()) + QStringLiteral(" г.")
                     : QStringLiteral("          ТАБЕЛЬ ОБЛІКУ  РОБОЧОГО ЧАСУ за ") + monthTitle
                           + QStringLiteral(" місяць ") + QString::number(m.first.year()) + QStringLiteral(" р.")),
           Style(kFont).setFontSize(11).setBold());
    // xlsx::text picks the Russian or the Ukrainian string by lang.
    const xlsx::Text heads[] = {
        {"№ п/п", "№ з/п"},
        {"Табельный номер", "Табельний номер"},
        {"Пол", "Стать"},
        {"Фамилия, имя, отчество, должность", "Прізвище, ім'я, по батькові, посада"},
    };
    for (int i = 0; i < 4; ++i)
        l2.set(at(4, i + 1), xlsx::text(lang, heads[i]), kBoldHead);
    const xlsx::Text sums[] = {
        {"Отработано дней", "Відпрацьовано днів"}, {"Отработано часов", "Відпрацьовано годин"},
        {"Сверхурочные", "Наднормові"},            {"По приказу", "За наказом"},
        {"Ночные", "Нічні"},                       {"Вечерние", "Вечірні"},
        {"Праздничные", "Святкові"},               {"Приравненные к работе (дни/час.)", "Прирівняні до роботи (дні/год.)"},
        {"Неявки (дни/час.)", "Неявки (дні/год.)"},
    };
    // The nine sum titles take columns 21 to 29, just before the layout's summary block.
    for (int i = 0; i < 9; ++i)
        l2.set(at(4, 21 + i), xlsx::text(lang, sums[i]), kBoldHead);
    // Gives every header cell that is still empty a border, without touching titles already
    // written.
    for (int r = 4; r <= 7; ++r)
        for (int col = 1; col <= lastCol; ++col)
            if (l2.value(at(r, col)).isEmpty())
                l2.set(at(r, col), Value(), kHead);
    // Days 1-15 go in row 4 and days 16-31 in row 6, both from column 5. Day 16 is column 5 and
    // day 31 is column 20. Days past the month show "X".
    for (int d = 1; d <= 31; ++d)
        l2.set(at(d <= 15 ? 4 : 6, p5::dayColumn(d)), d <= m.daysInMonth ? Value(d) : Value("X"), kHead);
    // The first half has only 15 days, so its column 20 is crossed out.
    l2.set(at(4, 20), QStringLiteral("X"), kHead);
    // A day off or holiday replaces the plain number with a label. Holidays are written second, so
    // they win on a day that is both.
    for (int d : m.daysOff)
        l2.set(at(d <= 15 ? 4 : 6, p5::dayColumn(d)),
               QString::number(d) + (ru ? QStringLiteral("    вых") : QStringLiteral("    вих")));
    for (int d : m.holidays)
        l2.set(at(d <= 15 ? 4 : 6, p5::dayColumn(d)),
               QString::number(d) + (ru ? QStringLiteral("   празд") : QStringLiteral("    свят")));
    // Each layout column gets its title in row 4, its subtitle in row 6 and the unit in row 7.
    for (int i = 0; i < int(o.columns.size()); ++i) {
        const int col = p5::kFirstSummaryColumn + i;
        l2.set(at(4, col), o.columns[size_t(i)].title, kBoldHead);
        l2.set(at(6, col), o.columns[size_t(i)].subtitle, kHead);
        l2.set(at(7, col), ru ? QStringLiteral("дни/час.") : QStringLiteral("дні/год."), kHead);
    }
    for (int col = 1; col <= 4; ++col)
        l2.merge(span(4, col, 7, col));
    for (int col = 21; col <= lastCol; ++col)
        l2.merge(span(4, col, 5, col));

    // ---- the employees
    int r = p5::kFirstBlockRow;
    int number = 0;
    // Department totals of the six hours columns, for the totals row.
    std::vector<Duration> depHours(6);                   // columns 22 to 27
    // Indexed directly by sheet column; only the day counts of columns 28 and up are kept here.
    std::vector<int64_t> depDays(size_t(lastCol + 1));   // by column, 28 ... 29 + n
    const int width = lastCol;
    for (const MonthEmployee &e : m.employees) {
        // An employee with no day in the brigade gets neither a number nor a block.
        if (!e.anyDayInBrigade())
            continue;
        // The four block rows, with put taking the same 1-based row and column as the sheet.
        std::vector<std::vector<Value>> b(4, std::vector<Value>(size_t(width)));
        auto put = [&](int row, int col, const Value &v) { b[size_t(row - 1)][size_t(col - 1)] = v; };
        put(1, 1, ++number);
        put(1, 2, e.tabn);
        // pol 0 and 1 pick a letter; any other value leaves the cell blank.
        put(1, 3, e.pol == 0 ? (ru ? QStringLiteral("м") : QStringLiteral("ч")) : e.pol == 1 ? QStringLiteral("ж") : QString());
        put(1, 4, e.fullName());
        put(3, 4, e.job);
        // Every day cell starts as a dash, and days that are present overwrite it below.
        for (int row = 1; row <= 4; ++row)
            for (int col = 5; col <= 20; ++col)
                put(row, col, QStringLiteral("-"));
        put(1, 20, QStringLiteral("X"));
        put(2, 20, QStringLiteral("X"));
        for (int d = m.daysInMonth + 1; d <= 31; ++d) {
            put(3, p5::dayColumn(d), QStringLiteral("X"));
            put(4, p5::dayColumn(d), QStringLiteral("X"));
        }
        int64_t daysWorked = 0, workTypeDays = 0, absenceDays = 0;
        Duration worked, over, order, night, evening, holiday, workTypeTime, absenceTime;
        std::vector<Sum> summary(static_cast<size_t>(n));
        for (const StoredDay &d : e.days) {
            // Days outside the brigade or past the month's length are ignored.
            if (!d.inBrigade || d.day < 1 || d.day > m.daysInMonth)
                continue;
            QString code;
            Duration leave;
            const Duration p = d.planWork, f = d.factWork;
            // t, the hours shown for the day, adds overtime and ordered time to the fact work.
            const Duration t = f + d.factOver + d.factOrder;
            const bool planned = d.planned();
            // A kind with wTime counts as a work-type day with fact time. Any other kind counts as
            // an absence with the planned time, and also goes to its layout column if one is
            // mapped.
            if (d.absence >= 1)
                if (const AbsenceKind *k = m.kind(d.absence)) {
                    code = k->naimK;
                    if (k->wTime) {
                        code = workType;
                        ++workTypeDays;
                        workTypeTime += f;
                    } else {
                        ++absenceDays;
                        absenceTime += p;
                        if (k->reportColumn)
                            if (const auto it = position.find(*k->reportColumn); it != position.end()) {
                                summary[size_t(it->second)].days += 1;
                                summary[size_t(it->second)].time += p;
                            }
                    }
                }
            // Unpaid leave counts only on a planned day with no absence kind and fact work short
            // of the plan.
            if (planned && d.absence == 0 && f < p)
                leave = d.unpaidLeave;
            if (t.wholeMinutes() != 0) {
                ++daysWorked;
                worked += t;
                if (code.isEmpty() && planned)
                    code = dayCode;
                // Example of a shortfall: plan 8h, t 6h and leave 1h give 1h of lost time, counted
                // only if the layout has a lost-time column. The leave hour goes to the unpaid
                // column, and the code gets a slash suffix.
                if (t < p) {
                    if (roles.lost >= 0) {
                        const Duration lost = p - t - leave;
                        if (lost.wholeMinutes() > 0) {
                            summary[size_t(roles.lost)].time += lost;
                            absenceTime += lost;
                        }
                    }
                    if (leave.wholeMinutes() > 0) {
                        code += QStringLiteral("/") + kLeavePassAbsence;
                        summary[size_t(roles.unpaid)].time += leave;
                        absenceTime += leave;
                    }
                }
            } else if (planned && d.absence == 0) {
                // A planned day with no absence kind and no time counts as an absence day. It goes
                // to the unpaid column if there is leave, else it is unexplained with the whole
                // planned time.
                ++absenceDays;
                if (leave.wholeMinutes() != 0) {
                    code = kLeavePassAbsence;
                    summary[size_t(roles.unpaid)].days += 1;
                    summary[size_t(roles.unpaid)].time += leave;
                    absenceTime += leave;
                } else {
                    code = nnCode;
                    summary[size_t(roles.unexplained)].days += 1;
                    summary[size_t(roles.unexplained)].time += p;
                    absenceTime += p;
                }
            }
            // Night and evening hours are summed only when the codes switch them on.
            if (c.nightOn && d.factNight.wholeMinutes() != 0)
                night += d.factNight;
            if (c.eveningOn && d.factEvening.wholeMinutes() != 0)
                evening += d.factEvening;
            // Each later code fills only a still-empty code. The order of priority is: the absence
            // kind, the day code, the overtime code, the ordered-time code, and last the weekend
            // code for unplanned days.
            if (d.factOver.wholeMinutes() != 0) {
                over += d.factOver;
                if (code.isEmpty())
                    code = overCode;
            }
            if (d.factOrder.wholeMinutes() != 0) {
                order += d.factOrder;
                if (code.isEmpty())
                    code = c.over2;
            }
            // Holiday hours are summed whether or not the day has other time.
            holiday += d.factHoliday;
            if (code.isEmpty() && !planned)
                code = c.weekend;
            // Days 1-15 fill block rows 1-2 and later days fill rows 3-4, matching the header.
            const int row = d.day <= 15 ? 1 : 3;
            put(row, p5::dayColumn(d.day), code);
            put(row + 1, p5::dayColumn(d.day), dayHours(t));
        }
        // Sums as numbers (whole counts, hours with two decimals shown by the format).
        put(1, 21, static_cast<long long>(daysWorked));
        // Columns 22 to 27, in this order, hold worked, overtime, ordered, night, evening and
        // holiday hours.
        const Duration hoursCols[] = {worked, over, order, night, evening, holiday};
        for (int i = 0; i < 6; ++i) {
            put(1, 22 + i, hoursOf(hoursCols[i]));
            depHours[size_t(i)] += hoursCols[i];
        }
        // Writes days in block row 1 and hours in row 3, and leaves both blank when both are zero.
        // Only the days feed the department totals.
        auto daysAndHours = [&](int col, int64_t days, Duration time) {
            if (days == 0 && time.wholeMinutes() == 0)
                return;
            if (days != 0)
                put(1, col, static_cast<long long>(days));
            if (time.wholeMinutes() != 0)
                put(3, col, hoursOf(time));
            depDays[size_t(col)] += days;
        };
        // Column 28 holds work-type days, column 29 all absences, and the layout's columns start
        // at 30.
        daysAndHours(28, workTypeDays, workTypeTime);
        daysAndHours(29, absenceDays, absenceTime);
        for (int i = 0; i < n; ++i)
            daysAndHours(p5::kFirstSummaryColumn + i, summary[size_t(i)].days, summary[size_t(i)].time);
        for (int row = 0; row < 4; ++row)
            for (int col = 1; col <= width; ++col) {
                // Row 1 of columns 22-27 and row 3 from column 28 hold hours and get the
                // two-decimal format. Column 4 is the left-aligned name.
                const bool hours = (row == 0 && col >= 22 && col <= 27) || (row == 2 && col >= 28);
                l2.set(at(r + row, col), b[size_t(row)][size_t(col - 1)], col == 4 ? kName : hours ? kHours : kCell);
            }
        // Number, personnel number and sex span the whole block. Column 4 is not merged because it
        // holds the job in row 3.
        l2.merge(span(r, 1, r + 3, 1));
        l2.merge(span(r, 2, r + 3, 2));
        l2.merge(span(r, 3, r + 3, 3));
        r += 4;
    }
    // produceP5 checks for this earlier and informs instead, so only a direct call reaches this
    // throw.
    if (number == 0)
        throw UserError(kEmptyTimesheet);
    // Like setColumnWidth below, this takes zero-based indexes, so it covers block rows 8 through
    // r - 1.
    l2.setRowHeight(p5::kFirstBlockRow - 1, r - 2, 14.25);
    // The totals row appears only for two or more employees.
    if (number >= 2) {
        for (int col = 1; col <= width; ++col)
            l2.set(at(r, col), Value(), kTotal);
        l2.set(at(r, 4), ru ? QStringLiteral("Итого") : QStringLiteral("Разом"), kTotal);
        // The cached result of the formula comes from each block's first row in column U. For
        // blocks at 8 and 12 it sums U8 and U12; the other rows of U are empty.
        double cachedDays = 0;
        for (int row = p5::kFirstBlockRow; row < r; row += 4)
            cachedDays += l2.value(at(row, 21)).number();
        l2.set(at(r, 21), Value::formula(QStringLiteral("SUM(U%1:U%2)").arg(p5::kFirstBlockRow).arg(r - 1), cachedDays));
        // Hours totals are written as plain values, not formulas.
        for (int i = 0; i < 6; ++i)
            l2.set(at(r, 22 + i), hoursOf(depHours[size_t(i)]));
        for (int col = 28; col <= lastCol; ++col)
            if (depDays[size_t(col)] != 0)
                l2.set(at(r, col), static_cast<long long>(depDays[size_t(col)]));
        // Together with the next step, this leaves blank rows before the signatures.
        r += 2;
    }
    r += 1;
    const xlsx::Text signs[] = {
        {"Табельщик (мастер) _____________________  /__________/", "Табельник (майстер) _____________________  /__________/"},
        {"Начальник подразделения  _____________________  /__________/",
         "Начальник підрозділу  _____________________  /__________/"},
        {"Работник отдела кадров  _____________________  /__________/",
         "Працівник відділу кадрів  _____________________  /__________/"},
    };
    for (int i = 0; i < 3; ++i)
        l2.set(at(r + i, 2), xlsx::text(lang, signs[i]), kFont);
    // Zero-based: columns A-D, then the day columns E-T, then the sums and summary from U.
    l2.setColumnWidth(0, 4);
    l2.setColumnWidth(1, 8);
    l2.setColumnWidth(2, 4);
    l2.setColumnWidth(3, 24);
    l2.setColumnWidth(4, 19, 4.3);
    l2.setColumnWidth(20, lastCol - 1, 6.5);
    xlsx::PageSetup &ps = l2.pageSetup();
    ps.orientation = xlsx::Orientation::Landscape;
    ps.paper = xlsx::paper::kA4;
    // One page wide, as many pages tall as needed.
    ps.fitWide = 1;
    ps.fitTall = 0;
    ps.margins = xlsx::Margins{1.0, 1.0, 1.0, 1.0};
    // Zero-based, so header rows 4 to 7 repeat on every page.
    ps.repeatFirstRow = 3;   // rows 4 to 7
    ps.repeatLastRow = 6;
    // Keeps the header and the name columns in view.
    l2.freeze(7, 4);
    book.setActiveSheet(l2.index());
    return book;
}

bool loadForP5(core::Session &s, MonthSheetRequest &request, P5Options &o, Interaction &ui,
               std::optional<int> timesheet, MonthSheet &out)
{
    ReportLayoutService layouts(s);
    const auto layout = layouts.findByName(kP5LayoutName);
    // A missing layout or an empty mapping column only warns, and the caller writes nothing.
    if (!layout || layout->colTabs.trimmed().isEmpty()) {
        ui.warn(kP5NotSetUp);
        return false;
    }
    o.columns = layouts.columns(layout->code);
    if (o.columns.empty()) {
        ui.warn(kP5NotSetUp);
        return false;
    }
    // The loader reads this column of the exception types, which fills each kind's reportColumn.
    request.mappingColumn = layout->colTabs;
    try {
        // A given timesheet number is loaded directly; otherwise the request alone selects the
        // month.
        out = timesheet ? loadMonthSheet(s, *timesheet, request) : loadMonthSheet(s, request);
    } catch (const UserError &e) {
        // The layout names a column the exception types do not have.
        if (e.text().startsWith(u"В таблице TABU_TIPE_ABS")) {
            // An error about the exception-type table means the layout names a column that table
            // does not have, so it is treated as not set up. Other errors propagate.
            ui.warn(kP5NotSetUp);
            return false;
        }
        throw;
    }
    // Codes and date are read only after a successful load.
    o.codes = FormCodes::read(s);
    o.today = s.clock->now();
    return true;
}

QString produceP5(core::Session &s, int timesheet, MonthSheetRequest request, Interaction &ui, bool replace)
{
    requireReportRight(s);
    P5Options o;
    MonthSheet m;
    if (!loadForP5(s, request, o, ui, timesheet, m))
        return {};
    // A month with no employee in the brigade informs rather than warns and returns an empty path.
    if (std::none_of(m.employees.begin(), m.employees.end(), [](const MonthEmployee &e) { return e.anyDayInBrigade(); })) {
        ui.inform(kEmptyTimesheet);
        return {};
    }
    const xlsx::Workbook book = buildP5(m, o);
    // The first employee's name goes into the file name only when the request selects an employee.
    const QString employee = request.employee && !m.employees.empty() ? m.employees.front().fullName() : QString();
    return saveReport(s, book, p5BaseName(m, employee), ui, replace);
}

} // namespace tabu::reports
