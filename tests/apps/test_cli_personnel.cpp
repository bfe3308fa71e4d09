// tabulon-cli personnel list, as administrators' scripts run it: the directory's filters,
// CSV and workbook output, and the output-file rules; and personnel staff-defaults, the
// runs that fill staff positions; on every database engine.
#include "clirun.h"
#include "access/doormask.h"
#include "base/settings.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::ScratchDatabase;

namespace {

// Fixture for personnel list and staff-defaults. SetUp builds a small department tree in vorta_
// and three personnel rows in tab_. run() prefixes "personnel list", and runCli() runs any
// command.
class CliPersonnel : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        // Called first; every insert below uses the vorta_ and tab_ databases.
        setUpWorld();
        db::Database &v = vorta_->db();
        // Department 2's name contains a comma, so the CSV checks cover quoting.
        v.exec("insert into DEPARTMENT (CODE, NAME) values (1, 'Завод'), (2, 'Цех, литейный'), (3, 'Склад')");
        // Department 2 sits under 1, while 1 and 3 are roots (parent 0). Only --subtree from
        // department 1 reaches employee 1 in department 2.
        v.exec("insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (1, 0, 1), (2, 1, 1), (3, 0, 2)");
        // Kind 1 and kind 4 employee types. Kind 4 is the one --dismissed selects in the cases
        // below.
        v.exec("insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (1, 'Сотрудник', '1'), (4, 'Уволенный', '1')");
        // Id (also used as the tabular number), employee kind, department and surname of one
        // seeded row.
        struct E { int id, type, dep; const char *f; };
        // Employees 1 and 2 are kind 1, in departments 2 and 3. Employee 3 is kind 4, in
        // department 2. All share POL 1, ITR 1, VIP '1' and OUT_PERIM 0, which the expected CSV
        // row shows as "жен", "V", "V" and an empty cell.
        for (const E &e : {E{1, 1, 2, "Иванов"}, E{2, 1, 3, "Петров"}, E{3, 4, 2, "Сидоров"}})
            db::Query(tab_->db(), "insert into TABU_PERSONNEL (USER_ID, CLI_N, CLI_KIND, TABN_REAL, F_NAME, S_NAME, M_NAME,"
                                  " DEPARTMENT_ID, POL, ITR, VIP, OUT_PERIM) values (:id, 0, :k, :t, :f, 'И', 'О', :d, 1, 1, '1', 0)")
                .bind(":id", e.id).bind(":t", QString::number(e.id)).bind(":k", e.type).bind(":f", QString::fromUtf8(e.f)).bind(":d", e.dep).exec();
    }

    // Every call lists personnel, with args appended after "personnel list".
    CliRun run(const QStringList &args) const { return runCli(QStringList{"personnel", "list"} + args); }

    // Any command, not only the listing.
    CliRun runCli(const QStringList &args) const { return CliWorld::run(args); }
};

// Pulls the surname out of each data row of the CSV listing: the first word of the third column,
// the full name. The department column comes after it, so its quoted comma does not shift the
// split.
QStringList names(const QString &csv)
{
    QStringList out;
    // Rows end in CRLF; SkipEmptyParts drops the empty piece after the last row.
    const QStringList lines = csv.split("\r\n", Qt::SkipEmptyParts);
    // Starts at 1 to skip the header.
    for (qsizetype i = 1; i < lines.size(); ++i)
        out << lines[i].section(',', 2, 2).section(' ', 0, 0);
    return out;
}

} // namespace

