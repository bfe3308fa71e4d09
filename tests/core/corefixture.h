#pragma once

// A logged-out main program over two scratch databases: the access-control side holds
// a small enterprise, the timesheet side the senior timekeeper ("admin", password
// "secret12") and whatever a test adds. The clock stands still at `now`.
#include "base/scramble.h"
#include "core/passwords.h"
#include "core/session.h"
#include "core/setup.h"
#include "scratchdb.h"

#include <QTemporaryDir>

#include <memory>

namespace tabu::test {

struct CoreProgram {
    explicit CoreProgram(db::Engine engine, Moment now = Moment::dateTime(2024, 3, 14, 9, 0))
        : vorta(engine), tab(engine), ini(dir.filePath("Tabulon.INI")), clock(now)
    {
        core::setUpDatabases(vorta.db(), tab.db(), QStringLiteral("secret12"), clock);
        session.vorta = &vorta.db();
        session.timesheet = &tab.db();
        session.ini = &ini;
        session.clock = &clock;
        session.hostName = QStringLiteral("ws-01");
        session.sessionId = 77;
        buildEnterprise();
    }

    // 12 "Цех" -> 14 "Участок 1" -> 15 "Бригада"; 12 -> 19 "Участок 2"; 20 "Склад" (root,
    // closed 40 days ago); 21 "Гараж" closed 10 days ago under 20.
    void buildEnterprise()
    {
        db::Database &v = vorta.db();
        struct D { int code, parent, pos; const char *name; int closedDaysAgo; };
        const D deps[] = {{12, 0, 1, "Цех", -1}, {14, 12, 1, "Участок 1", -1}, {15, 14, 1, "Бригада", -1},
                          {19, 12, 2, "Участок 2", -1}, {20, 0, 2, "Склад", 40}, {21, 20, 1, "Гараж", 10}};
        for (const D &d : deps) {
            db::Query q(v, "insert into DEPARTMENT (CODE, NAME, FULL_NAME, DATE_END) values (:c, :n, :f, :e)");
            q.bind(":c", d.code).bind(":n", QString::fromUtf8(d.name)).bind(":f", QStringLiteral("Полное: ") + QString::fromUtf8(d.name));
            if (d.closedDaysAgo >= 0)
                q.bind(":e", clock.today().addDays(-d.closedDaysAgo));
            else
                q.bindNull(":e");
            q.exec();
            db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:c, :p, :pos)")
                .bind(":c", d.code).bind(":p", d.parent).bind(":pos", d.pos).exec();
        }
        // Employees: 1 in 15 (open), 2 in 19 left 50 days ago, 3 in 19 left 150 days ago,
        // 4 in 20 (open, not active).
        struct E { int id; const char *f, *s; const char *ind; int dep; int endedDaysAgo; };
        const E emps[] = {{1, "Яковлев", "Иван", "1", 15, -1}, {2, "Андреева", "Мар'яна", "1", 19, 50},
                          {3, "Борисов", "Пётр", "1", 19, 150}, {4, "Ёлкин", "Олег", "0", 20, -1}};
        for (const E &e : emps) {
            db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL, CLI_N, INDICATION) "
                         "values (:id, :f, :s, '', :t, :t, :id, :ind)")
                .bind(":id", e.id).bind(":f", QString::fromUtf8(e.f)).bind(":s", QString::fromUtf8(e.s))
                .bind(":t", QString::number(100 + e.id)).bind(":ind", QString::fromUtf8(e.ind)).exec();
            db::Query q(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START, DATE_END) values (:id, :id, :d, :s, :e)");
            q.bind(":id", e.id).bind(":d", e.dep).bind(":s", Moment::date(2020, 1, 1));
            if (e.endedDaysAgo >= 0)
                q.bind(":e", clock.today().addDays(-e.endedDaysAgo));
            else
                q.bindNull(":e");
            q.exec();
        }
    }

    // The senior timekeeper at work.
    void logInAsAdmin() { session.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"}; }

    // A timekeeper row written directly (the password as a hash, or scrambled in the old form).
    void addKeeper(int code, const QString &nick, const QString &fName, const QString &rights, const QString &deps,
                   const QString &password, bool oldForm = false)
    {
        db::Query(tab.db(), "insert into TABU_TKEEPERS (CODE, F_NAME, S_NAME, M_NAME, NickName, PASSW, PRIV, DEP) "
                            "values (:c, :f, 'Имя', 'Отчество', :n, :p, :r, :d)")
            .bind(":c", code).bind(":f", fName).bind(":n", nick)
            .bind(":p", oldForm ? XorEncode(password) : core::hashPassword(password))
            .bind(":r", XorEncode(rights)).bind(":d", XorEncode(deps)).exec();
        // Codes come from the generator; keep it past the rows written here.
        db::Query(tab.db(), "update TABU_GEN set VGEN = :c where NGEN = 'TABU_GEN_TKEEPERS' and VGEN < :c").bind(":c", code).exec();
    }

    QTemporaryDir dir;
    ScratchDatabase vorta, tab;
    IniFile ini;
    FixedClock clock;
    core::Session session;
};

} // namespace tabu::test
