// tabulon-cli schedule build | show as an administrator runs them: a rotation for one
// employee read back month by month, a year for a department, usage mistakes, and two
// programs saving the same employee's months at the same time, which leaves one header
// per month with all its days.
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

// Builds a time of day on the zero date, optionally pushed by whole days. For example, tod(0, 30,
// 1) is 00:30 of the next day, used for a shift ending after midnight.
Moment tod(int h, int m = 0, int day = 0)
{
    return Moment::onZeroDate(Duration::hm(h, m) + Duration::days(day));
}

class CliSchedule : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        // Starts from the plain world and then adds its own department, employees and shifts.
        setUpWorld();

        db::Database &v = vorta_->db();
        // Department 30 hangs directly under structure root 0.
        db::Query(v, "insert into DEPARTMENT (CODE, NAME, FULL_NAME) values (30, 'Цех', 'Цех')").exec();
        db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (30, 0, 1)").exec();
        struct E { int id; const char *name; std::optional<Moment> end; };
        // Employee 1 has an open-ended history. Employee 2 leaves on 15 May 2024, yet the
        // department-year test still expects ten months for her.
        const E emps[] = {{1, "Яковлев", std::nullopt}, {2, "Андреева", Moment::date(2024, 5, 15)}};
        for (const E &e : emps) {
            // Each employee's TABN and TABN_REAL are 100 + id, and CLI_N is the id.
            db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL, CLI_N, INDICATION) "
                         "values (:id, :f, 'Имя', '', :t, :t, :id, '1')")
                .bind(":id", e.id).bind(":f", QString::fromUtf8(e.name)).bind(":t", QString::number(100 + e.id)).exec();
            db::Query q(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START, DATE_END)"
                           " values (:id, :id, 30, :s, :e)");
            q.bind(":id", e.id).bind(":s", Moment::date(2020, 1, 1));
            // An open-ended history is bound as NULL, matching the "DATE_END is null" form the
            // data uses.
            if (e.end)
                q.bind(":e", *e.end);
            else
                q.bindNull(":e");
            q.exec();
        }
        db::Database &t = tab_->db();
        // Template 1 has two shifts, 11 and 12, each with PERIOD 2. Day 1 of each is worked, and
        // day 2 has default Moments, which show prints as "В".
        db::Query(t, "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Двухсменный', '0')").exec();
        db::Query(t, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (11, 1, 'Первая', 2, 1, 1)").exec();
        db::Query(t, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (12, 1, 'Вторая', 2, 1, 1)").exec();
        // Shift 11 works 07:00 to 15:30 with a break from 11:00 to 11:30.
        day(11, 1, tod(7), tod(15, 30), tod(8, 30), tod(11), tod(11, 30));
        day(11, 2, {}, {}, {}, {}, {});
        // Shift 12 runs from 16:00 to 00:30 of the next day, with a break from 20:00 to 20:30.
        day(12, 1, tod(16), tod(0, 30, 1), tod(8, 30), tod(20), tod(20, 30));
        day(12, 2, {}, {}, {}, {}, {});
    }

    void day(int shift, int npp, Moment s, Moment e, Moment all, Moment b1, Moment b2)
    {
        // Writes one TABU_SH_FIELD row for day npp of a shift. The third and fourth break fields
        // are always Moment::zero().
        db::Query(tab_->db(), "insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2,"
                              " TIME_DIN3, TIME_DIN4) values (:s, :n, :i, :o, :a, :b1, :b2, :z, :z)")
            .bind(":s", shift).bind(":n", npp).bind(":i", s).bind(":o", e).bind(":a", all).bind(":b1", b1)
            .bind(":b2", b2).bind(":z", Moment::zero()).exec();
    }

    // Started and finished apart, so that two programs can run at once.
    QProcess *start(const QStringList &args)
    {
        // The process starts without being waited on. The caller owns the pointer and must pass it
        // to finish(), which deletes it.
        auto *p = new QProcess;
        tabu::test::startCli(*p, ini_, dir_, args);
        return p;
    }

    static CliRun finish(QProcess *p)
    {
        // Waits for the process and collects its result before deleting it.
        CliRun r = tabu::test::finishCli(*p);
        delete p;
        return r;
    }

    // Returns the first column of the first row as an int.
    int count(const QString &sql) { return db::Query(tab_->db(), sql).scalar().toInt(); }

    // Headers of the employee: month -> days under the header.
    std::map<QString, int> headers(int user)
    {
        // Maps each header's month, keyed yyyy-MM, to the number of TABU_TIMETABLE rows joined on
        // COD_GRAF. Two headers for the same month would share one key, so the tests also count
        // headers directly.
        db::Query q(tab_->db(), "select g.MON, (select count(*) from TABU_TIMETABLE t where t.COD_GRAF = g.CODE)"
                                " from TABU_GRAPHS g where g.USER_ID = :u order by g.MON");
        q.bind(":u", user).exec();
        std::map<QString, int> out;
        while (q.next())
            out[q.moment(0)->toString(u"yyyy-MM")] = int(q.integer(1));
        return out;
    }
};

