/*
 * Checks that the demo generator is deterministic across engines and that the data it produces is
 * internally consistent. The parameterised test migrates a scratch database on the engine under
 * test and an SQLite reference, then generates both from the same seed. It compares their row
 * counts and SHA-256 digests of ordered query results, table by table. It then checks seed
 * sensitivity and the replace rule on a third database. The second test generates a larger SQLite
 * enterprise and queries events, card history, personnel history, the procedure key generator and
 * the department tree for rules the generated data must keep.
 */
#include "access/departments.h"
#include "access/procedures.h"
#include "access/schema.h"
#include "db/migrations.h"
#include "demo/demo.h"
#include "scratchdb.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::ScratchDatabase;

namespace {

// Hashes every row of the query in order, each value followed by "|" and each row by a newline, so
// both column and row boundaries affect the sum; the SQL must order its rows for two engines to
// give the same digest. Returns the hex text of the SHA-256 result.
QByteArray digest(db::Database &db, const QString &sql)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    db::Query q(db, sql);
    q.exec();
    while (q.next()) {
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            // Moments compare by value whatever the engine's text form.
            const auto m = (q.columnName(i).compare("DT", Qt::CaseInsensitive) == 0 ||
                            q.columnName(i).startsWith("DATE", Qt::CaseInsensitive))
                               ? db::Database::fromStorage(v)
                               : std::nullopt;
            // A DT or DATE... column that parses as a moment is hashed in its storage form; any
            // other column, or one that does not parse, falls back to its toString text.
            h.addData((m ? m->toStorage() : v.toString()).toUtf8());
            h.addData("|");
        }
        h.addData("\n");
    }
    return h.result().toHex();
}

// Shared options: 60 employees and a fixed today of 14 March 2024, so only the seed varies between
// runs and no generated date depends on the real clock.
demo::Options smallOptions(quint64 seed)
{
    demo::Options o;
    o.employees = 60;
    o.seed = seed;
    o.today = Moment::date(2024, 3, 14);
    return o;
}

} // namespace

class Demo : public ::testing::TestWithParam<db::Engine> {};

TEST_P(Demo, SameSeedGivesTheSameEnterprise)
{
    // b is always SQLite, so the SQLite instantiation compares the engine with itself while every
    // other engine is compared against SQLite.
    ScratchDatabase a(GetParam()), b(db::Engine::SQLite);
    // Both need the access schema before generate writes into its tables.
    for (auto *s : {&a, &b})
        db::migrate(s->db(), db::kAccessScope, access::accessMigrations(), SystemClock::instance());
    const auto ra = demo::generate(a.db(), smallOptions(7));
    const auto rb = demo::generate(b.db(), smallOptions(7));
    // Equal row counts first; each query below has an order by on its key columns so the digests
    // cannot differ by row order alone.
    EXPECT_EQ(ra.rows, rb.rows);
    for (const char *sql : {"select DT, EV_N, POBJ_N, CLI_N, CLI_TEXT from LOGTAB order by DT, CLI_N, POBJ_N, EV_N",
                            "select USER_ID, F_NAME, S_NAME, M_NAME, TABN_REAL, CLI_N, INDICATION from PERSONNEL order by USER_ID",
                            "select CODE, USER_ID, DEPARTMENT_ID, PROFESSION_ID, DATE_START, DATE_END from PERS_HISTORY order by CODE",
                            "select CHILD_ID, PARENT_ID, POS from STRUCTURE order by CHILD_ID"})
        EXPECT_EQ(digest(a.db(), sql), digest(b.db(), sql)) << sql;

    // Another seed gives other people; a second run without --replace is refused and
    // changes nothing; with it the data is the same as before.
    ScratchDatabase c(db::Engine::SQLite);
    db::migrate(c.db(), db::kAccessScope, access::accessMigrations(), SystemClock::instance());
    // Seed 8 on c must give other names than seed 7 on a.
    demo::generate(c.db(), smallOptions(8));
    const char *people = "select F_NAME, S_NAME from PERSONNEL order by USER_ID";
    EXPECT_NE(digest(a.db(), people), digest(c.db(), people));
    EXPECT_THROW(demo::generate(c.db(), smallOptions(7)), UserError);
    demo::Options again = smallOptions(7);
    again.replace = true;
    demo::generate(c.db(), again);
    // b holds a single seed-7 run, so equality here shows the replace run leaves the same people
    // as a fresh database.
    EXPECT_EQ(digest(b.db(), people), digest(c.db(), people));
}

