// tabulon-cli report KIND ...: dispatches to the report kinds this build has.

#include "apps/cli/command.h"

namespace tabu::cli {
namespace {

// Lists each registered kind's usage line, or a single line saying that this build has no reports
// when the registry is empty.
void printKinds(QTextStream &s)
{
    const auto &kinds = reportRegistry();
    if (kinds.empty()) {
        s << "В этой сборке нет отчетов\n";
        return;
    }
    s << "Отчеты:\n";
    for (const auto &[kind, info] : kinds)
        s << "  " << info.usage << '\n';
}

// Takes the first argument as the report kind, which removes it from ctx.args, so the chosen
// report's run function sees only its own arguments.
int runReport(CommandContext &ctx)
{
    if (ctx.args.isEmpty()) {
        ctx.err << "Укажите вид отчета\n";
        printKinds(ctx.err);
        return kUsage;
    }
    const QString kind = ctx.args.takeFirst();
    if (kind == u"--help") {
        printKinds(ctx.out);
        return kOk;
    }
    const auto &kinds = reportRegistry();
    const auto it = kinds.find(kind);
    if (it == kinds.end()) {
        ctx.err << "Неизвестный вид отчета: " << kind << '\n';
        printKinds(ctx.err);
        return kUsage;
    }
    // The exit code is whatever the chosen report returns.
    return it->second.run(ctx);
}

const Registrar reg(QStringLiteral("report"),
                    QStringLiteral("report ВИД [АРГУМЕНТЫ]   отчеты в .xlsx (report --help: виды отчетов)"),
                    runReport);

} // namespace
} // namespace tabu::cli
