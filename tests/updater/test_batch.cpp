// tabupdate --batch as an installation script runs it: the program sits in the kiosk's
// folder with Tabkiosk.INI beside it and updates that folder.
#include "base/clock.h"
#include "base/inifile.h"
#include "base/settings.h"
#include "db/database.h"
#include "db/migrations.h"
#include "scopedenv.h"
#include "scratchdb.h"
#include "updatertest.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

using namespace tabu;
using tabu::test::ArchiveItem;

namespace {

struct Outcome {
    int code = -1;
    QString out, err;
};

class BatchTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath("kiosk");
        share = dir.filePath("share");
        QDir().mkpath(share);
        test::writeFile(program + "/tabkiosk", "old program");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TABUPDATE_PATH), program + "/tabupdate"));
        QFile::setPermissions(program + "/tabupdate", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        db::migrate(tab.db(), db::kTimesheetScope, db::timesheetMigrations(), clock);
        IniFile ini(program + "/Tabkiosk.INI");
        writeConnection(ini, QStringLiteral("LoginU"), tab.params());
        test::writeArchive(share + "/Tabkiosk.rar", {{ArchiveItem::File, "tabkiosk", "new program", 0755}});
    }

    void setSource(const QString &doUpdate, const QString &address)
    {
        tab.db().exec("delete from TABU_SMTP_PARAM");
        db::Query(tab.db(), "insert into TABU_SMTP_PARAM (DoUpdate, NewVersionPass) values (:pD, :pA)")
            .bind(":pD", doUpdate)
            .bind(":pA", address)
            .exec();
    }

    Outcome runBatch()
    {
        QProcess p;
        p.setProgram(program + "/tabupdate");
        p.setArguments({QStringLiteral("--batch")});
        p.setWorkingDirectory(dir.path());
        p.start();
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QByteArray program_file() const { return test::tree(program).value("tabkiosk"); }

    // The INI is found beside the program, not through the variable.
    test::ScopedEnv noIni{"TABKIOSK_INI", nullptr};
    QTemporaryDir dir;
    QString program, share;
    FixedClock clock{Moment::dateTime(2024, 3, 14, 9, 0)};
    test::ScratchDatabase tab{GetParam()};
};

TEST_P(BatchTest, UpdatesFromTheShareNamedInTheDatabase)
{
    setSource("1", share + "/Tabkiosk.rar");
    const Outcome o = runBatch();
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("Обновление получено.\n")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("Разархивация завершена.\n")) << o.out.toStdString();
    EXPECT_EQ(program_file(), "new program");
    EXPECT_FALSE(QFile::exists(program + "/Tabkiosk.rar"));
}

TEST_P(BatchTest, FailuresEndWithAnErrorCodeAndLeaveTheProgram)
{
    setSource("1", share + "/none.rar");
    Outcome o = runBatch();
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.err.startsWith("Файл обновления по указанному пути не найден!\nНе удалось обновить файл!\n"))
        << o.err.toStdString();
    EXPECT_EQ(program_file(), "old program");

    test::writeArchive(share + "/Tabkiosk.rar", {{ArchiveItem::File, "../evil", "x", 0644}});
    setSource("1", share + "/Tabkiosk.rar");
    o = runBatch();
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.err.contains("содержит недопустимый путь \"../evil\"")) << o.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("evil")));
}

// The checksum of the kiosk's INI reaches the run: a wrong one refuses, the right one installs.
TEST_P(BatchTest, TheChecksumInTheSettingsIsChecked)
{
    QFile f(share + "/Tabkiosk.rar");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString right = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    setSource("1", share + "/Tabkiosk.rar");
    {
        IniFile ini(program + "/Tabkiosk.INI");
        ini.writeString(QStringLiteral("Обновление"), QStringLiteral("SHA256"), QString(64, u'f'));
    }
    Outcome o = runBatch();
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.err.contains("Контрольная сумма архива " + program + "/Tabkiosk.rar"
                                 + " не совпадает! Обновление не установлено.\n"))
        << o.err.toStdString();
    EXPECT_EQ(program_file(), "old program");
    EXPECT_FALSE(QFile::exists(program + "/Tabkiosk.rar"));

    {
        IniFile ini(program + "/Tabkiosk.INI");
        ini.writeString(QStringLiteral("Обновление"), QStringLiteral("SHA256"), right.toUpper());
    }
    o = runBatch();
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(program_file(), "new program");
}

TEST_P(BatchTest, OverHttpThePasswordIsNeverPrinted)
{
    test::HttpServer server(share);
    ASSERT_GT(server.port(), 0);
    setSource("2", QStringLiteral("kiosk:s3cret@127.0.0.1:%1/secret/Tabkiosk.rar").arg(server.port()));
    const Outcome o = runBatch();
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("Путь к папке обновлений: http://kiosk:***@127.0.0.1")) << o.out.toStdString();
    EXPECT_FALSE((o.out + o.err).contains("s3cret"));
    EXPECT_EQ(program_file(), "new program");

    setSource("2", server.url("missing"));
    const Outcome missing = runBatch();
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.startsWith("Не удалось обновить файл!\n")) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains("404"));
}

INSTANTIATE_TEST_SUITE_P(Engines, BatchTest, ::testing::ValuesIn(test::testEngines()),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
