#include "base/clock.h"
#include "base/scramble.h"
#include "db/database.h"
#include "db/migrations.h"
#include "scratchdb.h"
#include "updater/archive.h"
#include "updater/fetch.h"
#include "updater/updater.h"
#include "updatertest.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

using namespace tabu;
using namespace tabu::updater;
using tabu::test::ArchiveItem;

namespace {

// A kiosk's program folder with its previous version, and a share beside it.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath("kiosk");
        share = dir.filePath("share");
        QDir().mkpath(share);
        test::writeFile(program + "/tabkiosk", "old program");
        QFile::setPermissions(program + "/tabkiosk", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        test::writeFile(program + "/Tabkiosk.INI", "[LoginU]\nDatabase=x\n");
        test::writeFile(program + "/help/1.html", "old help");
        run.programFolder = program;
    }

    // The new version: a program, a help page, a library with its link.
    std::vector<ArchiveItem> goodItems() const
    {
        return {{ArchiveItem::File, "tabkiosk", "new program", 0755},
                {ArchiveItem::Folder, "help", {}, 0755},
                {ArchiveItem::File, "help/1.html", "new help", 0644},
                {ArchiveItem::File, "lib/libx.so.1", "library", 0644},
                {ArchiveItem::Link, "lib/libx.so", "libx.so.1", 0777}};
    }

    QString archive() const { return program + "/" + kArchiveName; }

    QTemporaryDir dir;
    QString program, share;
    UpdateRun run;
    ScriptedInteraction ui;
};

TEST(UpdateSource, ModeAndAddressComeFromTheSettings)
{
    struct Case {
        const char *doUpdate, *pass;
        Mode mode;
        const char *address;
    } cases[] = {
        {"2", "updates.local/kiosk/Tabkiosk.rar", Mode::Http, "http://updates.local/kiosk/Tabkiosk.rar"},
        {"2", "https://updates.local/Tabkiosk.rar", Mode::Http, "https://updates.local/Tabkiosk.rar"},
        {"2", "HTTP://updates.local/Tabkiosk.rar", Mode::Http, "HTTP://updates.local/Tabkiosk.rar"},
        {"1", "/mnt/share/Tabkiosk.rar", Mode::File, "/mnt/share/Tabkiosk.rar"},
        {"0", "updates.local/Tabkiosk.rar", Mode::File, "updates.local/Tabkiosk.rar"},
        {"", "", Mode::File, ""},
    };
    for (const Case &c : cases) {
        const UpdateSource s = sourceFromSettings(QString::fromUtf8(c.doUpdate), QString::fromUtf8(c.pass));
        EXPECT_EQ(s.mode, c.mode) << c.doUpdate << " " << c.pass;
        EXPECT_EQ(s.address, QString::fromUtf8(c.address));
    }
}

TEST(UpdateSource, ReadFromTheKioskSettingsRowOnBothEngines)
{
    for (db::Engine engine : test::testEngines()) {
        SCOPED_TRACE(test::engineName(engine));
        test::ScratchDatabase tab(engine);
        FixedClock clock(Moment::dateTime(2024, 3, 14, 9, 0));
        db::migrate(tab.db(), db::kTimesheetScope, db::timesheetMigrations(), clock);
        EXPECT_EQ(readUpdateSource(tab.db()).address, QString()); // no row: nothing to fetch
        tab.db().exec("insert into TABU_SMTP_PARAM (DoUpdate, NewVersionPass) values ('2', 'srv/Tabkiosk.rar')");
        const UpdateSource s = readUpdateSource(tab.db());
        EXPECT_EQ(s.mode, Mode::Http);
        EXPECT_EQ(s.address, "http://srv/Tabkiosk.rar");
    }
}

TEST(UpdateSource, APasswordInTheAddressIsNeverShown)
{
    EXPECT_EQ(displayAddress("http://kiosk:s3cret@srv/Tabkiosk.rar"), "http://kiosk:***@srv/Tabkiosk.rar");
    EXPECT_EQ(displayAddress("http://srv/Tabkiosk.rar"), "http://srv/Tabkiosk.rar");
    EXPECT_EQ(displayAddress("/mnt/share/Tabkiosk.rar"), "/mnt/share/Tabkiosk.rar");
}

