/*
 * DayWorld builds, on top of CoreProgram, a department day for timesheet tests. The constructor
 * logs in as admin and fills the personnel database (vorta) with the department, its place in the
 * structure, a profession, staffing, the contour and its readers. It then creates the registers in
 * the timesheet database (tab) when they are absent. Tests call addEmployee for a person before
 * plan, event or visit, because events carry card id + 1000 and plans hang on the employee's
 * monthly graph. absenceType must come before absence rows that use its code, and count reads one
 * integer back from the timesheet database.
 */
#pragma once

// A department day to calculate: department 30 "Цех сборки" with contour 5 (readers 101
// and 102; reader 900 lies outside), post 1 with the department's contour, and a few
// employees with cards, planned days 08:00-17:00 (break 12:00-13:00) and door events.
// The registers of absences, leave passes and overtime are created here when the schema
// does not have them yet, with the columns the registers keep.
#include "../core/corefixture.h"
#include "timesheet/calclock.h"

namespace tabu::test {

struct DayWorld : CoreProgram {
    // Department code used by the helpers; it matches the literal 30 written in the constructor's
    // inserts and is addEmployee's default dep.
    static constexpr int kDep = 30;
    // A date-only moment at midnight; visit adds hour and minute offsets to it.
    const Moment day = Moment::date(2024, 3, 12); // a Tuesday

    explicit DayWorld(db::Engine e) : CoreProgram(e)
    {
        logInAsAdmin();
        db::Database &v = vorta.db();
        db::Database &t = tab.db();
        // COD_KONT 5 ties the department to the contour inserted below, so its readers are the
        // ones added in the loop.
        db::Query(v, "insert into DEPARTMENT (CODE, NAME, P_IN, R_OUT, MAX_AB, COD_KONT) values (30, 'Цех сборки', 10, "
                     "5, 20, 5)")
            .exec();
        // The department hangs directly under parent 0 at position 3.
        db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (30, 0, 3)").exec();
        db::Query(v, "insert into PROFESSION (PROFESSION_ID, NAME) values (1, 'Слесарь')").exec();
        db::Query(v, "insert into STATE (COD_DEP, PROFESSION_ID) values (30, 1)").exec();
        db::Query(v, "insert into TABU_KONTUR (CODE, NAIM) values (5, 'Проходная')").exec();
        // Each reader gets both a contour membership row and a DOORSTAB row with the same number,
        // bound once as :r for both columns.
        for (int r : {101, 102}) {
            db::Query(v, "insert into TABU_D_IN_KONT (COD_KONT, SNS_N) values (5, :r)").bind(":r", r).exec();
            db::Query(v, "insert into DOORSTAB (N, SNSN, OPIS) values (:r, :r, 'Турникет')").bind(":r", r).exec();
        }
        // The DDL uses brace placeholders ({varchar:25}, {identity}, {datetime}, {flag}) that the
        // database's dialect expands, so the same text is turned into engine-specific types.
        for (const char *ddl :
             {"create table TABU_TIPE_ABS (CODE integer not null primary key, NAIM_K {varchar:25}, NAIM_D "
              "{varchar:120},"
              " WTime {flag}, WDay {flag}, PDay {flag}, InRep {flag})",
              "create table TABU_ABSENCE (CODE {identity}, USER_ID integer, COD_ABS integer, DAT_N {datetime},"
              " DAT_K {datetime}, COMMEN {varchar:255})",
              "create table TABU_LEAVEPASS (CODE {identity}, USER_ID integer, NDoc {varchar:10}, TypePass {flag},"
              " DatBeg {datetime}, DatEnd {datetime}, Reason {varchar:255})",
              "create table TABU_OVERTIME (CODE {identity}, USER_ID integer, DAT {datetime}, TypeOver {flag},"
              " DatBeg {datetime}, DatEnd {datetime}, WOrder smallint, Reason {varchar:255})"}) {
            const QString sql = QString::fromUtf8(ddl);
            // The table name is the third space-separated word: for "create table TABU_ABSENCE
            // (..." section 2 gives TABU_ABSENCE.
            const QString table = sql.section(u' ', 2, 2);
            // Created only when missing, so a schema that already has the register keeps its own
            // definition and a second create is not attempted.
            if (!t.tableExists(table))
                t.exec(t.dialect().expandDdl(sql));
        }
    }

