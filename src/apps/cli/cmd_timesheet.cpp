// tabulon-cli timesheet close|reopen|delete: the administration of stored monthly
// timesheets, through the services of the calculation control window.
#include "apps/cli/timesheetcli.h"
#include "base/errors.h"
#include "timesheet/calccontrol.h"

namespace tabu::cli {
namespace {

// Its last lines list the exit codes that the handlers below return.
const char kHelp[] =
    "tabulon-cli timesheet close --department N --month ГГГГ-ММ [--operator НИК]\n"
    "tabulon-cli timesheet reopen --department N --month ГГГГ-ММ [--operator НИК]\n"
    "tabulon-cli timesheet delete --before ГГГГ-ММ [--from ГГГГ-ММ] [--department N [--subtree] | --employee ID]\n"
    "                             [--operator НИК]\n"
    "Закрытие и открытие табеля подразделения за месяц, удаление табелей за месяцы до --before\n"
    "(с --from, иначе с первого хранимого). Вопросы подтверждаются общим ключом --yes\n"
    "(tabulon-cli --yes timesheet ...). Коды выхода: 0 выполнено, 1 не выполнено, 2 неверный ввод,\n"
    "3 день рассчитывается, 4 табель закрыт, 5 нет прав.\n";

std::optional<int> positive(const std::optional<QString> &v)
{
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int c = v->toInt(&ok);
    return ok && c > 0 ? std::optional<int>(c) : std::nullopt;
}

int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    // With no arguments the help goes to the error stream with kUsage. With --help it goes to
    // standard output with kOk, and --help is accepted in any position.
    if (args.isEmpty()) {
        ctx.err << kHelp;
        return kUsage;
    }
    if (takeFlag(args, QStringLiteral("--help"))) {
        ctx.out << kHelp;
        return kOk;
    }
    // The action must be the first argument; options are taken only after it.
    const QString action = args.takeFirst();
    if (action != u"close" && action != u"reopen" && action != u"delete") {
        ctx.err << "Неизвестное действие: " << action << '\n' << kHelp;
        return kUsage;
    }
    bool missing = false;
    const auto department = takeOption(args, QStringLiteral("--department"), &missing);
    const auto month = takeOption(args, QStringLiteral("--month"), &missing);
    const auto before = takeOption(args, QStringLiteral("--before"), &missing);
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto employee = takeOption(args, QStringLiteral("--employee"), &missing);
    const bool subtree = takeFlag(args, QStringLiteral("--subtree"));
    const auto nick = takeOption(args, QStringLiteral("--operator"), &missing);
    if (missing) {
        ctx.err << "Ключу не хватает значения\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    // A key given with a non-positive or non-numeric code is refused, rather than treated as
    // absent.
    const auto dep = positive(department), userId = positive(employee);
    if ((department && !dep) || (employee && !userId)) {
        ctx.err << "--department, --employee: ожидается положительный код\n";
        return kUsage;
    }

    timesheet::OldTimesheets choice;
    std::optional<Moment> mon;
    if (action == u"delete") {
        const auto b = before ? tscli::parseMonth(*before) : std::nullopt;
        const auto f = from ? tscli::parseMonth(*from) : std::nullopt;
        // delete needs --before and refuses --month. --department and --employee exclude each
        // other, and --subtree needs --department.
        if (!b || (from && !f) || month || (dep && userId) || (subtree && !dep)) {
            ctx.err << kHelp;
            return kUsage;
        }
        // The employee takes precedence over the department; with neither, every timesheet is
        // chosen.
        choice.mode = userId ? timesheet::OldTimesheets::Mode::Employee
                             : (dep ? timesheet::OldTimesheets::Mode::Department : timesheet::OldTimesheets::Mode::All);
        choice.department = dep;
        choice.withChildren = subtree;
        choice.userId = userId;
        choice.firstMonth = f;
        // --before is exclusive: for example, --before month 5 deletes through month 4. firstMonth
        // stays empty when --from is absent and is filled after the session starts.
        choice.lastMonth = b->addMonths(-1);
    } else {
        mon = month ? tscli::parseMonth(*month) : std::nullopt;
        // close and reopen need a department and a month and refuse every delete-only option.
        if (!dep || !mon || before || from || employee || subtree) {
            ctx.err << kHelp;
            return kUsage;
        }
    }

    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    // Questions from the services are answered by the global --yes.
    tscli::Printed ui(ctx.out, ctx.err, ctx.assumeYes);
    // Names the operation for failureText messages in the generic handler.
    const QString operation = action == u"close"    ? QStringLiteral("закрытии табеля")
                              : action == u"reopen" ? QStringLiteral("открытии табеля")
                                                    : QStringLiteral("удалении табелей");
    try {
        tscli::RunSession rs;
        if (!rs.start(*dbs, nick, ctx.err))
            return kFailure;
        timesheet::CalcControlService svc(rs.s);
        if (action == u"delete") {
            // Without --from, deletion starts at the first stored month. When nothing is stored,
            // or storage starts after the last month, there is nothing to do and the command
            // returns kOk.
            if (!choice.firstMonth) {
                choice.firstMonth = svc.firstStoredMonth();
                if (!choice.firstMonth || *choice.firstMonth > *choice.lastMonth) {
                    ctx.out << "Табелей для удаления нет.\n";
                    return kOk;
                }
            }
            // An empty result means failure. Otherwise the counts of timesheets, days and errors
            // are printed.
            const auto r = svc.deleteOld(choice, ui);
            if (!r)
                return kFailure;
            ctx.out << "Удаление завершено. Табелей: " << r->timesheets << ", дней: " << r->days
                    << ", ошибок: " << r->errors << '\n';
            return kOk;
        }
        const auto t = svc.timesheetOf(*dep, *mon);
        // A missing timesheet is reported as input error kUsage, not kFailure.
        if (!t) {
            ctx.err << "Табель подразделения " << *dep << " за " << mon->toString(u"MM.yyyy") << " не найден\n";
            return kUsage;
        }
        if (action == u"close") {
            // An already closed timesheet gives the dedicated kClosed code without calling the
            // service.
            if (t->closed) {
                ctx.err << "Табель уже закрыт.\n";
                return tscli::kClosed;
            }
            return svc.close(*dep, *mon, ui) ? kOk : kFailure;
        }
        // reopen works on the timesheet's code found above, not on the department and month.
        return svc.reopen(t->code, ui) ? kOk : kFailure;
    } catch (const timesheet::DayRefusal &e) {
        ctx.err << e.text() << '\n';
        return tscli::exitFor(e.kind());
    } catch (const UserError &e) {
        // A UserError counts as wrong input and returns kUsage.
        ctx.err << e.text() << '\n';
        return kUsage;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, operation) << '\n';
        return kFailure;
    }
}

// Registers "timesheet" with a summary of all three actions.
const Registrar reg(QStringLiteral("timesheet"),
                    QStringLiteral("timesheet close|reopen --department N --month ГГГГ-ММ | delete --before ГГГГ-ММ "
                                   "[--department N [--subtree] | --employee ID]   закрытие, открытие и удаление "
                                   "табелей (--help)"),
                    run);

} // namespace
} // namespace tabu::cli
