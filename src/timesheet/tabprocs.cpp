/*
 * Database procedures shared by the day and period calculations of the timesheet. Door events and
 * leave passes are gathered per calculating session into TABU_TABCALC and checked there. Each
 * employee's plan and fact values pass through the session's TABU_TEMP rows into the stored day
 * TABU_TSHEETDAYS, where durations are kept as moments offset from the day's start and recovered
 * by subtracting it. The remaining procedures look up graphs, absences, headers and neighbouring
 * planned days, and write or clear the error diary.
 */
#include "timesheet/tabprocs.h"

#include "base/helpers.h"
#include "db/generator.h"
#include "timesheet/intervals.h"

#include <algorithm>

namespace tabu::timesheet {

namespace {

// Only the text 1, after trimming, counts as set; null, empty or any other value is off.
bool flagOn(const QVariant &v)
{
    return v.toString().trimmed() == u"1";
}

// Durations are stored as moments DR + duration, so subtracting DR recovers them. A null column
// gives zero.
Duration since(const std::optional<Moment> &m, Moment DR)
{
    return m ? *m - DR : Duration();
}

// The order matches the values insertDisplayRows adds per row and the columns readDisplayRows
// selects. The subdivision id travels in COD_BRIG.
const QStringList kTempColumns = {
    QStringLiteral("U_ID"),   QStringLiteral("USER_ID"),       QStringLiteral("TABN"),     QStringLiteral("FIO"),
    QStringLiteral("JOB"),    QStringLiteral("PROFESSION_ID"), QStringLiteral("COD_BRIG"), QStringLiteral("PL_FT"),
    QStringLiteral("d1_in"),  QStringLiteral("d1_out"),        QStringLiteral("d1_br"),    QStringLiteral("d1_dur"),
    QStringLiteral("d1_n"),   QStringLiteral("d1_ev"),         QStringLiteral("d1_ov"),    QStringLiteral("d1_ov2"),
    QStringLiteral("d1_hol"), QStringLiteral("d1_tp")};

// The order matches the values storeDayRows adds. Plan ev goes to PlanAddWorkTime, fact ov and ov2
// go to FactOverTime and FactOrderTime, and tp goes to COD_ABS. readStoredDay reads them back in
// the same order.
const QStringList kDayColumns = {QStringLiteral("COD_TS"),
                                 QStringLiteral("USER_ID"),
                                 QStringLiteral("TABN"),
                                 QStringLiteral("SUBDIV_ID"),
                                 QStringLiteral("DAT"),
                                 QStringLiteral("PlanWorkTime"),
                                 QStringLiteral("PlanTimeArrive"),
                                 QStringLiteral("PlanTimeLeave"),
                                 QStringLiteral("PlanBreakTime"),
                                 QStringLiteral("PlanNightWorkTime"),
                                 QStringLiteral("PlanAddWorkTime"),
                                 QStringLiteral("PlanHolTime"),
                                 QStringLiteral("FactWorkTime"),
                                 QStringLiteral("FactTimeArrive"),
                                 QStringLiteral("FactTimeLeave"),
                                 QStringLiteral("FactBreakTime"),
                                 QStringLiteral("FactNightWorkTime"),
                                 QStringLiteral("FactAddWorkTime"),
                                 QStringLiteral("FactOverTime"),
                                 QStringLiteral("FactOrderTime"),
                                 QStringLiteral("FactHolTime"),
                                 QStringLiteral("COD_ABS")};

// Field lengths given to Clip and bindText for the text columns.
constexpr int kTabnLength = 32, kFioLength = 195, kJobLength = 64, kCommLength = 255;

} // namespace

int FindGraph(db::Database &db, int usId, Moment DNPer, Moment DR)
{
    // Several timetable rows for the day are ordered by CODE descending. No value or a null value
    // gives 0.
    db::Query q(db, QStringLiteral("select t.CODE from TABU_TIMETABLE t join TABU_GRAPHS g on g.CODE=t.COD_GRAF "
                                   "where g.USER_ID=:pID and g.MON=:pMon and t.DAT=:pDR order by t.CODE desc"));
    q.bind(QStringLiteral(":pID"), usId)
        .bind(QStringLiteral(":pMon"), DNPer.startOfDay())
        .bind(QStringLiteral(":pDR"), DR.startOfDay());
    const QVariant v = q.scalar();
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

// Reads five consecutive columns from c: code, short name and the three flags. The caller's select
// must keep that order.
AbsenceHit absenceFromRow(const db::Query &q, int c)
{
    AbsenceHit a;
    a.code = int(q.integer(c));
    a.shortName = q.text(c + 1);
    a.WTime = flagOn(q.value(c + 2));
    a.WDay = flagOn(q.value(c + 3));
    a.PDay = flagOn(q.value(c + 4));
    return a;
}

AbsenceHit FindAbs(db::Database &db, int usId, Moment DR)
{
    // Without the absence table, every day counts as having no absence.
    if (!db.tableExists(QStringLiteral("TABU_ABSENCE")))
        return {};
    db::Query q(db, QStringLiteral("select a.COD_ABS, k.NAIM_K, k.WTime, k.WDay, k.PDay ") + kFindAbsFrom
                        + QStringLiteral(" and a.USER_ID=:pID ") + kFindAbsOrder);
    q.bind(QStringLiteral(":pD"), DR.startOfDay()).bind(QStringLiteral(":pID"), usId).exec();
    // Only the first row of the ordered result is used; none gives an empty hit.
    return q.next() ? absenceFromRow(q, 0) : AbsenceHit{};
}

// A neighbour day whose TIME_ALL has a zero time of day has nothing planned and leaves its flag
// false. FGrB is set when yesterday's placed plan ends at or after today's start, and FGrE when
// tomorrow's begins at or before today's end. Touching shifts count, e.g. yesterday ending at
// 08:00 and today starting at 08:00.
BigGraph CheckBigGraph(Moment DR, Moment DBeg, Moment DEnd, const std::optional<PlannedDayRow> &prev,
                       const std::optional<PlannedDayRow> &next)
{
    BigGraph g;
    if (prev && !prev->TIME_ALL.timeOfDay().isZero()) {
        const PlacedPlan p = placePlannedDay(DR.addDays(-1), *prev);
        g.FGrB = p.EndD >= DBeg;
    }
    if (next && !next->TIME_ALL.timeOfDay().isZero()) {
        const PlacedPlan p = placePlannedDay(DR.addDays(1), *next);
        g.FGrE = p.DBegin <= DEnd;
    }
    return g;
}

BigGraph CheckBigGraph(db::Database &db, int usId, Moment DR, Moment DBeg, Moment DEnd)
{
    std::optional<PlannedDayRow> prev, next;
    // One query fetches both neighbour days. Each row is filed as prev or next by comparing its
    // date with DR, and a later row of the same date replaces an earlier one.
    db::Query q(
        db, QStringLiteral("select t.DAT, t.TIME_I, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2, t.TIME_DIN3, t.TIME_DIN4, "
                           "t.COD_SMEN from TABU_TIMETABLE t join TABU_GRAPHS g on g.CODE=t.COD_GRAF "
                           "where g.USER_ID=:pID and (t.DAT=:pD1 or t.DAT=:pD2) order by t.CODE desc"));
    q.bind(QStringLiteral(":pID"), usId)
        .bind(QStringLiteral(":pD1"), DR.addDays(-1))
        .bind(QStringLiteral(":pD2"), DR.addDays(1))
        .exec();
    while (q.next()) {
        PlannedDayRow r;
        // A null date falls back to the default Moment. A null start falls back to the day itself,
        // and the other times fall back to the default Moment.
        const Moment dat = q.moment(0).value_or(Moment()).startOfDay();
        r.TIME_I = q.moment(1).value_or(dat);
        r.TIME_ALL = q.moment(2).value_or(Moment());
        r.DIN1 = q.moment(3).value_or(Moment());
        r.DIN2 = q.moment(4).value_or(Moment());
        r.DIN3 = q.moment(5).value_or(Moment());
        r.DIN4 = q.moment(6).value_or(Moment());
        r.COD_SMEN = int(q.integer(7));
        (dat < DR ? prev : next) = r;
    }
    return CheckBigGraph(DR, DBeg, DEnd, prev, next);
}

void SelManEvent(db::Database &vorta, db::Database &timesheet, Moment DV1, Moment DV2, int Card1, int Card2, int Kont,
                 int /*UsID*/, int CurrUs)
{
    // Events are limited to the objects listed for Kont in TABU_D_IN_KONT and ordered by time,
    // then N, so rows with equal times keep a fixed order.
    db::Query q(vorta, QStringLiteral("select DT, EV_N from LOGTAB where (CLI_N=:pC1 or CLI_N=:pC2) and EV_N in (7,8) "
                                      "and DT>=:pD1 and DT<=:pD2 and POBJ_N in "
                                      "(select SNS_N from TABU_D_IN_KONT where COD_KONT=:pKont) order by DT, N"));
    // A missing second card (0) is bound as -1, so rows of card 0 are not picked up by the second
    // condition.
    q.bind(QStringLiteral(":pC1"), Card1).bind(QStringLiteral(":pC2"), Card2 != 0 ? Card2 : -1);
    q.bind(QStringLiteral(":pD1"), DV1).bind(QStringLiteral(":pD2"), DV2).bind(QStringLiteral(":pKont"), Kont).exec();
    db::BulkInsert ins(timesheet, QStringLiteral("TABU_TABCALC"),
                       {QStringLiteral("U_ID"), QStringLiteral("CODE"), QStringLiteral("DT"), QStringLiteral("EV_N"),
                        QStringLiteral("TypePass")});
    // Codes run from 1 in the selected order under session key CurrUs. TypePass is an empty
    // string, which CheckTabCalc treats as a door event.
    int n = 0;
    while (q.next()) {
        ins.add(CurrUs).add(++n).add(q.moment(0).value_or(Moment())).add(int(q.integer(1))).add(QVariant(QString()));
        ins.endRow();
    }
    ins.flush();
}

// NRow counts every row of the session, leave-pass rows included. Only rows with an empty TypePass
// are checked, and the previous event is tracked across those alone. Two entries in a row set
// ErrIn, and two equal non-entry events set ErrOut. Example: entry, entry, exit sets ErrIn only.
TabCalcCheck CheckTabCalc(db::Database &db, int CurrUs)
{
    TabCalcCheck c;
    db::Query q(db, QStringLiteral("select EV_N, TypePass from TABU_TABCALC where U_ID=:pUID order by DT, CODE"));
    q.bind(QStringLiteral(":pUID"), CurrUs).exec();
    int last = 0;
    while (q.next()) {
        ++c.NRow;
        if (!q.text(1).trimmed().isEmpty())
            continue;
        const int ev = int(q.integer(0));
        if (ev == last) {
            if (ev == DoorEvent::kEntry)
                c.ErrIn = true;
            else
                c.ErrOut = true;
        }
        last = ev;
    }
    return c;
}

int InsCalcLPass(db::Database &db, int CurrUs, int UsID, Moment LogB, Moment LogE, Moment DBeg, Moment EndD,
                 Moment Din1, Moment Din2, int MCod)
{
    // Without the leave-pass table, nothing is inserted and no unpaid time is reported.
    if (!db.tableExists(QStringLiteral("TABU_LEAVEPASS")))
        return 0;
    db::Query q(db, QStringLiteral("select DatBeg, DatEnd, TypePass from TABU_LEAVEPASS where USER_ID=:pID "
                                   "and DatEnd>=:pD1 and DatBeg<=:pD2 order by DatBeg, CODE"));
    q.bind(QStringLiteral(":pID"), UsID).bind(QStringLiteral(":pD1"), LogB).bind(QStringLiteral(":pD2"), LogE).exec();
    db::BulkInsert ins(db, QStringLiteral("TABU_TABCALC"),
                       {QStringLiteral("U_ID"), QStringLiteral("CODE"), QStringLiteral("DT"), QStringLiteral("EV_N"),
                        QStringLiteral("TypePass")});
    // prevEnd starts at LogB, so each pass is clipped to [LogB, LogE], and a later pass starts no
    // earlier than the previous clipped end. Example: 10:00-12:00 and 11:00-13:00 become
    // 10:00-12:00 and 12:00-13:00, so the overlap is counted once.
    Moment prevEnd = LogB;
    Duration unpaid;
    while (q.next()) {
        const auto b0 = q.moment(0), e0 = q.moment(1);
        if (!b0 || !e0)
            continue;
        const Moment b = std::max(*b0, prevEnd);
        const Moment e = std::min(*e0, LogE);
        // A pass left empty or reversed after clipping writes nothing and does not move prevEnd.
        if (!(b < e))
            continue;
        const bool unpaidPass = q.text(2).trimmed() == u"1";
        const QString type = unpaidPass ? QStringLiteral("1") : QStringLiteral("0");
        // Two rows are written per pass, with codes continuing from MCod. TypePass is 1 for unpaid
        // and 0 otherwise, so CheckTabCalc skips these rows.
        ins.add(CurrUs).add(++MCod).add(b).add(int(DoorEvent::kEntry)).add(type).endRow();
        ins.add(CurrUs).add(++MCod).add(e).add(int(DoorEvent::kExit)).add(type).endRow();
        prevEnd = e;
        // Unpaid time is the clipped pass length less its overlap with [DBeg, EndD], then less its
        // overlap with [Din1, Din2].
        if (unpaidPass)
            unpaid += DelDin(b, e, Din1, Din2, DelDin(b, e, DBeg, EndD, e - b));
    }
    ins.flush();
    return int(unpaid.wholeMinutes());
}

void InsTabErr(db::Database &db, int CdTab, int UsID, int TDay, Moment TDat, const QString &Comm, const QString &TabN,
               const QString &FIO)
{
    // Correct starts as 0. DelNoCheckError removes such rows but keeps those set to 1.
    db::Query q(db, QStringLiteral("insert into TABU_ERRDIARY (COD_TS, USER_ID, ErrDay, DAT, Comm, TABN, FIO, Correct) "
                                   "values (:pCd, :pUs, :pDay, :pDat, :pComm, :pTabN, :pFIO, '0')"));
    q.bind(QStringLiteral(":pCd"), CdTab).bind(QStringLiteral(":pUs"), UsID).bind(QStringLiteral(":pDay"), TDay);
    q.bind(QStringLiteral(":pDat"), TDat.startOfDay()).bindText(QStringLiteral(":pComm"), Comm, kCommLength);
    // A general error (UsID -1) without a tab number stores SQL null. Otherwise the tab number is
    // clipped to its column length.
    if (UsID == -1 && TabN.isNull())
        q.bindNull(QStringLiteral(":pTabN"));
    else
        q.bindText(QStringLiteral(":pTabN"), TabN, kTabnLength);
    q.bindText(QStringLiteral(":pFIO"), FIO, kFioLength);
    q.exec();
}

void DelNoCheckError(db::Database &db, int CdTab, int DayR)
{
    // Clears one day of a timesheet's diary, keeping only rows marked corrected. A null Correct
    // counts as uncorrected.
    db::Query(db, QStringLiteral("delete from TABU_ERRDIARY where COD_TS=:pCd and ErrDay=:pDay and "
                                 "(Correct is null or Correct<>'1')"))
        .bind(QStringLiteral(":pCd"), CdTab)
        .bind(QStringLiteral(":pDay"), DayR)
        .exec();
}

DepTab FindDepTab(db::Database &db, int Dep, Moment DNPer, const QString &NOper, bool FAdd)
{
    // This gives the first of DNPer's month: day 17 gives addDays(-16).
    const Moment mon = DNPer.addDays(1 - DNPer.day()).startOfDay();
    auto read = [&]() {
        DepTab t;
        db::Query q(
            db, QStringLiteral(
                    "select CODE, LastCalc, STATUS_ID from TABU_TIMESHEET where DEPARTMENT_ID=:pDep and MON=:pMon"));
        q.bind(QStringLiteral(":pDep"), Dep).bind(QStringLiteral(":pMon"), mon).exec();
        if (q.next()) {
            t.CdTab = int(q.integer(0));
            t.lastCalc = q.moment(1);
            t.Sts = int(q.integer(2));
        }
        return t;
    };
    DepTab t = read();
    // An existing header is returned as found. Without FAdd, a missing header comes back with
    // CdTab 0.
    if (t.CdTab != 0 || !FAdd)
        return t;
    // The unique index on (department, month) lets only one header in; a caller that
    // loses the race reads the winner's.
    const int code = db::GetGenValue(db, QStringLiteral("TABU_GEN_TIMESHEET"));
    // The generator value is drawn even when the insert then conflicts; in that case the value
    // goes unused.
    db::Query ins(
        db, QStringLiteral("insert into TABU_TIMESHEET (CODE, DEPARTMENT_ID, MON, Nickname, STATUS_ID) "
                           "values (:pCod, :pDep, :pMon, :pNick, 0) on conflict (DEPARTMENT_ID, MON) do nothing"));
    ins.bind(QStringLiteral(":pCod"), code).bind(QStringLiteral(":pDep"), Dep).bind(QStringLiteral(":pMon"), mon);
    ins.bindText(QStringLiteral(":pNick"), NOper, 25).exec();
    return read();
}

void insertDisplayRows(db::Database &db, int session, Moment DR, const std::vector<EmployeeRows> &rows)
{
    db::BulkInsert ins(db, QStringLiteral("TABU_TEMP"), kTempColumns);
    for (const EmployeeRows &r : rows) {
        // Two rows are written per employee: the plan row with PL_FT 0 and the fact row with PL_FT
        // 1.
        for (int f = 0; f < 2; ++f) {
            const DisplayValues &x = f ? r.fact : r.plan;
            ins.add(session).add(r.userId).add(Clip(r.tabn, kTabnLength)).add(Clip(r.fio, kFioLength));
            ins.add(Clip(r.job, kJobLength))
                .add(r.professionId)
                .add(r.subdivId)
                .add(f ? QStringLiteral("1") : QStringLiteral("0"));
            // In and out are stored as moments. The durations are stored as DR plus the duration,
            // which since() undoes on reading.
            ins.add(x.in).add(x.out).add(DR + x.br).add(DR + x.dur).add(DR + x.n).add(DR + x.ev);
            // Overtime, second overtime and tp are written only on the fact row. The plan row gets
            // DR, i.e. zero, and 0.
            ins.add(DR + (f ? x.ov : Duration())).add(DR + (f ? x.ov2 : Duration())).add(DR + x.hol).add(f ? x.tp : 0);
            ins.endRow();
        }
    }
    ins.flush();
}

void storeDayRows(db::Database &db, int CdTab, Moment DR, const std::vector<EmployeeRows> &rows,
                  std::optional<int> onlyUser)
{
    // Delete and insert run inside one db::Transaction, committed only after the flush.
    db::Transaction tx(db);
    // With onlyUser, only that employee's row of the day is replaced; otherwise the whole day is.
    // An empty rows vector just clears what the delete matches.
    db::Query del(
        db, onlyUser ? QStringLiteral("delete from TABU_TSHEETDAYS where COD_TS=:pcod and DAT=:pdat and USER_ID=:pID")
                     : QStringLiteral("delete from TABU_TSHEETDAYS where COD_TS=:pcod and DAT=:pdat"));
    del.bind(QStringLiteral(":pcod"), CdTab).bind(QStringLiteral(":pdat"), DR);
    if (onlyUser)
        del.bind(QStringLiteral(":pID"), *onlyUser);
    del.exec();
    db::BulkInsert ins(db, QStringLiteral("TABU_TSHEETDAYS"), kDayColumns);
    for (const EmployeeRows &r : rows) {
        // Rows of other employees are ignored, matching the narrower delete.
        if (onlyUser && r.userId != *onlyUser)
            continue;
        const DisplayValues &p = r.plan, &f = r.fact;
        ins.add(CdTab).add(r.userId).add(Clip(r.tabn, kTabnLength)).add(r.subdivId).add(DR);
        ins.add(DR + p.dur).add(p.in).add(p.out).add(DR + p.br).add(DR + p.n).add(DR + p.ev).add(DR + p.hol);
        ins.add(DR + f.dur).add(f.in).add(f.out).add(DR + f.br).add(DR + f.n).add(DR + f.ev).add(DR + f.ov);
        ins.add(DR + f.ov2).add(DR + f.hol).add(f.tp);
        ins.endRow();
    }
    ins.flush();
    tx.commit();
}

std::vector<EmployeeRows> readDisplayRows(db::Database &db, int session, Moment DR, std::optional<int> onlyUser)
{
    // The grouping below relies on this ordering: consecutive rows of one USER_ID form one
    // employee.
    db::Query q(db,
                QStringLiteral("select USER_ID, TABN, FIO, JOB, PROFESSION_ID, COD_BRIG, PL_FT, d1_in, d1_out, d1_br, "
                               "d1_dur, d1_n, d1_ev, d1_ov, d1_ov2, d1_hol, d1_tp from TABU_TEMP where U_ID=:pUID")
                    + (onlyUser ? QStringLiteral(" and USER_ID=:pID") : QString())
                    + QStringLiteral(" order by USER_ID, PL_FT"));
    q.bind(QStringLiteral(":pUID"), session);
    if (onlyUser)
        q.bind(QStringLiteral(":pID"), *onlyUser);
    q.exec();
    std::vector<EmployeeRows> rows;
    while (q.next()) {
        const int id = int(q.integer(0));
        // A new employee starts when USER_ID changes. Its plan and fact times start at DR, so a
        // missing half reads as an empty day.
        if (rows.empty() || rows.back().userId != id) {
            EmployeeRows r;
            r.userId = id;
            r.tabn = q.text(1);
            r.fio = q.text(2);
            r.job = q.text(3);
            r.professionId = int(q.integer(4));
            r.subdivId = int(q.integer(5));
            r.plan.in = r.plan.out = r.fact.in = r.fact.out = DR;
            rows.push_back(r);
        }
        // PL_FT 1 fills the fact half; anything else fills the plan half.
        DisplayValues &x = q.text(6) == u"1" ? rows.back().fact : rows.back().plan;
        x.in = q.moment(7).value_or(DR);
        x.out = q.moment(8).value_or(DR);
        x.br = since(q.moment(9), DR);
        x.dur = since(q.moment(10), DR);
        x.n = since(q.moment(11), DR);
        x.ev = since(q.moment(12), DR);
        x.ov = since(q.moment(13), DR);
        x.ov2 = since(q.moment(14), DR);
        x.hol = since(q.moment(15), DR);
        x.tp = int(q.integer(16));
    }
    return rows;
}

// Job, name and profession are not in the stored day and stay default.
std::vector<EmployeeRows> readStoredDay(db::Database &db, int CdTab, Moment DR)
{
    db::Query q(db, QStringLiteral("select USER_ID, TABN, SUBDIV_ID, PlanWorkTime, PlanTimeArrive, PlanTimeLeave, "
                                   "PlanBreakTime, PlanNightWorkTime, PlanAddWorkTime, PlanHolTime, FactWorkTime, "
                                   "FactTimeArrive, FactTimeLeave, FactBreakTime, FactNightWorkTime, FactAddWorkTime, "
                                   "FactOverTime, FactOrderTime, FactHolTime, COD_ABS from TABU_TSHEETDAYS "
                                   "where COD_TS=:pcod and DAT=:pdat order by USER_ID"));
    q.bind(QStringLiteral(":pcod"), CdTab).bind(QStringLiteral(":pdat"), DR).exec();
    std::vector<EmployeeRows> rows;
    while (q.next()) {
        EmployeeRows r;
        r.userId = int(q.integer(0));
        r.tabn = q.text(1);
        r.subdivId = int(q.integer(2));
        DisplayValues &p = r.plan, &f = r.fact;
        p.dur = since(q.moment(3), DR);
        p.in = q.moment(4).value_or(DR);
        p.out = q.moment(5).value_or(DR);
        p.br = since(q.moment(6), DR);
        p.n = since(q.moment(7), DR);
        p.ev = since(q.moment(8), DR);
        p.hol = since(q.moment(9), DR);
        f.dur = since(q.moment(10), DR);
        f.in = q.moment(11).value_or(DR);
        f.out = q.moment(12).value_or(DR);
        f.br = since(q.moment(13), DR);
        f.n = since(q.moment(14), DR);
        f.ev = since(q.moment(15), DR);
        f.ov = since(q.moment(16), DR);
        f.ov2 = since(q.moment(17), DR);
        f.hol = since(q.moment(18), DR);
        f.tp = int(q.integer(19));
        rows.push_back(r);
    }
    return rows;
}

// Replaces the stored day DR of timesheet CdTab with every employee in the session's temporary
// rows for DR.
void SaveTSheet(db::Database &db, int CurrUs, int CdTab, Moment DR)
{
    storeDayRows(db, CdTab, DR, readDisplayRows(db, CurrUs, DR));
}

void SaveOneTSheet(db::Database &db, int CurrUs, int ID, int CdTab, Moment DR)
{
    // Reads and replaces only employee ID, leaving the rest of the stored day as it is.
    storeDayRows(db, CdTab, DR, readDisplayRows(db, CurrUs, DR, ID), ID);
}

// LastCalc only moves forward: with LastCalc on the 10th, storing the 8th leaves it on the 10th. A
// null LastCalc takes DR.
void advanceLastCalc(db::Database &db, int CdTab, Moment DR)
{
    db::Query(db, QStringLiteral("update TABU_TIMESHEET set LastCalc=:pdat where CODE=:pcod and "
                                 "(LastCalc is null or LastCalc<:pdat2)"))
        .bind(QStringLiteral(":pdat"), DR)
        .bind(QStringLiteral(":pcod"), CdTab)
        .bind(QStringLiteral(":pdat2"), DR)
        .exec();
}

} // namespace tabu::timesheet
