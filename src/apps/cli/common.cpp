/*
 * Gives the sub-commands their shared steps: finding the INI file, opening both databases,
 * building a session, choosing whose rights a command acts with, and small argument parsers. A
 * command typically calls openDatabases, then commandSession on the result, then actAsTimekeeper
 * on that session. The session holds raw pointers into the Databases value, so that value must
 * stay alive while the session is used. PrintInteraction replaces dialogs with lines on the error
 * stream and answers questions from --yes alone. The argument helpers remove what they consume, so
 * whatever remains afterwards is an error for noExtraArgs.
 */
#include "apps/cli/common.h"

#include "base/clock.h"
#include "base/interaction.h"
#include "base/settings.h"
#include "base/version.h"
#include "core/startup.h"
#include "core/timekeepers.h"
#include "db/connect.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tabu::cli {

namespace {

// Prints messages of services on the command line.
class PrintInteraction final : public Interaction {
public:
    PrintInteraction(QTextStream &err, bool yes) : err_(err), yes_(yes) {}
    void message(Level, const QString &text) override { err_ << text << '\n'; }
    // Never waits for input: the answer is --yes. The question is echoed together with the answer
    // taken, so a refusal printed in a log shows how to get past it.
    bool confirm(const QString &question) override
    {
        err_ << question << (yes_ ? " Да (--yes)\n" : " Нет (подтвердите ключом --yes)\n");
        return yes_;
    }
    // A choice cannot be made without a dialog, so every choose request gets no answer.
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }

private:
    QTextStream &err_;
    bool yes_;
};

} // namespace

std::optional<IniFile> openIni(CommandContext &ctx)
{
    IniFile ini = openIniFile(ctx.iniPath, "TABULON_INI", QStringLiteral("Tabulon.INI"));
    if (ini.hasError()) {
        ctx.err << "Не удалось прочитать файл настроек " << ini.path() << ": " << ini.errorText() << '\n';
        return std::nullopt;
    }
    return ini;
}

core::Actor commandLineActor()
{
    // The real user (not the environment, which the caller sets as he likes).
    QString user;
    // With getpwuid_r, any failure leaves user empty: ERANGE when the entry does not fit in the
    // 16384-byte buffer, or a uid with no entry. In that case the name falls back to "uid N".
    passwd entry{};
    passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        user = QString::fromLocal8Bit(found->pw_name);
    if (user.isEmpty())
        user = QStringLiteral("uid %1").arg(getuid());
    return core::Actor{user, user, QStringLiteral("tabulon-cli")};
}

std::optional<Databases> openDatabases(CommandContext &ctx, OpenFor purpose)
{
    auto ini = openIni(ctx);
    if (!ini)
        return std::nullopt;
    Databases d{std::move(*ini), nullptr, nullptr};
    PrintInteraction ui(ctx.err, ctx.assumeYes);
    QString reason;
    // Only SetUp may create missing files, and both connections get the same rule.
    const db::MissingFile missing = purpose == OpenFor::SetUp ? db::MissingFile::Create : db::MissingFile::Refuse;
    db::ConnectRequest k{ini::kLoginK, ini::connectionDefaults(ini::kLoginK), {}, {},
                         QStringLiteral("Нет соединения с БД \"Ворта\"!")};
    k.missingFile = missing;
    d.vorta = db::ConnectDB(d.ini, k, nullptr, ui, &reason);
    if (!d.vorta) {
        ctx.err << reason << '\n';
        return std::nullopt;
    }
    db::ConnectRequest u{ini::kLoginU, ini::connectionDefaults(ini::kLoginU), {}, {},
                         QStringLiteral("Нет соединения с БД \"Табулон\"!")};
    u.missingFile = missing;
    d.timesheet = db::ConnectDB(d.ini, u, nullptr, ui, &reason);
    if (!d.timesheet) {
        ctx.err << reason << '\n';
        // The access-control database was opened first. When the timesheet one fails, any file
        // that first connection created is removed, so a failed init does not leave one new file
        // behind.
        d.vorta->removeCreatedFile();
        return std::nullopt;
    }
    // Reading skips the version check, so read-only commands still work on databases a newer
    // program has upgraded. Writing and SetUp refuse them here.
    if (purpose != OpenFor::Reading) {
        try {
            core::checkNotNewer(*d.vorta, *d.timesheet, version::kRelease, version::kBuild);
        } catch (const std::exception &e) {
            ctx.err << failureText(e, QStringLiteral("проверке версии БД")) << '\n';
            return std::nullopt;
        }
    }
    return d;
}

