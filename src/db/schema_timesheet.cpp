#include "db/migrations.h"

namespace tabu::db {

namespace {

// TABU_TEMP: the identifying columns and ten columns for each day slot 1..31.
QString tempTableDdl()
{
    QString ddl = QStringLiteral("create table TABU_TEMP (U_ID integer not null, USER_ID integer not null,"
                                 " TABN {varchar:32}, FIO {varchar:195}, JOB {varchar:64}, PROFESSION_ID integer,"
                                 " COD_BRIG integer, PL_FT {flag} not null");
    for (int n = 1; n <= 31; ++n) {
        for (const char *c : {"in", "out", "br", "dur", "n", "ev", "ov", "ov2", "hol"})
            ddl += QStringLiteral(", d%1_%2 {datetime}").arg(n).arg(QLatin1String(c));
        ddl += QStringLiteral(", d%1_tp integer").arg(n);
    }
    return ddl + u')';
}

} // namespace

// Tables of the timesheet database. Add new steps at the end; never edit a released one.
const std::vector<Migration> &timesheetMigrations()
{
    static const std::vector<Migration> steps = {
        {1, QStringLiteral("parameters, generators, timekeepers, work protocol, department lists"),
         {
             QStringLiteral(
                 "create table TABU_PARAMS ("
                 " FNight {flag}, NBeg {datetime}, NAll {datetime},"
                 " FEven {flag}, EBeg {datetime}, EAll {datetime}, EName {varchar:40},"
                 " NmDay {varchar:10}, NmEv {varchar:10}, NmNight {varchar:10}, NmOver {varchar:10}, NmWEnd {varchar:10},"
                 " TFire integer, NewLevel smallint, OverTime {flag}, NullHol {flag}, NewVersionPass {varchar:255},"
                 " LastRelease smallint, LastBuild integer, RULang {flag},"
                 " RIn {flag}, TIn integer, POut {flag}, TOut integer, MultiIO {flag},"
                 " NmOver2 {varchar:10}, NmNN {varchar:10}, ErrState {flag}, CalcNoExit smallint)"),
             QStringLiteral("create table TABU_GEN (NGEN {varchar:30} not null primary key, VGEN integer not null)"),
             QStringLiteral(
                 "create table TABU_TKEEPERS ("
                 " CODE integer not null primary key,"
                 " F_NAME {varchar:64}, S_NAME {varchar:64}, M_NAME {varchar:64},"
                 " NickName {varchar:25} not null,"
                 " PASSW {varchar:255}, PRIV {varchar:255}, DEP {varchar:2000})"),
             QStringLiteral("create unique index TABU_TKEEPERS_NICK on TABU_TKEEPERS (NickName)"),
             QStringLiteral(
                 "create table TABU_TKEEPING ("
                 " CODE {identity},"
                 " DT {datetime} not null, COD_EVENT integer not null,"
                 " EVENT_ {varchar:50}, OBJ {varchar:255}, OPERATOR {varchar:180}, NickName {varchar:25},"
                 " COMM {varchar:255}, COMP {varchar:50})"),
             QStringLiteral("create index TABU_TKEEPING_DT on TABU_TKEEPING (DT, CODE)"),
             QStringLiteral("create table TABU_DEPCH (U_ID integer not null, DEPARTMENT_ID integer not null)"),
             QStringLiteral("create index TABU_DEPCH_UID on TABU_DEPCH (U_ID, DEPARTMENT_ID)"),
         }},
        {2, QStringLiteral("one parameter row"),
         {
             // Programs that started at the same moment could each insert the row; the
             // first stays (the one a plain select gave first), and the index on a
             // constant lets no second row in again.
             QStringLiteral("delete from TABU_PARAMS where {rowid} <> (select min({rowid}) from TABU_PARAMS)"),
             QStringLiteral("create unique index TABU_PARAMS_ONE_ROW on TABU_PARAMS ((1))"),
         }},
        {4, QStringLiteral("employees mirrored from the access-control database, with their own attributes"),
         {
             QStringLiteral(
                 "create table TABU_PERSONNEL ("
                 " USER_ID integer not null primary key, CLI_N integer, CLI_KIND integer,"
                 " TABN {varchar:32}, TABN_REAL {varchar:32},"
                 " F_NAME {varchar:64}, S_NAME {varchar:64}, M_NAME {varchar:64},"
                 " DEPARTMENT_ID integer, PROFESSION_ID integer,"
                 " POL smallint, ITR smallint, VIP {flag}, OUT_PERIM smallint)"),
             QStringLiteral("create index TABU_PERSONNEL_DEP on TABU_PERSONNEL (DEPARTMENT_ID)"),
             QStringLiteral("create index TABU_PERSONNEL_TABN on TABU_PERSONNEL (TABN_REAL)"),
          }},
        {5, QStringLiteral("schedule templates, their shifts and the days of each shift's cycle"),
         {
             QStringLiteral("create table TABU_SHABL (CODE integer not null primary key, NAIM_K {varchar:50}, Continual {flag})"),
             QStringLiteral(
                 "create table TABU_SMENA ("
                 " CODE integer not null primary key, COD_SH integer not null, NAIM_K {varchar:50},"
                 " PERIOD integer not null default 1, TNight smallint, TEven smallint)"),
             QStringLiteral("create index TABU_SMENA_SH on TABU_SMENA (COD_SH)"),
             QStringLiteral(
                 "create table TABU_SH_FIELD ("
                 " CODE {identity}, COD_SMEN integer not null, NPP integer not null,"
                 " TIME_I {datetime}, TIME_OUT {datetime}, TIME_ALL {datetime},"
                 " TIME_DIN1 {datetime}, TIME_DIN2 {datetime}, TIME_DIN3 {datetime}, TIME_DIN4 {datetime})"),
             QStringLiteral("create unique index TABU_SH_FIELD_NPP on TABU_SH_FIELD (COD_SMEN, NPP)"),
          }},
        {6, QStringLiteral("production calendar and typical schedule"),
         {
             QStringLiteral("create table TABU_HLDTAB (N {identity}, D smallint not null, M smallint not null, OPIS {varchar:32})"),
             // One row per date of the year: a date is a holiday or it is not.
             QStringLiteral("create unique index TABU_HLDTAB_MD on TABU_HLDTAB (M, D)"),
             // FROM_DAT: the date the day off was moved from, when it is a moved one.
             QStringLiteral("create table TABU_NEWWEEKEND (DAT {datetime} not null primary key, FROM_DAT {datetime})"),
             QStringLiteral("create table TABU_SUMMERTIME (DAT {datetime} not null primary key, UpDown smallint not null)"),
             // Dated marks of the calendar file that the tables above do not hold:
             // KIND "S" a shortened working day, "R" a weekend worked as a working day.
             QStringLiteral("create table TABU_CALMARK (DAT {datetime} not null primary key, KIND {flag} not null)"),
             QStringLiteral("create table TABU_TIPGRAPH (MON {datetime} not null primary key, d1 smallint, d2 smallint, d3 smallint, d4 smallint, d5 smallint, d6 smallint, d7 smallint, d8 smallint, d9 smallint, d10 smallint, d11 smallint, d12 smallint, d13 smallint, d14 smallint, d15 smallint, d16 smallint, d17 smallint, d18 smallint, d19 smallint, d20 smallint, d21 smallint, d22 smallint, d23 smallint, d24 smallint, d25 smallint, d26 smallint, d27 smallint, d28 smallint, d29 smallint, d30 smallint, d31 smallint)"),
         }},
        {7, QStringLiteral("stored schedules: one header per employee and month, and its planned days"),
         {
             QStringLiteral("create table TABU_GRAPHS (CODE integer not null primary key, USER_ID integer, MON {datetime}, COD_SHABL integer)"),
             QStringLiteral("create unique index TABU_GRAPHS_USER_MON on TABU_GRAPHS (USER_ID, MON)"),
             QStringLiteral(
                 "create table TABU_TIMETABLE ("
                 " CODE {identity}, COD_GRAF integer, DAT {datetime},"
                 " TIME_I {datetime}, TIME_OUT {datetime}, TIME_ALL {datetime},"
                 " TIME_DIN1 {datetime}, TIME_DIN2 {datetime}, TIME_DIN3 {datetime}, TIME_DIN4 {datetime},"
                 " COD_SMEN integer, COD_SHABL integer)"),
             QStringLiteral("create index TABU_TIMETABLE_GRAF_DAT on TABU_TIMETABLE (COD_GRAF, DAT)"),
             // The bulk operations of the calendar select all days of one date.
             QStringLiteral("create index TABU_TIMETABLE_DAT on TABU_TIMETABLE (DAT)"),
          }},
        {8, QStringLiteral("employee groups with the same schedules and their members"),
         {
             QStringLiteral("create table TABU_CLIGROUP (CODE integer not null primary key, NAIM {varchar:120})"),
             // An employee belongs to one group at most.
             QStringLiteral("create table TABU_CLIINGR (COD_GR integer not null, USER_ID integer not null)"),
             QStringLiteral("create unique index TABU_CLIINGR_USER on TABU_CLIINGR (USER_ID)"),
             QStringLiteral("create index TABU_CLIINGR_GR on TABU_CLIINGR (COD_GR)"),
          }},
        {9, QStringLiteral("brigades and the periods their members belong to them"),
         {
             QStringLiteral("create table TABU_BRIGTAB (CODE integer not null primary key, KOD {varchar:8}, NAIM {varchar:50},"
                            " DEPARTMENT_ID integer)"),
             QStringLiteral("create index TABU_BRIGTAB_DEP on TABU_BRIGTAB (DEPARTMENT_ID)"),
             // DATE_END empty: the membership lasts.
             QStringLiteral("create table TABU_CLIINBRIG (CODE {identity}, COD_BRIG integer not null, USER_ID integer not null,"
                            " DATE_START {datetime} not null, DATE_END {datetime})"),
             QStringLiteral("create index TABU_CLIINBRIG_USER on TABU_CLIINBRIG (USER_ID, DATE_START)"),
             QStringLiteral("create index TABU_CLIINBRIG_BRIG on TABU_CLIINBRIG (COD_BRIG)"),
          }},
        {10, QStringLiteral("non-synchronised groups"),
         {
             QStringLiteral("create table TABU_NSGROUP (CODE integer not null primary key, NAME {varchar:120}, DOORS {blob})"),
             QStringLiteral("create table TABU_NSCLI (COD_GR integer not null, USER_ID integer not null)"),
             QStringLiteral("create index TABU_NSCLI_GR on TABU_NSCLI (COD_GR)"),
             QStringLiteral("create index TABU_NSCLI_USER on TABU_NSCLI (USER_ID)"),
         }},
        {11, QStringLiteral("the work area of schedule construction, one day sequence per running program"),
         {
             QStringLiteral(
                 "create table TABU_BUFER ("
                 " U_ID integer not null, DAT {datetime} not null,"
                 " TIME_I {datetime}, TIME_OUT {datetime}, TIME_ALL {datetime},"
                 " TIME_DIN1 {datetime}, TIME_DIN2 {datetime}, TIME_DIN3 {datetime}, TIME_DIN4 {datetime},"
                 " COD_SMEN integer, COD_SHABL integer, NPP integer)"),
             // One day record per date in each program's sequence.
             QStringLiteral("create unique index TABU_BUFER_UID_DAT on TABU_BUFER (U_ID, DAT)"),
         }},
        {13, QStringLiteral("exception types with their report mapping columns, report layouts, absences"),
         {
             // ColP5 and RowRep map each type to a summary column of a report layout; further
             // mapping columns come with the layouts that name them.
             QStringLiteral("create table TABU_TIPE_ABS (CODE {identity}, NAIM_K {varchar:25}, NAIM_D {varchar:120},"
                            " WTime {flag}, WDay {flag}, PDay {flag}, InRep {flag}, ColP5 integer, RowRep integer)"),
             QStringLiteral("create table TAB_REP (CODE {identity}, NAIM_K {varchar:50}, COL_TABS {varchar:20})"),
             QStringLiteral("create table TAB_REP_COL (CODE {identity}, COD_TR integer not null, NUMCOL integer,"
                            " TTL_COL {varchar:255}, KOD_COL {varchar:50}, NN smallint)"),
             QStringLiteral("create index TAB_REP_COL_TR on TAB_REP_COL (COD_TR, NUMCOL)"),
             // DAT_K empty: the absence lasts.
             QStringLiteral("create table TABU_ABSENCE (CODE {identity}, USER_ID integer not null, COD_ABS integer not null,"
                            " DAT_N {datetime} not null, DAT_K {datetime}, COMMEN {varchar:255})"),
             // An employee's absences in an interval, and the absences of one day for a whole
             // department at once.
             QStringLiteral("create index TABU_ABSENCE_USER on TABU_ABSENCE (USER_ID, DAT_N)"),
             QStringLiteral("create index TABU_ABSENCE_DAT on TABU_ABSENCE (DAT_N, DAT_K)"),
             QStringLiteral("create index TABU_ABSENCE_TYPE on TABU_ABSENCE (COD_ABS)"),
         }},
        {14, QStringLiteral("leave passes and overtime registrations"),
         {
             QStringLiteral("create table TABU_LEAVEPASS (CODE {identity}, USER_ID integer not null, NDoc {varchar:10},"
                            " TypePass {flag} not null, DatBeg {datetime} not null, DatEnd {datetime} not null,"
                            " Reason {varchar:255})"),
             // The register lists an employee's passes by start; the daily calculation reads
             // the passes of a department day for all its employees at once.
             QStringLiteral("create index TABU_LEAVEPASS_USER on TABU_LEAVEPASS (USER_ID, DatBeg)"),
             QStringLiteral("create index TABU_LEAVEPASS_BEG on TABU_LEAVEPASS (DatBeg)"),
             QStringLiteral("create table TABU_OVERTIME (CODE {identity}, USER_ID integer not null, DAT {datetime} not null,"
                            " TypeOver {flag} not null, DatBeg {datetime}, DatEnd {datetime}, WOrder smallint not null default 0,"
                            " Reason {varchar:255})"),
             // One registration per employee, accounting date and kind.
             QStringLiteral("create unique index TABU_OVERTIME_USER_DAT on TABU_OVERTIME (USER_ID, DAT, TypeOver)"),
             QStringLiteral("create index TABU_OVERTIME_DAT on TABU_OVERTIME (DAT)"),
         }},
        {15, QStringLiteral("kiosk terminals, kiosk operators, kiosk mail and update settings, mailing addresses"),
         {
             // COMP: the network name of the kiosk computer; the kiosk finds its own row by it.
             QStringLiteral(
                 "create table TABU_TERMINAL ("
                 " CODE integer not null primary key, NAIM {varchar:50} not null, COMP {varchar:50},"
                 " SNS_N integer not null, CodKont integer, LEVEL_KD smallint, COMM {varchar:255})"),
             // PASSW: an argon2id hash (a value in the old scrambled form is replaced at
             // the operator's next login).
             QStringLiteral(
                 "create table TABU_TMOBILE ("
                 " CODE integer not null primary key, USER_ID integer not null,"
                 " NICKNAME {varchar:25}, PASSW {varchar:255})"),
             QStringLiteral(
                 "create table TABU_SMTP_PARAM ("
                 " SMTP_HOST {varchar:150}, SMTP_USER {varchar:150}, SMTP_PASSW {varchar:50},"
                 " SMTP_FROM {varchar:150}, MSG_CHARSET {varchar:50},"
                 " DoUpdate {flag}, NewVersionPass {varchar:255}, LastRelease smallint, LastBuild smallint)"),
             // One settings row: kiosks that start at once never add a second one.
             QStringLiteral("create unique index TABU_SMTP_PARAM_ONE_ROW on TABU_SMTP_PARAM ((1))"),
             QStringLiteral("create table TABU_LISTCORR (CORR_ID integer not null primary key, ADDRESS {varchar:255})"),
             QStringLiteral(
                 "create table TABU_CORR_TERM (CODE integer not null primary key, CORR_ID integer, TERM_ID integer)"),
             QStringLiteral("create index TABU_CORR_TERM_TERM on TABU_CORR_TERM (TERM_ID)"),
             QStringLiteral("create index TABU_CORR_TERM_CORR on TABU_CORR_TERM (CORR_ID)"),
         }},
        {16, QStringLiteral("employees registered at kiosk terminals"),
         {
             // One row per employee and kiosk door from the start of work to its end.
             QStringLiteral("create table TABU_IN_TERMINAL (USER_ID integer not null, DATA_REG {datetime} not null,"
                            " TERM_ID integer, POBJ_N integer not null)"),
             QStringLiteral("create unique index TABU_IN_TERMINAL_USER_DOOR on TABU_IN_TERMINAL (USER_ID, POBJ_N)"),
             QStringLiteral("create index TABU_IN_TERMINAL_TERM on TABU_IN_TERMINAL (TERM_ID)"),
         }},
        {17, QStringLiteral("monthly timesheets, their days, the error diary, the calculation lock and the session tables of the calculation"),
         {
             QStringLiteral(
                 "create table TABU_TIMESHEET ("
                 " CODE integer not null primary key, DEPARTMENT_ID integer not null, MON {datetime} not null,"
                 " LastCalc {datetime}, Nickname {varchar:25}, STATUS_ID smallint, CloseDate {datetime},"
                 " NicknameClose {varchar:25})"),
             // One timesheet per department and month.
             QStringLiteral("create unique index TABU_TIMESHEET_DEP_MON on TABU_TIMESHEET (DEPARTMENT_ID, MON)"),
             QStringLiteral(
                 "create table TABU_TSHEETDAYS ("
                 " CODE {identity}, COD_TS integer not null, USER_ID integer not null, TABN {varchar:32},"
                 " SUBDIV_ID integer, DAT {datetime} not null,"
                 " PlanWorkTime {datetime}, PlanTimeArrive {datetime}, PlanTimeLeave {datetime}, PlanBreakTime {datetime},"
                 " PlanNightWorkTime {datetime}, PlanAddWorkTime {datetime}, PlanHolTime {datetime},"
                 " FactWorkTime {datetime}, FactTimeArrive {datetime}, FactTimeLeave {datetime}, FactBreakTime {datetime},"
                 " FactNightWorkTime {datetime}, FactAddWorkTime {datetime}, FactOverTime {datetime},"
                 " FactOrderTime {datetime}, FactHolTime {datetime}, COD_ABS integer not null default 0)"),
             // One stored row per employee and day of a timesheet.
             QStringLiteral("create unique index TABU_TSHEETDAYS_DAY_USER on TABU_TSHEETDAYS (COD_TS, DAT, USER_ID)"),
             QStringLiteral("create index TABU_TSHEETDAYS_USER on TABU_TSHEETDAYS (USER_ID, DAT)"),
             QStringLiteral(
                 "create table TABU_ERRDIARY ("
                 " CODE {identity}, COD_TS integer not null, USER_ID integer not null, ErrDay smallint not null,"
                 " DAT {datetime}, Comm {varchar:255}, TABN {varchar:32}, FIO {varchar:195}, Correct {flag} not null)"),
             QStringLiteral("create index TABU_ERRDIARY_DAY on TABU_ERRDIARY (COD_TS, ErrDay, USER_ID)"),
             QStringLiteral("create index TABU_ERRDIARY_DAT on TABU_ERRDIARY (COD_TS, DAT)"),
             // The calculation lock: at most one row per department day being loaded or calculated.
             QStringLiteral(
                 "create table TABU_TSHEETINWORK ("
                 " CODE integer not null primary key, DEPARTMENT_ID integer not null, WorkDay {datetime} not null,"
                 " DATE_START {datetime} not null, NickName {varchar:25})"),
             QStringLiteral("create unique index TABU_TSHEETINWORK_DAY on TABU_TSHEETINWORK (DEPARTMENT_ID, WorkDay)"),
             // The session's event table of one analysis.
             QStringLiteral(
                 "create table TABU_TABCALC ("
                 " U_ID integer not null, CODE integer not null, DT {datetime} not null, EV_N smallint not null,"
                 " TypePass {flag})"),
             QStringLiteral("create index TABU_TABCALC_UID on TABU_TABCALC (U_ID, DT, CODE)"),
             // The session's display rows: a plan and a fact row per employee, day slots 1 to 31.
             tempTableDdl(),
             QStringLiteral("create index TABU_TEMP_UID on TABU_TEMP (U_ID, USER_ID, PL_FT)"),
         }},
        {18, QStringLiteral("protocol records by object, for runs over a period that share their work"),
         {
             QStringLiteral("create index TABU_TKEEPING_OBJ on TABU_TKEEPING (OBJ, DT)"),
         }},
        {21, QStringLiteral("second-job registrations"),
         {
             // TEven, TNight: 1 = the evening (night) time of this work is counted.
             QStringLiteral("create table TABU_PLURAL (CODE {identity}, USER_ID integer not null, DAT {datetime} not null,"
                            " DatBeg {datetime} not null, DatEnd {datetime} not null,"
                            " TEven smallint not null default 0, TNight smallint not null default 0,"
                            " Reason {varchar:255})"),
             QStringLiteral("create index TABU_PLURAL_USER_DAT on TABU_PLURAL (USER_ID, DAT)"),
             // The timesheet selects by interval.
             QStringLiteral("create index TABU_PLURAL_USER_BEG on TABU_PLURAL (USER_ID, DatBeg)"),
         }},
    };
    return steps;
}

} // namespace tabu::db
