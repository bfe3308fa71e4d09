#include "timesheet/dayanalyser.h"

#include "timesheet/normtime.h"

#include <algorithm>

namespace tabu::timesheet {

namespace {

// Widening of the event window around the planned day.
constexpr Duration kEventMargin = Duration::hours(4);
// Widening around recorded overtime; limit of a first exit after the planned end; the
// clock-change correction.
constexpr Duration kHour = Duration::hours(1);
// An early entry/exit closer than this to the planned start still belongs to the day.
constexpr Duration kEarlyVisit = Duration::hm(1, 30);
// Holiday time above the planned holiday time by at most this much is rounding.
constexpr Duration kHolidayRounding = Duration::minutes(1) + Duration::minutes(1);
// A worked time above one day is shown as this.
constexpr Duration kWorkedCeiling = Duration::hours(23) + Duration::minutes(59)
    + Duration::seconds(59) + Duration::ms(59);

Moment later(Moment a, Moment b) { return a < b ? b : a; }
Moment earlier(Moment a, Moment b) { return a < b ? a : b; }

QString hm(Duration d)
{
    QString s = d.toHMM();
    if (d.msecs() % 60'000 != 0) {
        const int64_t rest = (d.msecs() < 0 ? -d.msecs() : d.msecs()) % 60'000;
        s += u':' + QString::number(rest / 1000).rightJustified(2, u'0');
        if (rest % 1000)
            s += u'.' + QString::number(rest % 1000).rightJustified(3, u'0');
    }
    return s;
}

} // namespace

QString DayAnalyser::at(Moment m) const
{
    if (m.isZero())
        return QStringLiteral("0");
    const Duration t = m.timeOfDay();
    QString clock = hm(t);
    if (t < Duration::hours(10))
        clock.prepend(u'0');
    if (m.startOfDay() == in_->DR)
        return clock;
    return m.toShortDate().left(5) + u' ' + clock;
}

void DayAnalyser::add(Duration &acc, const char *name, Duration v, Moment a, Moment b)
{
    if (v.isZero())
        return;
    acc += v;
    note([&] {
        return QStringLiteral("    %1 += %2 за [%3, %4] → %5")
            .arg(QLatin1StringView(name), hm(v), at(a), at(b), hm(acc));
    });
}

void DayAnalyser::WriteDayError(DayError::Kind kind, Duration value)
{
    if (in_->CodTab == 0)
        return;
    out_->errors.push_back({kind, value});
    note([&] { return QStringLiteral("  ОШИБКА: ") + dayErrorText(out_->errors.back(), in_->DR); });
}

// ---- rows of the day ----

void DayAnalyser::sortRows()
{
    // By time; rows of the same time keep the order they were added in (door events
    // before pass boundaries, a pass's start before its end). Days hold a handful of
    // rows, mostly in order already: insertion sort is stable and allocation-free.
    if (rows_.size() > 64) {
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const Row &a, const Row &b) { return a.DT < b.DT; });
        return;
    }
    for (size_t i = 1; i < rows_.size(); ++i) {
        const Row r = rows_[i];
        size_t j = i;
        while (j > 0 && r.DT < rows_[j - 1].DT) {
            rows_[j] = rows_[j - 1];
            --j;
        }
        rows_[j] = r;
    }
}

void DayAnalyser::loadRows(const DayFacts &facts, Moment from, Moment to)
{
    rows_.clear();
    for (const DoorEvent &e : facts.events) {
        if (e.DT < from || e.DT > to)
            continue;
        if (e.EV_N != DoorEvent::kEntry && e.EV_N != DoorEvent::kExit)
            continue;
        rows_.push_back({e.DT, e.EV_N, -1});
    }
    sortRows();
}

// Adds a start and an end row for each leave pass overlapping the planned day and
// returns the minutes of unpaid passes inside it, less the breaks. Boundaries are clipped
// to the planned day, and a pass overlapping an earlier one starts where that one ends,
// so the boundaries always come in start-end pairs.
int DayAnalyser::InsCalcLPass(std::span<const LeavePassRow> passes)
{
    passes_.assign(passes.begin(), passes.end());
    for (size_t i = 1; i < passes_.size(); ++i) {
        const LeavePassRow p = passes_[i];
        size_t j = i;
        while (j > 0 && p.DatBeg < passes_[j - 1].DatBeg) {
            passes_[j] = passes_[j - 1];
            --j;
        }
        passes_[j] = p;
    }
    Moment prevEnd = s_.DBegin;
    Duration unpaid;
    for (const LeavePassRow &p : passes_) {
        const Moment b = later(p.DatBeg, prevEnd);
        const Moment e = earlier(p.DatEnd, s_.EndD);
        if (!(b < e))
            continue;
        const int8_t type = p.TypePass == LeavePassRow::Unpaid ? 1 : 0;
        rows_.push_back({b, DoorEvent::kEntry, type});
        rows_.push_back({e, DoorEvent::kExit, type});
        prevEnd = e;
        if (type == 1) {
            Duration w = DelDin(b, e, s_.breaks.DN, s_.breaks.DK, e - b);
            unpaid += DelDin(b, e, s_.breaks.DN2, s_.breaks.DK2, w);
        }
        note([&] {
            return QStringLiteral("Увольнительная %1–%2 (%3)")
                .arg(at(b), at(e), type ? QStringLiteral("не оплачиваемая") : QStringLiteral("оплачиваемая"));
        });
    }
    return int(unpaid.wholeMinutes());
}

