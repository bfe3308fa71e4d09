// tabulon-cli calendar import | export: the production calendar as a text file, so that
// an administrator loads a year in one step and keeps calendars in version control.
#include "apps/cli/common.h"
#include "base/errors.h"
#include "base/files.h"
#include "core/session.h"
#include "schedules/calendarfile.h"

#include <QFile>
#include <QFileInfo>

namespace tabu::cli {
namespace {

// Appended to the calendar usage text, so "calendar --help" shows the file format.
const char *const kFormatHelp =
    "Формат файла (UTF-8, одна дата в строке, # - комментарий):\n"
    "  ГГГГ-ММ-ДД праздник [описание]        праздник, повторяется каждый год (до 32 символов описания)\n"
    "  ГГГГ-ММ-ДД выходной [из ГГГГ-ММ-ДД]   дополнительный выходной, перенесённый с указанной даты\n"
    "  ГГГГ-ММ-ДД сокращённый                сокращённый рабочий день\n"
    "  ГГГГ-ММ-ДД рабочий                    суббота или воскресенье, объявленные рабочим днём\n"
    "  ГГГГ-ММ-ДД перевод -1|+1              перевод часов: ночь после даты на час короче (-1) или длиннее (+1)\n"
    "Загрузка делает файл календарём названных в нём лет: выходные, отметки и переводы часов этих лет\n"
    "становятся в точности такими, как в файле; праздники добавляются или получают описание из файла\n"
    "и не удаляются. Повторная загрузка того же файла ничего не меняет. Строка с ошибкой называется,\n"
    "и тогда не меняется ничего.\n"
    "--out: файл или - (стандартный вывод, по умолчанию). Существующий файл заменяется только с ключом\n"
    "--force; файлы баз данных, файл настроек, устройства и каналы не записываются никогда.\n";

// Reads the whole input, refusing anything larger than a calendar file can be.
std::optional<QByteArray> readInput(const QString &path, QTextStream &err)
{
    // The name used for standard output also means standard input here: "-" reads stdin.
    QFile file;
    const bool opened = path == QStringView(kStandardOutputName) ? file.open(stdin, QIODevice::ReadOnly)
                                                                : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        err << "Не удалось открыть файл " << path << ": " << file.errorString() << '\n';
        return std::nullopt;
    }
    QByteArray input;
    // Each read asks only for what is still needed to reach one byte over the limit, so at most
    // limit+1 bytes are ever held. Example: a file 5 bytes over the limit stops at limit+1 and is
    // refused below. An empty read ends the loop at end of input, and an empty file returns an
    // empty array.
    while (input.size() <= schedules::kMaxCalendarFile) {
        const QByteArray chunk = file.read(schedules::kMaxCalendarFile + 1 - input.size());
        if (chunk.isEmpty())
            break;
        input += chunk;
    }
    if (input.size() > schedules::kMaxCalendarFile) {
        err << path << ": файл больше " << schedules::kMaxCalendarFile / 1024 << " КБ, это не файл календаря\n";
        return std::nullopt;
    }
    return input;
}

// Reads the whole file before the databases are opened, so an unreadable or oversized file fails
// without touching them. It then imports it as the timekeeper chosen by --nick.
int runImport(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    // --nick is optional; missing is set only when the key is given without a value.
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    if (missing) {
        ctx.err << "Ключ --nick требует значение\n";
        return kUsage;
    }
    // Exactly one positional argument, the file or "-", must remain after --nick is taken out.
    if (args.size() != 1) {
        ctx.err << "Укажите один файл календаря (- для стандартного ввода)\n";
        return kUsage;
    }
    const QString path = args.first();
    const auto input = readInput(path, ctx.err);
    if (!input)
        return kFailure;
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        core::Session session = commandSession(*dbs);
        // A false return ends with kFailure; actAsTimekeeper gets ctx.err for its own message.
        if (!actAsTimekeeper(session, nick, ctx.err))
            return kFailure;
        // The result names the years the file covered and the number of changes; an import with no
        // years prints "-".
        const schedules::ImportResult r = schedules::CalendarTransfer(session).importFile(*input);
        QStringList years;
        for (int y : r.years)
            years << QString::number(y);
        ctx.out << "Загружен календарь на " << (years.isEmpty() ? QStringLiteral("-") : years.join(QStringLiteral(", ")))
                << ". Изменений: " << r.changes << '\n';
    } catch (const UserError &e) {
        // Errors in the file's content are reported with the file name in front.
        ctx.err << path << ": " << e.text() << '\n';
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("загрузке календаря")) << '\n';
        return kFailure;
    }
    return kOk;
}

// Exports one year. Output goes to stdout by default; to a file, an existing target is replaced
// only with --force, and the files the session protects are never written.
int runExport(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto year = takeOption(args, QStringLiteral("--year"), &missing);
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (missing) {
        ctx.err << "Ключи --year и --out требуют значение\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    bool ok = false;
    // An absent --year leaves ok false, so a missing year and one outside 1900..9999 both get the
    // same usage message.
    const int y = year ? year->toInt(&ok) : 0;
    if (!ok || y < 1900 || y > 9999) {
        ctx.err << "Укажите год: --year ГГГГ\n";
        return kUsage;
    }
    const QString target = out.value_or(QString::fromUtf16(kStandardOutputName));
    // Opens the databases with OpenFor::Reading, unlike import, which opens them the default way.
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session session = commandSession(*dbs);
        const QByteArray bytes = schedules::CalendarTransfer(session).exportYear(y);
        if (target == QStringView(kStandardOutputName)) {
            // Text already buffered in ctx.out is flushed first, so it comes before the raw
            // calendar bytes that writeStandardOutput writes.
            ctx.out.flush();
            if (!writeStandardOutput(bytes)) {
                ctx.err << "Не удалось записать календарь в стандартный вывод\n";
                return kFailure;
            }
            return kOk;
        }
        OutputFileOptions options;
        // The session's protected files and the --force flag go to writeOutputFile. An existing
        // target without --force comes back as FileExistsError, caught below.
        options.protectedFiles = session.protectedFiles();
        options.replace = force;
        // The path is made absolute before writing, so the printed "Файл:" line names the exact
        // file.
        const QString path = QFileInfo(target).absoluteFilePath();
        writeOutputFile(path, bytes, options);
        ctx.out << "Файл: " << path << '\n';
    } catch (const FileExistsError &e) {
        // The refusal gets a hint that --force replaces the file.
        ctx.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("выгрузке календаря")) << '\n';
        return kFailure;
    }
    return kOk;
}

QString usageText()
{
    return QStringLiteral("Использование:\n"
                          "  tabulon-cli calendar import ФАЙЛ|- [--nick ИМЯ]\n"
                          "  tabulon-cli calendar export --year ГГГГ [--out ФАЙЛ|-] [--force]\n")
           + QString::fromUtf8(kFormatHelp);
}

// Dispatches "import" and "export"; runSubcommand is given usageText for any other input.
int runCalendar(CommandContext &ctx)
{
    return runSubcommand(ctx, {{"import", runImport}, {"export", runExport}}, usageText());
}

// usageText is also passed to the registrar, so the format help is available from the calendar
// command itself.
const Registrar reg(
    QStringLiteral("calendar"),
    QStringLiteral("calendar import ФАЙЛ|- [--nick ИМЯ]   загрузить производственный календарь из текстового файла\n"
                   "  calendar export --year ГГГГ [--out ФАЙЛ|-] [--force]   календарь года в текстовый файл\n"
                   "    (формат файла: calendar --help)"),
    runCalendar, usageText());

} // namespace
} // namespace tabu::cli