// One instantiation per engine from testEngines, named by engineName so a failure shows which
// engine differs.
INSTANTIATE_TEST_SUITE_P(Engines, Demo, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

TEST(DemoData, EventsAreConsistentWithCardsCalendarAndTree)
{
    ScratchDatabase s(db::Engine::SQLite);
    db::Database &db = s.db();
    db::migrate(db, db::kAccessScope, access::accessMigrations(), SystemClock::instance());
    demo::Options o = smallOptions(3);
    o.employees = 400;
    const auto r = demo::generate(db, o);
    // With today at 14 March the events run from 1 February up to 13 March, the day before today.
    EXPECT_EQ(r.firstEventDay, Moment::date(2024, 2, 1));
    EXPECT_EQ(r.lastEventDay, Moment::date(2024, 3, 13));

    // Runs a single-value query and returns it as a 64-bit integer.
    auto scalar = [&](const char *sql) { return db::Query(db, sql).scalar().toLongLong(); };
    // Every event is on or before yesterday and made with a card the employee held then.
    EXPECT_EQ(scalar("select count(*) from LOGTAB where DT >= '2024-03-14 00:00:00.000' or DT < '2024-02-01 00:00:00.000'"), 0);
    // DATE_END is compared on its first ten characters, the date part, so a card ending on a day
    // still covers events later that day; a null end means the card is still held.
    EXPECT_EQ(scalar("select count(*) from LOGTAB l where not exists (select 1 from HIST_PCARD h where h.CLI_N = l.CLI_N "
                     "and h.DATE_START <= l.DT and (h.DATE_END is null or substr(h.DATE_END, 1, 10) >= substr(l.DT, 1, 10)))"),
              0);
    // Realism: entries and exits, night shifts across midnight, weekends mostly quiet.
    EXPECT_GT(scalar("select count(*) from LOGTAB where EV_N = 7"), scalar("select count(*) from LOGTAB where EV_N = 8") / 2);
    // Characters 12 and 13 of DT are the hour; more than 50 code-7 events must fall at 19 or 20
    // o'clock.
    EXPECT_GT(scalar("select count(*) from LOGTAB where EV_N = 7 and substr(DT, 12, 2) in ('19', '20')"), 50);
    EXPECT_GT(scalar("select count(*) from PERS_HISTORY where REASON = 3"), 0);
    EXPECT_GT(scalar("select count(*) from HIST_PCARD where CARD_STS <> 1"), 0);
    // New keys from the access-control procedure follow the demo's own keys.
    access::SqlProcedures procs(db);
    // GetIdObject for GEN_DEP must return one past the largest stored department code, so keys
    // issued after the demo do not collide with its rows.
    EXPECT_EQ(procs.GetIdObject("GEN_DEP"), scalar("select max(CODE) from DEPARTMENT") + 1);

    // The tree has three or four levels under one root, and every department is in it.
    const auto tree = access::StructureTree::load(db, true);
    // The descendants of node 1 must number exactly as many as the departments, so every
    // department hangs under that root.
    const QList<int> all = tree.descendants(1);
    EXPECT_EQ(all.size(), scalar("select count(*) from DEPARTMENT"));
    int deepest = 0;
    for (int d : all)
        deepest = std::max(deepest, int(tree.ancestors(d).size()));
    EXPECT_GE(deepest, 3);
    EXPECT_LE(deepest, 4);
    // Contours: every department has one with doors.
    EXPECT_EQ(scalar("select count(*) from DEPARTMENT d where not exists "
                     "(select 1 from TABU_D_IN_KONT k where k.COD_KONT = d.COD_KONT)"),
              0);
}