// ---- crediting ----

// Credits presence [a, b]: worked time on a day with a norm, recorded overtime otherwise.
void DayAnalyser::credit(Moment a, Moment b)
{
    // Time already credited, or already judged as a gap, is not credited again.
    a = later(a, later(s_.workTo, s_.gapTo));
    if (!(a < b))
        return;
    s_.workTo = b;
    note([&] { return QStringLiteral("  зачесть [%1, %2]").arg(at(a), at(b)); });
    if (!s_.NoNorm) {
        AddWorkedInterval(a, b);
    } else if (s_.HasOver) {
        AddOvertimeInterval(a, b);
        // The same presence earns its special hours whichever way it is counted: in
        // day-off work, or in overtime before or after a day without a norm.
        if (s_.DayOffOver) {
            Moment c1 = a, c2 = b;
            NormTimeInt(s_.DBegin, s_.EndD, c1, c2);
            if (c1 < c2)
                AddSpecialHours(c1, c2);
        } else {
            AddSpecialHours(a, b, false);
        }
    }
}

void DayAnalyser::AddWorkedInterval(Moment a, Moment b)
{
    if (s_.HasOver)
        AddOvertimeInterval(a, b);
    if (b > s_.DBegin && a < s_.EndD && a < b) {
        Moment c1 = a, c2 = b;
        NormTimeInt(s_.DBegin, s_.EndD, c1, c2);
        Duration w = DelDin(c1, c2, s_.breaks.DN, s_.breaks.DK, c2 - c1);
        w = DelDin(c1, c2, s_.breaks.DN2, s_.breaks.DK2, w);
        add(s_.AccWork, "AccWork", w, c1, c2);
    }
    // Night and evening hours count in recorded overtime as well as in the planned day.
    if (a < b)
        AddSpecialHours(a, b);
}

void DayAnalyser::AddOvertimeInterval(Moment a, Moment b)
{
    // The planned interval is overtime only when it is day-off work; a day left without
    // a norm by leave passes keeps its overtime before and after.
    if (s_.NoNorm && s_.DayOffOver) {
        const Duration o = overlap(a, b, s_.DBegin, s_.EndD);
        if (s_.DayOffOrder)
            add(s_.AccOrder, "AccOrder", o, later(a, s_.DBegin), earlier(b, s_.EndD));
        else
            add(s_.AccOver, "AccOver", o, later(a, s_.DBegin), earlier(b, s_.EndD));
        return;
    }
    for (const OverSpan *ov : {&s_.OverBefore, &s_.OverAfter}) {
        if (!ov->on)
            continue;
        if (ov == &s_.OverBefore ? !(a < s_.DBegin) : !(b > s_.EndD))
            continue;
        const Duration o = overlap(a, b, ov->beg, ov->end);
        if (ov->byOrder)
            add(s_.AccOrder, "AccOrder", o, later(a, ov->beg), earlier(b, ov->end));
        else
            add(s_.AccOver, "AccOver", o, later(a, ov->beg), earlier(b, ov->end));
    }
}

void DayAnalyser::AddSpecialHours(Moment a, Moment b, bool middle)
{
    struct Seg {
        Moment beg, end;
        bool middle;
    };
    Seg segs[3];
    int n = 0;
    if (s_.OverBefore.on)
        segs[n++] = {later(a, s_.OverBefore.beg), earlier(b, s_.OverBefore.end), false};
    if (middle)
        segs[n++] = {later(a, s_.DBegin), earlier(b, s_.EndD), true};
    if (s_.OverAfter.on)
        segs[n++] = {later(a, s_.OverAfter.beg), earlier(b, s_.OverAfter.end), false};
    const Moment DR = in_->DR;
    for (int i = 0; i < n; ++i) {
        const Seg &g = segs[i];
        if (!(g.beg < g.end))
            continue;
        if (s_.NNight > Duration())
            add(s_.AccNight, "AccNight", CalcAddH(DR, windows_.night, g.beg, g.end, s_.breaks), g.beg, g.end);
        if (s_.NEven > Duration())
            add(s_.AccEven, "AccEven", CalcAddH(DR, windows_.evening, g.beg, g.end, s_.breaks), g.beg, g.end);
        if (g.middle) {
            if (in_->FHol && !s_.NoNorm)
                add(s_.AccHol, "AccHol", CalcHol(DR, g.beg, g.end, s_.breaks), g.beg, g.end);
            if (in_->FNextHol)
                add(s_.AccHol, "AccHol", CalcHol(DR.addDays(1), g.beg, g.end, s_.breaks), g.beg, g.end);
        }
    }
}

