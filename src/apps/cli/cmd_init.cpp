// tabulon-cli init: creates or upgrades both databases and the senior timekeeper.
// The administrator's password never comes on the command line, where every process
// list shows it: it is read from a file or standard input, typed at a prompt on a
// terminal, or generated and printed.
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "core/setup.h"

#include <QFile>

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace tabu::cli {
namespace {

// Shown for every password outside the 4 to 20 character range, whether it came from a file or
// from the prompt.
const char kLengthRule[] = "Пароль администратора должен содержать от 4 до 20 символов";

// Counts QString units, so a character outside the Basic Multilingual Plane counts as two.
bool validLength(const QString &password)
{
    return password.size() >= 4 && password.size() <= 20;
}

// The first line of a file, or of standard input for "-".
std::optional<QString> readPasswordFile(CommandContext &ctx, const QString &path)
{
    // "-" reads standard input instead of a file; both are opened read-only.
    QFile f;
    bool opened;
    if (path == u"-") {
        opened = f.open(stdin, QIODevice::ReadOnly);
    } else {
        f.setFileName(path);
        opened = f.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        ctx.err << "Не удалось открыть файл пароля " << path << ": " << f.errorString() << '\n';
        return std::nullopt;
    }
    // Takes at most 1024 bytes of the first line and strips every trailing \n and \r, so a CRLF
    // line works. An empty file gives an empty password, which validLength refuses later.
    QByteArray line = f.readLine(1024);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// One line typed on the terminal without echo; nullopt at the end of input.
std::optional<QString> askHidden(CommandContext &ctx, const char *prompt)
{
    // The prompt goes to stderr, so stdout can be redirected without losing it.
    ctx.err << prompt;
    ctx.err.flush();
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Echo is switched off while ECHONL is kept, so the typed text stays hidden but the Enter
        // still moves to a new line. TCSAFLUSH drops input typed before the prompt. When stdin is
        // not a terminal, nothing is changed.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    char c;
    bool ended = true;
    // Reads byte by byte up to the newline. Past 1024 bytes input is still consumed but no longer
    // kept, so an overlong line does not spill into the next prompt.
    while (read(STDIN_FILENO, &c, 1) == 1) {
        if (c == '\n') {
            ended = false;
            break;
        }
        if (line.size() < 1024)
            line.append(c);
    }
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // nullopt only at end of input with nothing read; a partial line before end of input is still
    // returned.
    if (ended && line.isEmpty())
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    // Terminal input is decoded with the local 8-bit encoding, while the password file is read as
    // UTF-8.
    return QString::fromLocal8Bit(line);
}

// The password typed twice at the prompt; empty to have one generated.
std::optional<QString> promptPassword(CommandContext &ctx)
{
    // A bare Enter returns an empty string straight away, with no confirmation; the caller takes
    // it as a request for a generated password.
    const auto first = askHidden(ctx, "Пароль старшего табельщика (Enter - сгенерировать): ");
    if (!first)
        return std::nullopt;
    if (first->isEmpty())
        return QString();
    const auto second = askHidden(ctx, "Подтвердите пароль: ");
    // End of input at the confirmation, or a different second answer, returns nullopt and the
    // caller exits with kUsage.
    if (!second || *second != *first) {
        ctx.err << "Пароль не подтверждён!\n";
        return std::nullopt;
    }
    return first;
}

// Prints a generated password. It must reach somebody before it is committed: an
// error here rolls the change back.
void showGenerated(CommandContext &ctx, const QString &password)
{
    ctx.out << "Пароль: " << password << "  (сохраните его, он больше не будет показан)\n";
    ctx.out.flush();
    // A write error on stdout, checked after the flush, throws, so a generated password that
    // nobody saw is not committed.
    if (ctx.out.status() != QTextStream::Ok)
        throw UserError(QStringLiteral("Не удалось вывести сгенерированный пароль на стандартный вывод; "
                                       "старший табельщик не изменён"));
}

// Gets the administrator password from a file, from standard input or from a terminal prompt, or
// has one generated. Then it sets up both databases and reports schema steps, default parameters
// and whether the senior timekeeper was created, reset or already present.
int runInit(CommandContext &ctx)
{
    QStringList args = ctx.args;
    // Checked before any option is taken, so both "--admin-password X" and "--admin-password=X"
    // are refused with a pointer to the file option.
    for (const QString &a : args)
        if (a == u"--admin-password" || a.startsWith(u"--admin-password=")) {
            ctx.err << "Пароль не принимается в командной строке (его видно в списке процессов): "
                       "укажите --admin-password-file ФАЙЛ или --admin-password-file - (стандартный ввод)\n";
            return kUsage;
        }
    bool missing = false;
    const auto file = takeOption(args, QStringLiteral("--admin-password-file"), &missing);
    const bool reset = takeFlag(args, QStringLiteral("--reset-admin-password"));
    if (missing) {
        ctx.err << "Ключ --admin-password-file требует значение: файл или - (стандартный ввод)\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    std::optional<QString> password;
    // A password from a file is checked for length before the databases are opened.
    if (file) {
        password = readPasswordFile(ctx, *file);
        if (!password)
            return kFailure;
        if (!validLength(*password)) {
            ctx.err << kLengthRule << '\n';
            return kUsage;
        }
    }
    auto dbs = openDatabases(ctx, OpenFor::SetUp);
    if (!dbs)
        return kFailure;
    try {
        // On a terminal the password is asked for when it is about to be set.
        if (!password && isatty(STDIN_FILENO) && (reset || !core::hasSeniorTimekeeper(*dbs->timesheet))) {
            password = promptPassword(ctx);
            if (!password)
                return kUsage;
            // An empty answer passes this check, since it asks for a generated password.
            if (!password->isEmpty() && !validLength(*password)) {
                ctx.err << kLengthRule << '\n';
                return kUsage;
            }
        }
        // Called by setUpDatabases and resetAdminPassword with the password they use; only a
        // generated one is shown, through showGenerated.
        const auto handover = [&](const QString &plain, bool generated) {
            if (generated)
                showGenerated(ctx, plain);
        };
        // With no file and no prompt, an empty string is passed on.
        const QString given = password.value_or(QString());
        const core::SetupResult r = core::setUpDatabases(*dbs->vorta, *dbs->timesheet, given, SystemClock::instance(),
                                                            handover);
        ctx.out << "БД \"Ворта\" (" << dbs->vorta->description() << "): применено шагов схемы: " << r.accessSteps << '\n';
        ctx.out << "БД \"Табулон\" (" << dbs->timesheet->description() << "): применено шагов схемы: " << r.timesheetSteps
                << '\n';
        if (r.parametersCreated)
            ctx.out << "Созданы параметры системы по умолчанию\n";
        // A timekeeper just created is not reset again, even with --reset-admin-password; the
        // reset runs only when one already existed.
        if (r.adminCreated) {
            ctx.out << "Создан старший табельщик (код 1), имя в системе: " << r.adminNick << '\n';
        } else if (reset) {
            core::resetAdminPassword(*dbs->timesheet, given, commandLineActor(), SystemClock::instance(), handover);
            ctx.out << "Пароль старшего табельщика заменён\n";
        } else {
            ctx.out << "Старший табельщик уже есть\n";
        }
    } catch (const UserError &e) {
        ctx.err << e.text() << '\n';
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("подготовке базы данных")) << '\n';
        return kFailure;
    }
    return kOk;
}

const Registrar reg(QStringLiteral("init"),
                    QStringLiteral("init [--admin-password-file ФАЙЛ|-] [--reset-admin-password]   создать или обновить "
                                   "обе БД и старшего табельщика (пароль: из файла, со стандартного ввода, с терминала "
                                   "или сгенерированный)"),
                    runInit);

} // namespace
} // namespace tabu::cli
