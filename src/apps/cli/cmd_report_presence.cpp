// tabulon-cli report presence: who is on the premises at a moment, per department.
#include "apps/cli/eventreports_cli.h"
#include "eventreports/presence.h"

namespace tabu::cli {
namespace {

using namespace eventreports_cli;

// Lists who is present at a given moment, for one department or for all own departments, and
// writes the list as an .xlsx workbook. The date and an optional time are combined into one moment
// before the databases are opened. PresenceService supplies the report, its base name and its
// workbook, and report errors are printed before the path.
int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool bad = false;
    eventreports::PresenceRequest r;
    const auto dep = intOption(ctx, args, QStringLiteral("--department"), &bad);
    const auto date = dateOption(ctx, args, QStringLiteral("--date"), &bad);
    const auto time = takeOption(args, QStringLiteral("--time"), &bad);
    r.allOwn = takeFlag(args, QStringLiteral("--all-own"));
    r.withChildren = takeFlag(args, QStringLiteral("--subtree"));
    const auto nick = takeOption(args, QStringLiteral("--operator"), &bad);
    const auto out = takeOption(args, QStringLiteral("--out"), &bad);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (bad || !noExtraArgs(ctx, args))
        return kUsage;
    // --all-own stands in for --department, and the two may be given together; --date is always
    // required.
    if ((!dep && !r.allOwn) || !date) {
        ctx.err << "Укажите --department (или --all-own) и --date\n";
        return kUsage;
    }
    // Without --time the moment is the start of the date. A value such as 09:30 gives hour 9 and
    // minute 30, while text not matching HH:mm yields an invalid time and kUsage.
    const QTime t = QTime::fromString(time.value_or(QStringLiteral("00:00")), QStringLiteral("HH:mm"));
    if (!t.isValid()) {
        ctx.err << "Некорректные дата-время!\n";
        return kUsage;
    }
    r.department = dep.value_or(0);
    // The time is added to the date as a Duration of hours and minutes, so 09:30 puts the moment
    // 570 minutes after the date's start.
    r.moment = *date + Duration::hm(t.hour(), t.minute());
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        if (!startSession(s, *dbs, nick, ctx.err))
            return kFailure;
        eventreports::PresenceService svc(s);
        const eventreports::PresenceReport rep = svc.presence(r);
        const QString path =
            outputPath(s, out, eventreports::PresenceService::presenceBaseName(rep), QStringLiteral("xlsx"));
        xlsx::writeWorkbook(eventreports::PresenceService::presenceWorkbook(rep), path, outputOptions(s, force));
        printErrors(ctx, rep.errors);
        ctx.out << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("presence"),
                          QStringLiteral("presence --department N|--all-own --date ГГГГ-ММ-ДД [--time ЧЧ:ММ] [--subtree] "
                                         "[--operator НИК] [--out ФАЙЛ|ПАПКА] [--force]"),
                          run);

} // namespace
} // namespace tabu::cli