// An absence from g1 to g2. The part already judged (a repeated entry after the same
// exit) is not judged again.
void DayAnalyser::HandleGap(Moment g1, Moment g2)
{
    g1 = later(g1, s_.gapTo);
    if (!(g1 < g2))
        return;
    note([&] { return QStringLiteral("  отсутствие [%1, %2]").arg(at(g1), at(g2)); });
    // The day's part of the gap, less what is already credited (an arrival within the
    // permitted lateness is credited from the planned start before the main pass).
    const Moment d1 = later(g1, s_.workTo);
    if (d1 < s_.EndD && g2 > s_.DBegin && d1 < g2) {
        Moment c1 = d1, c2 = g2;
        NormTimeInt(s_.DBegin, s_.EndD, c1, c2);
        Duration d = c2 - c1;
        if (s_.NoNorm) {
            // Short breaks in day-off work are part of it. Without recorded day-off work
            // there is nothing to count: overtime is only what was recorded.
            if (s_.DayOffOver && d <= s_.TMax) {
                note([&] { return QStringLiteral("    не больше iTMax: сверхурочная работа"); });
                if (s_.DayOffOrder)
                    add(s_.AccOrder, "AccOrder", d, c1, c2);
                else
                    add(s_.AccOver, "AccOver", d, c1, c2);
                AddSpecialHours(c1, c2);
            }
        } else {
            const Breaks &b = s_.breaks;
            const bool inBreak1 = b.DN < b.DK && b.DN <= d1 && g2 <= b.DK;
            const bool inBreak2 = b.DN2 < b.DK2 && b.DN2 <= d1 && g2 <= b.DK2;
            if (inBreak1 || inBreak2) {
                note([&] { return QStringLiteral("    целиком в перерыве: не работа и не отсутствие"); });
            } else {
                d = DelDin(d1, g2, b.DN, b.DK, d);
                d = DelDin(d1, g2, b.DN2, b.DK2, d);
                if (d > s_.TMax) {
                    note([&] { return QStringLiteral("    %1 больше iTMax: отсутствие").arg(hm(d)); });
                    add(out_->TNoWork, "TNoWork", d, c1, c2);
                    if (in_->CodTab > 0)
                        WriteDayError(DayError::Absence, d);
                } else {
                    note([&] { return QStringLiteral("    %1 не больше iTMax: считается работой").arg(hm(d)); });
                    credit(c1, c2);
                }
            }
        }
    }
    for (const OverSpan *ov : {&s_.OverBefore, &s_.OverAfter}) {
        if (!ov->on)
            continue;
        const Duration o = overlap(g1, g2, ov->beg, ov->end);
        if (o.isZero() || o > s_.TMax)
            continue;
        const Moment o1 = later(g1, ov->beg), o2 = earlier(g2, ov->end);
        if (ov->byOrder)
            add(s_.AccOrder, "AccOrder", o, o1, o2);
        else
            add(s_.AccOver, "AccOver", o, o1, o2);
        AddSpecialHours(o1, o2);
    }
    s_.gapTo = g2;
}

void DayAnalyser::TakePlanAsFact()
{
    DayResult &out = *out_;
    out.PIn = s_.DBegin;
    out.POut = s_.EndD;
    out.PBr = s_.Break1 + s_.Break2;
    out.PDur = s_.PlanNet;
    out.PN = s_.NNight;
    out.PEv = s_.NEven;
    out.PHol = s_.NHol;
    if (s_.HasOver) {
        if (s_.NoNorm && s_.DayOffOver) {
            AddOvertimeInterval(s_.DBegin, s_.EndD);
            AddSpecialHours(s_.DBegin, s_.EndD);
        } else {
            if (s_.OverBefore.on) {
                AddOvertimeInterval(s_.OverBefore.beg, s_.OverBefore.end);
                AddSpecialHours(s_.OverBefore.beg, s_.OverBefore.end);
                out.PIn = s_.OverBefore.beg;
            }
            if (s_.OverAfter.on) {
                AddOvertimeInterval(s_.OverAfter.beg, s_.OverAfter.end);
                AddSpecialHours(s_.OverAfter.beg, s_.OverAfter.end);
                out.POut = s_.OverAfter.end;
            }
        }
        out.POv = s_.AccOver;
        out.POv2 = s_.AccOrder;
        out.PN += s_.AccNight;
        out.PEv += s_.AccEven;
        out.PHol += s_.AccHol;
    }
    // The planned night time already carries the clock change; the planned net time
    // here is still wall-clock time.
    if (s_.EndD > in_->DR.addDays(1)) {
        if (in_->UpD == -1)
            out.PDur = lessClockHour(out.PDur);
        else if (in_->UpD == 1 && out.PDur > Duration())
            out.PDur += kHour;
    }
    out.FIn = out.PIn;
    out.LOut = out.POut;
    note([&] {
        return QStringLiteral("План засчитан как факт: PIn %1, POut %2, PDur %3")
            .arg(at(out.PIn), at(out.POut), hm(out.PDur));
    });
}

// ---- the analysis ----

void DayAnalyser::Analysis(const DayRecord &in, const DayFacts &facts, DayResult &out,
                           AnalysisTrace *trace)
{
    in_ = &in;
    facts_ = &facts;
    out_ = &out;
    trace_ = trace;
    resetOutputs();
    planTheDay();
    if (!applyOvertime() || !checkPerimeter())
        return;
    loadDoorEvents();
    addLeavePasses();
    if (!checkRows())
        return;
    findArrival();
    if (!settleMissingEntry())
        return;
    countArrival();
    mainPass();
    settleLastEntry();
    countDeparture();
    if (!settleMissingExit())
        return;
    settleBreaks();
    writeOutputs(workedTime());
    applyClockChange();
}

// 1. Outputs start empty: durations 0 on DR, arrival and departure DR.
void DayAnalyser::resetOutputs()
{
    DayResult &out = *out_;
    out.FProg = out.FLate = out.FGo = false;
    out.PIn = out.POut = in_->DR;
    out.PBr = out.PDur = out.PN = out.PEv = out.POv = out.POv2 = out.PHol = Duration();
    out.TNoWork = out.NOUv = Duration();
    out.FIn = out.LOut = Moment();
    out.errors.clear();
}

