// tabulon: the main program for timekeepers and administrators.
#include "base/entry.h"
#include "base/files.h"
#include "base/settings.h"
#include "base/version.h"
#include "base/errors.h"
#include "core/startup.h"
#include "core/ui/application.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfcparam.h"
#include "core/ui/tfinitcli.h"
#include "core/ui/tfmain.h"
#include "core/ui/widgetinteraction.h"

#ifdef TABULON_WITH_PERSONNEL_UI
#include "personnel/ui/windows.h"
#endif
#ifdef TABULON_WITH_SCHEDULES_UI
#include "schedules/ui/windows.h"
#endif
#ifdef TABULON_WITH_DEVIATIONS_UI
#include "deviations/ui/windows.h"
#endif
#ifdef TABULON_WITH_TIMESHEET_UI
#include "timesheet/ui/windows.h"
#include "timesheet/ui/glance_register.h"
#endif
#ifdef TABULON_WITH_EVENTREPORTS_UI
#include "eventreports/ui/windows.h"
#endif
#ifdef TABULON_WITH_REPORTS_UI
#include "reports/ui/windows.h"
#endif
#ifdef TABULON_WITH_KIOSKADMIN_UI
#include "kioskadmin/ui/windows.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

struct Options {
    QString ini;
    bool timing = false;
    bool quitAfterStart = false; // --timing-exit: stop once the main window is shown
};

const char *const kUsage =
    "Использование: tabulon [--ini ФАЙЛ] [--timing] [--timing-exit] [--version] [--help]\n"
    "  --ini ФАЙЛ     файл настроек (иначе TABULON_INI, файл рядом с программой или\n"
    "                 $XDG_CONFIG_HOME/tabulon/Tabulon.INI)\n"
    "  --timing       время шагов запуска в стандартный поток ошибок\n"
    "  --timing-exit  то же, и выход перед окном входа\n"
    "  --version      версия программы\n"
    "  --help         эта справка\n"
    "Вторая копия программы не запускается: она выводит окно работающей копии на передний план.\n";

int usage(const QString &why)
{
    QTextStream(stderr) << why << '\n' << kUsage;
    return 2;
}

// The request a second copy sends to the running one.
constexpr char kRaiseRequest[] = "raise\n";

// Brings the running copy's window to the front: the dialog it waits in, else the
// main window.
void raiseWindow()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w) {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && qobject_cast<QMainWindow *>(t)) {
                w = t;
                break;
            }
    }
    if (!w) {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible()) {
                w = t;
                break;
            }
    }
    if (!w)
        return;
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

// Asks the running copy to show itself; true when it took the request.
bool askRunningCopy(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(kRaiseRequest);
    const bool sent = socket.waitForBytesWritten(3000);
    socket.disconnectFromServer();
    return sent;
}

int run(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();

    // The arguments are read before the application object, which needs a display:
    // --version and --help work without one.
    Options o;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--version") {
            QTextStream(stdout) << "tabulon " << tabu::version::kText << '\n';
            return 0;
        } else if (a == u"--help" || a == u"-h") {
            QTextStream(stdout) << kUsage;
            return 0;
        } else if (a == u"--ini" && i + 1 < args.size()) {
            o.ini = args[++i];
        } else if (a.startsWith(u"--ini=")) {
            o.ini = a.mid(6);
        } else if (a == u"--timing") {
            o.timing = true;
        } else if (a == u"--timing-exit") {
            o.timing = o.quitAfterStart = true;
        } else {
            return usage(QStringLiteral("Неизвестный аргумент: ") + a);
        }
    }

    // One copy per user: a lock file, and beside it the socket a second copy uses to
    // bring this one's window to the front. Both live in the user's own run-time folder,
    // never where another user could create them first.
    const QString runtime = tabu::privateRuntimeFolder(QStringLiteral("tabulon"));
    if (runtime.isEmpty()) {
        QTextStream(stderr) << "Нет личной папки для служебных файлов: XDG_RUNTIME_DIR не задана или доступна "
                               "другим, папка кэша недоступна.\n";
        return 1;
    }
    const QString socketPath = QDir(runtime).filePath(QStringLiteral("tabulon.socket"));
    QLockFile lock(QDir(runtime).filePath(QStringLiteral("tabulon.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError) {
            QTextStream(stderr) << "Не удалось создать файл блокировки в папке " << runtime << '\n';
            return 1;
        }
        QCoreApplication app(argc, argv);
        const bool raised = askRunningCopy(socketPath);
        QTextStream(stdout) << (raised ? "Табулон уже запущен: его окно выведено на передний план.\n"
                                       : "Табулон уже запущен.\n");
        return 0;
    }

    QApplication app(argc, argv);
    tabu::ui::prepareApplication(app);

    QTextStream err(stderr);
    auto timing = [&](const QString &what) {
        if (o.timing)
            err << QStringLiteral("%1 мс  %2\n").arg(clock.elapsed(), 6).arg(what) << Qt::flush;
    };

    QLocalServer instances;
    instances.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath); // left by a copy that ended without cleaning up
    if (instances.listen(socketPath)) {
        QObject::connect(&instances, &QLocalServer::newConnection, &instances, [&] {
            while (QLocalSocket *c = instances.nextPendingConnection()) {
                QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
                QObject::connect(c, &QLocalSocket::readyRead, c, [&, c] {
                    if (!c->canReadLine())
                        return;
                    if (c->readLine(64) == kRaiseRequest) {
                        raiseWindow();
                        timing(QStringLiteral("запрос второй копии: окно выведено на передний план"));
                    }
                    c->disconnectFromServer();
                });
            }
        });
    } else {
        timing(QStringLiteral("вторая копия не сможет вывести это окно на передний план: ") + instances.errorString());
    }

    // The main menu opens the windows the subsystems of this build register.