TEST_F(UpdaterTest, FileModeReplacesTheProgramAndDeletesTheArchive)
{
    for (auto format : {test::ArchiveFormat::Zip, test::ArchiveFormat::Tar}) {
        test::writeArchive(share + "/Tabkiosk.rar", goodItems(), format);
        ui.messages.clear();
        ASSERT_TRUE(run.run(Mode::File, share + "/Tabkiosk.rar", ui)) << run.detail.toStdString();
        EXPECT_EQ(ui.texts(), QStringList({"Обновление получено.", "Разархивация завершена."}));
        const auto t = test::tree(program);
        EXPECT_EQ(t.value("tabkiosk"), "new program");
        EXPECT_EQ(t.value("help/1.html"), "new help");
        EXPECT_EQ(t.value("lib/libx.so"), "-> " + QFile::encodeName(program + "/lib/libx.so.1"));
        EXPECT_EQ(t.value("Tabkiosk.INI"), "[LoginU]\nDatabase=x\n"); // not in the archive: kept
        EXPECT_TRUE(QFileInfo(program + "/tabkiosk").isExecutable());
        EXPECT_FALSE(t.contains(kArchiveName));
        // Nothing of the staging is left behind.
        for (const QString &name : t.keys())
            EXPECT_FALSE(name.startsWith(".tabupdate")) << name.toStdString();
        EXPECT_TRUE(QFile::exists(share + "/Tabkiosk.rar")); // the share keeps its copy
    }
}

TEST_F(UpdaterTest, BothRarGenerationsAreTestedAndUnpacked)
{
    for (int generation : {4, 5}) {
        SCOPED_TRACE(generation);
        const QByteArray good = test::rarArchive(generation,
                                                 {{"tabkiosk", "new program"}, {"help/1.html", "new help"}});
        // A changed header fails its checksum. (The reader checks the data of compressed
        // files only; these are stored.)
        QByteArray flipped = good;
        flipped[good.indexOf("help/1.html")] = 'H';
        test::writeFile(share + "/damaged.rar", flipped);
        test::writeFile(program + "/tabkiosk", "old program");
        ui.messages.clear();
        EXPECT_FALSE(run.run(Mode::File, share + "/damaged.rar", ui));
        EXPECT_EQ(ui.texts(), QStringList({"Обновление получено.", "Архив " + archive() + " поврежден!"}));
        EXPECT_EQ(test::tree(program).value("tabkiosk"), "old program");

        test::writeFile(share + "/Tabkiosk.rar", good);
        ui.messages.clear();
        ASSERT_TRUE(run.run(Mode::File, share + "/Tabkiosk.rar", ui)) << run.detail.toStdString();
        EXPECT_EQ(ui.texts(), QStringList({"Обновление получено.", "Разархивация завершена."}));
        EXPECT_EQ(test::tree(program).value("tabkiosk"), "new program");
        EXPECT_EQ(test::tree(program).value("help/1.html"), "new help");
        EXPECT_TRUE(QFileInfo(program + "/tabkiosk").isExecutable());
    }
}

TEST_F(UpdaterTest, AMissingFileIsReportedAndNothingChanges)
{
    const auto before = test::tree(program);
    EXPECT_FALSE(run.run(Mode::File, share + "/nothing.rar", ui));
    EXPECT_EQ(ui.texts(), QStringList({"Файл обновления по указанному пути не найден!", "Не удалось обновить файл!"}));
    EXPECT_EQ(test::tree(program), before);
}

