// tabulon-cli report absence: the daily report of absentees with their reasons.
#include "apps/cli/eventreports_cli.h"
#include "eventreports/presence.h"

namespace tabu::cli {
namespace {

using namespace eventreports_cli;

// Builds the daily absence report from command-line options and writes it as an .xlsx workbook,
// printing the file path on success. Options are parsed from a copy of the arguments and checked
// first. Only then are the databases opened and a session started. PresenceService builds the
// report, and its base name and workbook both come from that one report value. Usage faults return
// kUsage before any database is touched, and any exception while building or writing gives
// kFailure.
int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool bad = false;
    eventreports::DailyAbsenceRequest r;
    const auto dep = intOption(ctx, args, QStringLiteral("--department"), &bad);
    const auto date = dateOption(ctx, args, QStringLiteral("--date"), &bad);
    r.withChildren = takeFlag(args, QStringLiteral("--subtree"));
    r.bySchedule = !takeFlag(args, QStringLiteral("--no-schedule"));
    const auto nick = takeOption(args, QStringLiteral("--operator"), &bad);
    const auto out = takeOption(args, QStringLiteral("--out"), &bad);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (bad || !noExtraArgs(ctx, args))
        return kUsage;
    if (!date) {
        ctx.err << "Укажите --date\n";
        return kUsage;
    }
    // Without --department the request covers all own departments, and department is passed as 0.
    r.allOwn = !dep;
    // With --department given, allOwn is false and the given code is used as is.
    r.department = dep.value_or(0);
    r.date = *date;
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        if (!startSession(s, *dbs, nick, ctx.err))
            return kFailure;
        eventreports::PresenceService svc(s);
        const eventreports::DailyAbsenceReport rep = svc.dailyAbsence(r);
        const QString path =
            outputPath(s, out, eventreports::PresenceService::dailyAbsenceBaseName(rep), QStringLiteral("xlsx"));
        xlsx::writeWorkbook(eventreports::PresenceService::dailyAbsenceWorkbook(rep), path, outputOptions(s, force));
        // Errors collected in the report do not stop the command: they are printed after the file
        // is written, and kOk is still returned.
        printErrors(ctx, rep.errors);
        ctx.out << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("absence"),
                          QStringLiteral("absence --date ГГГГ-ММ-ДД [--department N [--subtree]] [--no-schedule] "
                                         "[--operator НИК] [--out ФАЙЛ|ПАПКА] [--force]"),
                          run);

} // namespace
} // namespace tabu::cli
