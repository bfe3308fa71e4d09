/*
 * Builds a kiosk session over two scratch databases of one engine. The constructor sets both
 * databases up, writes their connection sections to an INI file in a temporary folder and fills
 * them with rows. It then points the session at that file, at the fixed clock and at the folder.
 * Tests add more rows through the databases or through addOperator, and call connect when they
 * need the session's own connections without running the start-up.
 */
#pragma once

// A kiosk over two scratch databases: the access-control side holds four doors, an
// operator with a valid card and an employee; the timesheet side one terminal for the
// computer "kiosk-01" and the operator "orlova" (password "pass-1"). The INI file names
// both databases; the clock stands still at `now`.
#include "core/passwords.h"
#include "core/setup.h"
#include "kiosk/kiosksession.h"
#include "scratchdb.h"

#include <QTemporaryDir>

namespace tabu::test {

struct KioskFixture {
    explicit KioskFixture(db::Engine engine, Moment now = Moment::dateTime(2024, 3, 14, 9, 0))
        : vorta(engine), tab(engine), clock(now)
    {
        // Runs before fill, whose inserts go into the tables this set-up gives both databases.
        core::setUpDatabases(vorta.db(), tab.db(), QStringLiteral("secret12"), clock);
        iniPath = dir.filePath("Tabkiosk.INI");
        {
            // f exists only inside this block; the session opens the same file again on its own
            // after fill.
            IniFile f(iniPath);
            writeConnection(f, QStringLiteral("LoginK"), vorta.params());
            writeConnection(f, QStringLiteral("LoginU"), tab.params());
        }
        fill();
        session.ini = IniFile(iniPath);
        session.clock = &clock;
        session.programFolder = dir.path() + u'/';
    }

    void fill()
    {
        db::Database &v = vorta.db();
        v.exec("insert into OPERFACTORS (FULLDEP, LastBuild) values ('0', 1)");
        v.exec("insert into COMPTAB (N, COMPNAME) values (1, 'acs-server')");
        // Doors 10..13 with reader numbers 100..103; door 11 grants levels 1 and 3.
        for (int i = 0; i < 4; ++i)
            db::Query(v, "insert into DOORSTAB (N, SNSN, OPIS, ACC) values (:n, :s, :o, :a)")
                .bind(":n", 10 + i)
                .bind(":s", 100 + i)
                .bind(":o", QStringLiteral("Дверь %1").arg(i))
                .bind(":a", i == 1 ? 0b101 : 0)
                .exec();
        // Department 5 holds every person inserted below.
        v.exec("insert into DEPARTMENT (CODE, NAME) values (5, 'Проходная')");
        struct P {
            int id;
            const char *f, *s, *m;
        };
        // The same three people, with personnel numbers 701 to 703, go into both databases under
        // the same USER_ID, so one id names one person on either side.
        const P people[] = {{1, "Орлова", "Анна", "Петровна"}, {2, "Ёлкин", "Олег", "Ильич"}, {3, "Белов", "Юрий", ""}};
        for (const P &p : people) {
            db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN_REAL, DEPARTMENT_ID) "
                         "values (:id, :f, :s, :m, :t, 5)")
                .bind(":id", p.id)
                .bind(":f", QString::fromUtf8(p.f))
                .bind(":s", QString::fromUtf8(p.s))
                .bind(":m", QString::fromUtf8(p.m))
                .bind(":t", QString::number(700 + p.id))
                .exec();
            db::Query(tab.db(),
                      "insert into TABU_PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN_REAL, DEPARTMENT_ID) "
                      "values (:id, :f, :s, :m, :t, 5)")
                .bind(":id", p.id)
                .bind(":f", QString::fromUtf8(p.f))
                .bind(":s", QString::fromUtf8(p.s))
                .bind(":m", QString::fromUtf8(p.m))
                .bind(":t", QString::number(700 + p.id))
                .exec();
        }
        // The operator's card 501, valid now; an older, ended card 500 before it.
        db::Query(v,
                  "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, DATE_END, CARD_STS) values (1, 500, :s, :e, 1)")
            .bind(":s", Moment::date(2020, 1, 1))
            .bind(":e", Moment::date(2023, 1, 1))
            .exec();
        // Card 501 has no DATE_END, so it stays open-ended and is the card found for any moment
        // from its start on.
        db::Query(v, "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, CARD_STS) values (1, 501, :s, 1)")
            .bind(":s", Moment::date(2023, 1, 2))
            .exec();
        // Ties card 501 to the code that the start-up reports as the operator's card code.
        v.exec("insert into CLITAB (N, NUMBER_, NUM_KD) values (501, '501', '0000ABCD')");

        db::Database &t = tab.db();
        // Its reader number 101 belongs to door 11, the door with levels 1 and 3.
        t.exec("insert into TABU_TERMINAL (CODE, NAIM, COMP, SNS_N, LEVEL_KD) values (1, 'Киоск проходной', "
               "'kiosk-01', 101, 0)");
        // Code 2 for person 1, stored as a hash, so the fixture's operator logs in with "pass-1".
        addOperator(2, 1, "orlova", core::hashPassword("pass-1"));
    }

    // stored goes into PASSW exactly as given: a hash, an old scrambled value or an empty string,
    // each of which the login treats differently.
    void addOperator(int code, int userId, const QString &nick, const QString &stored)
    {
        db::Query(tab.db(), "insert into TABU_TMOBILE (CODE, USER_ID, NICKNAME, PASSW) values (:c, :u, :n, :p)")
            .bind(":c", code)
            .bind(":u", userId)
            .bind(":n", nick)
            .bind(":p", stored)
            .exec();
    }

    // The session's own connections, opened as the kiosk opens them.
    void connect()
    {
        // These are new connections, not the scratch ones, so a test can close them and still
        // write through the scratch databases.
        session.vorta = db::Database::open(vorta.params());
        session.timesheet = db::Database::open(tab.params());
    }

    // Members are built in declaration order, so the folder exists when the constructor body uses
    // it. They are destroyed in reverse, so the folder goes last, after the session and the
    // databases.
    QTemporaryDir dir;
    QString iniPath;
    ScratchDatabase vorta, tab;
    FixedClock clock;
    kiosk::KioskSession session;
};

} // namespace tabu::test
