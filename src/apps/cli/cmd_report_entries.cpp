// tabulon-cli report entries: an employee's door events over a period, as a workbook or,
// with --text, as the plain listing.
#include "apps/cli/eventreports_cli.h"
#include "eventreports/entries.h"

namespace tabu::cli {
namespace {

using namespace eventreports_cli;

// Loads one employee's door events between two dates and writes them either as an .xlsx workbook
// or, with --text, as a plain listing through the service's own writer. All three of --employee,
// --from and --to are required, and the databases are opened only after the options pass. The
// written path goes to the output stream, and an exception anywhere in loading or writing gives
// kFailure.
int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool bad = false;
    const auto user = intOption(ctx, args, QStringLiteral("--employee"), &bad);
    const auto from = dateOption(ctx, args, QStringLiteral("--from"), &bad);
    const auto to = dateOption(ctx, args, QStringLiteral("--to"), &bad);
    // --allowed is passed straight to EntriesService::load as its last argument.
    const bool allowed = takeFlag(args, QStringLiteral("--allowed"));
    const bool asText = takeFlag(args, QStringLiteral("--text"));
    const auto nick = takeOption(args, QStringLiteral("--operator"), &bad);
    const auto out = takeOption(args, QStringLiteral("--out"), &bad);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (bad || !noExtraArgs(ctx, args))
        return kUsage;
    if (!user || !from || !to) {
        ctx.err << "Укажите --employee, --from и --to\n";
        return kUsage;
    }
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        if (!startSession(s, *dbs, nick, ctx.err))
            return kFailure;
        eventreports::EntriesService svc(s);
        const eventreports::EntriesReport r = svc.load(*user, *from, *to, allowed);
        QString path;
        if (asText) {
            // An --out that is not an existing directory is taken as the file name itself;
            // otherwise textPath names the file inside that directory, or inside the session's
            // output folder when --out is absent. For example, --out naming a directory yields
            // textPath(dir, r), and no --out yields textPath(s.outputFolder(), r).
            path = out && !QFileInfo(*out).isDir()
                       ? *out
                       : eventreports::EntriesService::textPath(
                             out ? *out : s.outputFolder(), r);
            // The text writer receives the --force flag itself, while the workbook branch passes
            // it through outputOptions.
            svc.writeText(r, path, force);
        } else {
            path = outputPath(s, out, eventreports::EntriesService::workbookBaseName(r), QStringLiteral("xlsx"));
            xlsx::writeWorkbook(eventreports::EntriesService::workbook(r), path, outputOptions(s, force));
        }
        ctx.out << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("entries"),
                          QStringLiteral("entries --employee ID --from ГГГГ-ММ-ДД --to ГГГГ-ММ-ДД [--allowed] [--text] "
                                         "[--operator НИК] [--out ФАЙЛ|ПАПКА] [--force]"),
                          run);

} // namespace
} // namespace tabu::cli
