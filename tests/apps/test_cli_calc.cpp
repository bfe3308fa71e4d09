// tabulon-cli calc-day on the demo enterprise as a nightly job runs it, and analyse on
// the same employee-days: the stored days agree with the analysis of the files that
// --dump writes, and the exit codes tell a locked day, a closed timesheet, a missing
// right and a mistyped command apart.
#include "clirun.h"
#include "base/scramble.h"
#include "base/settings.h"
#include "core/passwords.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::ScratchDatabase;

namespace {

// The day every test calculates. SetUp picks the department and plants schedules for this date,
// and calcDay passes the same day as the text "2024-03-12", so the two must change together.
const Moment kDay = Moment::date(2024, 3, 12);

// Fixture run once per engine. It picks the department with the most staff on kDay and makes sure
// each of its employees has a planned day there, so calc-day and analyse have a schedule to
// compare against.
class CliCalc : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        // A fatal failure inside the helper only returns from the helper, so this stops SetUp
        // before it queries a half-built world.
        ASSERT_NO_FATAL_FAILURE(setUpDemoWorld(40));
        // The department with most employees on the day, and a planned day for each of
        // them where the demo has none.
        db::Query q(vorta_->db(),
                    "select DEPARTMENT_ID, count(*) from PERS_HISTORY where DATE_START<=:d and "
                    "(DATE_END is null or DATE_END>=:d) group by DEPARTMENT_ID order by 2 desc, 1 limit 1");
        // Ordering by count descending and then by id makes the choice repeatable: with two
        // departments of equal size, the lower id wins.
        q.bind(":d", kDay).exec();
        // No row means nobody is employed on kDay, and every later step would have nothing to work
        // on.
        ASSERT_TRUE(q.next());
        dep_ = int(q.integer(0));
        // Distinct, because one employee can have several history rows in the same department that
        // all cover the day.
        db::Query e(vorta_->db(),
                    "select distinct USER_ID from PERS_HISTORY where DEPARTMENT_ID=:p and DATE_START<=:d and "
                    "(DATE_END is null or DATE_END>=:d)");
        e.bind(":p", dep_).bind(":d", kDay).exec();
        db::Database &t = tab_->db();
        // Schedules are keyed by the first day of the month, so both the lookup and the insert use
        // March 1 rather than kDay.
        const Moment mon = Moment::date(2024, 3, 1);
        while (e.next()) {
            const int id = int(e.integer(0));
            employees_.push_back(id);
            // Employees who already have a March schedule keep it; only the others get the planted
            // one, so no second graph is added for a month.
            if (db::Query(t, "select count(*) from TABU_GRAPHS where USER_ID=:id and MON=:m")
                    .bind(":id", id)
                    .bind(":m", mon)
                    .scalar()
                    .toInt())
                continue;
            // The graph code is 900000 plus the employee id, which gives one distinct code per
            // employee (id 17 gives 900017). The timetable row below refers to it through
            // COD_GRAF.
            db::Query(t, "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (:c, :id, :m, 0)")
                .bind(":c", 900000 + id)
                .bind(":id", id)
                .bind(":m", mon)
                .exec();
            // Planned day from 8:00 to 17:00 with a break from 12:00 to 13:00. TIME_ALL holds the
            // 9 hours as a time on the zero date.
            db::Query(t, "insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, "
                         "TIME_DIN3, TIME_DIN4, COD_SMEN) "
                         "values (:g, :d, :i, :o, :a, :b1, :b2, :d, :d, 0)")
                .bind(":g", 900000 + id)
                .bind(":d", kDay)
                .bind(":i", kDay + Duration::hours(8))
                .bind(":o", kDay + Duration::hours(17))
                .bind(":a", Moment::onZeroDate(Duration::hours(9)))
                .bind(":b1", kDay + Duration::hours(12))
                .bind(":b2", kDay + Duration::hours(13))
                .exec();
        }
        // At least three employees are needed, because the analysis test demands three compared
        // days.
        ASSERT_GE(employees_.size(), 3u);
    }

    // The date text must stay equal to kDay.
    QStringList calcDay() { return {"calc-day", "--department", QString::number(dep_), "--date", "2024-03-12"}; }

    int dep_ = 0;
    std::vector<int> employees_;
};

