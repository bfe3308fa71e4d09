/*
 * Builds Excel schedule blanks for departments and loads filled-in blanks back as planned
 * schedules. write() reads the language and the month calendar once, collects each department's
 * employees and hands them to blankWorkbook, which writes a guide sheet and a grid sheet with six
 * rows per employee and a column pair per day. blankDayCell is the one mapping from day, line and
 * side to a cell, and both blankWorkbook and parseBlank use it. load() picks a default template
 * and shift and reads every workbook in a folder through parseBlank, readBlankTime and
 * dayFromBlankCells. It then matches the days to template shifts with assignTemplates and stores
 * each employee's month with storeMonth.
 */
#include "schedules/blanks.h"

#include "base/collator.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/helpers.h"
#include "core/protocol.h"
#include "core/timekeepers.h"
#include "db/database.h"
#include "db/generator.h"
#include "xlsx/reader.h"
#include "xlsx/reportpath.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <tuple>

namespace tabu::schedules {

using xlsx::CellRef;
using xlsx::Lang;
using xlsx::Style;
using xlsx::Text;

namespace {

constexpr int kDayOffColour = 35;
constexpr int kHolidayColour = 38;
const QString kX = QStringLiteral("X");

// Last day of the month holding the given moment: take the first day, move one month on, then one
// day back, so a 30-day month gives day 30.
Moment monthLast(Moment month)
{
    return month.startOfMonth().addMonths(1).addDays(-1);
}

// Joins the trimmed non-empty parts with single spaces, so a missing patronymic leaves no double
// or trailing space.
QString fullName(const QString &f, const QString &s, const QString &m)
{
    QStringList parts;
    for (const QString &p : {f, s, m})
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    return parts.join(u' ');
}

} // namespace

// ---------------------------------------------------------------- calendar

BlankCalendar blankCalendar(Moment month, const std::optional<TypicalMonth> &typical, const CalendarFacts &facts)
{
    // With a typical month, its hours decide each day. A day with no entry is counted nowhere.
    // Positive hours make a work day and add to the norm. Zero or less makes a holiday or a day
    // off, as the calendar facts say. Without a typical month, days of week 6 and 7 are days off
    // even when they are holidays, other holidays stay holidays, and the rest are work days with
    // the norm left at zero.
    BlankCalendar c;
    const Moment first = month.startOfMonth();
    const int length = daysInMonth(first.year(), first.month());
    for (int d = 1; d <= length; ++d) {
        const Moment day = first.addDays(d - 1);
        if (typical) {
            const std::optional<int> h = typical->hours[size_t(d - 1)];
            if (!h)
                continue;
            if (*h > 0) {
                ++c.workDays;
                c.normHours += *h;
            } else if (facts.isHoliday(day)) {
                c.holidays.insert(d);
            } else {
                c.daysOff.insert(d);
            }
        } else if (day.dayOfWeek() >= 6) {
            c.daysOff.insert(d);
        } else if (facts.isHoliday(day)) {
            c.holidays.insert(d);
        } else {
            ++c.workDays;
        }
    }
    return c;
}

QString normText(int hours)
{
    // Hours as h:00 text, e.g. 168 gives "168:00"; the cell gets text format so a value past 24
    // hours is not read as a time of day.
    return QString::number(hours) + QStringLiteral(":00");
}

// ---------------------------------------------------------------- layout

CellRef blankDayCell(int blockRow, int day, int line, bool right)
{
    const bool second = day > 15;
    const int pair = second ? day - 16 : day - 1;
    return CellRef(blockRow + (second ? 3 : 0) + line, kBlankFirstDayCol + 2 * pair + (right ? 1 : 0));
}

namespace {

constexpr Text kSheetGuide{"Пояснения", "Пояснення"};
constexpr Text kSheetGrid{"График", "Графік"};
constexpr Text kTitle{"Рабочий график на ", "Робочий графік на "};
constexpr Text kYearSuffix{"г.", "р."};
constexpr Text kWorkDays{"Общее количество рабочих дней:", "Загальна кількість робочих днів:"};
constexpr Text kNorm{"Норма рабочего времени:", "Норма робочого часу:"};
constexpr Text kName{"ФИО", "ПІБ"};
constexpr Text kPosition{"Должность", "Посада"};
constexpr Text kByDays{"Расписание по числам месяца", "Розклад по числах місяця"};
constexpr Text kCode{"Код", "Код"};
constexpr Text kNumber{"№", "№"};

constexpr Text kGuide[] = {
    {"Как заполнить заготовку графика", "Як заповнити заготовку графіка"},
    {"", ""},
    {"Заполняется лист «График». Каждому сотруднику отведено шесть строк, каждому дню месяца — пара столбцов.",
     "Заповнюється аркуш «Графік». Кожному працівнику відведено шість рядків, кожному дню місяця — пара стовпців."},
    {"Первые три строки сотрудника — дни с 1 по 15, последние три — дни с 16 по 31.",
     "Перші три рядки працівника — дні з 1 по 15, останні три — дні з 16 по 31."},
    {"Первая строка дня: слева начало работы, справа чистое рабочее время (без перерывов).",
     "Перший рядок дня: ліворуч початок роботи, праворуч чистий робочий час (без перерв)."},
    {"Вторая строка: начало и конец первого перерыва; третья строка: начало и конец второго перерыва.",
     "Другий рядок: початок і кінець першої перерви; третій рядок: початок і кінець другої перерви."},
    {"Время вводится в виде ч:мм, например 8:00 или 22:30. Пустой день — выходной.",
     "Час вводиться у вигляді г:хв, наприклад 8:00 або 22:30. Порожній день — вихідний."},
    {"Смена, которая заканчивается на следующий день, задается началом и рабочим временем: 22:00 и 7:00.",
     "Зміна, що закінчується наступного дня, задається початком і робочим часом: 22:00 і 7:00."},
    {"Выходные дни окрашены зеленым, праздники — розовым. Ячейки с «X» не заполняются.",
     "Вихідні дні пофарбовані зеленим, свята — рожевим. Клітинки з «X» не заповнюються."},
    {"Не меняйте коды сотрудников в столбце A и дату в ячейке A1, не переставляйте строки и листы.",
     "Не змінюйте коди працівників у стовпці A і дату в клітинці A1, не переставляйте рядки й аркуші."},
    {"Сохраните книгу в формате .xlsx.", "Збережіть книгу у форматі .xlsx."},
};

} // namespace

xlsx::Workbook blankWorkbook(Lang lang, Moment month, const BlankDepartment &dep, const BlankCalendar &cal,
                             const std::vector<BlankEmployee> &employees)
{
    const Moment first = month.startOfMonth();
    const int length = daysInMonth(first.year(), first.month());
    xlsx::Workbook book;

    // The guide sheet is added first and the grid second; parseBlank reads the grid as sheet index
    // 1, so this order must stay.
    xlsx::Sheet &guide = book.addSheet(text(lang, kSheetGuide));
    guide.setColumnWidth(0, 110);
    int line = 0;
    for (const Text &t : kGuide) {
        // Only the first guide line, the heading, is bold and 12-point.
        guide.set(line, 0, text(lang, t), line == 0 ? Style().setBold().setFontSize(12) : Style());
        ++line;
    }

    xlsx::Sheet &s = book.addSheet(text(lang, kSheetGrid));
    const Style bold = Style().setBold();
    const Style head = Style().setBold().setBorders(xlsx::Border::Thin).setAlign(xlsx::HAlign::Center,
                                                                                 xlsx::VAlign::Center).setWrap();
    s.setColumnWidth(0, 7);
    s.setColumnWidth(1, 4);
    s.setColumnWidth(2, 30);
    s.setColumnWidth(3, 20);
    s.setColumnWidth(kBlankFirstDayCol, kBlankFirstDayCol + kBlankDayColumns - 1, 6);

    // A1 holds the first day of the month as a date; parseBlank takes the blank's month from this
    // cell.
    s.set("A1", first, Style().setNumberFormat(QStringLiteral("dd.mm.yyyy")));
    s.set("B1",
          text(lang, kTitle) + xlsx::monthName(lang, first.month()) + u' ' + QString::number(first.year())
              + text(lang, kYearSuffix),
          Style().setBold().setFontSize(12));
    s.set("A2", dep.code);
    s.set("B2", dep.name, bold);
    s.set("AD1", text(lang, kWorkDays));
    s.set("AJ1", cal.workDays, bold);
    s.set("AD2", text(lang, kNorm));
    s.set("AI2", normText(cal.normHours), Style().setBold().setNumberFormat(QStringLiteral("@")));

    s.set("A4", text(lang, kCode), head);
    s.set("B4", text(lang, kNumber), head);
    s.set("C4", text(lang, kName), head);
    s.set("D4", text(lang, kPosition), head);
    s.set("E4", text(lang, kByDays), head);
    s.merge("E4:AJ4");
    // The code, number, name and position headings span the heading row and both day-number rows.
    for (const char *r : {"A4:A6", "B4:B6", "C4:C6", "D4:D6"})
        s.merge(r);
    // Day numbers over the pairs: row 5 days 1-15, row 6 days 16-31.
    for (int d = 1; d <= 31; ++d) {
        const CellRef at = blankDayCell(d > 15 ? 2 : 4, d, 0, false); // rows 5 and 6
        // Days past the month's length show X instead of a number; the pair's second cell is
        // blanked and merged so one label spans both columns.
        s.set(at, d <= length ? xlsx::Value(d) : xlsx::Value(kX), head);
        s.set(CellRef(at.row, at.col + 1), xlsx::Value(), head);
        s.merge(xlsx::Range(at, CellRef(at.row, at.col + 1)));
    }
    // The last pair of the days 1-15 header row has no day and is crossed out, like the matching
    // cells in each block.
    s.set("AI5", kX, head);
    s.set("AJ5", xlsx::Value(), head);
    s.merge("AI5:AJ5");

    // Input cells use the h:mm format so typed times show as times; day-off and holiday cells
    // differ from them only by the fill.
    const Style input = Style()
                            .setBorders(xlsx::Border::Thin)
                            .setAlign(xlsx::HAlign::Center)
                            .setNumberFormat(QStringLiteral("h:mm"));
    const Style dayOff = Style(input).setFill(xlsx::paletteColor(kDayOffColour));
    const Style holiday = Style(input).setFill(xlsx::paletteColor(kHolidayColour));
    const Style cross = Style().setBorders(xlsx::Border::Thin).setAlign(xlsx::HAlign::Center).setFontColor(0x808080);
    const Style person = Style().setBorders(xlsx::Border::Thin).setVAlign(xlsx::VAlign::Top).setWrap();

    for (size_t k = 0; k < employees.size(); ++k) {
        // Each employee takes kBlankBlockRows rows from kBlankFirstRow on. parseBlank steps
        // through the sheet with the same two constants, so any change must be made in both
        // places.
        const int r = kBlankFirstRow + kBlankBlockRows * int(k);
        const BlankEmployee &e = employees[k];
        // Column A carries the user id that load matches the block by; column B is a running
        // number from 1.
        s.set(r, 0, e.userId, person);
        s.set(r, 1, int(k + 1), person);
        s.set(r, 2, e.name, person);
        s.set(r, 3, e.position, person);
        for (int c = 0; c < 4; ++c) {
            for (int i = 1; i < kBlankBlockRows; ++i)
                s.set(r + i, c, xlsx::Value(), person);
            if (c > 0) // A keeps a cell of its own per row, so the code stays where the load reads it
                s.merge(xlsx::Range(r, c, r + kBlankBlockRows - 1, c));
        }
        for (int d = 1; d <= 31; ++d) {
            // Style per day: past the month's end a grey X, then holiday, then day off; a day in
            // both sets shows as a holiday.
            const Style &st = d > length                ? cross
                              : cal.holidays.count(d)   ? holiday
                              : cal.daysOff.count(d)    ? dayOff
                                                        : input;
            // All six cells of a day share one style. Cells past the month's length get X;
            // parseBlank reads days only up to the length, so these cells are never parsed.
            for (int l = 0; l < 3; ++l)
                for (bool right : {false, true})
                    s.set(blankDayCell(r, d, l, right), d > length ? xlsx::Value(kX) : xlsx::Value(), st);
        }
        // The pair after day 15 does not exist.
        for (int l = 0; l < 3; ++l) {
            s.set(r + l, kBlankFirstDayCol + 30, kX, cross);
            s.set(r + l, kBlankFirstDayCol + 31, kX, cross);
        }
    }
    // Header rows and the four person columns stay in view. Printing is landscape, one page wide,
    // with rows 4-6 repeated on each page.
    s.freeze(kBlankFirstRow, 4);
    s.pageSetup().orientation = xlsx::Orientation::Landscape;
    s.pageSetup().paper = xlsx::paper::kA4;
    s.pageSetup().fitWide = 1;
    s.pageSetup().repeatFirstRow = 3;
    s.pageSetup().repeatLastRow = 5;
    // The workbook opens on the guide sheet.
    book.setActiveSheet(0);
    return book;
}

// ---------------------------------------------------------------- reading

CellTime readBlankTime(const xlsx::Value &in)
{
    using T = xlsx::Value::Type;
    // A formula cell is judged by its cached result.
    const xlsx::Value v = in.isFormula() ? in.result() : in;
    const int64_t day = Duration::days(1).msecs();
    auto fromMsecs = [&](int64_t ms) {
        // Spreadsheet times are binary fractions of a day: round to the second.
        const int64_t sec = (ms + 500) / 1000;
        CellTime c;
        // Negative times, and times that round to a whole day or more, are bad. For example, 0.5
        // day gives 43200 s, which is 12:00, while 1.0 day gives 86400 s and is rejected.
        if (ms < 0 || sec * 1000 >= day)
            c.bad = true;
        else
            c.value = Duration::seconds(sec);
        return c;
    };
    switch (v.type()) {
    case T::Empty:
        // An empty cell gives neither a value nor an error.
        return {};
    case T::DateTime:
        return fromMsecs(v.moment().msecs());
    case T::Number:
        return fromMsecs(Duration::fromDays(v.number()).msecs());
    case T::Text: {
        const QString t = v.text().trimmed();
        if (t.isEmpty())
            return {};
        // Text must be h:mm or h:mm:ss with one or two hour digits: "8:00" and "22:30:15" pass,
        // while "8.00", "24:00" and "8:75" are bad.
        static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
        const auto m = re.match(t);
        CellTime c;
        if (!m.hasMatch()) {
            c.bad = true;
            return c;
        }
        const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
        const int sec = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        if (h > 23 || mi > 59 || sec > 59) {
            c.bad = true;
            return c;
        }
        c.value = Duration::hm(h, mi) + Duration::seconds(sec);
        return c;
    }
    default:
        // A value of any other type is bad.
        return CellTime{true, std::nullopt};
    }
}

DayFromCells dayFromBlankCells(Moment date, const CellTime (&c)[6])
{
    // Cells by index: 0 is the start, 1 the net working time, 2-3 the first break's start and end,
    // and 4-5 the second break's. The result starts as a day off on the date and is returned so
    // when all six cells are empty. The first bad cell, in index order, ends the check before any
    // other rule is tried.
    DayFromCells out;
    out.day = PlannedDay::dayOff(date, 0, 0);
    bool any = false;
    for (int i = 0; i < 6; ++i) {
        if (c[i].bad) {
            out.badCell = i;
            out.reason = QStringLiteral("ожидается время в виде ч:мм");
            return out;
        }
        any = any || c[i].value.has_value();
    }
    if (!any)
        return out;
    // A filled day needs a non-zero net working time, even when only a break was entered.
    if (!c[1].value || c[1].value->isZero()) {
        out.badCell = 1;
        out.reason = QStringLiteral("не указано рабочее время дня");
        return out;
    }
    for (int b : {2, 4}) {
        // A break needs both ends or neither; the cell reported is the empty one, e.g. a start in
        // cell 2 with no end points at cell 3.
        if (c[b].value.has_value() != c[b + 1].value.has_value()) {
            out.badCell = c[b].value ? b + 1 : b;
            out.reason = QStringLiteral("у перерыва указан только один конец");
            return out;
        }
    }
    // Times become moments on the day's date, and an empty cell gives midnight, so an absent break
    // has equal ends and adds nothing.
    auto at = [&](int i) { return date + c[i].value.value_or(Duration()); };
    PlannedDay &d = out.day;
    d.start = at(0);
    d.din1 = at(2);
    d.din2 = at(3);
    d.din3 = at(4);
    d.din4 = at(5);
    normaliseBreak(d.din1, d.din2, d.start, date);
    normaliseBreak(d.din3, d.din4, d.start, date);
    // The span from start to end is the net time plus both break lengths: start 22:00 with net
    // 7:00 and no breaks spans 7:00 and ends at 5:00 the next day.
    const Duration all = *c[1].value + (d.din2 - d.din1) + (d.din4 - d.din3);
    // A span of a day or more is charged to the net-time cell.
    if (all >= Duration::days(1)) {
        out.badCell = 1;
        out.reason = QStringLiteral("рабочее время с перерывами не меньше суток");
        return out;
    }
    // all keeps the span as a time on the zero date, while end is the real moment.
    d.all = Moment::onZeroDate(all);
    d.end = d.start + all;
    return out;
}

ParsedBlank parseBlank(const xlsx::Workbook &book, const QString &fileName)
{
    // The grid is expected as the second sheet, where blankWorkbook puts it.
    if (book.sheetCount() < 2)
        throw UserError(QStringLiteral("Файл \"") + fileName
                        + QStringLiteral("\": в книге нет второго листа с графиком."));
    const xlsx::Sheet &s = book.sheet(1);
    ParsedBlank out;
    out.sheetName = s.name();
    // A1 may hold a date or a day serial number; anything else, or a number outside the accepted
    // range, means the sheet has no month.
    const xlsx::Value a1 = s.value(CellRef("A1")).result();
    std::optional<Moment> month;
    if (a1.type() == xlsx::Value::Type::DateTime)
        month = a1.moment();
    else if (a1.type() == xlsx::Value::Type::Number && a1.number() >= 1 && a1.number() < 2958466)
        month = Moment::fromDays(a1.number());
    if (!month)
        throw UserError(QStringLiteral("Файл \"") + fileName + QStringLiteral("\", лист \"") + s.name()
                        + QStringLiteral("\", ячейка A1: нет даты месяца графика."));
    out.month = month->startOfMonth();
    const int length = daysInMonth(out.month.year(), out.month.month());

    // Blocks are read while a whole block fits under the row limit. An empty code cell, or a code
    // of 0, ends the list.
    for (int r = kBlankFirstRow; r + kBlankBlockRows <= xlsx::kMaxRows; r += kBlankBlockRows) {
        BlankBlock b;
        b.row = r;
        const xlsx::Value a = s.value(r, 0).result();
        std::optional<long long> id;
        if (a.isEmpty()) {
            id = 0;
        } else if (a.type() == xlsx::Value::Type::Number) {
            // A code must be a whole number from 0 up to below 2^31, as a number or as text. A
            // value such as 12.5, -3 or "abc" gives a block with an error at its A cell, and
            // reading goes on with the next block.
            const double n = a.number();
            if (n == double(static_cast<long long>(n)) && n >= 0 && n < 2147483648.0)
                id = static_cast<long long>(n);
        } else if (a.type() == xlsx::Value::Type::Text) {
            bool ok = false;
            const long long v = a.text().trimmed().toLongLong(&ok);
            if (ok && v >= 0 && v < 2147483648LL)
                id = v;
        }
        if (id && *id == 0)
            break;
        if (!id) {
            b.cell = CellRef(r, 0).toA1();
            b.error = QStringLiteral("код сотрудника должен быть целым числом");
            out.blocks.push_back(std::move(b));
            continue;
        }
        b.userId = int(*id);
        // Days are read up to the month's length and stop at the first bad day, whose cell and
        // reason go to the block. The days already read are dropped, so a block has either every
        // day or none.
        for (int d = 1; d <= length && b.error.isEmpty(); ++d) {
            const Moment date = out.month.addDays(d - 1);
            CellRef refs[6];
            CellTime cells[6];
            for (int l = 0; l < 3; ++l)
                for (int right = 0; right < 2; ++right) {
                    // Cell index 2 * line + side gives the order dayFromBlankCells expects.
                    const int i = 2 * l + right;
                    refs[i] = blankDayCell(r, d, l, right != 0);
                    cells[i] = readBlankTime(s.value(refs[i]));
                }
            const DayFromCells day = dayFromBlankCells(date, cells);
            if (day.badCell >= 0) {
                b.cell = refs[day.badCell].toA1();
                b.error = day.reason;
                b.days.clear();
            } else {
                b.days.push_back(day.day);
            }
        }
        out.blocks.push_back(std::move(b));
    }
    return out;
}

// ---------------------------------------------------------------- templates

int assignTemplates(std::vector<PlannedDay> &days, int defaultTemplate, int defaultShift,
                    const std::vector<TemplateShiftDay> &candidates)
{
    // Every day starts on the default template and shift. The first working day whose start, end
    // and first break match a working candidate by time of day switches itself and all later days,
    // days off included, to that candidate's template and shift. Earlier days keep the default,
    // and the first matching candidate in the given order wins. Matching stops once the header
    // differs from the default, so it only goes on when the match is the default template itself.
    // The returned header is the matched template, or the default.
    int header = defaultTemplate, templ = defaultTemplate, shift = defaultShift;
    for (PlannedDay &d : days) {
        if (header == defaultTemplate && !d.isDayOff()) {
            for (const TemplateShiftDay &c : candidates) {
                if (c.times.isDayOff())
                    continue;
                if (c.times.start.timeOfDay() == d.start.timeOfDay() && c.times.end.timeOfDay() == d.end.timeOfDay()
                    && c.times.din1.timeOfDay() == d.din1.timeOfDay()
                    && c.times.din2.timeOfDay() == d.din2.timeOfDay()) {
                    templ = c.templ;
                    shift = c.shift;
                    header = c.templ;
                    break;
                }
            }
        }
        d.templ = templ;
        d.shift = shift;
    }
    return header;
}

// ---------------------------------------------------------------- service

void ScheduleBlanksService::requireUse() const
{
    // Throws kNoBlanksRight when canUse() refuses.
    if (!canUse())
        throw UserError(kNoBlanksRight);
}

xlsx::Lang ScheduleBlanksService::language()
{
    // The blank's language comes from the RULang parameter.
    db::Query q(*s_.timesheet, QStringLiteral("select RULang from TABU_PARAMS"));
    q.exec();
    return xlsx::langFromParameter(q.next() ? q.text(0) : QString());
}

BlankCalendar ScheduleBlanksService::calendar(Moment month)
{
    const Moment first = month.startOfMonth();
    std::optional<TypicalMonth> typical;
    // The typical month of the year that starts on this month is used; if there are several, the
    // last one read wins.
    for (const TypicalMonth &t : TypicalSchedule(s_).read(first.year()))
        if (t.month.startOfMonth() == first)
            typical = t;
    return blankCalendar(first, typical, CalendarService(s_).facts(first, monthLast(first)));
}

std::vector<BlankEmployee> ScheduleBlanksService::employees(int department, Moment month)
{
    const Moment first = month.startOfMonth();
    // Service-history rows overlapping the month: started by its last moment and not ended before
    // its first day.
    db::Query q(*s_.vorta,
                QStringLiteral("select h.USER_ID, h.DATE_START, h.CODE, p.F_NAME, p.S_NAME, p.M_NAME, f.NAME"
                               " from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID"
                               " left join PROFESSION f on f.PROFESSION_ID = h.PROFESSION_ID"
                               " where h.DEPARTMENT_ID=:pID and h.DATE_START<=:pD2"
                               " and (h.DATE_END is null or h.DATE_END>=:pD1)"));
    // The upper bound is the last millisecond of the month, so a row starting at any time on the
    // last day still counts.
    q.bind(QStringLiteral(":pID"), department)
        .bind(QStringLiteral(":pD1"), first)
        .bind(QStringLiteral(":pD2"), monthLast(first).addDays(1) - Duration::ms(1))
        .exec();
    // One block per employee: with several service-history rows in the month (a change of
    // position) the latest row gives the position. Two blocks of one employee would load
    // one over the other.
    struct Row {
        BlankEmployee e;
        QString surname, first;
        Moment start;
        long long code = 0;
    };
    std::map<int, Row> byUser;
    while (q.next()) {
        Row r;
        r.e.userId = int(q.integer(0));
        r.start = q.moment(1).value_or(Moment());
        r.code = q.integer(2);
        r.surname = q.text(3).trimmed();
        r.first = q.text(4).trimmed();
        r.e.name = fullName(q.text(3), q.text(4), q.text(5));
        r.e.position = q.text(6).trimmed();
        const auto it = byUser.find(r.e.userId);
        // A later start, or at an equal start a higher history code, replaces the kept row.
        if (it == byUser.end() || std::tie(r.start, r.code) > std::tie(it->second.start, it->second.code))
            byUser[r.e.userId] = r;
    }
    std::vector<Row> rows;
    for (auto &[id, r] : byUser)
        rows.push_back(r);
    const QCollator c = russianCollator();
    // Rows are sorted by surname, then first name, with the Russian collator, and then by user id,
    // so equal names keep a fixed order.
    std::sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        if (const int x = c.compare(a.surname, b.surname))
            return x < 0;
        if (const int x = c.compare(a.first, b.first))
            return x < 0;
        return a.e.userId < b.e.userId;
    });
    std::vector<BlankEmployee> out;
    for (const Row &r : rows)
        out.push_back(r.e);
    return out;
}

