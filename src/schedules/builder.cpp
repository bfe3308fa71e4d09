/*
 * Builds and edits an employee's planned days for a month or year period. buildDays lays a
 * template's shifts over a clamped interval in one of three ways: one shift's cycle repeated, or
 * laid once, or bound to weekdays for a 7-day shift, or rotating through the shifts from a first
 * rotation date. fillSequence merges that result into a DaySequence keyed by day number. Times are
 * kept as moments on the row's date, while lengths are moments on the zero date. The editing
 * helpers rewrite rows in the sequence, and checkComplete reports days missing from the period and
 * rows that normalisedRow would change.
 */
#include "schedules/builder.h"

#include <algorithm>

namespace tabu::schedules {

namespace {

Moment onDate(Moment date, Moment time)
{
    return date.startOfDay() + time.timeOfDay();
}

Moment onDate(Moment date, Duration time)
{
    return date.startOfDay() + time;
}

// A length is stored as a Moment on the zero date, so ScheduleDay::all holds its hours as a time
// of day.
Moment lengthMoment(Duration d)
{
    return Moment::onZeroDate(d);
}

// Walks a shift's cycle days, the first following the last.
class Cycle {
public:
    void reset(const BuildShift *shift)
    {
        shift_ = shift;
        pos_ = 0;
    }
    const BuildShift &shift() const { return *shift_; }
    bool empty() const { return shift_->days.empty(); }
    const ShiftDay &current() const { return shift_->days[pos_]; }
    void advance(long long n = 1)
    {
        // A shift without days keeps its position, which also avoids taking a remainder by zero.
        if (empty())
            return;
        const long long size = (long long)shift_->days.size();
        // n is reduced modulo the cycle size first, so negative steps walk back. With 7 days at
        // position 5, advance(3) gives (5+3+7)%7 = 1 and advance(-10) gives (5-3+7)%7 = 2.
        pos_ = size_t(((long long)pos_ + n % size + size) % size);
    }

private:
    const BuildShift *shift_ = nullptr;
    size_t pos_ = 0;
};

} // namespace

Period monthPeriod(int year, int month)
{
    const Moment first = Moment::date(year, month, 1);
    return {first, first.addDays(daysInMonth(year, month) - 1)};
}

Period yearPeriod(int year, int startMonth)
{
    // The year runs from the first of startMonth to 31 December, so a later start gives a shorter
    // period.
    return {Moment::date(year, startMonth, 1), Moment::date(year, 12, 31)};
}

const ShiftDay *BuildShift::dayNumber(int npp) const
{
    // Linear search by npp: the first day with that number wins, and the result is null when none
    // has it.
    for (const ShiftDay &d : days)
        if (d.npp == npp)
            return &d;
    return nullptr;
}

ScheduleDay dayOff(Moment date, int templateCode, int shiftCode)
{
    const Moment d = date.startOfDay();
    // Start, end and the four break times all sit at midnight and the length is zero, so
    // shownLength of this row is 0.
    return {d, d, d, Moment::zero(), d, d, d, d, shiftCode, templateCode};
}

ScheduleDay dayFromShift(Moment date, const ShiftDayTimes &day, int shiftCode, int templateCode)
{
    ScheduleDay r;
    r.date = date.startOfDay();
    r.start = onDate(r.date, day.start);
    r.all = lengthMoment(day.all.timeOfDay());
    // The end is the start plus the length, so a shift from 22:00 lasting 8:00 ends at 06:00 the
    // next day.
    r.end = r.start + day.all.timeOfDay();
    r.din1 = onDate(r.date, day.din1);
    r.din2 = onDate(r.date, day.din2);
    r.din3 = onDate(r.date, day.din3);
    r.din4 = onDate(r.date, day.din4);
    r.shiftCode = shiftCode;
    r.templateCode = templateCode;
    return r;
}

ScheduleDay normalisedRow(const ScheduleDay &row)
{
    ScheduleDay r = row;
    r.date = row.date.startOfDay();
    r.start = onDate(r.date, row.start);
    r.end = onDate(r.date, row.end);
    // An end earlier than the start is taken as the next day: 22:00 to 06:00 ends at 06:00 the
    // next day, and all becomes 8:00.
    if (r.end < r.start)
        r.end = r.end.addDays(1);
    r.all = lengthMoment(r.end - r.start);
    normaliseBreak(r.din1, r.din2, r.start, r.date);
    normaliseBreak(r.din3, r.din4, r.start, r.date);
    return r;
}

Duration shownLength(const ScheduleDay &row)
{
    // Equal start and end mean a day off, whatever the breaks hold.
    if (row.start == row.end)
        return {};
    Moment end = row.end;
    if (end <= row.start)
        end = end.addDays(1);
    Moment b1 = row.din1, b2 = row.din2, b3 = row.din3, b4 = row.din4;
    normaliseBreak(b1, b2, row.start, row.date.startOfDay());
    normaliseBreak(b3, b4, row.start, row.date.startOfDay());
    // Example: 08:00 to 17:00 with a first break of 12:00 to 13:00 and a second break whose ends
    // are equal gives 9:00 - 1:00 = 8:00.
    return (end - row.start) - (b2 - b1) - (b4 - b3);
}

Interval clampInterval(const Period &period, std::optional<Moment> from, std::optional<Moment> to)
{
    // Missing bounds default to the period's own. A bound outside the period falls back to that
    // end of the period, and a reversed interval shrinks to its first day.
    Interval i{from ? from->startOfDay() : period.first, to ? to->startOfDay() : period.last};
    if (!period.contains(i.from))
        i.from = period.first;
    if (!period.contains(i.to))
        i.to = period.last;
    if (i.to < i.from)
        i.to = i.from;
    return i;
}

std::optional<FillProblem> checkFill(const FillRequest &r)
{
    // The checks run in this order, so only the first problem is reported; only a missing template
    // is flagged true.
    if (r.templateCode == 0)
        return FillProblem{kChooseTemplate, true};
    if (!r.rotation) {
        if (r.shifts.empty())
            return FillProblem{kChooseShift, false};
        return std::nullopt;
    }
    if (!r.firstRotation)
        return FillProblem{kFirstRotationDate, false};
    if (r.shifts.empty() || r.startShift < 0 || r.startShift >= int(r.shifts.size()))
        return FillProblem{kStartShift, false};
    return std::nullopt;
}

std::vector<ScheduleDay> buildDays(const Period &period, const FillRequest &r,
                                   const std::function<bool(Moment)> &isHoliday)
{
    std::vector<ScheduleDay> out;
    // An invalid request builds nothing; passing checkFill also guarantees that the shift index
    // used below is within r.shifts.
    if (checkFill(r))
        return out;
    const Interval in = clampInterval(period, r.from, r.to);
    // Holidays count only when the request asks for zeros on holidays and a predicate is given.
    const auto holiday = [&](Moment d) { return r.zeroOnHolidays && isHoliday && isHoliday(d); };

    int index = r.rotation ? r.startShift : 0;
    Cycle cycle;
    cycle.reset(&r.shifts[size_t(index)]);
    // Binding to the weekdays is decided once, by the shift the fill begins with.
    const bool bound = r.bindToWeekdays && cycle.shift().period == 7;

    // Fills one day from the current shift; false when the shift has run out.
    const auto fillDay = [&](Moment d, bool layOnce, long long &used) {
        const BuildShift &sh = cycle.shift();
        // A holiday becomes a day off with the current shift's code. An unbound cycle still
        // advances, so the holiday uses up a cycle day.
        if (holiday(d)) {
            out.push_back(dayOff(d, r.templateCode, sh.code));
            if (!bound) {
                cycle.advance();
                ++used;
            }
            return;
        }
        if (bound) {
            // A bound shift takes the day whose npp equals the weekday number; a weekday with no
            // such day gets no row at all.
            if (const ShiftDay *sd = sh.dayNumber(d.dayOfWeek()))
                out.push_back(dayFromShift(d, sd->times, sh.code, r.templateCode));
            return;
        }
        if (cycle.empty() || (layOnce && used >= (long long)sh.days.size()))
            return;
        out.push_back(dayFromShift(d, cycle.current().times, sh.code, r.templateCode));
        cycle.advance();
        ++used;
    };

    if (!r.rotation) {
        // A cycle shorter than the period repeats; a longer one is laid once.
        const bool layOnce = !bound && cycle.shift().period >= period.length();
        long long used = 0;
        for (Moment d = in.from; d <= in.to; d = d.addDays(1)) {
            // Once a laid-once cycle is used up the loop stops, and the later days of the interval
            // get no rows.
            if (layOnce && used >= (long long)cycle.shift().days.size())
                break;
            fillDay(d, layOnce, used);
        }
        return out;
    }

    const Moment first = r.firstRotation->startOfDay();
    // The days before the first rotation continue the starting shift's cycle so that
    // its last days fall just before the rotation date of the month.
    if (!bound) {
        // Example: with four cycle days and the first rotation on the 3rd, skip = 4 - 3 + 1 = 2. A
        // fill from the 1st then lays cycle positions 2 and 3 on the 1st and 2nd and rotates on
        // the 3rd.
        const int skip = cycle.shift().period - first.day() + 1;
        if (skip > 0)
            cycle.advance(skip);
    }
    bool rotated = false;
    int i = 1;
    long long used = 0;
    for (Moment d = in.from; d <= in.to; d = d.addDays(1)) {
        const int p = cycle.shift().period;
        // The first rotation falls on the rotation date itself. After that, i counts days since
        // the last rotation, and the next one comes after r.cycle days, or after the current
        // shift's period when cycle is 0. With cycle 3 and a rotation on the 10th, the next is on
        // the 13th.
        const bool rotate = !rotated ? d == first : (r.cycle > 0 ? i == r.cycle + 1 : i == p + 1);
        if (rotate) {
            rotated = true;
            // Shifts are taken in list order, wrapping to the first after the last.
            index = (index + 1) % int(r.shifts.size());
            cycle.reset(&r.shifts[size_t(index)]);
            i = 1;
        }
        fillDay(d, false, used);
        ++i;
    }
    return out;
}

void fillSequence(DaySequence &seq, const Period &period, const FillRequest &r,
                  const std::function<bool(Moment)> &isHoliday)
{
    const Interval in = clampInterval(period, r.from, r.to);
    // The interval's days are removed first, so interval days the build leaves empty end up
    // missing.
    for (auto it = seq.lower_bound(in.from.dayNumber()); it != seq.end() && it->first <= in.to.dayNumber();)
        it = seq.erase(it);
    // Days before the interval get a day off only where the sequence has no row; days after it are
    // left as they are.
    for (Moment d = period.first; d < in.from; d = d.addDays(1))
        seq.try_emplace(d.dayNumber(), dayOff(d, r.templateCode, 0));
    for (const ScheduleDay &day : buildDays(period, r, isHoliday))
        seq[day.date.dayNumber()] = day;
}

void shiftSequence(DaySequence &seq, const Period &period, int days, bool forward, int templateCode, int shiftCode)
{
    if (days <= 0)
        return;
    const int n = forward ? days : -days;
    DaySequence moved;
    for (const auto &[key, row] : seq) {
        ScheduleDay r = row;
        r.date = r.date.addDays(n);
        r.start = r.start.addDays(n);
        r.end = r.end.addDays(n);
        r.din1 = r.din1.addDays(n);
        r.din2 = r.din2.addDays(n);
        // Rows that land outside the period are dropped.
        if (period.contains(r.date))
            moved[r.date.dayNumber()] = r;
    }
    // The days left empty at the beginning (forward) or the end (back), within the period.
    const int count = std::min(days, period.length());
    // Example: moving 3 days back in a period ending on the 30th turns days 28 to 30 into days
    // off.
    const Moment from = forward ? period.first : period.last.addDays(1 - count);
    for (int k = 0; k < count; ++k) {
        const Moment d = from.addDays(k);
        moved[d.dayNumber()] = dayOff(d, templateCode, shiftCode);
    }
    seq = std::move(moved);
}

void multiplyRow(DaySequence &seq, const Period &period, Moment date, int count)
{
    const auto it = seq.find(date.startOfDay().dayNumber());
    if (it == seq.end() || count <= 0)
        return;
    const ScheduleDay src = it->second;
    const CopiedRow c = copyRow(src);
    for (int k = 1; k <= count; ++k) {
        const Moment d = src.date.addDays(k);
        // Copies stop at the period's end, and existing rows on the target days are overwritten.
        if (d > period.last)
            break;
        ScheduleDay r;
        r.date = d;
        r.start = onDate(d, c.start);
        r.all = src.all;
        r.end = r.start + c.all;
        r.din1 = onDate(d, c.din1);
        r.din2 = onDate(d, c.din2);
        r.din3 = onDate(d, c.din3);
        r.din4 = onDate(d, c.din4);
        r.shiftCode = src.shiftCode;
        r.templateCode = src.templateCode;
        seq[d.dayNumber()] = r;
    }
}

CopiedRow copyRow(const ScheduleDay &row)
{
    // Only the codes and the times of day are kept, so the copy can be pasted onto any date.
    return {row.templateCode,     row.shiftCode,        row.start.timeOfDay(), row.all.timeOfDay(),
            row.din1.timeOfDay(), row.din2.timeOfDay(), row.din3.timeOfDay(),  row.din4.timeOfDay()};
}

ScheduleDay pasteRow(const ScheduleDay &row, const CopiedRow &c)
{
    ScheduleDay r = row;
    r.templateCode = c.templateCode;
    r.shiftCode = c.shiftCode;
    r.start = onDate(row.date, c.start);
    r.end = r.start + c.all;
    r.all = lengthMoment(c.all);
    r.din1 = onDate(row.date, c.din1);
    r.din2 = onDate(row.date, c.din2);
    r.din3 = onDate(row.date, c.din3);
    r.din4 = onDate(row.date, c.din4);
    return normalisedRow(r);
}

ScheduleDay rowFromShift(const ScheduleDay &row, const BuildShift &shift)
{
    // The shift day is matched by weekday number, falling back to the shift's first day; a shift
    // without days leaves the row unchanged.
    const ShiftDay *sd = shift.dayNumber(row.date.dayOfWeek());
    if (!sd && !shift.days.empty())
        sd = &shift.days.front();
    if (!sd)
        return row;
    return normalisedRow(dayFromShift(row.date, sd->times, shift.code, row.templateCode));
}

QString Completeness::message() const
{
    QString list = missing;
    // Entries are built as " date,", so the final comma is dropped before the message.
    if (list.endsWith(u','))
        list.chop(1);
    return QStringLiteral("Сохранение невозможно! Не создан график за ") + list + QStringLiteral(".");
}

Completeness checkComplete(const DaySequence &seq, const Period &period)
{
    Completeness c;
    for (Moment d = period.first; d <= period.last; d = d.addDays(1)) {
        const auto it = seq.find(d.dayNumber());
        if (it == seq.end()) {
            c.missing += u' ' + d.toShortDate() + u',';
            // Once the list passes 200 characters the walk stops, so later days are not checked
            // for changes either.
            if (c.missing.size() > 200)
                break;
            continue;
        }
        const ScheduleDay n = normalisedRow(it->second);
        // A row counts as changed when normalising it would alter any field, for example an end
        // before its start.
        if (!(n == it->second))
            c.changed.push_back(n);
    }
    return c;
}

} // namespace tabu::schedules