// calc-day stores each day. analyse of the same employee-day, both from the database and from its
// dump, must then give the same nine times and the same error texts.
TEST_P(CliCalc, StoredDaysAgreeWithTheAnalysisOfTheirDumps)
{
    const CliRun r = run(calcDay());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The summary line starts with the date and the department code.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("12.03.2024 подразделение %1: сотрудников ").arg(dep_)))
        << r.out.toStdString();

    // Only days with COD_ABS=0 are compared. Ordering by USER_ID makes the first six employees the
    // same on every run.
    db::Query q(tab_->db(),
                "select USER_ID, FactTimeArrive, FactTimeLeave, FactBreakTime, FactWorkTime, FactNightWorkTime, "
                "FactAddWorkTime, FactOverTime, FactOrderTime, FactHolTime from TABU_TSHEETDAYS where DAT=:d "
                "and COD_ABS=0 order by USER_ID");
    q.bind(":d", kDay).exec();
    int compared = 0, worked = 0;
    // next() is checked before the cap, so at most six employees are run through analyse.
    while (q.next() && compared < 6) {
        const int id = int(q.integer(0));
        SCOPED_TRACE(id);
        const QString dump = dir_.filePath(QStringLiteral("day%1.json").arg(id));
        // The first analyse reads the database and writes the dump. The second reads only the
        // dump, so equal output shows that the dump carries everything the analysis uses.
        const CliRun a = run({"analyse", "--employee", QString::number(id), "--date", "2024-03-12", "--dump", dump});
        ASSERT_EQ(a.code, 0) << a.err.toStdString();
        const CliRun f = run({"analyse", dump});
        ASSERT_EQ(f.code, 0) << f.err.toStdString();
        EXPECT_EQ(f.out, a.out);
        const QJsonObject o = QJsonDocument::fromJson(f.out.toUtf8()).object();
        // Key k matches column k+1 of q: "PIn" matches FactTimeArrive, and "PHol" matches
        // FactHolTime in column 9.
        const char *keys[] = {"PIn", "POut", "PBr", "PDur", "PN", "PEv", "POv", "POv2", "PHol"};
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(o.value(QLatin1String(keys[k])).toString(), q.moment(k + 1)->toStorage()) << keys[k];
        // The diary holds the same texts for the employee.
        QStringList diary;
        db::Query e(tab_->db(), "select Comm from TABU_ERRDIARY where USER_ID=:id and DAT=:d order by CODE");
        e.bind(":id", id).bind(":d", kDay).exec();
        while (e.next())
            diary << e.text(0);
        QStringList analysed;
        for (const auto &v : o.value("errors").toArray())
            analysed << v.toString();
        // endsWith lets the diary hold earlier entries for the day. The analysed errors only have
        // to be its last lines, in CODE order.
        EXPECT_TRUE(diary.join('\n').endsWith(analysed.join('\n'))) << diary.join('|').toStdString();
        // Column 4 is FactWorkTime, stored as a moment. Anything later than midnight of kDay
        // counts the employee as having worked.
        if (*q.moment(4) > kDay)
            ++worked;
        ++compared;
    }
    EXPECT_GE(compared, 3);
    EXPECT_GE(worked, 1);
}

