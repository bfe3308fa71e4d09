// tabulon-cli absence add | list: absences for valid reasons entered in bulk or brought in
// from another HR system as CSV, and listed in the same form, through the same service
// (checks, rights, protocol records) as the register window.
#include "apps/cli/common.h"
#include "base/errors.h"
#include "base/files.h"
#include "core/session.h"
#include "deviations/absence.h"
#include "deviations/absenceimport.h"

#include <QFile>
#include <QFileInfo>

namespace tabu::cli {
namespace {

// Full help text, passed both to runSubcommand for the add and list dispatch and to the Registrar
// as the text shown for --help.
const char *const kUsageText =
    "Использование:\n"
    "  tabulon-cli absence add --file ФАЙЛ|- [--nick ТАБЕЛЬЩИК]\n"
    "  tabulon-cli absence add --tabn НОМЕР --type ТИП --from ДАТА [--to ДАТА] [--comment ТЕКСТ]\n"
    "                          [--nick ТАБЕЛЬЩИК]\n"
    "  tabulon-cli absence list --from ДАТА --to ДАТА [--tabn НОМЕР] [--out ФАЙЛ|-] [--force]\n"
    "Файл CSV (UTF-8 или Windows-1251), первая строка - заголовок, разделитель ; или ,:\n"
    "  tabn;type;start;end;comment\n"
    "  1024;ОТ;01.07.2024;28.07.2024;ежегодный отпуск\n"
    "tabn - табельный номер, type - краткое наименование типа исключения или его код, даты\n"
    "ДД.ММ.ГГГГ или ГГГГ-ММ-ДД, пустой end - отсутствие без даты окончания. Файл принимается\n"
    "целиком или не принимается вовсе: ошибка в любой строке называет её номер, и ничего не\n"
    "сохраняется. Каждое отсутствие записывается в протокол работы.\n"
    "Команда действует с правами табельщика --nick (по умолчанию старшего табельщика).\n"
    "list выводит отсутствия, действующие хотя бы в один день интервала, в том же формате.\n"
    "Существующий файл заменяется только с ключом --force.\n";

// Reads the whole CSV from a file, or from stdin when the path equals kStandardOutputName. Returns
// nullopt, after writing the reason to err, when the file cannot be opened or holds more than
// kMaxAbsenceFile bytes.
std::optional<QByteArray> readInput(const QString &path, QTextStream &err)
{
    QFile file;
    const bool opened = path == QStringView(kStandardOutputName)
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        err << "Не удалось открыть файл " << path << ": " << file.errorString() << '\n';
        return std::nullopt;
    }
    QByteArray input;
    // In total this reads at most one byte past the limit, because each request asks only for what
    // is left up to kMaxAbsenceFile + 1. For example, with a limit of 100 and 60 bytes already
    // read, the next read asks for 41; if all 41 arrive, the size is 101 and the loop ends. An
    // empty chunk ends the loop at end of input.
    while (input.size() <= deviations::kMaxAbsenceFile) {
        const QByteArray chunk = file.read(deviations::kMaxAbsenceFile + 1 - input.size());
        if (chunk.isEmpty())
            break;
        input += chunk;
    }
    if (input.size() > deviations::kMaxAbsenceFile) {
        // Integer division gives whole megabytes, so a limit that is not a multiple of 1 MiB is
        // shown rounded down.
        err << path << ": файл больше " << deviations::kMaxAbsenceFile / (1024 * 1024) << " МБ\n";
        return std::nullopt;
    }
    return input;
}

// Enters either one absence described by options or a whole CSV file, acting as the timekeeper
// given by --nick, and prints the count entered. Returns kUsage on bad arguments and kFailure when
// the input, the databases, the rights or the import fail.
int runAdd(CommandContext &ctx, QStringList args)
{
    // All keys are taken out of args first, so that noExtraArgs sees only what is left over.
    bool missing = false;
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    const auto file = takeOption(args, QStringLiteral("--file"), &missing);
    const auto tabn = takeOption(args, QStringLiteral("--tabn"), &missing);
    const auto type = takeOption(args, QStringLiteral("--type"), &missing);
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    const auto comment = takeOption(args, QStringLiteral("--comment"), &missing);
    if (missing) {
        ctx.err << "Ключи --nick, --file, --tabn, --type, --from, --to и --comment требуют значение\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    // A key given with an empty value still counts, so an empty --to or --comment selects the
    // single form and cannot be combined with --file.
    const bool single = tabn || type || from || to || comment;
    // Exactly one form is allowed: giving both --file and a single-absence key, or giving neither,
    // is a usage error.
    if (file.has_value() == single) {
        ctx.err << "Укажите либо --file, либо --tabn, --type и --from\n";
        return kUsage;
    }
    deviations::AbsenceCsvRow row;
    std::optional<QByteArray> input;
    if (single) {
        if (!tabn || !type || !from) {
            ctx.err << "Для одного отсутствия нужны --tabn, --type и --from\n";
            return kUsage;
        }
        const auto start = deviations::parseDay(*from);
        // A blank --to means an absence with no end date. A non-blank --to that fails to parse
        // leaves end empty, and the check below reports it as a bad date, so it is not stored as
        // an open-ended absence.
        const auto end = to && !to->trimmed().isEmpty() ? deviations::parseDay(*to) : std::nullopt;
        if (!start || (to && !to->trimmed().isEmpty() && !end)) {
            ctx.err << "Даты: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД\n";
            return kUsage;
        }
        row.tabn = tabn->trimmed();
        row.type = type->trimmed();
        row.start = *start;
        row.end = end;
        row.comment = comment.value_or(QString());
    } else {
        input = readInput(*file, ctx.err);
        if (!input)
            return kFailure;
    }
    // The databases are opened only after the arguments and the input file have been checked, so
    // usage errors never touch them.
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        core::Session session = commandSession(*dbs);
        if (!actAsTimekeeper(session, nick, ctx.err))
            return kFailure;
        // The single absence goes to importAbsenceRows as a one-row list; a file goes to
        // importAbsences as raw bytes, to be parsed there.
        const int n = single ? deviations::importAbsenceRows(session, {row})
                             : deviations::importAbsences(session, *input);
        ctx.out << "Внесено отсутствий: " << n << '\n';
    } catch (const UserError &e) {
        // For a file, the error is prefixed with the file name so that the message reads as a
        // location in that file.
        if (file)
            ctx.err << *file << ": ";
        ctx.err << e.text() << '\n';
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("вводе отсутствий")) << '\n';
        return kFailure;
    }
    return kOk;
}

