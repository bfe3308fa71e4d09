// tabkiosk: the program of a kiosk terminal.
#include "base/entry.h"
#include "base/files.h"
#include "base/settings.h"
#include "base/version.h"
#include "core/ui/application.h"
#include "core/ui/tfcparam.h"
#include "core/ui/widgetinteraction.h"
#include "kiosk/kioskstartup.h"
#include "kiosk/ui/tfkioskmain.h"
#include "kiosk/ui/tfoperlogin.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QScreen>
#include <QTextStream>

namespace {

const char *const kUsage = "Использование: tabkiosk [--ini ФАЙЛ] [--window] [--version] [--help]\n"
                           "  --ini ФАЙЛ  файл настроек (иначе TABKIOSK_INI, Tabkiosk.INI рядом с программой или\n"
                           "              $XDG_CONFIG_HOME/tabulon/Tabkiosk.INI)\n"
                           "  --window    развернуть окно, а не показывать на весь экран\n"
                           "  --version   версия программы\n"
                           "  --help      эта справка\n"
                           "Вторая копия программы на том же компьютере не запускается.\n";

// Exit codes: 0 for --version, --help, a second copy, a cancelled login or a started updater; 2
// for an unknown argument; 1 for every other failure.
int run(int argc, char **argv)
{
    QString iniPath;
    bool window = false;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--version") {
            QTextStream(stdout) << "tabkiosk " << tabu::version::kText << '\n';
            return 0;
        } else if (a == u"--help" || a == u"-h") {
            QTextStream(stdout) << kUsage;
            return 0;
        } else if (a == u"--ini" && i + 1 < args.size()) {
            iniPath = args[++i];
        } else if (a.startsWith(u"--ini=")) {
            // mid(6) drops the six characters of "--ini=", so "--ini=/etc/k.INI" gives
            // "/etc/k.INI".
            iniPath = a.mid(6);
        } else if (a == u"--window") {
            window = true;
        } else {
            QTextStream(stderr) << "Неизвестный аргумент: " << a << '\n' << kUsage;
            return 2;
        }
    }

    // One kiosk per user and computer: a second start ends silently.
    const QString runtime = tabu::privateRuntimeFolder(QStringLiteral("tabkiosk"));
    // An empty result means no private folder was found; the program stops before taking the lock
    // or opening a display.
    if (runtime.isEmpty()) {
        QTextStream(stderr) << "Нет личной папки для служебных файлов: XDG_RUNTIME_DIR не задана или доступна "
                               "другим, папка кэша недоступна.\n";
        return 1;
    }
    QLockFile lock(QDir(runtime).filePath(QStringLiteral("Tabkiosk.lock")));
    // Zero turns off expiry by age, so a running copy's lock is never taken over however long it
    // has been held.
    lock.setStaleLockTime(0);
    // tryLock(0) does not wait. LockFailedError means another copy holds the lock, so this one
    // exits 0 without a word; any other lock error exits 1.
    if (!lock.tryLock(0))
        return lock.error() == QLockFile::LockFailedError ? 0 : 1;

    // The application object is made only after the lock is held, so a refused second copy never
    // connects to the display.
    QApplication app(argc, argv);
    tabu::ui::prepareApplication(app);
    tabu::ui::WidgetInteraction ui;

    tabu::kiosk::KioskSession s;
    s.ini = tabu::openIniFile(iniPath, "TABKIOSK_INI", tabu::kiosk::kIniFileName);
    s.clock = &tabu::SystemClock::instance();
    s.programFolder = QCoreApplication::applicationDirPath() + u'/';

    tabu::kiosk::PlexorServerLink link;
    tabu::kiosk::KioskStartupHooks hooks;
    // runKioskStartup calls these hooks while the BusyCursor below is held, so each dialog hook
    // runs under a CursorPause.
    hooks.askConnection = [](tabu::ConnectionParams &p, const QString &line, const QString &detail) {
        tabu::ui::CursorPause pause;
        return tabu::ui::TFCParam::ask(p, line, detail);
    };
    // With no server name configured, 0 is returned without connecting. The link is declared
    // before the hooks because the main window uses it too.
    hooks.connectMessaging = [&link](tabu::kiosk::KioskSession &k) {
        return k.serverName.isEmpty() ? 0 : link.connect(k.messagingTarget());
    };
    hooks.login = [&ui](tabu::kiosk::KioskSession &k) {
        tabu::ui::CursorPause pause;
        return tabu::ui::TFOperLogin::run(k, ui);
    };
    try {
        tabu::kiosk::KioskStartupResult r;
        {
            tabu::ui::BusyCursor busy;
            r = tabu::kiosk::runKioskStartup(s, ui, hooks);
        }
        // Only Ready goes on to the kiosk window; LoginCancelled and UpdaterStarted end with 0,
        // every other result with 1.
        if (r.kind != tabu::kiosk::KioskStartupResult::Ready)
            return r.kind == tabu::kiosk::KioskStartupResult::LoginCancelled
                           || r.kind == tabu::kiosk::KioskStartupResult::UpdaterStarted
                       ? 0
                       : 1;
        tabu::ui::TFKioskMain w(s, ui, &link);
        int code = 0;
        // Once the window gives up its connection, the exit code is 1, whatever app.exec()
        // returns.
        QObject::connect(&w, &tabu::ui::TFKioskMain::connectionGivenUp, &app, [&code] { code = 1; });
        // The whole screen even without a window manager to grant it.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            w.setGeometry(window ? screen->availableGeometry() : screen->geometry());
        if (window)
            w.showMaximized();
        else
            w.showFullScreen();
        // Started only after the window is shown at its final size.
        w.start();
        const int rc = app.exec();
        return code ? code : rc;
    } catch (const std::exception &e) {
        // A failure during start-up or while the window runs is shown as a dialog, and the program
        // then returns 1.
        ui.error(tabu::failureText(e, QStringLiteral("запуске программы")));
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    return tabu::guardedMain(argc, argv, run);
}