QString ScheduleBlanksService::departmentName(int department)
{
    db::Query q(*s_.vorta, QStringLiteral("select NAME, FULL_NAME from DEPARTMENT where CODE=:pID"));
    q.bind(QStringLiteral(":pID"), department).exec();
    // An unknown department is named by its number.
    if (!q.next())
        return QString::number(department);
    const QString full = q.text(1).trimmed();
    // The full name is used when the session asks for full names and one is set; otherwise the
    // short name is used.
    return s_.fullDepartmentNames && !full.isEmpty() ? full : q.text(0).trimmed();
}

bool ScheduleBlanksService::departmentInScope(int department) const
{
    const QString &work = s_.keeper.workDepartments;
    // "ALL" in the keeper's work departments puts every department in scope.
    return work == u"ALL" || core::scopeCodes(work).contains(department);
}

std::vector<NamedItem> ScheduleBlanksService::scopeDepartments()
{
    std::vector<NamedItem> out;
    for (const core::DepartmentItem &d : core::scopeDepartments(*s_.vorta, s_.keeper, s_.clock->today()))
        out.push_back({d.code, s_.fullDepartmentNames && !d.fullName.trimmed().isEmpty() ? d.fullName : d.name});
    return out;
}

QString ScheduleBlanksService::blankPath(const QString &folder, const QString &departmentName, Moment month) const
{
    const Moment first = month.startOfMonth();
    // The file name is always Russian, whatever the blank's language: department name, " график на
    // ", month name and year.
    const QString base = departmentName + QStringLiteral(" график на ") + xlsx::monthName(Lang::Russian, first.month())
                         + u' ' + QString::number(first.year());
    return xlsx::reportPath(folder, base, QStringLiteral("xlsx"), &DelForbidSimbol);
}

