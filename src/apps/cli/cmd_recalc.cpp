// tabulon-cli recalc: recalculation of one employee of a department's timesheet over a
// range of days, through the same service as the window of the daily timesheet.
#include "apps/cli/timesheetcli.h"
#include "base/errors.h"
#include "timesheet/dayloader.h"
#include "timesheet/recalc.h"

namespace tabu::cli {
namespace {

// Parses the employee, the optional department and the two days, starts a run session as the
// operator given by --operator, and if no department is given derives it from the employee's
// service history on the first day. It then recalculates and prints the counts of days, stored
// days and errors.
int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    // A missing value in any of the five keys gives the same message, since the flag is shared.
    bool missing = false;
    const auto employee = takeOption(args, QStringLiteral("--employee"), &missing);
    const auto department = takeOption(args, QStringLiteral("--department"), &missing);
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--operator"), &missing);
    if (missing) {
        ctx.err << "Ключу не хватает значения\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    // The employee and both days are required; the department and the operator are optional.
    if (!employee || !from || !to) {
        ctx.err << "Укажите --employee, --from и --to\n";
        return kUsage;
    }
    bool ok = false;
    const int userId = employee->toInt(&ok);
    // Text that does not parse, zero and negatives are all refused as an employee code.
    if (!ok || userId <= 0) {
        ctx.err << "--employee: ожидается код сотрудника\n";
        return kUsage;
    }
    std::optional<int> dep;
    if (department) {
        // ok is reused from the employee check and is overwritten by this toInt call.
        dep = department->toInt(&ok);
        if (!ok || *dep <= 0) {
            ctx.err << "--department: ожидается код подразделения\n";
            return kUsage;
        }
    }
    // Both days are parsed before either is checked, so one message covers a bad --from, a bad
    // --to or both.
    const auto d1 = tscli::parseDay(*from), d2 = tscli::parseDay(*to);
    if (!d1 || !d2) {
        ctx.err << "--from, --to: ожидается дата в виде ГГГГ-ММ-ДД\n";
        return kUsage;
    }
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        tscli::RunSession rs;
        if (!rs.start(*dbs, nick, ctx.err))
            return kFailure;
        if (!dep) {
            // The department his service history places him in on the first day.
            const std::vector<int> deps = timesheet::employeeDepartments(rs.s, userId, *d1);
            // No department or more than one on that day stops the command with kUsage; only an
            // unambiguous single department is chosen automatically.
            if (deps.size() != 1) {
                ctx.err << (deps.empty() ? "Сотрудник не числится ни в одном подразделении на " + d1->toShortDate()
                                         : QStringLiteral("Сотрудник числится в нескольких подразделениях; укажите "
                                                          "--department"))
                        << '\n';
                return kUsage;
            }
            dep = deps.front();
        }
        const timesheet::EmployeeRecalcResult r =
            timesheet::recalculateEmployeePeriod(rs.s, {*dep, userId, *d1, *d2, std::nullopt});
        ctx.out << "Пересчитано дней: " << r.days << ", сохранено: " << r.stored << ", ошибок: " << r.errors << '\n';
        return kOk;
    } catch (const timesheet::DayRefusal &e) {
        ctx.err << e.text() << '\n';
        return tscli::exitFor(e.kind());
    } catch (const UserError &e) {
        ctx.err << e.text() << '\n';
        return kUsage;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("перерасчете табеля")) << "\n";
        return kFailure;
    }
}

const Registrar reg(QStringLiteral("recalc"),
                    QStringLiteral("recalc --employee ID --from ГГГГ-ММ-ДД --to ГГГГ-ММ-ДД [--department N] "
                                   "[--operator НИК]   пересчет табеля сотрудника за период (коды выхода: 3 день "
                                   "занят, 4 табель закрыт, 5 нет прав)"),
                    run);

} // namespace
} // namespace tabu::cli
