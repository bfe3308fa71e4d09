#pragma once

// A stored timesheet written row by row: the printed forms read nothing else.

#include "../core/corefixture.h"

#include "db/database.h"

#include <memory>

namespace tabu::test {

// One stored day; times in minutes.
struct DayRow {
    int day = 1;
    int plan = 0;        // PlanWorkTime
    int work = 0;        // FactWorkTime
    int night = 0, evening = 0, over = 0, order = 0, holiday = 0;
    int absence = 0;
};

class ReportsWorld {
public:
    explicit ReportsWorld(db::Engine engine) : p(std::make_unique<CoreProgram>(engine, Moment::dateTime(2024, 5, 6, 9, 0)))
    {
        p->logInAsAdmin();
        p->session.programFolder = p->dir.path() + u'/';
    }

    core::Session &s() { return p->session; }
    db::Database &tab() { return p->tab.db(); }

    int timesheet(int dep, int y, int m)
    {
        const int code = ++lastTimesheet_;
        db::Query(tab(), "insert into TABU_TIMESHEET (CODE, DEPARTMENT_ID, MON, LastCalc, Nickname, STATUS_ID) "
                         "values (:c, :d, :m, :m, 'admin', 0)")
            .bind(":c", code).bind(":d", dep).bind(":m", Moment::date(y, m, 1)).exec();
        return code;
    }

    void person(int userId, const QString &f, const QString &s, const QString &m, const QString &tabn, int pol = 0)
    {
        db::Query(tab(), "insert into TABU_PERSONNEL (USER_ID, TABN, TABN_REAL, F_NAME, S_NAME, M_NAME, POL) "
                         "values (:u, :t, :t, :f, :s, :m, :p)")
            .bind(":u", userId).bind(":t", tabn).bind(":f", f).bind(":s", s).bind(":m", m).bind(":p", pol).exec();
    }

    void day(int ts, int userId, const QString &tabn, int y, int mon, const DayRow &r)
    {
        const Moment D = Moment::date(y, mon, r.day);
        auto t = [&](int minutes) { return D + Duration::minutes(minutes); };
        db::Query(tab(),
                  "insert into TABU_TSHEETDAYS (COD_TS, USER_ID, TABN, DAT, PlanWorkTime, PlanTimeArrive, PlanTimeLeave,"
                  " PlanBreakTime, PlanNightWorkTime, PlanAddWorkTime, PlanHolTime, FactWorkTime, FactTimeArrive,"
                  " FactTimeLeave, FactBreakTime, FactNightWorkTime, FactAddWorkTime, FactOverTime, FactOrderTime,"
                  " FactHolTime, COD_ABS) values (:ts, :u, :tabn, :d, :pw, :pa, :pl, :d, :d, :d, :d, :fw, :d, :d, :d,"
                  " :fn, :fe, :fo, :fr, :fh, :abs)")
            .bind(":ts", ts).bind(":u", userId).bind(":tabn", tabn).bind(":d", D)
            .bind(":pw", t(r.plan)).bind(":pa", r.plan ? t(8 * 60) : D).bind(":pl", r.plan ? t(8 * 60 + r.plan) : D)
            .bind(":fw", t(r.work)).bind(":fn", t(r.night)).bind(":fe", t(r.evening)).bind(":fo", t(r.over))
            .bind(":fr", t(r.order)).bind(":fh", t(r.holiday)).bind(":abs", r.absence).exec();
    }

    int absenceType(const QString &naimK, bool wTime)
    {
        db::Query q(tab(), "insert into TABU_TIPE_ABS (NAIM_K, NAIM_D, WTime, WDay, PDay, InRep) "
                           "values (:k, :d, :w, '0', '0', '1') returning CODE");
        q.bind(":k", naimK).bind(":d", naimK + QStringLiteral(" полностью")).bind(":w", wTime ? QStringLiteral("1") : QStringLiteral("0")).exec();
        q.next();
        return int(q.integer(0));
    }

    void leavePass(int userId, Moment from, Moment to, bool unpaid = true)
    {
        db::Query(tab(), "insert into TABU_LEAVEPASS (USER_ID, NDoc, TypePass, DatBeg, DatEnd) values (:u, '1', :t, :b, :e)")
            .bind(":u", userId).bind(":t", unpaid ? QStringLiteral("1") : QStringLiteral("0")).bind(":b", from).bind(":e", to).exec();
    }

    void brigade(int code, const QString &name, int dep)
    {
        db::Query(tab(), "insert into TABU_BRIGTAB (CODE, KOD, NAIM, DEPARTMENT_ID) values (:c, :k, :n, :d)")
            .bind(":c", code).bind(":k", QString::number(code)).bind(":n", name).bind(":d", dep).exec();
    }

    void member(int brigade, int userId, Moment from, std::optional<Moment> to = std::nullopt)
    {
        db::Query(tab(), "insert into TABU_CLIINBRIG (COD_BRIG, USER_ID, DATE_START, DATE_END) values (:b, :u, :s, :e)")
            .bind(":b", brigade).bind(":u", userId).bind(":s", from).bind(":e", to).exec();
    }

    std::unique_ptr<CoreProgram> p;

private:
    int lastTimesheet_ = 0;
};

} // namespace tabu::test
