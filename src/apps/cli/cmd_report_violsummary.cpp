// tabulon-cli report violsummary: the violator summary of a period.
#include "apps/cli/eventreports_cli.h"
#include "eventreports/violators.h"

namespace tabu::cli {
namespace {

using namespace eventreports_cli;

int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool bad = false;
    eventreports::DepartmentChoice deps;
    const auto dep = intOption(ctx, args, QStringLiteral("--department"), &bad);
    deps.ownDepartments = takeFlag(args, QStringLiteral("--own"));
    deps.withChildren = takeFlag(args, QStringLiteral("--subtree"));
    const auto from = dateOption(ctx, args, QStringLiteral("--from"), &bad);
    const auto to = dateOption(ctx, args, QStringLiteral("--to"), &bad);
    const auto nick = takeOption(args, QStringLiteral("--operator"), &bad);
    const auto out = takeOption(args, QStringLiteral("--out"), &bad);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (bad || !noExtraArgs(ctx, args))
        return kUsage;
    // --department and --own may be given together, but at least one of them must be.
    if (!from || !to || (!dep && !deps.ownDepartments)) {
        ctx.err << "Укажите --from, --to и --department (или --own)\n";
        return kUsage;
    }
    // The gap in day numbers may be at most 366, so from day N to day N+366 passes and day N+367
    // is refused.
    if (to->dayNumber() - from->dayNumber() > 366) {
        ctx.err << "Период задан неверно (не больше года)\n";
        return kUsage;
    }
    // Without --department the choice carries department 0.
    deps.department = dep.value_or(0);
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        if (!startSession(s, *dbs, nick, ctx.err))
            return kFailure;
        eventreports::ViolatorService svc(s);
        const eventreports::ViolatorSummary sum = svc.summary(*from, *to, deps);
        const QString path =
            outputPath(s, out, eventreports::ViolatorService::summaryBaseName(sum), QStringLiteral("xlsx"));
        xlsx::writeWorkbook(eventreports::ViolatorService::summaryWorkbook(sum), path, outputOptions(s, force));
        // Summary errors are printed but do not change the exit code, which stays kOk.
        printErrors(ctx, sum.errors);
        ctx.out << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("violsummary"),
                          QStringLiteral("violsummary --from ГГГГ-ММ-ДД --to ГГГГ-ММ-ДД (--department N [--subtree] | "
                                         "--own) [--operator НИК] [--out ФАЙЛ|ПАПКА] [--force]"),
                          run);

} // namespace
} // namespace tabu::cli