// Checks which employees each filter combination lists, and the exact header and row format.
TEST_P(CliPersonnel, ListsWhatTheFiltersSelect)
{
    struct Case { QStringList args; QStringList expected; };
    // Worked cases. No filter gives both kind-1 employees. --dismissed gives only kind 4.
    // Department 1 with --subtree reaches department 2 but not the dismissed employee 3.
    // Department 1 alone holds nobody directly. Department 2 with --dismissed gives employee 3.
    const Case cases[] = {
        {{}, {"Иванов", "Петров"}},
        {{"--dismissed"}, {"Сидоров"}},
        {{"--department", "1", "--subtree"}, {"Иванов"}},
        {{"--department", "1"}, {}},
        {{"--department", "2", "--dismissed"}, {"Сидоров"}},
    };
    for (const Case &c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(names(r.out), c.expected) << c.args.join(' ').toStdString();
    }
    const CliRun r = run({});
    // The header must match exactly, column order included, with CRLF ending.
    EXPECT_TRUE(r.out.startsWith("№ п/п,Таб.№,ФИО,Подразделение,Должность,Тип,За периметром,Пол,ИТР,VIP\r\n"));
    // Employee 1's row: the department is quoted because of its comma, and the position cell is
    // empty.
    EXPECT_TRUE(r.out.contains("1,1,Иванов И О,\"Цех, литейный\",,Сотрудник,,жен,V,V\r\n")) << r.out.toStdString();
    // The subtree's rows of the run are gone when it ends.
    EXPECT_EQ(db::Query(tab_->db(), "select count(*) from TABU_DEPCH").scalar().toInt(), 0);
}

