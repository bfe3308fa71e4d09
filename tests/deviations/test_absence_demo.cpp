// The demo absences: repeatable from the seed, of the three usual kinds and a lasting
// child-care leave, and nobody enters a door on a day he is away.
#include "access/schema.h"
#include "db/migrations.h"
#include "demo/demo.h"
#include "demo/demo_absences.h"
#include "scratchdb.h"

#include <gtest/gtest.h>

#include <map>

using namespace tabu;
using tabu::test::ScratchDatabase;

namespace {

// Two scratch databases on one engine, each migrated to its own schema, then a 120-person demo
// generated from seed 5 with a fixed today. Equal inputs are what make the register repeatable
// across instances.
struct Enterprise {
    ScratchDatabase vorta, tab;
    demo::Result result;
    explicit Enterprise(db::Engine e) : vorta(e), tab(e)
    {
        db::migrate(vorta.db(), db::kAccessScope, access::accessMigrations(), SystemClock::instance());
        db::migrate(tab.db(), db::kTimesheetScope, db::timesheetMigrations(), SystemClock::instance());
        demo::Options o;
        o.employees = 120;
        o.seed = 5;
        o.today = Moment::date(2024, 3, 14);
        result = demo::generate(vorta.db(), o);
    }
    // Writes the generated absences into the timesheet database and returns how many rows were
    // written. With replace false, an already filled register is left as it is.
    long long write(bool replace)
    {
        return demo::writeAbsences(vorta.db(), tab.db(), result.away, 5, Moment::date(2024, 3, 14), replace);
    }
    // Renders every absence as one text line in user and start order, with an empty field for an
    // open end, so whole registers can be compared as lists.
    QStringList rows()
    {
        db::Query q(tab.db(), "select a.USER_ID, t.NAIM_K, a.DAT_N, a.DAT_K, a.COMMEN from TABU_ABSENCE a\n"
                              "inner join TABU_TIPE_ABS t on a.COD_ABS = t.CODE order by a.USER_ID, a.DAT_N");
        q.exec();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.text(0), q.text(1), q.moment(2)->toShortDate(),
                            q.moment(3) ? q.moment(3)->toShortDate() : QString(), q.text(4));
        return out;
    }
};

class DemoAbsences : public ::testing::TestWithParam<db::Engine> {};

TEST_P(DemoAbsences, RepeatableRealisticAndWithoutEntries)
{
    Enterprise a(GetParam());
    // The first write fills an empty register; the second, without replace, must write nothing.
    const long long written = a.write(false);
    ASSERT_GT(written, 0);
    EXPECT_EQ(a.write(false), 0) << "an existing register stays without --replace";
    const QStringList first = a.rows();
    // Replacing writes the same count and the same rows again, so generation depends only on its
    // inputs.
    EXPECT_EQ(a.write(true), written);
    EXPECT_EQ(a.rows(), first);

    // The second enterprise always uses SQLite, so under any other test engine this compares the
    // two engines.
    Enterprise b(db::Engine::SQLite);
    b.write(false);
    EXPECT_EQ(b.rows(), first) << "the same seed gives the same absences on either engine";

    // Counts absences per kind by short name, and separately those with no end date.
    std::map<QString, int> kinds;
    int lasting = 0;
    db::Query q(a.tab.db(),
                "select t.NAIM_K, a.DAT_K from TABU_ABSENCE a inner join TABU_TIPE_ABS t on a.COD_ABS = t.CODE");
    q.exec();
    while (q.next()) {
        ++kinds[q.text(0)];
        lasting += q.isNull(1) ? 1 : 0;
    }
    EXPECT_GT(kinds["ОТ"], 0);
    EXPECT_GT(kinds["Б"], 0);
    EXPECT_GT(kinds["К"], 0);
    // At most the open-ended child-care leaves have no end.
    EXPECT_EQ(lasting, kinds["ОЖ"]);
    // 120 / 10 is 12, so more than 12 absences must fall within the two months.
    EXPECT_GT(written, 120 / 10) << "a realistic share of the staff is away in two months";

    // No entry through a door on a day of an absence (exits after midnight of a night
    // shift begun the day before are allowed).
    int entries = 0;
    db::Query abs(a.tab.db(), "select USER_ID, DAT_N, DAT_K from TABU_ABSENCE");
    abs.exec();
    while (abs.next()) {
        const Moment from = *abs.moment(1);
        // An open absence is bounded at 31.03.2024, and the upper bound is the day after the last
        // day, so the whole last day is searched with a strict "<".
        const Moment to = abs.moment(2).value_or(Moment::date(2024, 3, 31)).addDays(1);
        // Looks through every card the user ever held in HIST_PCARD, not only the current one, for
        // events of kind 7 inside the absence.
        db::Query ev(a.vorta.db(), "select count(*) from LOGTAB\n"
                                   "where (CLI_N in (select CLI_N from HIST_PCARD where USER_ID = :id))\n"
                                   "  and (EV_N = 7) and (DT >= :d1) and (DT < :d2)");
        ev.bind(":id", int(abs.integer(0))).bind(":d1", from).bind(":d2", to);
        entries += ev.scalar().toInt();
    }
    EXPECT_EQ(entries, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoAbsences, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
