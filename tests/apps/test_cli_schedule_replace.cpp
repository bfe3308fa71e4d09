// tabulon-cli schedule-replace as an administrator runs it: a department's days replaced
// across two months with the new month completed, nothing changed without --yes, a
// timekeeper without the editing right refused, and wrong options refused as usage.
#include "clirun.h"
#include "base/scramble.h"
#include "base/settings.h"
#include "core/passwords.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::ScratchDatabase;

namespace {

class CliScheduleReplace : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        setUpWorld();

        db::Database &v = vorta_->db();
        // Department 12 hangs directly under structure root 0.
        db::Query(v, "insert into DEPARTMENT (CODE, NAME) values (12, 'Цех')").exec();
        db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (12, 0, 1)").exec();
        // Employees 1 and 2 belong to department 12 from 2020 with no end date, so both count in
        // any 2024 period.
        for (int id : {1, 2}) {
            db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, INDICATION) values (:id, 'Иванов', :s, '', '1')")
                .bind(":id", id).bind(":s", id == 1 ? QStringLiteral("Иван") : QStringLiteral("Пётр")).exec();
            db::Query(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START) values (:id, :id, 12, :s)")
                .bind(":id", id).bind(":s", Moment::date(2020, 1, 1)).exec();
        }
        db::Database &t = tab_->db();
        // Template 1 has a single shift 5 with PERIOD 1. Its only day runs from 08:00 to 17:00,
        // with TIME_ALL of 9 hours and all breaks zero.
        db::Query(t, "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')").exec();
        db::Query(t, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (5, 1, 'Дневная', 1, 1, 1)").exec();
        db::Query(t, "insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, TIME_DIN3,"
                     " TIME_DIN4) values (5, 1, :i, :o, :a, :z, :z, :z, :z)")
            .bind(":i", Moment::onZeroDate(Duration::hours(8))).bind(":o", Moment::onZeroDate(Duration::hours(17)))
            .bind(":a", Moment::onZeroDate(Duration::hours(9))).bind(":z", Moment::zero()).exec();
        // A timekeeper who may only view schedules.
        db::Query(t, "insert into TABU_TKEEPERS (CODE, F_NAME, S_NAME, M_NAME, NickName, PASSW, PRIV, DEP)"
                     " values (7, 'Смотров', 'С', 'С', 'viewer', :p, :r, :d)")
            .bind(":p", core::hashPassword("secret12")).bind(":r", XorEncode("G")).bind(":d", XorEncode("ALL")).exec();
    }

    // Returns the first column of the first row as an int.
    int count(const char *sql) { return db::Query(tab_->db(), QString::fromUtf8(sql)).scalar().toInt(); }
};

// The range from 25 January to 3 February covers 10 days: 7 in January and 3 in February.
const QStringList kDepartment = {"schedule-replace", "--from", "2024-01-25", "--to", "2024-02-03", "--template", "1",
                                 "--shift", "5", "--department", "12"};

TEST_P(CliScheduleReplace, ReplacesADepartmentAcrossTwoMonths)
{
    // Without --yes the question goes to stderr and is answered No, so the run exits 1 and writes
    // nothing.
    const CliRun asked = run(kDepartment);
    EXPECT_EQ(asked.code, 1);
    EXPECT_TRUE(asked.err.contains("Заменить график c 25.01.24 по 03.02.24 Подразделение: Цех ?")) << asked.err.toStdString();
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);

    const CliRun done = run(QStringList{"--yes"} + kDepartment);
    ASSERT_EQ(done.code, 0) << done.err.toStdString();
    EXPECT_TRUE(done.out.contains("Замена выполнена.")) << done.out.toStdString();
    // 20 days is 2 employees times the 10 days of the range.
    EXPECT_TRUE(done.out.contains("Записано дней: 20")) << done.out.toStdString();
    // Both employees have both months complete: 31 + 29 rows each.
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 4);
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), 2 * (31 + 29));
    // Only the replaced days have different in and out times; the days added to complete each
    // month have equal ones.
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE where TIME_I <> TIME_OUT"), 20);
}

TEST_P(CliScheduleReplace, RefusesWithoutTheRightAndOnWrongOptions)
{
    // The right is checked even with --yes: the run exits 1 and no header is written.
    const CliRun refused = run(QStringList{"--yes"} + kDepartment + QStringList{"--nick", "viewer"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("Недостаточно прав для замены рабочих графиков!")) << refused.err.toStdString();
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);

    // Usage errors exit 2: two targets, no target, and a --from that is not a date.
    for (const QStringList &bad : {kDepartment + QStringList{"--all"},               // two targets
                                   QStringList{"schedule-replace", "--from", "2024-01-25", "--to", "2024-02-03",
                                               "--template", "1", "--shift", "5"},   // no target
                                   QStringList{"schedule-replace", "--from", "вчера", "--to", "2024-02-03",
                                               "--template", "1", "--shift", "5", "--all"}}) {
        EXPECT_EQ(run(bad).code, 2) << bad.join(' ').toStdString();
    }
    // A reversed period is not a usage error: with --yes it exits 1 with its own message and
    // writes nothing.
    const CliRun reversed = run({"--yes", "schedule-replace", "--from", "2024-02-03", "--to", "2024-01-25", "--template",
                                 "1", "--shift", "5", "--all"});
    EXPECT_EQ(reversed.code, 1);
    EXPECT_TRUE(reversed.err.contains("Не корректный период!"));
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);
}

// No name generator is given, so the engines get gtest's default numeric suffixes.
INSTANTIATE_TEST_SUITE_P(Engines, CliScheduleReplace, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
