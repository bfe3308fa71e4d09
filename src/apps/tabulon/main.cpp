// tabulon: the main program for timekeepers and administrators.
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

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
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

int usage(const QString &why)
{
    QTextStream(stderr) << why << "\nИспользование: tabulon [--ini ФАЙЛ] [--timing] [--version]\n";
    return 2;
}

// One copy per user and computer: a lock file held for the life of the process.
QString lockPath()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("tabulon-%1.lock").arg(::getuid()));
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    tabu::ui::prepareApplication(app);

    Options o;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--version") {
            QTextStream(stdout) << "tabulon " << tabu::version::kText << '\n';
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

    QLockFile lock(lockPath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0; // another copy runs for this user: end quietly

    QTextStream err(stderr);
    auto timing = [&](const QString &what) {
        if (o.timing)
            err << QStringLiteral("%1 мс  %2\n").arg(clock.elapsed(), 6).arg(what) << Qt::flush;
    };

    tabu::core::Program program;
    program.ini = tabu::IniFile(tabu::locateIniFile(o.ini, "TABULON_INI", QStringLiteral("Tabulon.INI")));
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
