// Start-up of the main program on a demo enterprise, step by step, without waiting for
// a person: connections and schema check, version check, session number, the work of
// the login (reading the timekeeper list), and the main window with its rights and
// department tree.
//
//   bench_startup --ini Tabulon.INI [ROUNDS]
//
// The databases are those of the INI file (for example after "tabulon-cli demo
// --employees 10000"); the first timekeeper of the list is taken as logged in.
#include "core/startup.h"
#include "core/timekeepers.h"
#include "core/ui/tfmain.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace tabu;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString iniPath;
    int rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--ini" && i + 1 < args.size())
            iniPath = args[++i];
        else
            rounds = args[i].toInt();
    }
    std::map<QString, std::vector<double>> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        double last = 0;
        auto mark = [&](const QString &step) {
            const double now = double(t.nsecsElapsed()) / 1e6;
            times[step].push_back(now - last);
            last = now;
        };
        core::Program p;
        p.ini = IniFile(locateIniFile(iniPath, "TABULON_INI", "Tabulon.INI"));
        ScriptedInteraction ui;
        core::StartupHooks hooks;
        hooks.stepDone = mark;
        hooks.login = [&](core::Session &s) {
            ScriptedInteraction none;
            core::LoginService login(s, none);
            const auto opening = login.open();
            mark("login list");
            if (opening.keepers.isEmpty())
                return false;
            // Logged in without a password: what follows the dialog.
            s.keeper.code = opening.keepers.front().code;
            s.keeper.nick = opening.keepers.front().nick;
            s.keeper.rights = "ALL";
            s.keeper.departments = "ALL";
            s.keeper.workDepartments = core::workDepartments(*s.vorta, "ALL");
            return true;
        };
        const auto result = core::runStartup(p, ui, hooks);
        if (result.kind != core::StartupResult::Ready) {
            std::fprintf(stderr, "start-up failed: %s\n", qPrintable(ui.texts().join("; ")));
            return 1;
        }
        ui::TFMain w(p.session, ui);
        w.setRights();
        mark("main window");
    }
    std::printf("%-14s %10s %10s\n", "step", "median ms", "max ms");
    double total = 0;
    for (auto &[step, v] : times) {
        std::sort(v.begin(), v.end());
        const double median = v[v.size() / 2];
        total += median;
        std::printf("%-14s %10.2f %10.2f\n", qPrintable(step), median, v.back());
    }
    std::printf("%-14s %10.2f\n", "total", total);
    return 0;
}