// 2. Working state.
void DayAnalyser::planTheDay()
{
    const DayRecord &in = *in_;
    s_ = State{};
    s_.DBegin = in.DBegin;
    s_.EndD = in.EndD;
    s_.breaks = {in.DN, in.DK, in.DN2, in.DK2};
    s_.NNight = timeOfDay(in.NNight);
    s_.NEven = timeOfDay(in.NEven);
    s_.NHol = in.NHol;
    s_.Break1 = in.DK - in.DN;
    s_.Break2 = in.DK2 - in.DN2;
    s_.PlanNet = timeOfDay(in.EndD - in.DBegin - s_.Break1 - s_.Break2);
    s_.NoNorm = s_.PlanNet < kHour;
    s_.TolIn = Duration::minutes(in.iPIn) + Duration::ms(1);
    s_.TolOut = Duration::minutes(in.iROut) + Duration::ms(1);
    s_.TMax = Duration::minutes(in.iTMax);
    note([&] {
        return QStringLiteral("План %1–%2, перерывы %3, PlanNet %4%5; NNight %6, NEven %7, NHol %8")
            .arg(at(s_.DBegin), at(s_.EndD),
                 (s_.Break1.isZero() && s_.Break2.isZero())
                     ? QStringLiteral("нет")
                     : hm(s_.Break1) + QStringLiteral(" + ") + hm(s_.Break2),
                 hm(s_.PlanNet), s_.NoNorm ? QStringLiteral(" (меньше часа: день без нормы)") : QString(),
                 hm(s_.NNight), hm(s_.NEven), hm(s_.NHol));
    });
}

// 3. Recorded overtime; a later row of the same type replaces an earlier one. False when
// the day has neither a norm nor overtime: all its values stay 0.
bool DayAnalyser::applyOvertime()
{
    for (const OvertimeRow &o : facts_->overtime) {
        const bool byOrder = o.WOrder;
        if (o.TypeOver == OvertimeRow::BeforeStart && o.DatBeg < s_.DBegin) {
            s_.OverBefore = {true, byOrder, o.DatBeg, earlier(o.DatEnd, s_.DBegin)};
        } else if (o.TypeOver == OvertimeRow::AfterEnd && o.DatEnd > s_.EndD) {
            s_.OverAfter = {true, byOrder, later(o.DatBeg, s_.EndD), o.DatEnd};
        } else if (o.TypeOver == OvertimeRow::DayOff && s_.NoNorm) {
            s_.DBegin = o.DatBeg;
            s_.EndD = o.DatEnd;
            s_.DayOffOrder = byOrder;
            s_.DayOffOver = true;
        } else {
            note([&] { return QStringLiteral("Сверхурочные типа %1 %2–%3 не применимы к этому дню")
                           .arg(o.TypeOver).arg(at(o.DatBeg), at(o.DatEnd)); });
            continue;
        }
        s_.HasOver = true;
        note([&] {
            return QStringLiteral("Сверхурочные типа %1: %2–%3%4")
                .arg(o.TypeOver)
                .arg(at(o.DatBeg), at(o.DatEnd), byOrder ? QStringLiteral(", по приказу") : QString());
        });
    }
    if (s_.NoNorm) {
        if (!s_.HasOver) {
            note([] { return QStringLiteral("День без нормы и без сверхурочных: все значения 0"); });
            return false;
        }
        s_.Break1 = s_.Break2 = Duration();
        s_.NNight = s_.NEven = Duration();
        note([&] {
            return s_.DayOffOver ? QStringLiteral("Работа в выходной: день %1–%2").arg(at(s_.DBegin), at(s_.EndD))
                                 : QStringLiteral("День без нормы: считаются только сверхурочные");
        });
    }
    return true;
}

// 4. Outside the perimeter: the plan is the fact. False when it was taken.
bool DayAnalyser::checkPerimeter()
{
    if (!facts_->OUT_PERIM)
        return true;
    note([] { return QStringLiteral("OUT_PERIM: события не проверяются"); });
    TakePlanAsFact();
    return false;
}

// 5. Door events of the event window; repeated entries or exits.
void DayAnalyser::loadDoorEvents()
{
    Moment from = s_.DBegin - kEventMargin;
    if (s_.OverBefore.on && s_.OverBefore.beg - kHour < from)
        from = s_.OverBefore.beg - kHour;
    Moment to = s_.EndD + kEventMargin;
    if (s_.OverAfter.on && s_.OverAfter.end + kHour > to)
        to = s_.OverAfter.end + kHour;
    loadRows(*facts_, from, to);
    const size_t doorRows = s_.doorRows = rows_.size();
    bool errIn = false, errOut = false;
    for (size_t i = 1; i < doorRows; ++i) {
        if (rows_[i].EV_N == rows_[i - 1].EV_N)
            (rows_[i].EV_N == DoorEvent::kEntry ? errIn : errOut) = true;
    }
    note([&] {
        QString s = QStringLiteral("Окно событий %1 – %2, событий: %3").arg(at(from), at(to)).arg(doorRows);
        for (size_t i = 0; i < doorRows; ++i)
            s += (i ? QStringLiteral(", ") : QStringLiteral(": "))
                + (rows_[i].EV_N == DoorEvent::kEntry ? QStringLiteral("вход ") : QStringLiteral("выход "))
                + at(rows_[i].DT);
        return s;
    });
    if (in_->CodTab > 0 && facts_->params.MultiIO) {
        if (errIn)
            WriteDayError(DayError::SeveralEntries);
        if (errOut)
            WriteDayError(DayError::SeveralExits);
    }
}

