// The window of the updater: what it shows, and "Выполнить" over the update run.
#include "updater/ui/tfupdate.h"
#include "updatertest.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tabu;
using tabu::test::ArchiveItem;

namespace {

class TFUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath("kiosk");
        share = dir.filePath("share");
        QDir().mkpath(share);
        test::writeFile(program + "/tabkiosk", "old program");
        test::writeArchive(share + "/Tabkiosk.rar", {{ArchiveItem::File, "tabkiosk", "new program", 0755}});
        run.programFolder = program;
    }
    QByteArray programFile() const { return test::tree(program).value("tabkiosk"); }

    QTemporaryDir dir;
    QString program, share;
    ScriptedInteraction ui;
    updater::UpdateRun run;
};

TEST_F(TFUpdateTest, FileModeFromTheFieldAndTheButtonComesBack)
{
    ui::TFUpdate w({updater::Mode::File, share + "/none.rar"}, run, ui);
    EXPECT_EQ(w.windowTitle(), "Обновление программы \"Мобильный терминал\"");
    QStringList labels;
    for (auto *l : w.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Путь к папке обновлений:"));
    EXPECT_EQ(w.runButton()->text(), "Выполнить");
    EXPECT_EQ(w.pathField()->text(), share + "/none.rar");

    w.runButton()->click();
    EXPECT_EQ(ui.texts(), QStringList({"Файл обновления по указанному пути не найден!", "Не удалось обновить файл!"}));
    EXPECT_TRUE(w.runButton()->isEnabled());
    EXPECT_EQ(programFile(), "old program");

    // The operator corrects the path and runs again.
    ui.messages.clear();
    w.pathField()->setText(share + "/Tabkiosk.rar");
    w.runButton()->click();
    EXPECT_EQ(ui.texts(), QStringList({"Обновление получено.", "Разархивация завершена."}));
    EXPECT_EQ(programFile(), "new program");
    EXPECT_EQ(w.progressBar()->value(), 100);
    EXPECT_TRUE(w.runButton()->isEnabled());
}

TEST_F(TFUpdateTest, APasswordOfTheAddressIsHiddenButStillUsed)
{
    test::HttpServer server(share);
    ASSERT_GT(server.port(), 0);
    const QString address = QStringLiteral("http://kiosk:s3cret@127.0.0.1:%1/secret/Tabkiosk.rar").arg(server.port());
    ui::TFUpdate w({updater::Mode::Http, address}, run, ui);
    EXPECT_FALSE(w.pathField()->text().contains("s3cret"));
    EXPECT_TRUE(w.pathField()->text().contains("kiosk:***@"));
    EXPECT_TRUE(w.execute()) << run.detail.toStdString();
    EXPECT_EQ(programFile(), "new program");
}

} // namespace