// Lists the absences that overlap the interval from --from to --to, for all employees or for those
// whose TABN_REAL matches --tabn. The list is written as CSV to a file or to stdout.
int runList(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    const auto tabn = takeOption(args, QStringLiteral("--tabn"), &missing);
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (missing) {
        ctx.err << "Ключи --from, --to, --tabn, --out и --nick требуют значение\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    // Both dates are required; a key that is absent, or that fails to parse, leaves its day empty
    // and gives the same usage message.
    const auto d1 = from ? deviations::parseDay(*from) : std::nullopt;
    const auto d2 = to ? deviations::parseDay(*to) : std::nullopt;
    if (!d1 || !d2) {
        ctx.err << "Укажите интервал: --from ДАТА --to ДАТА (ДД.ММ.ГГГГ или ГГГГ-ММ-ДД)\n";
        return kUsage;
    }
    // Without --out the list goes to standard output; an --out made only of spaces is refused.
    const QString target = out.value_or(QString::fromUtf16(kStandardOutputName));
    if (target.trimmed().isEmpty()) {
        ctx.err << "Укажите файл: --out ФАЙЛ (- для стандартного вывода)\n";
        return kUsage;
    }
    const bool toStdout = target == QStringView(kStandardOutputName);
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    // When the CSV goes to standard output, the status lines go to the error stream so that they
    // do not mix with the data.
    QTextStream &info = toStdout ? ctx.err : ctx.out;
    try {
        core::Session session = commandSession(*dbs);
        if (!actAsTimekeeper(session, nick, ctx.err))
            return kFailure;
        deviations::AbsenceService service(session);
        std::vector<deviations::Absence> list;
        if (tabn) {
            // Several PERSONNEL rows can share one TABN_REAL; the absences of every matching
            // USER_ID are gathered into one list. An unknown number is reported as an error rather
            // than giving an empty list.
            db::Query q(*session.vorta, QStringLiteral("select USER_ID from PERSONNEL where TABN_REAL = :pTab"));
            q.bind(QStringLiteral(":pTab"), tabn->trimmed()).exec();
            bool any = false;
            while (q.next()) {
                any = true;
                for (auto &a : service.ofEmployee(int(q.integer(0)), *d1, *d2))
                    list.push_back(std::move(a));
            }
            if (!any) {
                ctx.err << "Сотрудник с таб.№ " << tabn->trimmed() << " не найден!\n";
                return kFailure;
            }
        } else {
            list = service.all(*d1, *d2);
        }
        const QByteArray bytes = deviations::absenceCsv(session, list);
        if (toStdout) {
            // Text already queued on ctx.out is flushed before the raw bytes are written, so that
            // the two appear in order.
            ctx.out.flush();
            if (!writeStandardOutput(bytes)) {
                ctx.err << "Не удалось записать список в стандартный вывод\n";
                return kFailure;
            }
        } else {
            const QString path = QFileInfo(target).absoluteFilePath();
            OutputFileOptions options;
            // The session's protected files and the --force flag govern whether writeOutputFile
            // may overwrite; an existing file without --force arrives below as FileExistsError.
            options.protectedFiles = session.protectedFiles();
            options.replace = force;
            writeOutputFile(path, bytes, options);
            info << "Файл: " << path << '\n';
        }
        info << "Отсутствий: " << list.size() << '\n';
    } catch (const FileExistsError &e) {
        ctx.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("выборке отсутствий")) << '\n';
        return kFailure;
    }
    return kOk;
}

int runAbsence(CommandContext &ctx)
{
    // Dispatches on the first argument, add or list, with kUsageText as the help.
    return runSubcommand(ctx, {{"add", runAdd}, {"list", runList}}, QString::fromUtf8(kUsageText));
}

const Registrar reg(QStringLiteral("absence"),
                    QStringLiteral("absence add --file ФАЙЛ|- | --tabn N --type ТИП --from ДАТА [--to ДАТА] ...\n"
                                   "absence list --from ДАТА --to ДАТА [--tabn N] [--out ФАЙЛ|-]\n"
                                   "    отсутствия по уважительным причинам (подробнее: absence --help)"),
                    runAbsence, QString::fromUtf8(kUsageText));

} // namespace
} // namespace tabu::cli