// 6. Leave passes inside the planned day; unpaid ones shorten the norm.
void DayAnalyser::addLeavePasses()
{
    if (s_.NoNorm)
        return;
    DayResult &out = *out_;
    const int M = InsCalcLPass(facts_->leavePasses);
    if (M > 0) {
        out.NOUv = Duration::minutes(M);
        if (s_.PlanNet - (out.NOUv + Duration::seconds(1)) > Duration()) {
            s_.PlanNet -= out.NOUv;
        } else {
            s_.NoNorm = true;
            s_.PlanNet = Duration();
        }
        note([&] {
            return QStringLiteral("Не оплачиваемые увольнительные: NOUv %1, PlanNet %2%3")
                .arg(hm(out.NOUv), hm(s_.PlanNet), s_.NoNorm ? QStringLiteral(" (день без нормы)") : QString());
        });
    }
    if (rows_.size() > s_.doorRows)
        sortRows();
}

// 7. No rows at all: a no-show on a day with a norm. A VIP's presence is not checked,
// but it takes a door event; a day with only leave passes is analysed like anyone's.
// False when the day is settled here.
bool DayAnalyser::checkRows()
{
    if (rows_.empty()) {
        if (!s_.NoNorm) {
            out_->FProg = true;
            note([] { return QStringLiteral("Событий нет: неявка"); });
            WriteDayError(DayError::NoShow);
        }
        return false;
    }
    if (facts_->VIP && s_.doorRows > 0) {
        note([] { return QStringLiteral("VIP с событиями: события не проверяются"); });
        TakePlanAsFact();
        return false;
    }
    return true;
}

// 8. First pass: the arrival. A pass start counts as an entry.
void DayAnalyser::findArrival()
{
    s_.TotalBreak = s_.Break1 + s_.Break2;
    const Moment DBegin = s_.DBegin;
    Moment &FirstIn = s_.FirstIn, &FirstOut = s_.FirstOut, &EarlyOut = s_.EarlyOut;
    Moment &FIn = out_->FIn;
    for (const Row &r : rows_) {
        if (r.EV_N == DoorEvent::kEntry) {
            if (FirstIn.isZero())
                FirstIn = r.DT;
        } else if (FirstOut.isZero()) {
            FirstOut = r.DT;
            if (FirstOut < DBegin && (!s_.OverBefore.on || FirstOut < s_.OverBefore.beg)) {
                FIn = FirstIn;
                EarlyOut = FirstOut;
                note([&] { return QStringLiteral("Ранний визит: вход %1, выход %2").arg(at(FIn), at(EarlyOut)); });
                FirstIn = FirstOut = Moment();
            }
        }
        if (r.DT >= DBegin) {
            if (FIn.isZero() && !FirstIn.isZero())
                FIn = FirstIn;
            break;
        }
    }
    if (!FirstIn.isZero() && FirstIn > s_.EndD && FirstOut.isZero()
        && !(s_.OverAfter.on && FirstIn < s_.OverAfter.end)) {
        note([&] { return QStringLiteral("Вход %1 после окончания дня без выхода не учитывается").arg(at(FirstIn)); });
        // The dropped entry is not the day's first entry either.
        if (FIn == FirstIn)
            FIn = Moment();
        FirstIn = Moment();
    }
    if (!FirstIn.isZero() && FirstIn <= DBegin) {
        FIn = FirstIn;
        EarlyOut = Moment();
    }
    const AnalysisParams &par = facts_->params;
    if (!s_.NoNorm && par.RIn && in_->CodTab > 0 && !FirstIn.isZero() && FirstIn < DBegin
        && !s_.OverBefore.on && !facts_->FGrB
        && DBegin - FirstIn >= Duration::minutes(par.TIn) + Duration::seconds(1)) {
        WriteDayError(DayError::EarlyArrival, DBegin - FirstIn);
    }
    note([&] {
        return QStringLiteral("Первый проход: FirstIn %1, FirstOut %2, FIn %3, EarlyOut %4")
            .arg(at(FirstIn), at(FirstOut), at(FIn), at(EarlyOut));
    });
}

// 9. No entry found. False when the day has neither an entry nor an exit of its own.
bool DayAnalyser::settleMissingEntry()
{
    s_.entryFound = !s_.FirstIn.isZero();
    if (s_.entryFound)
        return true;
    const Moment DBegin = s_.DBegin;
    Moment &FirstIn = s_.FirstIn;
    Moment &FIn = out_->FIn;
    if (!FIn.isZero() && FIn >= DBegin - kEarlyVisit) {
        FirstIn = FIn;
        s_.OnlyEarly = true;
        s_.entryFound = true;
        note([&] { return QStringLiteral("Входа нет; ранний визит у начала дня считается приходом: %1").arg(at(FirstIn)); });
        if (rows_.back().DT < DBegin && !s_.NoNorm) {
            WriteDayError(DayError::OnlyEarlyVisit);
            out_->FProg = true;
        }
        return true;
    }
    FIn = Moment();
    s_.EarlyOut = Moment();
    const Moment FirstOut = s_.FirstOut;
    const Moment limit = s_.OverAfter.on ? s_.OverAfter.end : s_.EndD + kHour;
    if (!FirstOut.isZero() && FirstOut <= limit) {
        if (!(facts_->FGrB && FirstOut >= DBegin))
            WriteDayError(DayError::FirstEntryMissing);
        if (FirstOut >= DBegin)
            FirstIn = DBegin;
        else if (s_.OverBefore.on)
            FirstIn = s_.OverBefore.beg;
        note([&] { return QStringLiteral("Входа нет, есть выход %1: приход считается с %2").arg(at(FirstOut), at(FirstIn)); });
        return true;
    }
    // Neither an entry nor an exit of this day (an exit more than an hour after the end
    // belongs to no shift of it).
    note([] { return QStringLiteral("Ни входа, ни выхода этого дня: неявка"); });
    if (!s_.NoNorm) {
        out_->FProg = true;
        WriteDayError(DayError::NoShow);
    }
    return false;
}

