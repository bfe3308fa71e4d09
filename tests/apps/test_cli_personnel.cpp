// tabulon-cli personnel list, as administrators' scripts run it: the directory's filters,
// CSV and workbook output, and the output-file rules, on every database engine.
#include "base/settings.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::ScratchDatabase;

namespace {

struct CliRun {
    int code;
    QString out;
    QString err;
};

class CliPersonnel : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        vorta_ = std::make_unique<ScratchDatabase>(GetParam());
        tab_ = std::make_unique<ScratchDatabase>(GetParam());
        core::setUpDatabases(vorta_->db(), tab_->db(), "secret12", SystemClock::instance());
        ini_ = dir_.filePath("Tabulon.INI");
        IniFile ini(ini_);
        writeConnection(ini, ini::kLoginK, vorta_->params());
        writeConnection(ini, ini::kLoginU, tab_->params());
        db::Database &v = vorta_->db();
        v.exec("insert into DEPARTMENT (CODE, NAME) values (1, 'Завод'), (2, 'Цех, литейный'), (3, 'Склад')");
        v.exec("insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (1, 0, 1), (2, 1, 1), (3, 0, 2)");
        v.exec("insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (1, 'Сотрудник', '1'), (4, 'Уволенный', '1')");
        struct E { int id, type, dep; const char *f; };
        for (const E &e : {E{1, 1, 2, "Иванов"}, E{2, 1, 3, "Петров"}, E{3, 4, 2, "Сидоров"}})
            db::Query(tab_->db(), "insert into TABU_PERSONNEL (USER_ID, CLI_N, CLI_KIND, TABN_REAL, F_NAME, S_NAME, M_NAME,"
                                  " DEPARTMENT_ID, POL, ITR, VIP, OUT_PERIM) values (:id, 0, :k, :t, :f, 'И', 'О', :d, 1, 1, '1', 0)")
                .bind(":id", e.id).bind(":t", QString::number(e.id)).bind(":k", e.type).bind(":f", QString::fromUtf8(e.f)).bind(":d", e.dep).exec();
    }

    CliRun run(QStringList args)
    {
        args = QStringList{"--ini", ini_, "personnel", "list"} + args;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dir_.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(TABULON_CLI_PATH), args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir dir_;
    QString ini_;
    std::unique_ptr<ScratchDatabase> vorta_, tab_;
};

QStringList names(const QString &csv)
{
    QStringList out;
    const QStringList lines = csv.split("\r\n", Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        out << lines[i].section(',', 2, 2).section(' ', 0, 0);
    return out;
}

} // namespace

TEST_P(CliPersonnel, ListsWhatTheFiltersSelect)
{
    struct Case { QStringList args; QStringList expected; };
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
    EXPECT_TRUE(r.out.startsWith("№ п/п,Таб.№,ФИО,Подразделение,Должность,Тип,За периметром,Пол,ИТР,VIP\r\n"));
    EXPECT_TRUE(r.out.contains("1,1,Иванов И О,\"Цех, литейный\",,Сотрудник,,жен,V,V\r\n")) << r.out.toStdString();
    // The subtree's rows of the run are gone when it ends.
    EXPECT_EQ(db::Query(tab_->db(), "select count(*) from TABU_DEPCH").scalar().toInt(), 0);
}

TEST_P(CliPersonnel, WritesFilesOnlyByTheOutputRules)
{
    const QString file = dir_.filePath("list.xlsx");
    CliRun r = run({"--format", "xlsx", "--out", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK");
    f.close();

    r = run({"--out", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("--force")) << r.err.toStdString();
    r = run({"--out", file, "--force"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("№ п/п"));

    r = run({"--out", ini_, "--force"});
    EXPECT_EQ(r.code, 1);
    r = run({"--format", "pdf"});
    EXPECT_EQ(r.code, 2);
    r = run({"--subtree"});
    EXPECT_EQ(r.code, 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, CliPersonnel, ::testing::ValuesIn(tabu::test::testEngines()));