// Damaged and unreadable archives fail before anything is unpacked and stay for a look.
TEST_F(UpdaterTest, ABrokenArchiveIsReportedAndKept)
{
    test::writeArchive(share + "/good.zip", goodItems());
    QFile f(share + "/good.zip");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    QByteArray flipped = good;
    const qsizetype at = good.indexOf("new program");
    ASSERT_GT(at, 0);
    flipped[at] = 'N';
    const QString full = QFileInfo(archive()).absoluteFilePath();
    struct Case {
        const char *what;
        QByteArray data;
        QString message;
    } cases[] = {
        {"changed byte", flipped, "Архив " + full + " поврежден!"},
        {"cut short", good.left(good.size() / 3), "Архив " + full + " поврежден!"},
        {"not an archive", "just some text, not an archive at all", "Ошибка при открытии архива " + full},
        {"empty", QByteArray(), "Ошибка при открытии архива " + full},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(share + "/bad.rar", c.data);
        QFile::remove(archive());
        const auto before = test::tree(program);
        ui.messages.clear();
        EXPECT_FALSE(run.run(Mode::File, share + "/bad.rar", ui));
        EXPECT_EQ(ui.texts(), QStringList({"Обновление получено.", c.message}));
        auto after = test::tree(program);
        EXPECT_EQ(after.take(kArchiveName), c.data);
        after.remove(kArchiveName);
        auto expected = before;
        expected.remove(kArchiveName);
        EXPECT_EQ(after, expected);
    }
}

// Names that would write outside the program folder refuse the whole archive: not even
// the harmless entries before them are unpacked.
TEST_F(UpdaterTest, EntriesLeadingOutOfTheFolderRefuseTheArchive)
{
    struct Case {
        const char *what;
        ArchiveItem bad;
    } cases[] = {
        {"parent folder", {ArchiveItem::File, "../evil", "x", 0644}},
        {"parent inside a path", {ArchiveItem::File, "help/../../evil", "x", 0644}},
        {"absolute path", {ArchiveItem::File, QString(QDir::tempPath() + "/tabupdate-evil"), "x", 0644}},
        {"link out of the folder", {ArchiveItem::Link, "out", "../../evil", 0777}},
        {"absolute link", {ArchiveItem::Link, "out", "/etc", 0777}},
        {"hard link out", {ArchiveItem::HardLink, "out", "../evil", 0644}},
    };
    for (const Case &c : cases) {
        for (auto format : {test::ArchiveFormat::Zip, test::ArchiveFormat::Tar}) {
            if (c.bad.type == ArchiveItem::HardLink && format == test::ArchiveFormat::Zip)
                continue; // zip has no hard links
            SCOPED_TRACE(std::string(c.what) + (format == test::ArchiveFormat::Zip ? " zip" : " tar"));
            std::vector<ArchiveItem> items = {{ArchiveItem::File, "tabkiosk", "new program", 0755}, c.bad};
            test::writeArchive(archive(), items, format);
            EXPECT_EQ(testArchive(archive()).kind, ArchiveTest::Unsafe);
            const auto before = test::tree(dir.path());
            EXPECT_THROW(installArchive(archive(), program), UserError);
            EXPECT_EQ(test::tree(dir.path()), before);
            EXPECT_FALSE(QFile::exists(QDir::tempPath() + "/tabupdate-evil"));

            ui.messages.clear();
            test::writeArchive(share + "/Tabkiosk.rar", items, format);
            EXPECT_FALSE(run.run(Mode::File, share + "/Tabkiosk.rar", ui));
            ASSERT_EQ(ui.texts().size(), 2);
            EXPECT_TRUE(ui.texts()[1].contains("содержит недопустимый путь")) << ui.texts()[1].toStdString();
            EXPECT_EQ(test::tree(program).value("tabkiosk"), "old program");
        }
    }
}

TEST_F(UpdaterTest, AFileThroughALinkOfTheArchiveIsRefused)
{
    // "lnk" points inside, but what is written through it is judged by where "lnk" points
    // at the moment, which the archive controls.
    test::writeArchive(archive(),
                       {{ArchiveItem::Folder, "sub", {}, 0755},
                        {ArchiveItem::Link, "lnk", "sub", 0777},
                        {ArchiveItem::File, "lnk/x", "x", 0644}},
                       test::ArchiveFormat::Tar);
    EXPECT_EQ(testArchive(archive()).kind, ArchiveTest::Unsafe);
}

