// tabupdate: puts a new version of the kiosk program into the kiosk's program folder.
#include "base/entry.h"
#include "base/settings.h"
#include "base/version.h"
#include "core/ui/application.h"
#include "core/ui/tfcparam.h"
#include "core/ui/widgetinteraction.h"
#include "db/database.h"
#include "updater/ui/tfupdate.h"
#include "updater/updater.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char *const kUsage =
    "Использование: tabupdate [--ini ФАЙЛ] [--batch] [--version] [--help]\n"
    "  --ini ФАЙЛ  файл настроек киоска (иначе TABKIOSK_INI, Tabkiosk.INI рядом с программой или\n"
    "              $XDG_CONFIG_HOME/tabulon/Tabkiosk.INI)\n"
    "  --batch     обновить сразу, без окна: сообщения печатаются, на вопросы ответ \"Да\";\n"
    "              код выхода 0, когда новая версия установлена\n"
    "  --version   версия программы\n"
    "  --help      эта справка\n"
    "Архив обновления Tabkiosk.rar получается в папку программы и распаковывается в неё.\n";

// Messages as printed lines: errors and warnings on the error output.
class PrintedInteraction : public tabu::Interaction {
public:
    // Information goes to standard output, warnings and errors to standard error; each message
    // gets its own stream, which flushes when it is destroyed.
    void message(Level level, const QString &text) override
    {
        QTextStream(level == Level::Information ? stdout : stderr) << text << '\n';
    }
    // In batch mode every question is answered yes, and the question is printed with that answer.
    bool confirm(const QString &question) override
    {
        QTextStream(stdout) << question << " Да\n";
        return true;
    }
    // No list is ever offered in batch mode, so no item is chosen.
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }
};

// Percent steps of ten on the error output, so that a scripted run shows it is alive.
tabu::updater::Progress printedProgress()
{
    // The step is kept in a shared_ptr so that every copy of the returned function sees the same
    // last step; starting at -1 makes the first call print, even at 0%.
    auto last = std::make_shared<int>(-1);
    return [last](qint64 done, qint64 total) {
        // An unknown total prints nothing and also keeps the division below from dividing by zero.
        if (total <= 0)
            return;
        // For example, 37 of 100 bytes gives step 3 and prints "Получено 30%"; done equal to total
        // gives 10, which prints 100%.
        const int step = int(done * 10 / total);
        if (step != *last) {
            *last = step;
            QTextStream(stderr) << "Получено " << step * 10 << "%\n";
        }
    };
}

int run(int argc, char **argv)
{
    QString iniPath;
    bool batch = false;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--version") {
            QTextStream(stdout) << "tabupdate " << tabu::version::kText << '\n';
            return 0;
        } else if (a == u"--help" || a == u"-h") {
            QTextStream(stdout) << kUsage;
            return 0;
        } else if (a == u"--ini" && i + 1 < args.size()) {
            iniPath = args[++i];
        } else if (a.startsWith(u"--ini=")) {
            iniPath = a.mid(6);
        } else if (a == u"--batch") {
            batch = true;
        } else {
            QTextStream(stderr) << "Неизвестный аргумент: " << a << '\n' << kUsage;
            return 2;
        }
    }

    // Batch mode needs no display, so it builds only a QCoreApplication; the window mode needs a
    // QApplication.
    std::unique_ptr<QCoreApplication> app;
    if (batch)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    tabu::IniFile ini = tabu::openIniFile(iniPath, "TABKIOSK_INI", tabu::updater::kIniFileName);
    tabu::updater::UpdateRun update;
    update.programFolder = QCoreApplication::applicationDirPath();
    // The HTTP options are given the program's own file name.
    update.http = tabu::updater::httpOptions(ini, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    update.sha256 = tabu::updater::expectedSha256(ini);

    if (batch) {
        PrintedInteraction ui;
        if (ini.hasError()) {
            ui.error(QStringLiteral("Не удалось прочитать файл настроек ") + ini.path() + QStringLiteral(": ")
                     + ini.errorText());
            return 1;
        }
        // No connection dialog is passed in batch mode; if the database cannot be opened, the run
        // exits 1.
        auto db = tabu::updater::openTimesheet(ini, {}, ui);
        if (!db)
            return 1;
        const tabu::updater::UpdateSource source = tabu::updater::readUpdateSource(*db);
        // The database is closed before the download, so no connection stays open while the
        // archive is fetched.
        db.reset();
        QTextStream(stdout) << "Путь к папке обновлений: " << tabu::updater::displayAddress(source.address) << '\n';
        update.progress = printedProgress();
        // The exit code is 0 only when the update succeeds; the detail of a failure is printed
        // only when there is one.
        const bool ok = update.run(source.mode, source.address, ui);
        if (!ok && !update.detail.isEmpty())
            QTextStream(stderr) << update.detail << '\n';
        return ok ? 0 : 1;
    }

    // The cast holds because the window mode created a QApplication above.
    tabu::ui::prepareApplication(*static_cast<QApplication *>(app.get()));
    tabu::ui::WidgetInteraction ui;
    if (ini.hasError()) {
        ui.error(QStringLiteral("Не удалось прочитать файл настроек ") + ini.path() + QStringLiteral(": ")
                 + ini.errorText());
        return 1;
    }
    tabu::updater::UpdateSource source;
    {
        // The database lives only in this block, so it is closed before the update window opens.
        auto db = tabu::updater::openTimesheet(
            ini,
            [](tabu::ConnectionParams &p, const QString &line, const QString &detail) {
                return tabu::ui::TFCParam::ask(p, line, detail);
            },
            ui);
        if (!db)
            return 1;
        // A read failure in window mode becomes a dialog and exit 1; in batch mode the same
        // exception goes on to guardedMain.
        try {
            source = tabu::updater::readUpdateSource(*db);
        } catch (const std::exception &e) {
            ui.error(tabu::failureText(e, QStringLiteral("чтении настроек обновления")));
            return 1;
        }
    }
    tabu::ui::TFUpdate w(source, update, ui);
    w.show();
    // The window's event loop decides the exit code.
    return app->exec();
}

} // namespace

int main(int argc, char **argv)
{
    return tabu::guardedMain(argc, argv, run);
}