// Checks the output rules of personnel list: format, overwriting with --force, a protected target,
// and argument errors.
TEST_P(CliPersonnel, WritesFilesOnlyByTheOutputRules)
{
    // An xlsx workbook is a zip archive, so a file that starts with "PK" shows the workbook format
    // was written.
    const QString file = dir_.filePath("list.xlsx");
    CliRun r = run({"--format", "xlsx", "--out", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK");
    f.close();

    // The file now exists, so writing without --force is refused with exit 1.
    r = run({"--out", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("--force")) << r.err.toStdString();
    // With --force the default CSV replaces the workbook even though the name ends in .xlsx; the
    // header text proves it.
    r = run({"--out", file, "--force"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("№ п/п"));

    // The INI file is refused as a target even with --force.
    r = run({"--out", ini_, "--force"});
    EXPECT_EQ(r.code, 1);
    // An unknown format and --subtree without --department are both usage errors, exit 2.
    r = run({"--format", "pdf"});
    EXPECT_EQ(r.code, 2);
    r = run({"--subtree"});
    EXPECT_EQ(r.code, 2);
}

namespace {

// One staff position as the checks compare it.
struct Position {
    // Level and the three interval columns of a STATE row, in the order of the query below.
    int level, pIn, rOut, maxAb;
    // Stays a null QVariant when COD_KONT is null, so "no contour" differs from any code.
    QVariant contour;
    // The raw DOORS bytes, compared with what access::encodeDoorMask produces.
    QByteArray doors;
    // The defaulted comparison lets EXPECT_EQ compare whole positions.
    bool operator==(const Position &) const = default;
};

} // namespace

// Checks that staff-defaults writes staff positions from department defaults or from the options
// for one profession, and writes nothing when refused.
TEST_P(CliPersonnel, StaffDefaultsFillPositionsFromDepartmentsOrOneProfession)
{
    db::Database &v = vorta_->db();
    // Doors 5, 6 and 20 exist. Door 7 does not, which makes the "--doors 6,7" refusal.
    for (int n : {5, 6, 20})
        db::Query(v, "insert into DOORSTAB (N, SNSN, OPIS) values (:n, :n, 'Дверь')").bind(":n", n).exec();
    // Contours 1 and 2 exist. Contour 9 does not, which makes the "--contour 9" refusal.
    v.exec("insert into TABU_KONTUR (CODE, NAIM) values (1, 'Периметр'), (2, 'Корпус')");
    // Department 2 has defaults with a contour, 3 has defaults without one.
    const QByteArray depDoors = access::encodeDoorMask({5, 6}, 5, 32);
    // Department 2's defaults: contour 1, P_IN 7, R_OUT 8, MAX_AB 9 and the mask of doors 5 and 6.
    db::Query(v, "update DEPARTMENT set COD_KONT = 1, P_IN = 7, R_OUT = 8, MAX_AB = 9, DOORS = :d where CODE = 2")
        .bind(":d", depDoors).exec();
    // Department 3 has a default interval but no contour, so a department run must refuse it.
    v.exec("update DEPARTMENT set P_IN = 1 where CODE = 3");
    // Profession 7 in departments 2 and 3, and profession 8 in department 1. Each starts at level
    // 2, with zero intervals, contour 2 and no doors.
    v.exec("insert into STATE (COD_DEP, PROFESSION_ID, LEVEL_KD, P_IN, R_OUT, MAX_AB, COD_KONT) values "
           "(2, 7, 2, 0, 0, 0, 2), (3, 7, 2, 0, 0, 0, 2), (1, 8, 2, 0, 0, 0, 2)");
    // Reads the one STATE row of a department and profession. A missing row fails the EXPECT
    // before its columns are read.
    const auto position = [&](int dep, int job) {
        db::Query q(v, "select LEVEL_KD, P_IN, R_OUT, MAX_AB, COD_KONT, DOORS from STATE "
                       "where COD_DEP = :d and PROFESSION_ID = :j");
        q.bind(":d", dep).bind(":j", job).exec();
        EXPECT_TRUE(q.next());
        return Position{int(q.integer(0)), int(q.integer(1)), int(q.integer(2)), int(q.integer(3)),
                        q.isNull(4) ? QVariant() : QVariant(int(q.integer(4))), q.value(5).toByteArray()};
    };
    // The seeded state of each STATE row: level 2, zero intervals, contour 2, no door bytes.
    const Position untouched{2, 0, 0, 0, 2, {}};
    // Counts protocol records with event code 2, the rows each confirmed department run adds.
    const auto records = [&] {
        return db::Query(tab_->db(), "select count(*) from TABU_TKeeping where COD_Event = 2").scalar().toInt();
    };

    // Without --yes the question is answered No and nothing changes.
    CliRun r = runCli({"personnel", "staff-defaults", "--department", "2"});
    // Without --yes the confirmation is answered No: exit 1, and the question is echoed on the
    // error stream.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Присвоить всему подразделению маску проходов, уровень доступа, входной контур и "
                               "интервалы, заданные по умолчанию? Нет (подтвердите ключом --yes)"))
        << r.err.toStdString();
    EXPECT_EQ(position(2, 7), untouched);
    EXPECT_EQ(records(), 0);

    r = runCli({"--yes", "personnel", "staff-defaults", "--department", "2"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Trace: contour 1, P_IN 7, R_OUT 8, MAX_AB 9 and doors 5,6 all come from department 2's
    // defaults.
    const Position fromDepartment{1, 7, 8, 9, 1, depDoors}; // the level is the program-wide default
    EXPECT_EQ(position(2, 7), fromDepartment);
    // One confirmed run makes exactly one record, naming the whole department.
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(db::Query(tab_->db(), "select OBJ from TABU_TKeeping where COD_Event = 2").scalar().toString(),
              "Всему подразделению Цех, литейный");

    // Department 3's defaults lack a contour, so the run fails with exit 1 and its position stays
    // as seeded.
    r = runCli({"--yes", "personnel", "staff-defaults", "--department", "3"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("В настройках по умолчанию не указан входной контур для подразделения Склад!"))
        << r.err.toStdString();
    EXPECT_EQ(position(3, 7), untouched);

    // Every department: the one without a contour is passed over.
    v.exec("update STATE set LEVEL_KD = 2 where COD_DEP = 2");
    // LEVEL_KD was put back to 2 so this run's rewrite shows. --all updates department 2 again and
    // passes over department 3, so the count is 1.
    r = runCli({"--yes", "personnel", "staff-defaults", "--all"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Подразделений обновлено: 1")) << r.out.toStdString();
    EXPECT_EQ(position(2, 7), fromDepartment);
    EXPECT_EQ(position(3, 7), untouched);

    // One profession in every department; without --contour the contours stay.
    r = runCli({"personnel", "staff-defaults", "--profession", "7", "--doors", "6,20", "--level", "3", "--late", "4"});
    // Unlike the department runs, this profession run succeeds without --yes; its completion
    // message goes to the error stream.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Обновление завершено!"));
    // Profession 7 is staffed in departments 2 and 3, hence two positions.
    EXPECT_TRUE(r.out.contains("Должностей обновлено: 2")) << r.out.toStdString();
    // The expected door bytes for doors 6 and 20, built the same way as the department mask above.
    const QByteArray jobDoors = access::encodeDoorMask({6, 20}, 5, 32);
    // Level 3 and P_IN 4 come from --level and --late. Each contour stays as it was: 1 in
    // department 2 from the department run, 2 in department 3.
    EXPECT_EQ(position(2, 7), (Position{3, 4, 5, 10, 1, jobDoors}));
    EXPECT_EQ(position(3, 7), (Position{3, 4, 5, 10, 2, jobDoors}));
    // Profession 8 was not named, so its row is untouched.
    EXPECT_EQ(position(1, 8), untouched);
    // Only --contour 2 is given this time.
    r = runCli({"personnel", "staff-defaults", "--profession", "7", "--contour", "2"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Options left out do not keep the previous run's values. Level goes from 3 to 1, P_IN from 4
    // to 5, and the doors become an empty mask, while the contour becomes 2.
    EXPECT_EQ(position(2, 7), (Position{1, 5, 5, 10, 2, access::encodeDoorMask({}, 5, 32)}));

    // Refusals: nothing is written.
    struct Refusal {
        // Options after "--yes personnel staff-defaults".
        QStringList args;
        // Expected exit code: 1 when a value is checked against the databases, 2 for a usage
        // error.
        int code;
        // Text the error stream must contain.
        const char *says;
    };
    // Worked cases. Door 7, contour 9 and an unknown --nick fail against the databases with exit
    // 1. Level 33, a ';'-separated door list, both or neither of --department and --all, and
    // --doors without --profession are usage errors with exit 2.
    const Refusal refusals[] = {
        {{"--profession", "7", "--doors", "6,7"}, 1, "Двери с номером 7 нет"},
        {{"--profession", "7", "--contour", "9"}, 1, "Входного контура с кодом 9 нет"},
        {{"--profession", "7", "--level", "33"}, 2, "--level"},
        {{"--profession", "7", "--doors", "6;20"}, 2, "--doors"},
        {{"--department", "2", "--all"}, 2, "Укажите одно из"},
        {{}, 2, "Укажите одно из"},
        {{"--all", "--doors", "6"}, 2, "вместе с --profession"},
        {{"--all", "--nick", "nobody"}, 1, "Табельщик \"nobody\" не найден"},
    };
    // Each refusal runs with --yes, so it cannot be the unanswered question that stops it.
    for (const Refusal &x : refusals) {
        r = runCli(QStringList{"--yes", "personnel", "staff-defaults"} + x.args);
        EXPECT_EQ(r.code, x.code) << x.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(x.says))) << r.err.toStdString();
    }
    // After all refusals the rows still hold what the last successful run (--contour 2) wrote.
    EXPECT_EQ(position(3, 7), (Position{1, 5, 5, 10, 2, access::encodeDoorMask({}, 5, 32)}));
    // Profession 8's row is still as seeded.
    EXPECT_EQ(position(1, 8), untouched);
}

// Runs every CliPersonnel test once for each engine that testEngines() returns.
INSTANTIATE_TEST_SUITE_P(Engines, CliPersonnel, ::testing::ValuesIn(tabu::test::testEngines()));