TEST_F(UpdaterTest, ADeviceOrFifoEntryIsRefused)
{
    struct archive *w = archive_write_new();
    archive_write_set_format_pax_restricted(w);
    ASSERT_EQ(archive_write_open_filename(w, QFile::encodeName(archive()).constData()), ARCHIVE_OK);
    archive_entry *e = archive_entry_new();
    archive_entry_set_pathname(e, "pipe");
    archive_entry_set_filetype(e, AE_IFIFO);
    archive_entry_set_perm(e, 0644);
    archive_write_header(w, e);
    archive_entry_free(e);
    archive_write_close(w);
    archive_write_free(w);
    EXPECT_EQ(testArchive(archive()).kind, ArchiveTest::Unsafe);
}

// When a file cannot take its place, everything moved before it goes back.
TEST_F(UpdaterTest, AFailedPlacementPutsThePreviousFilesBack)
{
    test::writeFile(program + "/zz/keep.txt", "a folder where the archive has a file");
    test::writeArchive(archive(), {{ArchiveItem::File, "help/1.html", "new help", 0644},
                                   {ArchiveItem::File, "newfile", "new", 0644},
                                   {ArchiveItem::File, "tabkiosk", "new program", 0755},
                                   {ArchiveItem::File, "zz", "a file", 0644}});
    ASSERT_EQ(testArchive(archive()).kind, ArchiveTest::Ok);
    const auto before = test::tree(program);
    try {
        installArchive(archive(), program);
        FAIL() << "the placement should fail";
    } catch (const UserError &) {
        FAIL() << "not a refusal of the archive";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("zz")) << e.what();
    }
    EXPECT_EQ(test::tree(program), before);

    ui.messages.clear();
    test::writeArchive(share + "/Tabkiosk.rar", {{ArchiveItem::File, "tabkiosk", "new program", 0755},
                                                 {ArchiveItem::File, "zz", "a file", 0644}});
    EXPECT_FALSE(run.run(Mode::File, share + "/Tabkiosk.rar", ui));
    ASSERT_EQ(ui.texts().size(), 2);
    EXPECT_TRUE(ui.texts()[1].startsWith("Ошибка при распаковке архива " + archive() + ":\n"));
    EXPECT_TRUE(ui.texts()[1].endsWith("Файлы программы остались прежними."));
    EXPECT_EQ(test::tree(program).value("tabkiosk"), "old program");
}

QString sha256Hex(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

// With a checksum configured, only the archive it names is unpacked; a different one is
// deleted and the program stays as it was. Without one, nothing is checked.
TEST_F(UpdaterTest, TheConfiguredChecksumDecidesWhetherTheArchiveIsInstalled)
{
    test::writeArchive(share + "/Tabkiosk.rar", goodItems());
    const QString right = sha256Hex(share + "/Tabkiosk.rar");
    ASSERT_EQ(right.size(), 64);
    QString wrong = right;
    wrong[0] = wrong[0] == u'0' ? u'1' : u'0';
    struct Case {
        const char *what;
        QString sha256;
        bool installs;
    } cases[] = {
        {"right, lowercase", right, true},
        {"right, uppercase with spaces", "  " + right.toUpper() + " ", true},
        {"one digit differs", wrong, false},
        {"checksum of an empty file",
         QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex()), false},
        {"not a checksum", "abc", false},
        {"none configured", QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(program + "/tabkiosk", "old program");
        test::writeFile(program + "/help/1.html", "old help");
        QFile::remove(program + "/lib/libx.so");
        QFile::remove(program + "/lib/libx.so.1");
        const auto before = test::tree(program);
        run.sha256 = c.sha256;
        ui.messages.clear();
        EXPECT_EQ(run.run(Mode::File, share + "/Tabkiosk.rar", ui), c.installs) << run.detail.toStdString();
        if (c.installs) {
            EXPECT_EQ(ui.texts(), QStringList({"Обновление получено.", "Разархивация завершена."}));
            EXPECT_EQ(test::tree(program).value("tabkiosk"), "new program");
        } else {
            EXPECT_EQ(ui.texts(), QStringList({"Обновление получено.",
                                               "Контрольная сумма архива " + archive()
                                                   + " не совпадает! Обновление не установлено."}));
            EXPECT_TRUE(run.detail.contains(right)) << run.detail.toStdString();
            EXPECT_EQ(test::tree(program), before); // the archive is gone, nothing else changed
        }
        EXPECT_FALSE(QFile::exists(archive()));
    }
}

// A link of the program folder that leads elsewhere is replaced, not written through.
TEST_F(UpdaterTest, AnExistingLinkInTheFolderIsNotFollowed)
{
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, program + "/lib"));
    test::writeArchive(archive(), goodItems());
    installArchive(archive(), program);
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFileInfo(program + "/lib").isSymLink());
    EXPECT_EQ(test::tree(program).value("lib/libx.so.1"), "library");
}

