// tabulon-cli blanks: writes the schedule blanks of departments for a month into a folder,
// and loads a folder of filled blanks into the employees' stored schedules.
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/interaction.h"
#include "core/session.h"
#include "core/timekeepers.h"
#include "schedules/blanks.h"

#include <QDir>

namespace tabu::cli {
namespace {

// Help text printed for --help, for a missing or unknown action, and for malformed keys.
const char *const kHelp =
    "Использование:\n"
    "  tabulon-cli blanks write --month ГГГГ-ММ [--department КОД[,КОД...] [--subtree]] --out ПАПКА [--force]\n"
    "                           [--nick НИК]\n"
    "  tabulon-cli blanks load --dir ПАПКА [--template КОД] [--nick НИК]\n"
    "write: по заготовке графика (.xlsx) на каждое подразделение, в котором за месяц были сотрудники;\n"
    "  без --department: все подотчетные подразделения; --subtree: с вложенными подразделениями;\n"
    "  существующий файл заменяется только с --force (или с общим ключом --yes).\n"
    "load: заполненные заготовки папки становятся графиками сотрудников на месяц заготовки;\n"
    "  --template: шаблон по умолчанию (иначе шаблон с наименьшим кодом). Код возврата 1, если\n"
    "  какой-то график или файл не загружен (причины в протоколе загрузки).\n";

// Interaction for runs with no user at the keyboard. Information goes to out and other levels to
// err. Each confirmation is printed together with its answer, which is the --yes flag. Each choice
// is declined.
class CliInteraction final : public Interaction {
public:
    CliInteraction(QTextStream &out, QTextStream &err, bool yes) : out_(out), err_(err), yes_(yes) {}
    void message(Level level, const QString &text) override
    {
        (level == Level::Information ? out_ : err_) << text << '\n';
    }
    bool confirm(const QString &question) override
    {
        err_ << question << (yes_ ? " Да (--yes)\n" : " Нет (подтвердите ключом --yes или --force)\n");
        return yes_;
    }
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }

private:
    QTextStream &out_, &err_;
    bool yes_;
};

// Parses a positive department or template code; surrounding spaces are allowed, while zero,
// negatives and non-numbers give nullopt.
std::optional<int> code(const QString &v)
{
    bool ok = false;
    const int c = v.trimmed().toInt(&ok);
    return ok && c > 0 ? std::optional<int>(c) : std::nullopt;
}

int run(CommandContext &ctx)
{
    QStringList args = ctx.args;
    if (args.isEmpty() || takeFlag(args, QStringLiteral("--help"))) {
        (args.isEmpty() ? ctx.err : ctx.out) << kHelp;
        return args.isEmpty() ? kUsage : kOk;
    }
    const QString action = args.takeFirst();
    if (action != u"write" && action != u"load") {
        ctx.err << kHelp;
        return kUsage;
    }
    bool missing = false;
    const auto month = takeOption(args, QStringLiteral("--month"), &missing);
    const auto departments = takeOption(args, QStringLiteral("--department"), &missing);
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const auto dir = takeOption(args, QStringLiteral("--dir"), &missing);
    const auto templ = takeOption(args, QStringLiteral("--template"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    const bool subtree = takeFlag(args, QStringLiteral("--subtree"));
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (missing) {
        ctx.err << "Ключ указан без значения\n" << kHelp;
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;

    schedules::BlankWriteRequest request;
    std::optional<int> templateCode;
    if (action == u"write") {
        // The month is given as ГГГГ-ММ and completed with -01, so request.month is the first day
        // of that month; for example 2024-07 becomes 2024-07-01.
        const auto m = month ? Moment::parse(*month + QStringLiteral("-01")) : std::nullopt;
        // write needs --month and --out, rejects the load keys --dir and --template, and allows
        // --subtree only together with --department.
        if (!m || !out || dir || templ || (subtree && !departments)) {
            ctx.err << kHelp;
            return kUsage;
        }
        request.month = *m;
        request.folder = *out;
        request.subtree = subtree;
        request.replace = force;
        if (departments) {
            // Empty items between commas are skipped, so "12,,15" gives 12 and 15; any other item
            // that is not a positive code stops the command.
            for (const QString &part : departments->split(u',', Qt::SkipEmptyParts)) {
                const auto c = code(part);
                if (!c) {
                    ctx.err << "Неверный код подразделения: " << part << '\n';
                    return kUsage;
                }
                request.departments.push_back(*c);
            }
        }
    } else {
        // load needs --dir and rejects every write-only key; a --template that is not a positive
        // code is a usage error.
        if (!dir || month || departments || out || subtree || force || (templ && !code(*templ))) {
            ctx.err << kHelp;
            return kUsage;
        }
        if (templ)
            templateCode = code(*templ);
    }

    // write only reads the databases while load stores schedules, so the open mode follows the
    // action.
    auto dbs = openDatabases(ctx, action == u"write" ? OpenFor::Reading : OpenFor::Writing);
    if (!dbs)
        return kFailure;
    const QString operation = action == u"write" ? QStringLiteral("создании заготовок графиков")
                                                 : QStringLiteral("загрузке графиков");
    try {
        core::Session s = commandSession(*dbs);
        // Parameters are read from the timesheet database before the service is built on this
        // session.
        s.params = core::readParameters(*s.timesheet);
        // With the rights and departments of the named timekeeper, or of the senior one;
        // the records name the operating-system user who ran the command.
        if (!actAsTimekeeper(s, nick, ctx.err))
            return kFailure;

        schedules::ScheduleBlanksService svc(s);
        // ctx.assumeYes answers the service's confirmations, while overwriting of blanks by write
        // is set by request.replace from --force.
        CliInteraction ui(ctx.out, ctx.err, ctx.assumeYes);
        if (action == u"write") {
            const schedules::BlankWriteResult r = svc.write(request, ui);
            for (const QString &f : r.files)
                ctx.out << f << '\n';
            for (const QString &d : r.noEmployees)
                ctx.err << "Нет сотрудников за месяц, заготовка не создана: " << d << '\n';
            for (const QString &f : r.kept)
                ctx.err << "Файл оставлен без изменений: " << f << '\n';
            // A file kept unchanged makes the exit code kFailure, so any existing blank that was
            // not replaced is signalled.
            return r.kept.isEmpty() ? kOk : kFailure;
        }
        const schedules::BlankLoadResult r = svc.load(*dir, templateCode, ui);
        for (const QString &line : r.log)
            ctx.out << line << '\n';
        // A stopped load returns kFailure without the summary line; otherwise success needs no
        // rejected schedules and no unreadable files.
        if (r.stopped)
            return kFailure;
        ctx.out << "Загружено графиков: " << r.loaded << ", не загружено: " << r.rejected << '\n';
        return r.rejected == 0 && r.unreadable == 0 ? kOk : kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, operation) << '\n';
        return kFailure;
    }
}

const Registrar reg(QStringLiteral("blanks"),
                    QStringLiteral("blanks write|load ...: заготовки графиков в .xlsx и загрузка заполненных"),
                    run);

} // namespace
} // namespace tabu::cli