namespace {

QString cleanFolder(QString folder)
{
    // Trims the text and strips one leading and one trailing double quote, as in a path pasted
    // with quotes.
    folder = folder.trimmed();
    if (folder.startsWith(u'"'))
        folder.remove(0, 1);
    if (folder.endsWith(u'"'))
        folder.chop(1);
    return folder;
}

void requireFolder(const QString &folder)
{
    // An empty folder, or one that is not a directory, stops the operation with a UserError.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw UserError(QStringLiteral("Папка \"") + folder + QStringLiteral("\" не найдена!"));
}

} // namespace

BlankWriteResult ScheduleBlanksService::write(const BlankWriteRequest &request, Interaction &ui)
{
    requireUse();
    const QString folder = cleanFolder(request.folder);
    requireFolder(folder);
    const Moment month = request.month.startOfMonth();

    std::vector<int> deps;
    // With no departments given, every department in the keeper's scope is used. Each named
    // department must be in scope, or the whole write stops. With subtree set, its sub-departments
    // are added too; repeats and sub-departments outside scope are dropped without a message.
    if (request.departments.empty()) {
        for (const NamedItem &d : scopeDepartments())
            deps.push_back(d.code);
    } else {
        for (int d : request.departments) {
            if (!departmentInScope(d))
                throw UserError(QStringLiteral("Подразделение ") + QString::number(d)
                                + QStringLiteral(" не входит в подотчетные подразделения!"));
            for (int sub : request.subtree ? departmentSubtree(*s_.vorta, d, 1000) : std::vector<int>{d})
                if (std::find(deps.begin(), deps.end(), sub) == deps.end() && departmentInScope(sub))
                    deps.push_back(sub);
        }
    }

    // The language and calendar are read once and shared by every department of the month.
    const Lang lang = language();
    const BlankCalendar cal = calendar(month);
    BlankWriteResult result;
    QSet<QString> taken;
    for (int dep : deps) {
        const QString name = departmentName(dep);
        const std::vector<BlankEmployee> people = employees(dep, month);
        // A department with no employees in the month gets no file and is listed by name.
        if (people.empty()) {
            result.noEmployees << name;
            continue;
        }
        QString path = blankPath(folder, name, month);
        // Departments of one name (a "Участок №1" in every shop) would write one file over
        // another: a repeated name gets the department's code.
        if (taken.contains(path))
            path = blankPath(folder, name + QStringLiteral(" (") + QString::number(dep) + u')', month);
        // The repeat check covers only paths chosen in this run, e.g. a second department of the
        // same name with code 15 gets " (15)" added to its name.
        taken.insert(path);
        OutputFileOptions options;
        options.protectedFiles = s_.protectedFiles();
        options.replace = request.replace;
        // When mayWriteOutputFile refuses, nothing is written and the path is reported as kept.
        if (!mayWriteOutputFile(path, options, ui)) {
            result.kept << path;
            continue;
        }
        xlsx::writeWorkbook(blankWorkbook(lang, month, {dep, name}, cal, people), path, options);
        result.files << path;
    }
    return result;
}

