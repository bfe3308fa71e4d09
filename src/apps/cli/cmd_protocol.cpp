// tabulon-cli protocol export | clean: the work protocol for administrators' scripts,
// with the rules, texts and records of the protocol windows.
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/helpers.h"
#include "core/protocolexport.h"
#include "core/protocollog.h"
#include "core/session.h"
#include "core/timekeepers.h"
#include "xlsx/writer.h"
#include "xlsx/reportpath.h"

#include <QDir>
#include <QFileInfo>

namespace tabu::cli {
namespace {

// Both protocol subcommands use this: the command session plus the given clock and the report
// folder read from the settings file.
core::Session makeSession(Databases &d, const Clock &clock)
{
    core::Session s = commandSession(d);
    s.clock = &clock;
    s.reportFolder = ini::reportFolder(d.ini);
    return s;
}

// Checks the keys, resolves the period before the databases are opened, acts as the default
// timekeeper, loads the protocol and writes a workbook to standard output, to a file, or to a
// generated name inside a folder.
int runExport(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (missing) {
        ctx.err << "Ключи --out, --from, --to и --nick требуют значение\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    // --out is required here, unlike personnel list; a value made only of spaces is refused as
    // well.
    if (!out || out->trimmed().isEmpty()) {
        ctx.err << "Укажите файл отчета: --out ФАЙЛ (- для стандартного вывода)\n";
        return kUsage;
    }
    // A lone --to is refused because, without a start date, the period would not be bounded.
    if (to && !from) {
        ctx.err << "Ключ --to задаётся вместе с --from: без даты начала период не ограничивается\n";
        return kUsage;
    }
    const bool toStdout = *out == QStringView(kStandardOutputName);
    const Clock &clock = SystemClock::instance();
    core::ProtocolSelection sel;
    try {
        // A bad date ends the command with kUsage before any database is opened.
        sel = core::resolveCommandPeriod(from, to, clock);
    } catch (const UserError &e) {
        ctx.err << e.text() << '\n';
        return kUsage;
    }

    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    // Lines for the person go where the workbook does not.
    QTextStream &info = toStdout ? ctx.err : ctx.out;
    try {
        core::Session session = makeSession(*dbs, clock);
        // The acting timekeeper is always the default one here; --nick in this command filters
        // records by operator instead.
        if (!actAsTimekeeper(session, std::nullopt, ctx.err))
            return kFailure;
        core::ProtocolLog log(session);
        // The --nick name is matched against the operators recorded in the log and narrows the
        // selection.
        if (nick)
            core::selectOperator(sel, *nick, log.operators());
        const auto rows = log.load(sel, core::ProtocolOrder());
        // The time is read once, so the workbook and a file name generated for a folder both carry
        // the same moment.
        const Moment now = clock.now();
        if (toStdout) {
            const QByteArray bytes = xlsx::workbookBytes(core::buildProtocolWorkbook(rows, sel, now));
            // Buffered text is flushed before the raw workbook bytes are written, so it cannot
            // interleave with them.
            ctx.out.flush();
            if (!writeStandardOutput(bytes)) {
                ctx.err << "Не удалось записать отчет в стандартный вывод\n";
                return kFailure;
            }
            info << "Записей: " << rows.size() << '\n';
            return kOk;
        }
        QString path = QFileInfo(*out).absoluteFilePath();
        // For an existing folder the file name is built by reportPath from the report's base name
        // and the xlsx extension, with DelForbidSimbol passed in.
        if (QFileInfo(path).isDir())
            path = xlsx::reportPath(path, core::protocolReportBaseName(now), QStringLiteral("xlsx"), &DelForbidSimbol);
        OutputFileOptions options;
        options.protectedFiles = session.protectedFiles();
        options.replace = force;
        core::writeProtocolWorkbook(rows, sel, now, path, options);
        info << "Записей: " << rows.size() << '\n' << "Файл: " << path << '\n';
    } catch (const FileExistsError &e) {
        ctx.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("построении отчета")) << '\n';
        return kFailure;
    }
    return kOk;
}

// Deletes the protocol records before a given day, acting as the timekeeper named by --nick (or
// the default when it is absent), and reports how many were removed.
int runClean(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto before = takeOption(args, QStringLiteral("--before"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    if (missing) {
        ctx.err << "Ключи --before и --nick требуют значение\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    if (!before) {
        ctx.err << "Укажите дату: --before ДАТА (записи до этого дня удаляются)\n";
        return kUsage;
    }
    // A UserError from parsing is swallowed on purpose: a thrown error and an empty result both
    // end in the same message and kUsage.
    std::optional<Moment> day;
    try {
        day = core::parseFilterDate(*before);
    } catch (const UserError &) {
    }
    if (!day) {
        ctx.err << "Некорректно указана дата " << *before << "!\n";
        return kUsage;
    }
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        core::Session session = makeSession(*dbs, SystemClock::instance());
        // Unlike export, --nick here chooses the acting timekeeper, whose rights govern the
        // cleanup.
        if (!actAsTimekeeper(session, nick, ctx.err))
            return kFailure;
        // clean returns the number of deleted records, which is printed after the shared
        // completion text.
        const int removed = core::ProtocolLog(session).clean(*day);
        ctx.out << core::kCleanupDone << " Удалено записей: " << removed << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("очистке протокола")) << '\n';
        return kFailure;
    }
    return kOk;
}

// Appended to the usage text of both subcommands by runProtocol.
const char *const kDatesHelp =
    "ДАТА: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД, для --from и --to можно со временем \"ЧЧ:ММ\" через пробел.\n"
    "--to без времени (или со временем 00:00) включает весь этот день, как и конец периода в окне фильтра.\n"
    "--out: файл, папка (файл получит имя отчета) или - (стандартный вывод). Существующий файл\n"
    "заменяется только с ключом --force и сохраняет свои права; файлы баз данных, файл настроек,\n"
    "устройства и каналы не записываются никогда.\n";

// Dispatches on the first argument. As in runPersonnel, --help prints to standard output with kOk,
// and anything else prints the usage to the error stream with kUsage.
int runProtocol(CommandContext &ctx)
{
    QStringList args = ctx.args;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == u"export")
        return runExport(ctx, args);
    if (sub == u"clean")
        return runClean(ctx, args);
    const bool help = sub == u"--help";
    (help ? ctx.out : ctx.err) << "Использование:\n"
            << "  tabulon-cli protocol export --out ФАЙЛ|ПАПКА|- [--force] [--from ДАТА] [--to ДАТА] [--nick ИМЯ]\n"
            << "  tabulon-cli protocol clean --before ДАТА [--nick ИМЯ]\n"
            << kDatesHelp;
    return help ? kOk : kUsage;
}

const Registrar reg(QStringLiteral("protocol"),
                    QStringLiteral("protocol export --out ФАЙЛ|ПАПКА|- [--force] [--from ДАТА] [--to ДАТА] [--nick ИМЯ]   протокол работы в .xlsx\n"
                                   "    (--to без времени включает весь день; подробнее: protocol --help)\n"
                                   "  protocol clean --before ДАТА [--nick ИМЯ]   удалить записи протокола до дня (старше 60 дней)"),
                    runProtocol);

} // namespace
} // namespace tabu::cli