// The exit codes are checked one by one: 2 for usage, 3 for a day locked by someone else, 5 for a
// missing right, and 4 for a closed timesheet.
TEST_P(CliCalc, ExitCodesTellRefusalsApart)
{
    // Without the days the demo calculated.
    for (const char *sql : {"delete from TABU_TSHEETDAYS", "delete from TABU_ERRDIARY", "delete from TABU_TIMESHEET",
                            "delete from TABU_TKEEPING where COD_EVENT=14"})
        db::Query(tab_->db(), sql).exec();
    // Usage mistakes.
    EXPECT_EQ(run({"calc-day", "--department", QString::number(dep_), "--date", "2024-13-01"}).code, 2);
    // A missing --department is a usage error, as are the bad month above and the reversed period
    // below.
    EXPECT_EQ(run({"calc-day", "--date", "2024-03-12"}).code, 2);
    EXPECT_EQ(run({"calc-period", "--from", "2024-03-12", "--to", "2024-03-01"}).code, 2);
    // A department that does not exist is also exit code 2, not a failure, and the message names
    // its code.
    const CliRun unknown = run({"calc-day", "--department", "999999", "--date", "2024-03-12"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains("Подразделение 999999 не найдено")) << unknown.err.toStdString();

    // Someone else calculates the day.
    db::Database &t = tab_->db();
    // A lock started just now on the same department and day, so calc-day treats it as held and
    // exits with 3.
    db::Query(t, "insert into TABU_TSHEETINWORK (CODE, DEPARTMENT_ID, WorkDay, DATE_START, NickName) values (99999, "
                 ":p, :d, :s, 'ivanova')")
        .bind(":p", dep_)
        .bind(":d", kDay)
        .bind(":s", Moment::fromQDateTime(QDateTime::currentDateTime()).value())
        .exec();
    CliRun r = run(calcDay());
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.err.contains("рассчитывается табельщиком ivanova. Подождите окончания расчета."))
        << r.err.toStdString();
    // The lock is removed so that the later runs are not refused for it.
    db::Query(t, "delete from TABU_TSHEETINWORK").exec();

    // A timekeeper without the calculation right.
    db::Query(t, "insert into TABU_TKEEPERS (CODE, F_NAME, S_NAME, M_NAME, NickName, PASSW, PRIV, DEP) "
                 "values (50, 'Сидорова', 'Анна', 'Ивановна', 'sidorova', :p, :r, :d)")
        .bind(":p", core::hashPassword("secret12"))
        .bind(":r", XorEncode("EB"))
        .bind(":d", XorEncode("ALL"))
        .exec();
    // This timekeeper's privilege string lacks the calculation right, so the run exits with 5 and
    // stores no day rows.
    r = run(calcDay() + QStringList{"--operator", "sidorova"});
    EXPECT_EQ(r.code, 5);
    EXPECT_TRUE(r.err.contains("Вы не имеете прав на изменение табеля!")) << r.err.toStdString();
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_TSHEETDAYS").scalar().toInt(), 0);

    // Calculated, then the month is closed.
    ASSERT_EQ(run(calcDay()).code, 0);
    // Row count after a successful calculation, so that the refused run below can be shown to have
    // changed nothing.
    const int rows = db::Query(t, "select count(*) from TABU_TSHEETDAYS").scalar().toInt();
    // Setting STATUS_ID to 1 on every timesheet closes the month for calc-day.
    db::Query(t, "update TABU_TIMESHEET set STATUS_ID=1").exec();
    r = run(calcDay());
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains("Табель закрыт! Изменения запрещены.")) << r.err.toStdString();
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_TSHEETDAYS").scalar().toInt(), rows);
    // The period run reports every closed day and stores nothing.
    r = run({"calc-period", "--from", "2024-03-11", "--to", "2024-03-12", "--department", QString::number(dep_)});
    // Both days of the period are closed, so each day is reported and the code is 4.
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err.count("Табель закрыт!"), 2);
    // The count stays at one, so the refused period run writes no protocol record of this event.
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_TKEEPING where COD_EVENT=14").scalar().toInt(), 1);
}

// One instance per test engine, named after the engine so that failures show which database they
// ran on.
INSTANTIATE_TEST_SUITE_P(Engines, CliCalc, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
