// tabulon-cli report violators: the violator lists of one day.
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
    const auto date = dateOption(ctx, args, QStringLiteral("--date"), &bad);
    eventreports::Tolerances t;
    t.lateMinutes = intOption(ctx, args, QStringLiteral("--late"), &bad);
    t.earlyMinutes = intOption(ctx, args, QStringLiteral("--early"), &bad);
    const auto nick = takeOption(args, QStringLiteral("--operator"), &bad);
    const auto out = takeOption(args, QStringLiteral("--out"), &bad);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (bad || !noExtraArgs(ctx, args))
        return kUsage;
    // Each tolerance, when given, must lie in -120..280 minutes, so --late 300 or --early -150 is
    // refused; an absent tolerance is not checked.
    for (const auto &m : {t.lateMinutes, t.earlyMinutes})
        if (m && (*m < -120 || *m > 280)) {
            ctx.err << "--late, --early: от -120 до 280 минут\n";
            return kUsage;
        }
    // A date is required together with either --department or --own; both may be given.
    if (!date || (!dep && !deps.ownDepartments)) {
        ctx.err << "Укажите --date и --department (или --own)\n";
        return kUsage;
    }
    deps.department = dep.value_or(0);
    // With --own the sub-tree flag is cleared, so --subtree has no effect on own departments.
    if (deps.ownDepartments)
        deps.withChildren = false;
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        if (!startSession(s, *dbs, nick, ctx.err))
            return kFailure;
        // The latest exit is read only after startSession, because it is taken from the started
        // session.
        t.latestExit = eventreports::latestExitAfterEnd(s);
        eventreports::ViolatorService svc(s);
        const eventreports::ViolatorLists l = svc.lists(*date, deps, t);
        const QString path = outputPath(s, out, eventreports::ViolatorService::listsBaseName(l), QStringLiteral("xlsx"));
        xlsx::writeWorkbook(eventreports::ViolatorService::listsWorkbook(l), path, outputOptions(s, force));
        printErrors(ctx, l.errors);
        ctx.out << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("violators"),
                          QStringLiteral("violators --date ГГГГ-ММ-ДД (--department N [--subtree] | --own) "
                                         "[--late МИН] [--early МИН] [--operator НИК] [--out ФАЙЛ|ПАПКА] [--force]"),
                          run);

} // namespace
} // namespace tabu::cli
