/*
 * Entry point of tabulon-cli. It reads the global options, looks the command name up in the
 * registry the commands fill during static initialization, and runs that command with a
 * CommandContext. Global options must precede the command name; everything after the name,
 * including --help, goes to the command unchanged. The exit code is the command's own, except for
 * kOk or kUsage on requests and errors handled here.
 */
#include "apps/cli/command.h"
#include "base/entry.h"
#include "base/version.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace tabu::cli {

std::map<QString, CommandInfo> &commandRegistry()
{
    // Function-local statics are built on first call, so Registrar objects in other files can
    // insert into them during static initialization, whatever order those files are initialized
    // in.
    static std::map<QString, CommandInfo> registry;
    return registry;
}

std::map<QString, CommandInfo> &reportRegistry()
{
    static std::map<QString, CommandInfo> registry;
    return registry;
}

} // namespace tabu::cli

namespace {

void printUsage(QTextStream &s)
{
    s << "Использование: tabulon-cli [--ini ФАЙЛ] [--yes] КОМАНДА [АРГУМЕНТЫ]\n"
      << "       tabulon-cli --version\n\nКоманды:\n";
    // std::map keeps the usage lines sorted by command name.
    for (const auto &[name, info] : tabu::cli::commandRegistry())
        s << "  " << info.usage << '\n';
}

} // namespace

namespace {

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tabulon-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = app.arguments().mid(1);
    QString ini;
    bool yes = false;
    // Global options come before the command name.
    while (!args.isEmpty() && args.front().startsWith(u"--")) {
        const QString opt = args.takeFirst();
        if (opt == u"--version") {
            out << "tabulon-cli " << tabu::version::kText << '\n';
            return tabu::cli::kOk;
        } else if (opt == u"--help") {
            printUsage(out);
            return tabu::cli::kOk;
        } else if (opt == u"--yes") {
            yes = true;
        } else if (opt == u"--ini") {
            if (args.isEmpty()) {
                err << "Ключ --ini требует путь к файлу\n";
                return tabu::cli::kUsage;
            }
            ini = args.takeFirst();
        } else if (opt.startsWith(u"--ini=")) {
            // 6 is the length of "--ini=". "--ini=" with nothing after it leaves the path empty,
            // the same as giving no --ini.
            ini = opt.mid(6);
        } else {
            err << "Неизвестный ключ: " << opt << '\n';
            printUsage(err);
            return tabu::cli::kUsage;
        }
    }
    if (args.isEmpty()) {
        printUsage(err);
        return tabu::cli::kUsage;
    }
    const QString name = args.takeFirst();
    auto &registry = tabu::cli::commandRegistry();
    auto it = registry.find(name);
    if (it == registry.end()) {
        err << "Неизвестная команда: " << name << '\n';
        printUsage(err);
        return tabu::cli::kUsage;
    }
    // ctx.args is what follows the command name, with the global options already removed.
    tabu::cli::CommandContext ctx{args, ini, yes, out, err};
    const int rc = it->second.run(ctx);
    out.flush();
    err.flush();
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    return tabu::guardedMain(argc, argv, run);
}