core::Session commandSession(Databases &d)
{
    core::Session s;
    s.vorta = d.vorta.get();
    s.timesheet = d.timesheet.get();
    s.ini = &d.ini;
    s.clock = &SystemClock::instance();
    // The program folder is the working directory of the call, not the executable's folder, with a
    // trailing slash.
    s.programFolder = QDir::currentPath() + u'/';
    // Only the host part of the actor is used, and that part is always tabulon-cli, although the
    // call also looks up the user.
    s.hostName = commandLineActor().host;
    return s;
}

std::optional<core::Timekeeper> findActingTimekeeper(core::Session &s, const std::optional<QString> &nick,
                                                     QTextStream &err)
{
    // Without a nick, the senior timekeeper with code 1 is looked up. An empty result is returned
    // only after its message is printed.
    const auto k = nick ? core::findTimekeeper(s, *nick) : core::findTimekeeper(s, 1);
    if (!k) {
        if (nick)
            err << "Табельщик \"" << *nick << "\" не найден\n";
        else
            err << "Старший табельщик (код 1) не найден; выполните tabulon-cli init\n";
    }
    return k;
}

bool actAsTimekeeper(core::Session &s, const std::optional<QString> &nick, QTextStream &err)
{
    const auto k = findActingTimekeeper(s, nick, err);
    if (!k)
        return false;
    const core::Actor who = commandLineActor();
    // The whole found record is copied first, and then only fullName and nick are overwritten.
    // Every other field, such as the code, stays the found timekeeper's.
    s.keeper = *k;
    s.keeper.fullName = who.fullName;
    s.keeper.nick = who.nick;
    return true;
}

int runSubcommand(CommandContext &ctx, const std::vector<Subcommand> &subcommands, const QString &usage)
{
    // ctx.args is left untouched. The chosen sub-command gets this copy without its name as a
    // separate argument.
    QStringList args = ctx.args;
    const QString name = args.isEmpty() ? QString() : args.takeFirst();
    for (const Subcommand &sub : subcommands) {
        if (name == QLatin1String(sub.name))
            return sub.run(ctx, args);
    }
    // An empty or unknown name reaches here. Only --help prints the usage to the output and
    // succeeds.
    const bool help = name == u"--help";
    (help ? ctx.out : ctx.err) << usage;
    return help ? kOk : kUsage;
}

std::optional<QString> takeOption(QStringList &args, const QString &name, bool *missing)
{
    // Scans left to right and takes only the first occurrence, so a repeated option stays in args
    // for noExtraArgs to report. Example: [--to, X, a] gives X and leaves [a]; [--to=X] gives X;
    // [a, --to] sets *missing, drops --to and gives nullopt. An exact match takes the next
    // argument even if it starts with --.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                if (missing)
                    *missing = true;
                args.removeAt(i);
                return std::nullopt;
            }
            const QString v = args[i + 1];
            args.remove(i, 2);
            return v;
        }
        if (args[i].startsWith(name + u'=')) {
            const QString v = args[i].mid(name.size() + 1);
            args.removeAt(i);
            return v;
        }
    }
    return std::nullopt;
}

bool takeFlag(QStringList &args, const QString &name)
{
    // Removes every copy, so a repeated flag counts once.
    return args.removeAll(name) > 0;
}

bool noExtraArgs(CommandContext &ctx, const QStringList &args)
{
    if (args.isEmpty())
        return true;
    ctx.err << "Лишние аргументы: " << args.join(u' ') << '\n';
    return false;
}

} // namespace tabu::cli
