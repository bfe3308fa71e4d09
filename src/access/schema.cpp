/*
 * Lists the numbered schema steps for the access-control tables this system reads and writes. Each
 * step carries a number, a description and the statements to run in order. Later steps alter
 * tables that step 1 creates, so the steps must be applied in ascending order. Column types in
 * braces, such as {varchar:64}, {datetime}, {blob}, {flag} and {identity}, are placeholders rather
 * than the SQL of any one dialect.
 */
#include "access/schema.h"

namespace tabu::access {

// Returns the same vector on every call. The function-local static is built once, on the first
// call, with thread-safe initialisation under C++ rules, and lives until the program ends, so
// callers may keep the reference. Step numbers run from 1 to 5 without gaps, in the order written.
const std::vector<db::Migration> &accessMigrations()
{
    // Several constraints here are what the queries rely on. ID_SEQUENCES, keyed on TR_NAME, is
    // the conflict target of GetIdObject's upsert, and its 16 characters match the length the name
    // is cut to. The unique STATE_POSITION index keeps FindDefState to one row. STRUCTURE_CHILD
    // serves the per-level parent lookup, and STRUCTURE_PARENT matches the (PARENT_ID, POS) order.
    // CLITAB.NUM_KD, added in step 3, holds the hex code that CheckUserCard matches.
    static const std::vector<db::Migration> steps = {
        {1, QStringLiteral("access-control tables, contours, department lists"),
         {
             QStringLiteral(
                 "create table DEPARTMENT ("
                 " CODE integer not null primary key, NAME {varchar:64} not null, FULL_NAME {varchar:255},"
                 " CYPHER {varchar:10}, DATE_START {datetime}, DATE_END {datetime}, DOORS {blob},"
                 " R_IN smallint, P_IN smallint, R_OUT smallint, P_OUT smallint, MAX_AB smallint,"
                 " COD_KONT integer, PLANT_ID integer)"),
             QStringLiteral(
                 "create table PROFESSION ("
                 " PROFESSION_ID integer not null primary key, NAME {varchar:64}, FULL_NAME {varchar:100},"
                 " CYPHER {varchar:10}, DATE_START {datetime}, DATE_END {datetime})"),
             QStringLiteral("create table STRUCTURE (CHILD_ID integer not null, PARENT_ID integer, POS integer)"),
             QStringLiteral("create index STRUCTURE_PARENT on STRUCTURE (PARENT_ID, POS)"),
             QStringLiteral("create index STRUCTURE_CHILD on STRUCTURE (CHILD_ID)"),
             QStringLiteral(
                 "create table PERSONNEL ("
                 " USER_ID integer not null primary key,"
                 " F_NAME {varchar:64}, S_NAME {varchar:64}, M_NAME {varchar:64},"
                 " TABN {varchar:32}, TABN_REAL {varchar:32}, CLI_N integer, INDICATION {flag},"
                 " CLI_KIND integer, DEPARTMENT_ID integer, PROFESSION_ID integer, PLANT_ID integer)"),
             QStringLiteral("create index PERSONNEL_TABN on PERSONNEL (TABN_REAL)"),
             QStringLiteral(
                 "create table PERS_HISTORY ("
                 " CODE integer not null primary key, USER_ID integer not null,"
                 " DEPARTMENT_ID integer, PROFESSION_ID integer,"
                 " DATE_START {datetime}, DATE_END {datetime}, REASON smallint, NAKAZ {varchar:50}, PLANT_ID integer)"),
             QStringLiteral("create index PERS_HISTORY_USER on PERS_HISTORY (USER_ID, DATE_START)"),
             QStringLiteral("create index PERS_HISTORY_DEP on PERS_HISTORY (DEPARTMENT_ID, DATE_START)"),
             QStringLiteral(
                 "create table STATE ("
                 " CODE {identity}, COD_DEP integer not null, PROFESSION_ID integer not null,"
                 " LEVEL_KD smallint, DOORS {blob}, R_IN smallint, P_IN smallint, R_OUT smallint, P_OUT smallint,"
                 " MAX_AB smallint, COD_KONT integer)"),
             QStringLiteral("create unique index STATE_POSITION on STATE (COD_DEP, PROFESSION_ID)"),
             QStringLiteral(
                 "create table CLITAB ("
                 " N integer not null primary key, NUMBER_ {varchar:32}, CLI_KIND integer, OFF_KD smallint,"
                 " LEVEL_KD smallint, DEPAR {varchar:255}, JOB {varchar:100})"),
             QStringLiteral("create index CLITAB_NUMBER on CLITAB (NUMBER_)"),
             QStringLiteral(
                 "create table CLITYPES (CLI_KIND integer not null primary key, KIND_OPIS {varchar:50}, INDICATION {flag})"),
             QStringLiteral("create table CLI_EXPIRE (CLI_N integer not null, EXPDATETIME {datetime})"),
             QStringLiteral("create index CLI_EXPIRE_CARD on CLI_EXPIRE (CLI_N)"),
             QStringLiteral("create table CLIDOORACCESS (CLI_N integer not null, DOORS {blob})"),
             QStringLiteral("create index CLIDOORACCESS_CARD on CLIDOORACCESS (CLI_N)"),
             QStringLiteral("create table DBCMDS (CODE {identity}, TABN integer, RECN integer, ACT integer)"),
             QStringLiteral("create table DOORSTAB (N integer not null primary key, SNSN integer not null, OPIS {varchar:100})"),
             QStringLiteral(
                 "create table LOGTAB ("
                 " N {identity}, DT {datetime} not null, EV_N integer not null, POBJ_N integer, CLI_N integer,"
                 " POBJ_TEXT {varchar:100}, CLI_TEXT {varchar:100})"),
             QStringLiteral("create index LOGTAB_CARD on LOGTAB (CLI_N, DT)"),
             QStringLiteral("create index LOGTAB_DT on LOGTAB (DT)"),
             QStringLiteral(
                 "create table HIST_PCARD ("
                 " USER_ID integer not null, CLI_N integer not null, DATE_START {datetime}, DATE_END {datetime},"
                 " CARD_STS smallint)"),
             QStringLiteral("create index HIST_PCARD_USER on HIST_PCARD (USER_ID, DATE_START)"),
             QStringLiteral("create index HIST_PCARD_CARD on HIST_PCARD (CLI_N)"),
             QStringLiteral("create table OPERFACTORS (FULLDEP {flag})"),
             QStringLiteral("create table PLANTS (PLANT_ID integer not null primary key, NAME {varchar:64})"),
             QStringLiteral("create table DepCh (U_ID integer not null, DEPARTMENT_ID integer not null)"),
             QStringLiteral("create index DEPCH_UID on DepCh (U_ID, DEPARTMENT_ID)"),
             QStringLiteral("create table TABU_KONTUR (CODE integer not null primary key, NAIM {varchar:50})"),
             QStringLiteral("create table TABU_D_IN_KONT (COD_KONT integer not null, SNS_N integer not null)"),
             QStringLiteral("create index TABU_D_IN_KONT_KONT on TABU_D_IN_KONT (COD_KONT)"),
             // Key generator behind GetIdObject.
             QStringLiteral("create table ID_SEQUENCES (TR_NAME {varchar:16} not null primary key, LAST_ID integer not null)"),
         }},
        {2, QStringLiteral("version of the enterprise structure"),
         {
             // Raised by every save of STRUCTURE from this system, so that a timekeeper who
             // opened the structure before another one saved it is refused, not obeyed.
             QStringLiteral("create table TABU_STRUCT_VER (VER integer not null)"),
             QStringLiteral("insert into TABU_STRUCT_VER (VER) values (0)"),
         }},
        {3, QStringLiteral("what the kiosk reads: the server computer, the system version, door levels, card codes"),
         {
             // COMPNAME of the first row: the computer of the access-control server.
             QStringLiteral("create table COMPTAB (N integer not null primary key, COMPNAME {varchar:50})"),
             // VERFIELD2 "USE256" on the row 'Vorta': the system runs with 256 access levels.
             QStringLiteral("create table VERSIONTAB (SOFTNAME {varchar:50} not null, VERFIELD1 {varchar:50},"
                            " VERFIELD2 {varchar:50})"),
             // ACC: the 32 access levels of a door as bits; LEVELS: 256 levels as raw bytes.
             QStringLiteral("alter table DOORSTAB add ACC integer"),
             QStringLiteral("alter table DOORSTAB add LEVELS {blob}"),
             // NUM_KD: the code a card reader returns for the card.
             QStringLiteral("alter table CLITAB add NUM_KD {varchar:16}"),
             QStringLiteral("alter table OPERFACTORS add LastBuild integer"),
         }},
        {4, QStringLiteral("kiosk registrations: the event log's own columns, card names, photographs"),
         {
             // What a kiosk writes with a registration or a refused card.
             QStringLiteral("alter table LOGTAB add LOGTYPE {flag}"),
             QStringLiteral("alter table LOGTAB add EV_TEXT {varchar:100}"),
             QStringLiteral("alter table LOGTAB add OBJ_N integer"),
             QStringLiteral("alter table LOGTAB add POBJ_T integer"),
             QStringLiteral("alter table LOGTAB add NUM_KD {varchar:16}"),
             QStringLiteral("alter table LOGTAB add NUMBER_ {varchar:32}"),
             QStringLiteral("alter table LOGTAB add DTNOW {datetime}"),
             QStringLiteral("alter table LOGTAB add OBJ_TEXT {varchar:100}"),
             // The name of a card not issued to a person: a free or lost card, a vehicle's number.
             QStringLiteral("alter table CLITAB add CLI_NAME {varchar:64}"),
             QStringLiteral("create table PERSONNEL_PHOTOS (USER_ID integer not null primary key, PHOTO {blob})"),
         }},
        {5, QStringLiteral("door events of a card read from the index alone"),
         {
             // The department day reads the events of its cards in a time window: with the
             // event kind, door and number in the index the rows themselves are not visited.
             QStringLiteral("create index LOGTAB_CARD_EVENT on LOGTAB (CLI_N, DT, EV_N, POBJ_N, N)"),
             QStringLiteral("drop index LOGTAB_CARD"),
         }},
    };
    // In step 5, LOGTAB_CARD_EVENT is created before LOGTAB_CARD is dropped, so lookups by card
    // and time are never left without an index. The new index starts with the same (CLI_N, DT)
    // columns, and its EV_N and POBJ_N also serve RegUser's count of a card's entries through a
    // contour's doors. DBCMDS, with its identity CODE, is where RegUser queues card reloads.
    // DOORSTAB's ACC and LEVELS are the sources of the two level-mask builders.
    return steps;
}

} // namespace tabu::access