class UpdaterHttpTest : public UpdaterTest {
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        test::writeArchive(share + "/good.rar", goodItems());
        server = std::make_unique<test::HttpServer>(share);
        ASSERT_GT(server->port(), 0);
    }
    std::unique_ptr<test::HttpServer> server;
};

TEST_F(UpdaterHttpTest, DownloadsFollowRedirectsAndNeedAFinal200)
{
    struct Case {
        const char *path;
        bool ok;
    } cases[] = {
        {"good.rar", true}, {"redirect/good.rar", true}, {"missing", false}, {"truncated/good.rar", false},
        {"tofile", false},  {"secret/good.rar", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        test::writeFile(program + "/tabkiosk", "old program");
        ui.messages.clear();
        const bool ok = run.run(Mode::Http, server->url(c.path), ui);
        EXPECT_EQ(ok, c.ok) << run.detail.toStdString();
        if (c.ok) {
            EXPECT_EQ(ui.texts(), QStringList({"Обновление получено.", "Разархивация завершена."}));
            EXPECT_EQ(test::tree(program).value("tabkiosk"), "new program");
        } else {
            // Only the one message; no archive and no part of one stays.
            EXPECT_EQ(ui.texts(), QStringList({"Не удалось обновить файл!"}));
            EXPECT_EQ(test::tree(program).value("tabkiosk"), "old program");
            for (const QString &name : QDir(program).entryList(QDir::Files | QDir::Hidden))
                EXPECT_FALSE(name.contains("Tabkiosk.rar")) << name.toStdString();
        }
    }
}

TEST_F(UpdaterHttpTest, AnAddressWithoutSchemeAndCredentialsFromTheSettings)
{
    const UpdateSource s = sourceFromSettings("2", QStringLiteral("127.0.0.1:%1/secret/good.rar").arg(server->port()));
    IniFile settings(dir.filePath("Tabkiosk.INI"));
    settings.writeString(updater::ini::kUpdate, updater::ini::kHttpUser, "kiosk");
    settings.writeString(updater::ini::kUpdate, updater::ini::kHttpPassword, XorEncode("s3cret"));
    run.http = httpOptions(settings, "tabupdate");
    EXPECT_EQ(run.http.password, "s3cret");
    EXPECT_TRUE(run.run(s.mode, s.address, ui)) << run.detail.toStdString();
    EXPECT_EQ(test::tree(program).value("tabkiosk"), "new program");
}

TEST_F(UpdaterHttpTest, ADownloadIsCheckedAgainstTheChecksumOfTheSettings)
{
    IniFile settings(dir.filePath("Tabkiosk.INI"));
    EXPECT_EQ(expectedSha256(settings), QString());
    const QString right = sha256Hex(share + "/good.rar");
    for (const QString &sha : {QString(64, u'0'), right.toUpper()}) {
        const bool installs = sha == right.toUpper();
        SCOPED_TRACE(installs ? "right" : "wrong");
        settings.writeString(updater::ini::kUpdate, updater::ini::kSha256, sha);
        run.sha256 = expectedSha256(settings);
        test::writeFile(program + "/tabkiosk", "old program");
        ui.messages.clear();
        EXPECT_EQ(run.run(Mode::Http, server->url("redirect/good.rar"), ui), installs) << run.detail.toStdString();
        EXPECT_EQ(ui.texts().value(1), installs ? QString("Разархивация завершена.")
                                                : "Контрольная сумма архива " + archive()
                                                      + " не совпадает! Обновление не установлено.");
        EXPECT_EQ(test::tree(program).value("tabkiosk"), installs ? "new program" : "old program");
        EXPECT_FALSE(QFile::exists(archive()));
    }
}

} // namespace