    // An employee of department 30 on the post 1, with card = id + 1000 (unless
    // noCard), mirrored into the timesheet database.
    void addEmployee(int id, const QString &surname, bool noCard = false, int dep = kDep)
    {
        db::Database &v = vorta.db();
        // TABN and TABN_REAL both get the id as text, e.g. id 31 gives "31"; the first name and
        // middle name are the same for every employee.
        db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL, INDICATION) "
                     "values (:id, :f, 'Иван', 'Петрович', :t, :t, '1')")
            .bind(":id", id)
            .bind(":f", surname)
            .bind(":t", QString::number(id))
            .exec();
        // The history starts on 2020-01-01, long before day, so the employee belongs to dep on any
        // date the tests calculate.
        addHistory(id, dep, Moment::date(2020, 1, 1));
        // The card number follows the same id + 1000 rule as event(), so events written for a
        // noCard employee carry a number that no HIST_PCARD row holds.
        if (!noCard)
            db::Query(v, "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, CARD_STS) values (:id, :c, :s, 1)")
                .bind(":id", id)
                .bind(":c", id + 1000)
                .bind(":s", Moment::date(2020, 1, 1))
                .exec();
        // The timesheet database keeps its own copy of the person, with OUT_PERIM 0 and VIP '0'.
        db::Query(tab.db(), "insert into TABU_PERSONNEL (USER_ID, F_NAME, OUT_PERIM, VIP) values (:id, :f, 0, '0')")
            .bind(":id", id)
            .bind(":f", surname)
            .exec();
    }

    void addHistory(int id, int dep, Moment start)
    {
        // CODE is max + 1 computed inside the insert, so codes run 1, 2, 3 in insertion order;
        // coalesce gives 1 on an empty table.
        db::Query(vorta.db(), "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, PROFESSION_ID, DATE_START) "
                              "values ((select coalesce(max(CODE), 0) + 1 from PERS_HISTORY), :id, :d, 1, :s)")
            .bind(":id", id)
            .bind(":d", dep)
            .bind(":s", start)
            .exec();
    }

    // A planned day 08:00-17:00 with a break 12:00-13:00 for the employee on d.
    void plan(int id, Moment d, int startHour = 8, int hours = 9)
    {
        db::Database &t = tab.db();
        // mon is the first of d's month: for 12 March day() is 12, and addDays(-11) gives 1 March.
        const Moment mon = d.addDays(1 - d.day());
        // One graph per employee and month is reused across plan calls; a missing row comes back
        // as 0, which triggers its creation below.
        int graf = db::Query(t, "select CODE from TABU_GRAPHS where USER_ID=:id and MON=:m")
                       .bind(":id", id)
                       .bind(":m", mon)
                       .scalar()
                       .toInt();
        if (graf == 0) {
            // Graph code is id * 100 + month, e.g. employee 31 in March gets 3103.
            graf = id * 100 + mon.month();
            db::Query(t, "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (:c, :id, :m, 0)")
                .bind(":c", graf)
                .bind(":id", id)
                .bind(":m", mon)
                .exec();
        }
        // start is d plus startHour, and the end is start + hours: with the defaults, 8 + 9 gives
        // 17:00.
        const Moment start = d + Duration::hours(startHour);
        // TIME_ALL holds the planned length as a time on the zero date. TIME_DIN3 and TIME_DIN4
        // are both bound from :b3 and set to midnight of d, and with hours 0 the first break
        // bounds collapse to d as well.
        db::Query(t, "insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, "
                     "TIME_DIN3, TIME_DIN4, COD_SMEN) "
                     "values (:g, :d, :i, :o, :a, :b1, :b2, :b3, :b3, 0)")
            .bind(":g", graf)
            .bind(":d", d)
            .bind(":i", start)
            .bind(":o", start + Duration::hours(hours))
            .bind(":a", Moment::onZeroDate(Duration::hours(hours)))
            .bind(":b1", hours > 0 ? d + Duration::hours(12) : d)
            .bind(":b2", hours > 0 ? d + Duration::hours(13) : d)
            .bind(":b3", d)
            .exec();
    }

    // Writes one door event for the employee's card id + 1000; the default reader 101 belongs to
    // contour 5.
    void event(int id, Moment at, int ev, int reader = 101)
    {
        db::Query(vorta.db(), "insert into LOGTAB (DT, EV_N, POBJ_N, CLI_N) values (:dt, :ev, :r, :c)")
            .bind(":dt", at)
            .bind(":ev", ev)
            .bind(":r", reader)
            .bind(":c", id + 1000)
            .exec();
    }

    // Entry at h1:m1 and exit at h2:m2 of day.
    void visit(int id, int h1, int m1, int h2, int m2, int reader = 101)
    {
        // The entry is written with event code 7 and the exit with code 8, both on the same reader
        // and on day.
        event(id, day + Duration::hm(h1, m1), 7, reader);
        event(id, day + Duration::hm(h2, m2), 8, reader);
    }

    void absenceType(int code, const char *name, bool wtime, bool wday, bool pday)
    {
        // Flags are stored as the text '1' or '0', and InRep is always '1'; NAIM_K and NAIM_D both
        // get name. CODE is the primary key, so each code may be added once.
        db::Query(tab.db(), "insert into TABU_TIPE_ABS (CODE, NAIM_K, NAIM_D, WTime, WDay, PDay, InRep) values (:c, "
                            ":n, :n, :w, :d, :p, '1')")
            .bind(":c", code)
            .bind(":n", QString::fromUtf8(name))
            .bind(":w", QString(wtime ? "1" : "0"))
            .bind(":d", QString(wday ? "1" : "0"))
            .bind(":p", QString(pday ? "1" : "0"))
            .exec();
    }

    void absence(int id, int type, Moment from, Moment to)
    {
        // CODE is an identity column, so only the business columns are bound; COMMEN is left null.
        db::Query(tab.db(), "insert into TABU_ABSENCE (USER_ID, COD_ABS, DAT_N, DAT_K) values (:id, :t, :f, :k)")
            .bind(":id", id)
            .bind(":t", type)
            .bind(":f", from)
            .bind(":k", to)
            .exec();
    }

    // Runs sql on the timesheet database and returns its single value as an int, as used for
    // count(*) checks.
    int count(const QString &sql) { return db::Query(tab.db(), sql).scalar().toInt(); }
};

} // namespace tabu::test
