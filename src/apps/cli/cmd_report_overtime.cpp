// tabulon-cli report overtime: a year's hours above or below the typical schedule.
#include "apps/cli/eventreports_cli.h"
#include "eventreports/overtimeacc.h"

namespace tabu::cli {
namespace {

using namespace eventreports_cli;

int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool bad = false;
    eventreports::OvertimeRequest r;
    const auto year = intOption(ctx, args, QStringLiteral("--year"), &bad);
    const auto dep = intOption(ctx, args, QStringLiteral("--department"), &bad);
    // The employee stays optional in the request; when it is given, the department may be left
    // out.
    r.employee = intOption(ctx, args, QStringLiteral("--employee"), &bad);
    const auto nick = takeOption(args, QStringLiteral("--operator"), &bad);
    const auto out = takeOption(args, QStringLiteral("--out"), &bad);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (bad || !noExtraArgs(ctx, args))
        return kUsage;
    // The year must lie in 2000..3000 inclusive, so 1999 or 3001 returns kUsage. At least one of
    // --department and --employee is needed.
    if (!year || *year < 2000 || *year > 3000 || (!dep && !r.employee)) {
        ctx.err << "Укажите --year (2000-3000) и --department или --employee\n";
        return kUsage;
    }
    r.year = *year;
    // A missing department is passed as 0, so an employee-only request carries department 0.
    r.department = dep.value_or(0);
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        if (!startSession(s, *dbs, nick, ctx.err))
            return kFailure;
        eventreports::OvertimeService svc(s);
        const eventreports::OvertimeReport rep = svc.build(r);
        const QString path = outputPath(s, out, eventreports::OvertimeService::baseName(rep), QStringLiteral("xlsx"));
        xlsx::writeWorkbook(eventreports::OvertimeService::workbook(rep), path, outputOptions(s, force));
        printErrors(ctx, rep.errors);
        ctx.out << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("overtime"),
                          QStringLiteral("overtime --year ГГГГ --department N|--employee ID [--operator НИК] "
                                         "[--out ФАЙЛ|ПАПКА] [--force]"),
                          run);

} // namespace
} // namespace tabu::cli