// 10. Counted arrival.
void DayAnalyser::countArrival()
{
    const Moment DBegin = s_.DBegin;
    const Moment FirstIn = s_.FirstIn;
    Moment &CountFrom = s_.CountFrom;
    Moment &EarlyOut = s_.EarlyOut;
    CountFrom = FirstIn;
    if (s_.OverBefore.on && CountFrom < s_.OverBefore.beg)
        CountFrom = s_.OverBefore.beg;
    if (s_.HasOver && s_.NoNorm && FirstIn <= DBegin)
        CountFrom = DBegin;
    if (!s_.NoNorm) {
        bool lateCounts = true;
        if (!EarlyOut.isZero()) {
            if (DBegin - EarlyOut >= kEarlyVisit) {
                out_->FIn = FirstIn;
                EarlyOut = Moment();
            } else {
                lateCounts = false;
            }
        }
        if (FirstIn > DBegin + s_.TolIn) {
            if (lateCounts) {
                out_->FLate = true;
                note([&] { return QStringLiteral("Приход %1 позже %2 + iPIn: опоздание").arg(at(FirstIn), at(DBegin)); });
                WriteDayError(DayError::Late, FirstIn - DBegin);
                if (FirstIn > in_->DK)
                    s_.TotalBreak = (s_.Break2.isZero() || FirstIn > in_->DK2) ? Duration() : s_.Break2;
            } else {
                note([] { return QStringLiteral("Поздний приход после раннего визита не опоздание: приход с начала дня"); });
                CountFrom = DBegin;
            }
        } else if (FirstIn > DBegin) {
            note([] { return QStringLiteral("Приход в пределах iPIn: приход с начала дня"); });
            CountFrom = DBegin;
            if (EarlyOut.isZero())
                credit(DBegin, FirstIn);
        } else if (FirstIn < DBegin && !s_.OverBefore.on) {
            note([] { return QStringLiteral("Приход до начала дня без сверхурочных: приход с начала дня"); });
            CountFrom = DBegin;
        }
    }
    note([&] { return QStringLiteral("CountFrom %1").arg(at(CountFrom)); });
}

// 11. Main pass: presence intervals, gaps and leave passes.
void DayAnalyser::mainPass()
{
    note([] { return QStringLiteral("Основной проход:"); });
    const size_t n = rows_.size();
    size_t i = 0;
    if (rows_[0].EV_N == DoorEvent::kExit) {
        s_.CurIn = s_.CountFrom;
        if (rows_[0].isBoundary()) {
            s_.PassStart = s_.CountFrom;
            s_.PassType = rows_[0].TypePass;
            closePass(rows_[0].DT);
            i = 1;
        }
    }
    for (; i < n; ++i) {
        const Row &r = rows_[i];
        if (r.isBoundary())
            i = leavePass(i);
        else if (r.EV_N == DoorEvent::kExit)
            doorExit(r.DT);
        else
            doorEntry(r);
    }
}

// A leave pass that starts at row i; returns the row of its end (the last row when it
// has none). An end without its start closes a pass begun before the first row.
size_t DayAnalyser::leavePass(size_t i)
{
    const Row &r = rows_[i];
    s_.PassType = r.TypePass;
    if (r.EV_N == DoorEvent::kExit) {
        closePass(r.DT);
        return i;
    }
    s_.PassStart = r.DT;
    if (s_.LastEvent == DoorEvent::kExit) {
        s_.CurIn = r.DT;
        if (!s_.CurOut.isZero())
            HandleGap(s_.CurOut, s_.PassStart);
    } else if (s_.LastEvent == DoorEvent::kEntry) {
        credit(s_.CurIn, r.DT);
    }
    // Door events under the pass only tell where the employee is when it ends.
    const size_t n = rows_.size();
    size_t j = i + 1;
    for (; j < n && !rows_[j].isBoundary(); ++j) {
        s_.LastEvent = rows_[j].EV_N;
        if (s_.LastEvent == DoorEvent::kEntry)
            s_.lastEntry = rows_[j].DT;
    }
    closePass(j < n ? rows_[j].DT : s_.EndD);
    return j;
}

void DayAnalyser::closePass(Moment end)
{
    s_.CurOut = end;
    out_->LOut = end;
    if (s_.LastEvent == 0 || s_.LastEvent == DoorEvent::kEntry)
        s_.CurIn = s_.CurOut;
    note([&] {
        return QStringLiteral("  увольнительная %1–%2 (%3)")
            .arg(at(s_.PassStart), at(end), s_.PassType ? QStringLiteral("не оплачиваемая") : QStringLiteral("оплачиваемая"));
    });
    if (s_.PassType == 0)
        credit(s_.PassStart, s_.CurOut);
    // Time under a pass is never credited again by a later exit.
    s_.workTo = later(s_.workTo, s_.CurOut);
    s_.gapTo = later(s_.gapTo, s_.CurOut);
}