bool ScheduleBlanksService::employeeInScope(int userId, Moment month)
{
    {
        // A user id with no PERSONNEL row is out of scope at once.
        db::Query q(*s_.vorta, QStringLiteral("select count(*) from PERSONNEL where USER_ID=:pID"));
        q.bind(QStringLiteral(":pID"), userId);
        if (q.scalar().toInt() == 0)
            return false;
    }
    if (s_.keeper.workDepartments == u"ALL")
        return true;
    const QList<int> scope = core::scopeCodes(s_.keeper.workDepartments);
    // Otherwise, any service-history row overlapping the month in a scope department is enough.
    db::Query q(*s_.vorta, QStringLiteral("select DEPARTMENT_ID from PERS_HISTORY where USER_ID=:pID"
                                          " and DATE_START<=:pD2 and (DATE_END is null or DATE_END>=:pD1)"));
    q.bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pD1"), month)
        .bind(QStringLiteral(":pD2"), monthLast(month).addDays(1) - Duration::ms(1))
        .exec();
    while (q.next())
        if (scope.contains(int(q.integer(0))))
            return true;
    return false;
}

void ScheduleBlanksService::storeMonth(int userId, Moment month, int headerTemplate,
                                       const std::vector<PlannedDay> &days)
{
    db::Database &db = *s_.timesheet;
    // In one transaction: lock schedule saves, drop the employee's stored headers for the month,
    // and insert a new header with a generated code and its days, so a loaded month replaces the
    // stored one.
    db::Transaction tr(db);
    lockScheduleSaves(db);
    deleteMonthHeaders(db, userId, month);
    const int code = db::GetGenValue(db, QStringLiteral("TABU_GEN_GR"));
    db::Query(db, QStringLiteral(
                      "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (:pCode, :pID, :pMon, :pShabl)"))
        .bind(QStringLiteral(":pCode"), code)
        .bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pMon"), month)
        .bind(QStringLiteral(":pShabl"), headerTemplate)
        .exec();
    insertDays(db, code, days);
    tr.commit();
}

