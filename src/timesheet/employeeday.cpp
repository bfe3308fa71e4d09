/*
 * Computes one employee's plan and fact display values for a department day, in memory.
 * placePlannedDay puts a stored planned day onto the day DR. calculateEmployeeDay checks the
 * cards, then picks the contour and tolerances. It then either settles the day from the plan and
 * absence alone, or builds an AnalyseCase from the door events of the contour's readers and runs
 * runAnalyseCase. Errors collect in the outcome's list, and leftOut marks an employee with nothing
 * to store.
 */
#include "timesheet/employeeday.h"

#include "base/helpers.h"
#include "timesheet/normtime.h"

#include <algorithm>

namespace tabu::timesheet {

namespace {

// Every diary text is clipped to this many characters.
constexpr int kCommLength = 255;

bool readerInContour(const DayContext &ctx, int contour, int reader)
{
    const auto it = ctx.contourReaders.find(contour);
    if (it == ctx.contourReaders.end())
        return false;
    // binary_search needs each contour's reader list sorted, as DayContext keeps it; a contour
    // absent from the map admits no event.
    return std::binary_search(it->second.begin(), it->second.end(), reader);
}

} // namespace

PlacedPlan placePlannedDay(Moment DR, const PlannedDayRow &row)
{
    PlacedPlan p;
    // The planned start keeps its time of day only: a day whose start carries another
    // date (days off moved by the calendar) starts on DR at the same time.
    p.DBegin = DR + row.TIME_I.timeOfDay();
    // The end is the start plus TIME_ALL's time of day: a start of 08:00 with TIME_ALL 09:00 gives
    // 17:00.
    p.EndD = p.DBegin + row.TIME_ALL.timeOfDay();
    p.DN = row.DIN1;
    p.DK = row.DIN2;
    p.DN2 = row.DIN3;
    p.DK2 = row.DIN4;
    NormTBreak(DR, p.DBegin, p.DN, p.DK);
    NormTBreak(DR, p.DBegin, p.DN2, p.DK2);
    // A planned total under one whole hour leaves breakTime zero; otherwise it is the sum of both
    // break intervals as placed on DR.
    if (row.TIME_ALL.timeOfDay().wholeHours() != 0)
        p.breakTime = (p.DK - p.DN) + (p.DK2 - p.DN2);
    return p;
}

EmployeeDayOutcome calculateEmployeeDay(const DayContext &ctx, const EmployeeDayInput &in, bool withTrace)
{
    EmployeeDayOutcome o;
    const Moment DR = ctx.DR;
    const QString date = DR.toShortDate();
    auto employeeError = [&](const QString &text) {
        o.errors.push_back({in.userId, Clip(text, kCommLength), in.tabn, in.fio});
    };
    // Both rows start on the day itself, so every early return leaves in and out at DR.
    o.plan.in = o.plan.out = DR;
    o.fact.in = o.fact.out = DR;

    // Cards.
    if (in.card1 == 0 && !in.OUT_PERIM) {
        // This applies only with no first card and inside the perimeter. A blocked card is an
        // employee error and the calculation continues. A card never issued is a general error,
        // and the employee is left out.
        if (in.blockedCard) {
            employeeError(date + QStringLiteral(" карта сотрудника была заблокирована."));
        } else {
            o.errors.push_back({-1,
                                Clip(date + QStringLiteral(" сотруднику ") + in.fio
                                         + QStringLiteral(" в \"Картовед\" не была выдана карта."),
                                     kCommLength),
                                in.tabn, kGeneralFio});
            o.leftOut = true;
            return o;
        }
    }

    // The post's contour, else the department's.
    o.contour = in.post.cdKont.value_or(-1);
    if (o.contour == -1) {
        QString text = QStringLiteral("Не найден входной контур для позиции ") + ctx.departmentName
                       + QStringLiteral(" <=> ") + in.job + QStringLiteral(" в настройках штатного расписания!");
        // With no department contour this is an error and the employee is left out. With FErrSt it
        // is a warning and the department's contour is used. Otherwise the fallback is silent.
        if (ctx.CDKont == -1)
            text += QStringLiteral(" Вх.контур подразделения также не указан! Табель не может быть рассчитан.");
        else if (ctx.FErrSt)
            text += QStringLiteral(" Будет использован контур подразделения.");
        else
            text.clear();
        if (!text.isEmpty())
            o.errors.push_back({-1, Clip(text, kCommLength), QString(), kGeneralFio});
        if (ctx.CDKont == -1) {
            o.leftOut = true;
            return o;
        }
        o.contour = ctx.CDKont;
        o.contourNote = QStringLiteral("контур подразделения %1").arg(o.contour);
    } else {
        o.contourNote = QStringLiteral("контур должности %1").arg(o.contour);
    }

    // Tolerances: the post's when it gives a longest absence, else the department's.
    int iPIn = ctx.DepPIn, iROut = ctx.DepROut, iTMax = ctx.DepTMax;
    // The post's pIn and rOut count only when the post also gives maxAb; otherwise all three stay
    // the department's.
    if (in.post.maxAb) {
        iTMax = *in.post.maxAb;
        if (in.post.pIn)
            iPIn = *in.post.pIn;
        if (in.post.rOut)
            iROut = *in.post.rOut;
    }

    const AbsenceHit &abs = in.absence;
    if (!in.plan) {
        // No planned day: a plan row of zeros; the absence counts only when it applies on days off.
        o.fact.tp = 0;
        // Without a plan, an absence fills the fact only when its type applies on days off;
        // otherwise tp stays 0 and an error is written.
        if (abs.code > 0 && abs.WDay)
            o.fact.tp = abs.code;
        else
            employeeError(date + QStringLiteral(" график не найден! Табель не может быть рассчитан."));
        return o;
    }

    const PlacedPlan p = placePlannedDay(DR, *in.plan);
    ShiftFlags shift;
    // known is set again after the copy because the stored flags replace it. An unlisted shift
    // code keeps default flags but is still marked known.
    if (in.plan->COD_SMEN > 0) {
        shift.known = true;
        const auto it = ctx.shifts.find(in.plan->COD_SMEN);
        if (it != ctx.shifts.end())
            shift = it->second;
        shift.known = true;
    }
    const NormTime norm = CalcNormTime(DR, p.DBegin, p.EndD, p.DN, p.DK, p.DN2, p.DK2, ctx.UpD, shift, ctx.FHol,
                                       ctx.FNextHol, ctx.windows);
    o.plan.in = p.DBegin;
    o.plan.out = p.EndD;
    o.plan.br = p.breakTime;
    o.plan.dur = norm.DNorma;
    o.plan.n = norm.NNight;
    o.plan.ev = norm.NEven;
    o.plan.hol = norm.NHol;

    if (abs.code != 0) {
        // An absence settles the day without looking at the door events.
        const bool noPlanTime = norm.DNorma.isZero();
        o.fact.tp = abs.code;
        // On a day with zero norm the absence is kept only when its type applies to this kind of
        // day: PDay on a holiday, WDay otherwise.
        if (noPlanTime && !(ctx.FHol ? abs.PDay : abs.WDay))
            o.fact.tp = 0;
        // A WTime absence credits the planned norm as worked time in the fact row.
        if (abs.WTime && !noPlanTime) {
            o.fact.dur = norm.DNorma;
            o.fact.n = norm.NNight;
            o.fact.ev = norm.NEven;
            o.fact.hol = norm.NHol;
        }
        return o;
    }

    AnalyseCase c;
    DayRecord &r = c.record;
    r.CodTab = ctx.CodTab;
    r.CodS = in.card1;
    r.CodS1 = in.card2;
    r.ID = in.userId;
    r.Kont = o.contour;
    r.DR = DR;
    r.DBegin = p.DBegin;
    r.EndD = p.EndD;
    r.DN = p.DN;
    r.DK = p.DK;
    r.DN2 = p.DN2;
    r.DK2 = p.DK2;
    r.FHol = ctx.FHol;
    r.FNextHol = ctx.FNextHol;
    r.iPIn = iPIn;
    r.iTMax = iTMax;
    r.iROut = iROut;
    r.UpD = ctx.UpD;
    c.params = ctx.params;
    c.windows = ctx.windows;
    c.shift = shift;
    c.VIP = in.VIP;
    c.OUT_PERIM = in.OUT_PERIM;
    c.FGrB = in.FGrB;
    c.FGrE = in.FGrE;
    c.overtime = in.overtime;
    c.leavePasses = in.leavePasses;
    c.events.reserve(in.events.size());
    // Only events from readers of the chosen contour reach the analysis; other readers' events are
    // dropped.
    for (const RawDoorEvent &e : in.events)
        if (readerInContour(ctx, o.contour, e.reader))
            c.events.push_back({e.DT, e.EV_N});

    AnalyseOutcome a = runAnalyseCase(c, withTrace);
    const DayResult &res = a.result;
    o.fact.in = res.PIn;
    o.fact.out = res.POut;
    o.fact.br = res.PBr;
    o.fact.dur = res.PDur;
    o.fact.n = res.PN;
    o.fact.ev = res.PEv;
    o.fact.ov = res.POv;
    o.fact.ov2 = res.POv2;
    o.fact.hol = res.PHol;
    // Analysis errors go to the diary only when the day has a timesheet; the fact values are
    // filled either way.
    if (ctx.CodTab != 0)
        for (const QString &t : res.errorTexts(DR))
            employeeError(t);
    o.analysed = std::move(c);
    o.analysis = std::move(a);
    return o;
}

} // namespace tabu::timesheet