void DayAnalyser::doorExit(Moment dt)
{
    const Moment EndD = s_.EndD;
    s_.LastEvent = DoorEvent::kExit;
    s_.CurOut = dt;
    out_->LOut = dt;
    note([&] { return QStringLiteral("выход %1").arg(at(dt)); });
    if (!s_.NoNorm && s_.CurOut > EndD) {
        const AnalysisParams &par = facts_->params;
        if (par.POut && !s_.OverAfter.on && !facts_->FGrE && in_->CodTab > 0 && !s_.lateDepartureReported
            && s_.CurOut - EndD > Duration::minutes(par.TOut) + Duration::seconds(1)) {
            WriteDayError(DayError::LateDeparture, s_.CurOut - EndD);
            s_.lateDepartureReported = true;
        }
        if (!s_.OverAfter.on)
            s_.CurOut = EndD;
    }
    credit(s_.CurIn, s_.CurOut);
    if (s_.CurOut < s_.DBegin - kEarlyVisit) {
        note([] { return QStringLiteral("  выход задолго до начала дня забыт"); });
        s_.CurOut = Moment();
    }
}

void DayAnalyser::doorEntry(const Row &r)
{
    s_.LastEvent = r.EV_N;
    s_.CurIn = r.DT;
    s_.lastEntry = r.DT;
    note([&] { return QStringLiteral("вход %1").arg(at(r.DT)); });
    if (!s_.CurOut.isZero())
        HandleGap(s_.CurOut, s_.CurIn);
}

// 12. The last door event is an entry.
void DayAnalyser::settleLastEntry()
{
    if (s_.LastEvent != DoorEvent::kEntry)
        return;
    if (!(s_.lastEntry <= s_.EndD || (s_.OverAfter.on && s_.lastEntry < s_.OverAfter.end)))
        return;
    out_->LOut = Moment();
    WriteDayError(DayError::LastExitMissing);
    if (facts_->params.CalcNoExit) {
        s_.CurOut = s_.OverAfter.on ? s_.OverAfter.end : s_.EndD;
        note([&] { return QStringLiteral("CalcNoExit: уход считается в %1").arg(at(s_.CurOut)); });
        credit(s_.CurIn, s_.CurOut);
    }
}

// 13. Counted departure; early leave.
void DayAnalyser::countDeparture()
{
    const Moment EndD = s_.EndD;
    const Moment CurOut = s_.CurOut;
    s_.CountTo = CurOut;
    if (s_.NoNorm || CurOut < s_.DBegin || CurOut >= EndD)
        return;
    if (CurOut < EndD - s_.TolOut) {
        if (!s_.lastEntry.isZero() && s_.lastEntry > CurOut && s_.lastEntry > EndD) {
            s_.CountTo = EndD;
        } else {
            out_->FGo = true;
            note([&] { return QStringLiteral("Уход %1 раньше %2 − iROut: ранний уход").arg(at(CurOut), at(EndD)); });
            if (in_->CodTab > 0)
                WriteDayError(DayError::EarlyLeave, EndD - CurOut);
        }
    } else {
        note([] { return QStringLiteral("Уход в пределах iROut: уход в конце дня"); });
        s_.CountTo = EndD;
        credit(CurOut, EndD);
    }
}

// 14. No exit at all. False when the day ends here without one.
bool DayAnalyser::settleMissingExit()
{
    if (!s_.CurOut.isZero())
        return true;
    if (facts_->FGrE && !s_.CurIn.isZero()) {
        note([] { return QStringLiteral("Выхода нет, день продолжается следующим: уход в конце дня"); });
        s_.CurOut = s_.CountTo = s_.EndD;
        credit(s_.CurIn, s_.CurOut);
        return true;
    }
    WriteDayError(DayError::NoExit);
    out_->PIn = s_.entryFound ? s_.CountFrom : in_->DR;
    return false;
}

// 15. Break actually taken; departure within the day or its overtime.
void DayAnalyser::settleBreaks()
{
    Moment &CountTo = s_.CountTo;
    if (!s_.NoNorm) {
        if (CountTo <= in_->DN) {
            note([] { return QStringLiteral("Уход до первого перерыва: перерыв 0"); });
            s_.TotalBreak = Duration();
        } else if (s_.Break2 > Duration() && CountTo <= in_->DN2) {
            note([] { return QStringLiteral("Уход до второго перерыва: второй перерыв не засчитан"); });
            s_.TotalBreak = max(s_.TotalBreak - s_.Break2, Duration());
        }
    } else {
        s_.TotalBreak = Duration();
    }
    if (CountTo > s_.EndD) {
        if (!s_.OverAfter.on)
            CountTo = s_.EndD;
        else if (CountTo > s_.OverAfter.end)
            CountTo = s_.OverAfter.end;
    }
}

// 16. Worked time.
Duration DayAnalyser::workedTime()
{
    Duration worked = s_.AccWork;
    if (worked > Duration::days(1))
        worked = kWorkedCeiling;
    if (!s_.NoNorm && worked > s_.PlanNet) {
        note([&] { return QStringLiteral("AccWork %1 больше PlanNet: PDur = %2").arg(hm(worked), hm(s_.PlanNet)); });
        worked = s_.PlanNet;
    }
    return worked;
}