BlankLoadResult ScheduleBlanksService::load(const QString &folderIn, std::optional<int> templ, Interaction &ui)
{
    // Without the load right, the message tells which right is missing: blanks as a whole, or
    // schedule editing.
    if (!canLoad())
        throw UserError(canUse() ? kNoScheduleEditRight : kNoBlanksRight);
    BlankLoadResult result;
    db::Database &db = *s_.timesheet;

    // The default template: the one asked for, else the lowest code; with its first shift.
    int defaultTemplate = 0;
    {
        db::Query q(db, templ ? QStringLiteral("select CODE from TABU_SHABL where CODE=:pID")
                              : QStringLiteral("select min(CODE) from TABU_SHABL"));
        if (templ)
            q.bind(QStringLiteral(":pID"), *templ);
        q.exec();
        if (q.next() && !q.isNull(0))
            defaultTemplate = int(q.integer(0));
    }
    // A default template of 0 means none was found. A requested template that is missing is an
    // error; with none at all, the load stops with a notice.
    if (defaultTemplate == 0) {
        if (templ)
            throw UserError(QStringLiteral("Шаблон ") + QString::number(*templ) + QStringLiteral(" не найден!"));
        ui.inform(kNoTemplatesForLoad);
        result.stopped = true;
        return result;
    }
    int defaultShift = 0;
    {
        // The default shift is the lowest shift code of the default template.
        db::Query q(db, QStringLiteral("select min(CODE) from TABU_SMENA where COD_SH=:pID"));
        q.bind(QStringLiteral(":pID"), defaultTemplate);
        defaultShift = q.scalar().toInt();
    }

    const QString folder = cleanFolder(folderIn);
    requireFolder(folder);
    QDir dir(folder);
    QFileInfoList files;
    // Both .xlsx and .xls files are listed. Names starting with "~$" or a dot are skipped, and the
    // rest are sorted with the collator, so files always load in the same order.
    for (const QFileInfo &f :
         dir.entryInfoList({QStringLiteral("*.xlsx"), QStringLiteral("*.xls")}, QDir::Files | QDir::Readable))
        if (!f.fileName().startsWith(QStringLiteral("~$")) && !f.fileName().startsWith(u'.'))
            files << f;
    const QCollator coll = russianCollator();
    std::sort(files.begin(), files.end(),
              [&](const QFileInfo &a, const QFileInfo &b) { return coll.compare(a.fileName(), b.fileName()) < 0; });
    if (files.isEmpty()) {
        ui.inform(kNoFilesToLoad);
        result.stopped = true;
        return result;
    }

    std::vector<TemplateShiftDay> candidates;
    {
        // Every shift-day of every template, ordered by template, shift and position, so
        // assignTemplates prefers the lowest template and shift among equal times.
        db::Query q(db, QStringLiteral("select s.COD_SH, f.COD_SMEN, f.TIME_I, f.TIME_OUT, f.TIME_DIN1, f.TIME_DIN2"
                                       " from TABU_SH_FIELD f join TABU_SMENA s on s.CODE = f.COD_SMEN"
                                       " order by s.COD_SH, s.CODE, f.NPP, f.CODE"));
        q.exec();
        while (q.next()) {
            TemplateShiftDay c;
            c.templ = int(q.integer(0));
            c.shift = int(q.integer(1));
            c.times.start = q.moment(2).value_or(Moment());
            c.times.end = q.moment(3).value_or(Moment());
            c.times.din1 = q.moment(4).value_or(Moment());
            c.times.din2 = q.moment(5).value_or(Moment());
            candidates.push_back(c);
        }
    }

    for (const QFileInfo &f : files) {
        const QString name = f.fileName();
        result.log << QStringLiteral("Обработка файла ") + name;
        ParsedBlank blank;
        // A UserError from reading or parsing counts the file as unreadable and is logged; the
        // other files still load.
        try {
            blank = parseBlank(xlsx::readWorkbook(f.absoluteFilePath()), name);
        } catch (const UserError &e) {
            result.log << QStringLiteral(" ") + e.text();
            ++result.unreadable;
            continue;
        }
        for (BlankBlock &b : blank.blocks) {
            const QString where = QStringLiteral("Файл \"") + name + QStringLiteral("\", лист \"") + blank.sheetName
                                  + QStringLiteral("\", ");
            const QString who = b.userId > 0 ? QStringLiteral("График сотрудника ") + QString::number(b.userId)
                                                   + QStringLiteral(" на ") + monthLabel(blank.month)
                                             : QStringLiteral("График в строке ") + QString::number(b.row + 1);
            // Only blocks that parsed cleanly are checked for scope, and a failure is charged to
            // the block's code cell.
            if (b.error.isEmpty() && !employeeInScope(b.userId, blank.month)) {
                b.cell = CellRef(b.row, 0).toA1();
                b.error = QStringLiteral("сотрудник не найден или не входит в подотчетные подразделения");
            }
            if (!b.error.isEmpty()) {
                result.log << where + QStringLiteral("ячейка ") + b.cell + QStringLiteral(": ") + b.error
                                  + QStringLiteral(". ") + who + QStringLiteral(" не загружен.");
                ++result.rejected;
                continue;
            }
            // Each valid block is stored and committed at once by storeMonth, so blocks stored
            // before a later failure stay stored.
            const int header = assignTemplates(b.days, defaultTemplate, defaultShift, candidates);
            storeMonth(b.userId, blank.month, header, b.days);
            ++result.loaded;
        }
        result.log << QStringLiteral(" Обработан.");
        // Each processed file gets one protocol entry with its name, whatever its blocks' results.
        core::Protocol(db, *s_.clock)
            .write(core::event::kScheduleChange, QStringLiteral("Изменение рабочего графика"), name, s_.actor(),
                   QStringLiteral("Загрузка графиков из MS Excel"));
        ++result.files;
    }
    return result;
}

} // namespace tabu::schedules
