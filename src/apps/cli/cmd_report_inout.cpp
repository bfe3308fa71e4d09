// tabulon-cli report inout: the in-out timesheet of a department or one employee for a month.
#include "apps/cli/eventreports_cli.h"
#include "eventreports/inout.h"

namespace tabu::cli {
namespace {

using namespace eventreports_cli;

// Builds the in-out timesheet for one month of a department, optionally narrowed to one employee,
// and writes it as an .xlsx workbook. Flags fill an InOutRequest directly, while department and
// month are checked and converted afterwards. The databases open only after that. The report's
// base name, workbook and error list all come from the one built report.
int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool bad = false;
    eventreports::InOutRequest r;
    const auto dep = intOption(ctx, args, QStringLiteral("--department"), &bad);
    const auto month = takeOption(args, QStringLiteral("--month"), &bad);
    // --employee is optional and does not replace --department, which is still required below.
    r.employee = intOption(ctx, args, QStringLiteral("--employee"), &bad);
    r.withChildren = takeFlag(args, QStringLiteral("--subtree"));
    r.twoRows = takeFlag(args, QStringLiteral("--two-rows"));
    // Schedules are used unless --no-schedule is given, so this field defaults to true.
    r.bySchedule = !takeFlag(args, QStringLiteral("--no-schedule"));
    r.sortByName = takeFlag(args, QStringLiteral("--sort-fio"));
    const auto nick = takeOption(args, QStringLiteral("--operator"), &bad);
    const auto out = takeOption(args, QStringLiteral("--out"), &bad);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (bad || !noExtraArgs(ctx, args))
        return kUsage;
    if (!dep || !month) {
        ctx.err << "Укажите --department и --month\n";
        return kUsage;
    }
    // The month is turned into its first day by appending "-01", so YYYY-MM is parsed as
    // YYYY-MM-01. Text that then fails Moment::parse is rejected with the format hint.
    const auto m = Moment::parse(*month + QStringLiteral("-01"));
    if (!m) {
        ctx.err << "--month: ожидается месяц в виде ГГГГ-ММ\n";
        return kUsage;
    }
    r.department = *dep;
    r.month = *m;
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        if (!startSession(s, *dbs, nick, ctx.err))
            return kFailure;
        eventreports::InOutService svc(s);
        const eventreports::InOutReport rep = svc.build(r);
        const QString path = outputPath(s, out, eventreports::InOutService::baseName(rep), QStringLiteral("xlsx"));
        xlsx::writeWorkbook(eventreports::InOutService::workbook(rep), path, outputOptions(s, force));
        printErrors(ctx, rep.errors);
        ctx.out << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("inout"),
                          QStringLiteral("inout --department N --month ГГГГ-ММ [--employee ID] [--subtree] [--two-rows] "
                                         "[--no-schedule] [--sort-fio] [--operator НИК] [--out ФАЙЛ|ПАПКА] [--force]"),
                          run);

} // namespace
} // namespace tabu::cli