TEST_P(CliSchedule, RotationForOneEmployeeIsStoredAndShown)
{
    // Builds April for employee 1, rotating between shifts 11 and 12, with the first rotation on 3
    // April and a 4-day cycle.
    CliRun r = run({"schedule", "build", "--target", "employee", "1", "--template", "1", "--from", "2024-04", "--to",
                    "2024-04", "--rotation", "11,12", "--first-rotation", "2024-04-03", "--cycle", "4"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Построение рабочего графика на Апрель 2024г.  Сотрудник: Яковлев Имя: сохранено\n"
                     "Сотрудников: 1, месяцев: 1\n");
    r = run({"schedule", "show", "--employee", "1", "--month", "2024-04"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n');
    ASSERT_GE(lines.size(), 10);
    // The first three lines are the employee, the month and the template.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Сотрудник: Яковлев Имя", "Месяц: Апрель 2024 г.", "Шаблон: Двухсменный"}));
    // The first shift until the rotation on the 3rd, then the second for four days, then
    // the first again.
    EXPECT_EQ(lines[3], "01.04.2024 Пн  07:00-15:30  перерыв 11:00-11:30  8:00  Первая");
    // Within each shift the 2-day period alternates a worked day with a rest day.
    EXPECT_EQ(lines[4], "02.04.2024 Вт  В");
    EXPECT_EQ(lines[5], "03.04.2024 Ср  16:00-00:30  перерыв 20:00-20:30  8:00  Вторая");
    EXPECT_EQ(lines[6], "04.04.2024 Чт  В");
    EXPECT_EQ(lines[8], "06.04.2024 Сб  В");
    EXPECT_EQ(lines[7], "05.04.2024 Пт  16:00-00:30  перерыв 20:00-20:30  8:00  Вторая");
    EXPECT_EQ(lines[9], "07.04.2024 Вс  07:00-15:30  перерыв 11:00-11:30  8:00  Первая");
    // 3 header lines plus 30 April days, plus the empty string that split() yields after the final
    // newline.
    EXPECT_EQ(lines.size(), 3 + 30 + 1);
    // A successful build leaves no rows in TABU_BUFER.
    EXPECT_EQ(count("select count(*) from TABU_BUFER"), 0);

    r = run({"schedule", "show", "--employee", "1", "--month", "2024-05"});
    // A month without a schedule exits 1, and the whole stderr is compared exactly.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Нет графика сотрудника Яковлев Имя за Май 2024 г.\n");
}

TEST_P(CliSchedule, DepartmentYearFromMarchIncludesThoseWhoLeft)
{
    const CliRun r = run({"schedule", "build", "--target", "department", "30", "--template", "1", "--from", "2024-03",
                          "--to", "2024-12", "--shift", "12"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("Сотрудников: 2, месяцев: 10\n")) << r.out.toStdString();
    for (int user : {1, 2}) {
        const auto h = headers(user);
        // Both employees get ten headers, March through December, including employee 2, whose
        // history ends on 15 May. Each header holds every day of its month, for example 30 for
        // April and 31 for December.
        ASSERT_EQ(h.size(), 10u);
        EXPECT_EQ(h.begin()->first, "2024-03");
        EXPECT_EQ(h.at("2024-04"), 30);
        EXPECT_EQ(h.at("2024-12"), 31);
    }
    // The run records exactly one event-10 row, not one per employee or per month.
    EXPECT_EQ(count("select count(*) from TABU_TKEEPING where COD_EVENT = 10"), 1);
}

TEST_P(CliSchedule, UsageMistakesAndRefusals)
{
    const QStringList good{"schedule", "build", "--target", "employee", "1", "--template", "1", "--from", "2024-04", "--to", "2024-04"};
    struct Case {
        QStringList args;
        int code;
    };
    // Usage errors exit 2: no target, an unknown target kind, a reversed range, --shift together
    // with --rotation, an unknown option, show without --month, and an unknown subcommand. A shift
    // that does not exist and an unknown --nick exit 1.
    const Case cases[] = {
        {{"schedule", "build", "--template", "1", "--from", "2024-04", "--to", "2024-04"}, 2},
        {{"schedule", "build", "--target", "team", "1", "--template", "1", "--from", "2024-04", "--to", "2024-04"}, 2},
        {{"schedule", "build", "--target", "employee", "1", "--template", "1", "--from", "2024-05", "--to", "2024-04"}, 2},
        {good + QStringList{"--shift", "11", "--rotation", "11,12"}, 2},
        {good + QStringList{"--nested"}, 2},
        {good + QStringList{"--shift", "99"}, 1},
        {good + QStringList{"--nick", "nobody"}, 1},
        {{"schedule", "show", "--employee", "1"}, 2},
        {{"schedule", "frobnicate"}, 2},
    };
    for (const Case &c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
    }
    // None of the refused runs stored a header or left staging rows.
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);
    EXPECT_EQ(count("select count(*) from TABU_BUFER"), 0);
}

TEST_P(CliSchedule, ADepartmentOutsideTheTimekeepersDepartmentsIsRefused)
{
    // A timekeeper of department 31 only.
    db::Query(vorta_->db(), "insert into DEPARTMENT (CODE, NAME, FULL_NAME) values (31, 'Склад', 'Склад')").exec();
    db::Query(vorta_->db(), "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (31, 0, 2)").exec();
    // Timekeeper "store" has a hashed password, and his PRIV and DEP are stored through XorEncode;
    // DEP holds "31".
    db::Query(tab_->db(), "insert into TABU_TKEEPERS (CODE, F_NAME, S_NAME, M_NAME, NickName, PASSW, PRIV, DEP)"
                          " values (7, 'Складов', 'С', 'С', 'store', :p, :r, :d)")
        .bind(":p", core::hashPassword("secret12")).bind(":r", XorEncode("GE")).bind(":d", XorEncode("31")).exec();
    // --nick makes the build run as that timekeeper.
    const QStringList build{"schedule", "build", "--template", "1", "--from", "2024-04", "--to", "2024-04", "--nick", "store"};

    const CliRun refused = run(build + QStringList{"--target", "department", "30"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("Подразделение не входит в подотчетные подразделения!")) << refused.err.toStdString();
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);
    EXPECT_EQ(count("select count(*) from TABU_BUFER"), 0);

    // His own department is built (it has nobody to store for); the senior timekeeper
    // builds department 30.
    const CliRun own = run(build + QStringList{"--target", "department", "31"});
    EXPECT_EQ(own.code, 0) << own.err.toStdString();
    const CliRun senior = run({"schedule", "build", "--target", "department", "30", "--template", "1", "--from", "2024-04",
                               "--to", "2024-04"});
    EXPECT_EQ(senior.code, 0) << senior.err.toStdString();
    // Employee 1 has exactly one header, April with 30 days, so the refused run stored nothing for
    // him.
    EXPECT_EQ(headers(1), (std::map<QString, int>{{"2024-04", 30}}));
}

TEST_P(CliSchedule, TwoProgramsSavingTheSameMonthsLeaveOneHeaderEach)
{
    // Three rounds give the two overlapping saves more chances to interleave. Each round both
    // programs write all twelve months of employee 1, with different shifts.
    for (int round = 0; round < 3; ++round) {
        QProcess *a = start({"schedule", "build", "--target", "employee", "1", "--template", "1", "--from", "2024-01",
                             "--to", "2024-12", "--shift", "11"});
        QProcess *b = start({"schedule", "build", "--target", "department", "30", "--template", "1", "--from",
                             "2024-01", "--to", "2024-12", "--shift", "12"});
        // Both processes are already running before either is waited on, so the order of finishing
        // does not serialise them.
        const CliRun ra = finish(a), rb = finish(b);
        EXPECT_EQ(ra.code, 0) << ra.err.toStdString();
        EXPECT_EQ(rb.code, 0) << rb.err.toStdString();
        const auto h = headers(1);
        ASSERT_EQ(h.size(), 12u);
        for (const auto &[month, days] : h)
            EXPECT_EQ(days, Moment::parse(month + "-01")->addMonths(1).addDays(-1).day()) << month.toStdString();
        // Exactly twelve headers, which also shows headers() did not merge any duplicate month
        // keys.
        EXPECT_EQ(count("select count(*) from TABU_GRAPHS where USER_ID = 1"), 12);
        // Every stored day belongs to a header: nothing was left behind by the loser.
        EXPECT_EQ(count("select count(*) from TABU_TIMETABLE t where not exists"
                        " (select 1 from TABU_GRAPHS g where g.CODE = t.COD_GRAF)"),
                  0);
        // A month holds one shift's days only: the save that came second replaced it whole.
        EXPECT_EQ(count("select count(*) from (select distinct t.COD_GRAF, t.COD_SMEN from TABU_TIMETABLE t"
                        " inner join TABU_GRAPHS g on g.CODE = t.COD_GRAF where g.USER_ID = 1) x"),
                  12);
    }
    // After all rounds no staging rows remain in TABU_BUFER.
    EXPECT_EQ(count("select count(*) from TABU_BUFER"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, CliSchedule, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

} // namespace
