// tabulon-cli report worked: the worked-time report of a department (tree) for a period.
#include "apps/cli/eventreports_cli.h"
#include "eventreports/worked.h"

namespace tabu::cli {
namespace {

using namespace eventreports_cli;

// Parses the options, builds a WorkedRequest, opens the databases for reading, starts a session,
// builds the report and writes it as an xlsx workbook. It returns kUsage for bad or missing
// options and kFailure when the databases, the session or the build fail.
int run(CommandContext &ctx)
{
    // A copy is used because the take helpers are given this list and noExtraArgs then checks
    // whatever is left in it.
    QStringList args = ctx.args;
    // Shared by every option parser and checked only once after all of them, so each option is
    // still parsed after an earlier one has failed.
    bool bad = false;
    eventreports::WorkedRequest r;
    const auto dep = intOption(ctx, args, QStringLiteral("--department"), &bad);
    const auto from = dateOption(ctx, args, QStringLiteral("--from"), &bad);
    const auto to = dateOption(ctx, args, QStringLiteral("--to"), &bad);
    r.toleranceMinutes = intOption(ctx, args, QStringLiteral("--minutes"), &bad);
    r.allOwn = takeFlag(args, QStringLiteral("--all-own"));
    r.withChildren = takeFlag(args, QStringLiteral("--subtree"));
    // The flag is inverted: --totals switches detail off, and without it the report is detailed.
    r.detail = !takeFlag(args, QStringLiteral("--totals"));
    const auto nick = takeOption(args, QStringLiteral("--operator"), &bad);
    const auto out = takeOption(args, QStringLiteral("--out"), &bad);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (bad || !noExtraArgs(ctx, args))
        return kUsage;
    // --all-own can replace --department, but --from is needed in both cases.
    if ((!dep && !r.allOwn) || !from) {
        ctx.err << "Укажите --department (или --all-own) и --from\n";
        return kUsage;
    }
    // Department 0 is left when only --all-own was given.
    r.department = dep.value_or(0);
    r.from = *from;
    // Without --to the period is the single day given by --from.
    r.to = to.value_or(*from);
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        if (!startSession(s, *dbs, nick, ctx.err))
            return kFailure;
        eventreports::WorkedService svc(s);
        const eventreports::WorkedReport rep = svc.build(r);
        const QString path = outputPath(s, out, eventreports::WorkedService::baseName(rep), QStringLiteral("xlsx"));
        // The workbook is written to the path chosen by outputPath, from --out (a file or a
        // folder), the report's base name and the xlsx extension. outputOptions receives --force.
        xlsx::writeWorkbook(eventreports::WorkedService::workbook(rep), path, outputOptions(s, force));
        // Errors collected in the report are printed after the workbook is written, and the
        // command still returns kOk.
        printErrors(ctx, rep.errors);
        // The path goes to standard output last, after all messages have gone to the error stream.
        ctx.out << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

// Registers the command under the name "worked" with its usage line.
const ReportRegistrar reg(QStringLiteral("worked"),
                          QStringLiteral("worked --department N|--all-own --from ГГГГ-ММ-ДД [--to ГГГГ-ММ-ДД] [--subtree] "
                                         "[--totals] [--minutes N] [--operator НИК] [--out ФАЙЛ|ПАПКА] [--force]"),
                          run);

} // namespace
} // namespace tabu::cli
