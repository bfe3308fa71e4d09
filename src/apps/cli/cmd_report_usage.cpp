// tabulon-cli report usage: the working-time use and staff movement form of a department
// for a month.
#include "apps/cli/eventreports_cli.h"
#include "eventreports/usage.h"

namespace tabu::cli {
namespace {

using namespace eventreports_cli;

// Builds the working-time use and staff movement form for a department and month and writes it as
// an .xlsx workbook. monthOf converts the --month text into the first day of that month. run
// checks the options, opens the databases and starts a session. UsageService then builds the
// report, its base name and its workbook.
std::optional<Moment> monthOf(const QString &text)
{
    // The text must split on '-' into exactly two numeric parts. A month outside 1..12 or a year
    // outside 2000..3000 gives no result, so a month part of 13 or a year of 1999 is rejected,
    // while "03" reads as month 3.
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2)
        return std::nullopt;
    bool okY = false, okM = false;
    const int y = parts[0].toInt(&okY), m = parts[1].toInt(&okM);
    if (!okY || !okM || m < 1 || m > 12 || y < 2000 || y > 3000)
        return std::nullopt;
    return Moment::date(y, m, 1);
}

int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool bad = false;
    eventreports::UsageRequest r;
    const auto dep = intOption(ctx, args, QStringLiteral("--department"), &bad);
    const auto month = takeOption(args, QStringLiteral("--month"), &bad);
    const auto contour = intOption(ctx, args, QStringLiteral("--contour"), &bad);
    const auto nick = takeOption(args, QStringLiteral("--operator"), &bad);
    const auto out = takeOption(args, QStringLiteral("--out"), &bad);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (bad || !noExtraArgs(ctx, args))
        return kUsage;
    if (!dep || !month) {
        ctx.err << "Укажите --department и --month\n";
        return kUsage;
    }
    // A month that monthOf refuses gets the format hint and kUsage before any database is opened.
    const auto first = monthOf(*month);
    if (!first) {
        ctx.err << "--month: ожидается месяц в виде ГГГГ-ММ\n";
        return kUsage;
    }
    r.department = *dep;
    r.month = *first;
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        if (!startSession(s, *dbs, nick, ctx.err))
            return kFailure;
        // Without --contour the contour last chosen for second jobs, as in the window.
        r.contour = contour ? *contour : dbs->ini.readInteger(ini::kReports, QStringLiteral("Совместители контур"), 0);
        eventreports::UsageService svc(s);
        const eventreports::UsageReport rep = svc.build(r);
        // The report's errors are printed after the file is written and do not change the exit
        // code.
        const QString path = outputPath(s, out, eventreports::UsageService::baseName(rep), QStringLiteral("xlsx"));
        xlsx::writeWorkbook(eventreports::UsageService::workbook(rep), path, outputOptions(s, force));
        printErrors(ctx, rep.errors);
        ctx.out << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("usage"),
                          QStringLiteral("usage --department N --month ГГГГ-ММ [--contour K] [--operator НИК] "
                                         "[--out ФАЙЛ|ПАПКА] [--force]"),
                          run);

} // namespace
} // namespace tabu::cli
