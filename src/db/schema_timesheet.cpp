#include "db/migrations.h"

namespace tabu::db {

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
    };
    return steps;
}

} // namespace tabu::db