#ifdef TABULON_WITH_PERSONNEL_UI
    tabu::ui::registerPersonnelWindows();
#endif
#ifdef TABULON_WITH_SCHEDULES_UI
    tabu::ui::registerSchedulesWindows();
#endif
#ifdef TABULON_WITH_DEVIATIONS_UI
    tabu::ui::registerDeviationsWindows();
#endif
#ifdef TABULON_WITH_TIMESHEET_UI
    tabu::ui::registerTimesheetWindows();
    tabu::ui::registerTimesheetGlance();
#endif
#ifdef TABULON_WITH_EVENTREPORTS_UI
    tabu::ui::registerEventReportsWindows();
#endif
#ifdef TABULON_WITH_REPORTS_UI
    tabu::ui::registerReportsWindows();
#endif
#ifdef TABULON_WITH_KIOSKADMIN_UI
    tabu::ui::registerKioskadminWindows();
#endif

    tabu::core::Program program;
    program.ini = tabu::openIniFile(o.ini, "TABULON_INI", QStringLiteral("Tabulon.INI"));
    program.session.clock = &tabu::SystemClock::instance();
    tabu::ui::WidgetInteraction ui;
    tabu::ui::HelpKey helpKey(QCoreApplication::applicationDirPath() + u'/', ui);
    app.installEventFilter(&helpKey);

    tabu::core::StartupHooks hooks;
    hooks.askConnection = [](tabu::ConnectionParams &p, const QString &line, const QString &detail) {
        tabu::ui::CursorPause pause;
        return tabu::ui::TFCParam::ask(p, line, detail);
    };
    hooks.login = [&](tabu::core::Session &s) {
        timing(QStringLiteral("окно входа"));
        if (o.quitAfterStart)
            return false;
        tabu::ui::CursorPause pause;
        return tabu::ui::TFInitCli::run(s, ui);
    };
    hooks.stepDone = [&](const QString &step) { timing(step); };

    // A database that lacks a table or refuses a statement during start-up ends the
    // program with the database's message, never with a crash.
    try {
        // The wait cursor while the databases are opened: one held by another program
        // keeps the start waiting.
        std::optional<tabu::ui::BusyCursor> busy(std::in_place);
        const tabu::core::StartupResult r = tabu::core::runStartup(program, ui, hooks);
        busy.reset();
        if (r.kind != tabu::core::StartupResult::Ready)
            return r.kind == tabu::core::StartupResult::LoginCancelled ||
                           r.kind == tabu::core::StartupResult::UpdaterStarted
                       ? 0
                       : 1;
        tabu::ui::TFMain w(program.session, ui);
        w.setRights();
        w.showMaximized();
        timing(QStringLiteral("главное окно"));
        return app.exec();
    } catch (const std::exception &e) {
        ui.error(tabu::failureText(e, QStringLiteral("запуске программы")));
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    return tabu::guardedMain(argc, argv, run);
}
