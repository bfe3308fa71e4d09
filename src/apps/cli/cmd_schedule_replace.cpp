// tabulon-cli schedule-replace: replaces the stored schedule days of an interval for a
// department, brigade, group, a list of employees, everyone, or every interrupted
// schedule, with the days of one shift, as the replacement window does.
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/interaction.h"
#include "core/session.h"
#include "core/timekeepers.h"
#include "schedules/replacement.h"

#include <QDir>

namespace tabu::cli {
namespace {

// Printed on --help to standard output, and to the error stream after a missing value or any
// failed validation below.
const char *const kHelp =
    "Использование: tabulon-cli schedule-replace --from ГГГГ-ММ-ДД --to ГГГГ-ММ-ДД --template КОД --shift КОД\n"
    "  (--department КОД [--brigade КОД] | --group КОД | --employees КОД,КОД,... | --all | --interrupted)\n"
    "  [--holidays-off] [--no-weekday-binding] [--nick НИК]\n"
    "Дни смены шаблона раскладываются на период (7-дневная смена с привязкой к дням недели) и заменяют\n"
    "построенные дни сотрудников; месяц, за который у сотрудника нет графика, создаётся по шаблону,\n"
    "остальные его дни становятся выходными. Без общего ключа --yes (tabulon-cli --yes schedule-replace ...)\n"
    "ничего не меняется.\n";

// Messages of the service on the command line: information on the output, the rest on
// the error stream; questions answered by --yes.
class CliInteraction final : public Interaction {
public:
    // Information messages go to standard output and all other levels to the error stream. Each
    // question is echoed together with the answer, which is yes only when the global --yes was
    // given.
    CliInteraction(QTextStream &out, QTextStream &err, bool yes) : out_(out), err_(err), yes_(yes) {}
    void message(Level level, const QString &text) override
    {
        (level == Level::Information ? out_ : err_) << text << '\n';
    }
    bool confirm(const QString &question) override
    {
        // Without --yes, the question is printed with "Нет" and false is returned, so the
        // replacement does not go ahead.
        err_ << question << (yes_ ? " Да (--yes)\n" : " Нет (подтвердите ключом --yes)\n");
        return yes_;
    }
    // No choice is ever made; a request to pick an item gets an empty answer.
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }

private:
    QTextStream &out_, &err_;
    bool yes_;
};

// Empty when the option is absent, not a number, or not above zero, so one check covers both
// presence and form.
std::optional<int> code(const std::optional<QString> &v)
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
    // Checked first, so --help prints the help and returns kOk whatever else is on the line.
    if (takeFlag(args, QStringLiteral("--help"))) {
        ctx.out << kHelp;
        return kOk;
    }
    bool missing = false;
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    const auto templ = takeOption(args, QStringLiteral("--template"), &missing);
    const auto shift = takeOption(args, QStringLiteral("--shift"), &missing);
    const auto department = takeOption(args, QStringLiteral("--department"), &missing);
    const auto brigade = takeOption(args, QStringLiteral("--brigade"), &missing);
    const auto group = takeOption(args, QStringLiteral("--group"), &missing);
    const auto employees = takeOption(args, QStringLiteral("--employees"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    const bool all = takeFlag(args, QStringLiteral("--all"));
    const bool interrupted = takeFlag(args, QStringLiteral("--interrupted"));
    const bool holidaysOff = takeFlag(args, QStringLiteral("--holidays-off"));
    const bool noBinding = takeFlag(args, QStringLiteral("--no-weekday-binding"));
    if (missing) {
        ctx.err << "Ключ указан без значения\n" << kHelp;
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    // Exactly one selector is allowed. For example, --department together with --all gives 2 and
    // is refused. --brigade is not counted because it only narrows --department.
    const int targets = int(bool(department)) + int(bool(group)) + int(bool(employees)) + int(all) + int(interrupted);
    const auto d1 = from ? Moment::parse(*from) : std::nullopt;
    const auto d2 = to ? Moment::parse(*to) : std::nullopt;
    // Any failed check prints the whole help rather than a specific message.
    if (targets != 1 || (brigade && !department) || !d1 || !d2 || !code(templ) || !code(shift)
        || (department && !code(department)) || (brigade && !code(brigade)) || (group && !code(group))) {
        ctx.err << kHelp;
        return kUsage;
    }

    using Mode = schedules::ReplacementConditions::Mode;
    schedules::ReplacementConditions c;
    // Both ends are cut to the start of their day.
    c.from = d1->startOfDay();
    c.to = d2->startOfDay();
    if (department) {
        c.mode = Mode::Department;
        c.department = *code(department);
        if (brigade) {
            c.onlyBrigade = true;
            c.brigade = *code(brigade);
        }
    } else if (group) {
        c.mode = Mode::Group;
        c.group = *code(group);
    } else if (employees) {
        c.mode = Mode::Selected;
        // Empty parts are skipped, so "1,,2" gives two employees. Each remaining part is trimmed
        // and must be a positive code.
        for (const QString &part : employees->split(u',', Qt::SkipEmptyParts)) {
            const auto id = code(part.trimmed());
            if (!id) {
                ctx.err << "Неверный код сотрудника: " << part << '\n';
                return kUsage;
            }
            // Names are left empty here; nameTargets is called on these conditions after the
            // session starts.
            c.selected.push_back({*id, QString()});
        }
    } else {
        c.mode = interrupted ? Mode::Interrupted : Mode::AllEmployees;
    }

    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        core::Session s = commandSession(*dbs);
        s.params = core::readParameters(*s.timesheet);
        // With the rights of the named timekeeper, or of the senior one; the records name
        // the operating-system user who ran the command.
        if (!actAsTimekeeper(s, nick, ctx.err))
            return kFailure;

        schedules::ReplacementService svc(s);
        // Rights are checked before the conditions are validated or any days are built.
        if (!svc.canReplace())
            throw UserError(schedules::kNoReplaceRight);
        schedules::checkConditions(c);
        svc.nameTargets(c);
        // The replacement days are laid out over the whole interval from the template and shift.
        // Weekday binding is on unless --no-weekday-binding was given, and --holidays-off is
        // passed through.
        const auto days = svc.build(*c.from, *c.to, {*code(templ), *code(shift), !noBinding, holidaysOff});
        CliInteraction ui(ctx.out, ctx.err, ctx.assumeYes);
        // replace reports failure as a negative count, which ends the command with kFailure.
        const int written = svc.replace(c, *code(templ), days, ui);
        if (written < 0)
            return kFailure;
        ctx.out << "Записано дней: " << written << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("замене графика")) << '\n';
        return kFailure;
    }
    return kOk;
}

const Registrar reg(QStringLiteral("schedule-replace"),
                    QStringLiteral("schedule-replace --from ДАТА --to ДАТА --template КОД --shift КОД (кому): "
                                   "замена построенных графиков за период"),
                    run);

} // namespace
} // namespace tabu::cli