// 17. Outputs.
void DayAnalyser::writeOutputs(Duration worked)
{
    DayResult &out = *out_;
    out.PIn = s_.OnlyEarly ? s_.FirstIn : s_.CountFrom;
    out.POut = s_.CountTo;
    out.POv = s_.AccOver;
    out.POv2 = s_.AccOrder;
    out.PHol = s_.AccHol;
    if (s_.AccHol > s_.NHol && s_.AccHol - s_.NHol <= kHolidayRounding) {
        note([&] { return QStringLiteral("AccHol %1 округлено до плана NHol %2").arg(hm(s_.AccHol), hm(s_.NHol)); });
        out.PHol = s_.NHol;
    }
    if (worked.isZero())
        s_.TotalBreak = Duration();
    out.PBr = s_.TotalBreak;
    out.PDur = worked;
    out.PN = s_.AccNight;
    out.PEv = s_.AccEven;
}

// 18. Clock change in the night after DR, when the counted day spans it. The hour
// gained is added only to time that is there.
void DayAnalyser::applyClockChange()
{
    const DayRecord &in = *in_;
    DayResult &out = *out_;
    const Moment midnight = in.DR.addDays(1);
    if ((in.UpD == -1 || in.UpD == 1) && s_.EndD > midnight && out.PIn <= midnight && midnight <= out.POut) {
        if (in.UpD == -1) {
            out.PDur = lessClockHour(out.PDur);
            out.PN = lessClockHour(out.PN);
        } else {
            if (out.PDur > Duration())
                out.PDur += kHour;
            if (out.PN > Duration())
                out.PN += kHour;
        }
        note([&] { return QStringLiteral("Перевод часов (%1): PDur %2, PN %3").arg(in.UpD).arg(hm(out.PDur), hm(out.PN)); });
    }
    note([&] {
        return QStringLiteral("Итог: PIn %1, POut %2, PBr %3, PDur %4, PN %5, PEv %6, POv %7, POv2 %8, PHol %9")
            .arg(at(out.PIn), at(out.POut), hm(out.PBr), hm(out.PDur), hm(out.PN), hm(out.PEv),
                 hm(out.POv), hm(out.POv2), hm(out.PHol));
    });
}

// ---- error texts ----

namespace {

// Appends "H:MM" (padHours false) or "HH:MM" (true) for whole minutes of d; hours are
// not wrapped at 24.
void appendClock(QString &to, Duration d, bool padHours)
{
    if (d.isNegative()) {
        to += u'-';
        d = -d;
    }
    const int64_t minutes = d.wholeMinutes();
    char buf[24];
    int n = 0;
    char digits[20];
    int k = 0;
    for (int64_t h = minutes / 60; h > 0 || k == 0; h /= 10)
        digits[k++] = char('0' + h % 10);
    if (padHours && k < 2)
        buf[n++] = '0';
    while (k > 0)
        buf[n++] = digits[--k];
    buf[n++] = ':';
    buf[n++] = char('0' + minutes % 60 / 10);
    buf[n++] = char('0' + minutes % 10);
    to += QLatin1StringView(buf, n);
}

} // namespace

QString dayErrorText(const DayError &e, Moment DR)
{
    // Built in one buffer: the diary texts of a department day are many.
    int y, m, d;
    civilFromDays(DR.dayNumber(), y, m, d);
    const char date[10] = {char('0' + d / 10), char('0' + d % 10), '.', char('0' + m / 10), char('0' + m % 10), '.',
                           char('0' + y / 1000 % 10), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10)};
    QString r;
    r.reserve(80);
    r += QLatin1StringView(date, 10);
    switch (e.kind) {
    case DayError::SeveralEntries:
        r += QStringLiteral("  несколько входов подряд.");
        break;
    case DayError::SeveralExits:
        r += QStringLiteral("  несколько выходов подряд.");
        break;
    case DayError::NoShow:
        r += QStringLiteral("  неявка");
        break;
    case DayError::EarlyArrival:
        r += QStringLiteral(" приход на работу за ");
        appendClock(r, e.value, false);
        r += QStringLiteral(" до начала рабочего дня");
        break;
    case DayError::OnlyEarlyVisit:
        r += QStringLiteral("  вход-выход до начала рабочего дня и больше событий нет");
        break;
    case DayError::FirstEntryMissing:
        r += QStringLiteral("  не найден первый вход");
        break;
    case DayError::Late:
        r += QStringLiteral("  опоздание на ");
        appendClock(r, e.value, true);
        break;
    case DayError::LateDeparture:
        r += QStringLiteral(" уход с работы на ");
        appendClock(r, e.value, false);
        r += QStringLiteral(" позже окончания рабочего дня");
        break;
    case DayError::LastExitMissing:
        r += QStringLiteral("  последний выход не найден.");
        break;
    case DayError::EarlyLeave:
        r += QStringLiteral("  выход раньше окончания рабочего дня на ");
        appendClock(r, e.value, true);
        break;
    case DayError::NoExit:
        r += QStringLiteral(" не найден выход.");
        break;
    case DayError::Absence:
        r += QStringLiteral("  отсутствие на рабочем месте в течение ");
        appendClock(r, e.value, true);
        break;
    }
    return r;
}

std::vector<QString> DayResult::errorTexts(Moment DR) const
{
    std::vector<QString> r;
    r.reserve(errors.size());
    for (const DayError &e : errors)
        r.push_back(dayErrorText(e, DR));
    return r;
}

} // namespace tabu::timesheet
