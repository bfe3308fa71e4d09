// tabulon-cli personnel list: the personnel directory's list for administrators' scripts,
// as CSV or a workbook, through the same service and output-file writer as the window.
// tabulon-cli personnel staff-defaults: the runs of the staff schedule window that fill
// positions from the department defaults or set one profession's values everywhere.
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/interaction.h"
#include "core/session.h"
#include "core/startup.h"
#include "core/timekeepers.h"
#include "personnel/contour.h"
#include "personnel/personnel.h"
#include "personnel/personnelexport.h"
#include "personnel/staffdefaults.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFileInfo>

namespace tabu::cli {
namespace {

// Printed in full by runPersonnel: to standard output with exit code kOk for --help, and to the
// error stream with kUsage for a missing or unknown subcommand. The keys listed here have to stay
// in step with what runList and runStaffDefaults actually take from the arguments.
const char *const kUsageText =
    "Использование:\n"
    "  tabulon-cli personnel list [--department N] [--subtree] [--dismissed] [--format csv|xlsx]\n"
    "                             [--out ФАЙЛ|-] [--force]\n"
    "  tabulon-cli [--yes] personnel staff-defaults [--nick НИК] --department N | --all\n"
    "  tabulon-cli personnel staff-defaults [--nick НИК] --profession P [--doors N,N,...]\n"
    "                             [--contour K] [--level 1..32] [--late МИН] [--early МИН] [--absence МИН]\n"
    "Без --dismissed выводятся работающие (все, кроме типа пользователя для уволенных),\n"
    "с --dismissed только уволенные. --department N ограничивает список подразделением N,\n"
    "с --subtree вместе с вложенными. Формат по умолчанию csv (UTF-8), вывод по умолчанию\n"
    "в стандартный вывод (-). Существующий файл заменяется только с ключом --force;\n"
    "файлы баз данных, файл настроек, устройства и каналы не записываются никогда.\n"
    "\n"
    "staff-defaults присваивает должностям штатного расписания реквизиты по умолчанию:\n"
    "--department N — всем должностям подразделения N из его настроек по умолчанию,\n"
    "--all — всем должностям всех подразделений, у которых в настройках указан входной\n"
    "контур (оба варианта спрашивают подтверждение: ключ --yes перед командой);\n"
    "--profession P — всем должностям профессии P во всех подразделениях: двери (номера N\n"
    "таблицы дверей; без --doors ни одной), входной контур (без --contour контур должностей\n"
    "не меняется), уровень доступа (1), допустимые опоздание (5), ранний уход (5) и\n"
    "отсутствие (10) в минутах. Права и запись в протоколе — табельщика с ником --nick\n"
    "(по умолчанию старшего), от имени пользователя системы, запустившего команду.\n";

// Messages of the service as printed lines; questions answered by --yes.
class PrintedInteraction final : public Interaction {
public:
    // Only a reference to the stream is kept, so the interaction must not outlive it. In
    // runStaffDefaults it is a local next to the CommandContext whose error stream it writes to.
    PrintedInteraction(QTextStream &err, bool yes) : err_(err), yes_(yes) {}
    // The level is ignored: information, warnings and errors from the service all come out as the
    // same plain line on the error stream.
    void message(Level, const QString &text) override { err_ << text << '\n'; }
    // The question is echoed together with the answer it gets, so the script's log shows what was
    // decided. Without --yes every confirmation is answered no, and a service step that asks first
    // is declined rather than left waiting.
    bool confirm(const QString &question) override
    {
        err_ << question << (yes_ ? " Да (--yes)\n" : " Нет (подтвердите ключом --yes)\n");
        return yes_;
    }
    // No list choice can be made from the command line, so every choose gets an empty answer and
    // the service has to do without a selection.
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }

private:
    QTextStream &err_;
    // Fixed at construction (from ctx.assumeYes in runStaffDefaults); every confirm returns it
    // unchanged.
    bool yes_;
};

// Builds a personnel::Filter from the keys, opens the databases, loads the rows through
// PersonnelDirectory and writes CSV or workbook bytes either straight to standard output or
// through writeOutputFile. The count of employees goes to whichever stream does not carry the
// data.
int runList(CommandContext &ctx, QStringList args)
{
    // One flag is shared by all three takeOption calls, so the single message below covers
    // whichever key was given without its value.
    bool missing = false;
    const auto dep = takeOption(args, QStringLiteral("--department"), &missing);
    const auto format = takeOption(args, QStringLiteral("--format"), &missing);
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const bool subtree = takeFlag(args, QStringLiteral("--subtree"));
    const bool dismissed = takeFlag(args, QStringLiteral("--dismissed"));
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (missing) {
        ctx.err << "Ключи --department, --format и --out требуют значение\n";
        return kUsage;
    }
    // This comes after every takeOption and takeFlag call, so anything left over is an unknown key
    // or a stray word and is refused.
    if (!noExtraArgs(ctx, args))
        return kUsage;
    personnel::Filter filter;
    // Without --dismissed the selection is Working; with it, only Dismissed. There is no key that
    // lists both.
    filter.select = dismissed ? personnel::Selection::Dismissed : personnel::Selection::Working;
    if (dep) {
        bool ok = false;
        // toInt clears ok on text such as "12a" or on a number too large for an int; "0" and
        // negative codes parse but are refused just below.
        filter.department = dep->toInt(&ok);
        if (!ok || filter.department <= 0) {
            ctx.err << "Некорректный код подразделения: " << *dep << '\n';
            return kUsage;
        }
        filter.mode = personnel::Filter::Mode::Department;
        // The subtree flag is kept only when a department is given; the branch below refuses
        // --subtree on its own instead of ignoring it.
        filter.subtree = subtree;
    } else if (subtree) {
        ctx.err << "Ключ --subtree задаётся вместе с --department\n";
        return kUsage;
    }
    // The comparison is exact and case-sensitive, so "CSV" or "XLSX" is refused with the message
    // below.
    const QString fmt = format.value_or(QStringLiteral("csv"));
    if (fmt != u"csv" && fmt != u"xlsx") {
        ctx.err << "Формат: csv или xlsx\n";
        return kUsage;
    }
    // Without --out the target is kStandardOutputName. A value made only of spaces is refused
    // rather than turned into a file name.
    const QString target = out.value_or(QString::fromUtf16(kStandardOutputName));
    if (target.trimmed().isEmpty()) {
        ctx.err << "Укажите файл: --out ФАЙЛ (- для стандартного вывода)\n";
        return kUsage;
    }
    // The match is exact, so a name with surrounding spaces is treated as a file path, not as
    // standard output.
    const bool toStdout = target == QStringView(kStandardOutputName);

    // Only a department filter with --subtree opens for writing, because that case draws a session
    // number below to keep its rows apart; every other listing opens the databases read-only.
    auto dbs = openDatabases(ctx, filter.subtree && dep ? OpenFor::Writing : OpenFor::Reading);
    if (!dbs)
        return kFailure;
    // When the data goes to standard output, the human-readable lines go to the error stream so
    // they do not mix into the CSV or workbook bytes.
    QTextStream &info = toStdout ? ctx.err : ctx.out;
    try {
        // The session is assembled field by field here; the program folder is the current
        // directory with a trailing slash.
        const Clock &clock = SystemClock::instance();
        core::Session s;
        s.vorta = dbs->vorta.get();
        s.timesheet = dbs->timesheet.get();
        s.ini = &dbs->ini;
        s.clock = &clock;
        s.programFolder = QDir::currentPath() + u'/';
        // Parameters and full department names are read before the directory loads, so the rows
        // can use them.
        s.params = core::readParameters(*s.timesheet);
        core::readFullDepartmentNames(s);
        // The command reads with the senior timekeeper's rights; the session number
        // keeps a subtree filter's rows apart from those of running programs.
        const auto keeper = core::findTimekeeper(s, 1);
        // Without the senior timekeeper there are no rights to read with, so the command stops and
        // points at init.
        if (!keeper) {
            ctx.err << "Старший табельщик (код 1) не найден; выполните tabulon-cli init\n";
            return kFailure;
        }
        s.keeper = *keeper;
        // A session number is drawn only for a department subtree, matching the write-mode open
        // above.
        if (filter.mode == personnel::Filter::Mode::Department && filter.subtree)
            s.sessionId = core::drawSessionNumber(*s.timesheet);
        std::vector<personnel::Employee> rows;
        {
            personnel::PersonnelDirectory dir(s);
            rows = dir.load(filter);
        }
        // The workbook takes today's date from the same clock the session uses; CSV needs no date.
        const QByteArray bytes = fmt == u"csv"
                                     ? personnel::personnelCsv(rows)
                                     : xlsx::workbookBytes(personnel::buildPersonnelWorkbook(rows, clock.today()));
        if (toStdout) {
            // Text already buffered on ctx.out is flushed first, so it comes before the raw bytes
            // instead of landing inside them.
            ctx.out.flush();
            if (!writeStandardOutput(bytes)) {
                ctx.err << "Не удалось записать список в стандартный вывод\n";
                return kFailure;
            }
            // For standard output only the count is reported; there is no file path to name.
            info << "Сотрудников: " << rows.size() << '\n';
            return kOk;
        }
        // The path is made absolute so the closing message names exactly the file that was
        // written.
        const QString path = QFileInfo(target).absoluteFilePath();
        OutputFileOptions options;
        // The session's protected files go to writeOutputFile, which the usage text relies on for
        // never writing database files, the settings file, devices or pipes.
        options.protectedFiles = s.protectedFiles();
        // Without --force an existing file is not replaced; the FileExistsError that follows is
        // caught just below.
        options.replace = force;
        writeOutputFile(path, bytes, options);
        info << "Сотрудников: " << rows.size() << '\n' << "Файл: " << path << '\n';
    } catch (const FileExistsError &e) {
        ctx.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return kFailure;
    } catch (const std::exception &e) {
        // Every other failure is reported through failureText with the context of this action and
        // ends with kFailure.
        ctx.err << failureText(e, QStringLiteral("выборке списка сотрудников")) << '\n';
        return kFailure;
    }
    return kOk;
}

// A whole number within [low, high] from an option, or nothing after telling why.
std::optional<int> numberOption(CommandContext &ctx, const std::optional<QString> &value, const char *key, int low,
                                int high, int fallback)
{
    // An absent option yields the fallback without a range check. For example, no --level keeps
    // values.level as constructed.
    if (!value)
        return fallback;
    bool ok = false;
    const int n = value->toInt(&ok);
    // For --level 33 with range 1..32 this prints the allowed range and returns nothing. Text that
    // toInt cannot parse, including numbers beyond int, ends the same way.
    if (!ok || n < low || n > high) {
        ctx.err << "Ключ " << key << ": целое число от " << low << " до " << high << '\n';
        return std::nullopt;
    }
    return n;
}

// Parses and checks every key before any database is opened, then runs exactly one of three
// service calls: applyDepartment, applyAllDepartments or applyProfession. Confirmations are
// answered by PrintedInteraction from --yes.
int runStaffDefaults(CommandContext &ctx, QStringList args)
{
    // As in runList, one flag collects a missing value from any of the nine keys.
    bool missing = false;
    const auto nick = takeOption(args, QStringLiteral("--nick"), &missing);
    const auto dep = takeOption(args, QStringLiteral("--department"), &missing);
    const auto job = takeOption(args, QStringLiteral("--profession"), &missing);
    const auto doorList = takeOption(args, QStringLiteral("--doors"), &missing);
    const auto contour = takeOption(args, QStringLiteral("--contour"), &missing);
    const auto level = takeOption(args, QStringLiteral("--level"), &missing);
    const auto late = takeOption(args, QStringLiteral("--late"), &missing);
    const auto early = takeOption(args, QStringLiteral("--early"), &missing);
    const auto absence = takeOption(args, QStringLiteral("--absence"), &missing);
    const bool all = takeFlag(args, QStringLiteral("--all"));
    if (missing) {
        ctx.err << "Ключи --nick, --department, --profession, --doors, --contour, --level, --late, --early и "
                   "--absence требуют значение\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    // Exactly one mode is allowed. "--department 3 --all" sums to 2 and none of the three sums to
    // 0; both are refused.
    if (int(dep.has_value()) + int(all) + int(job.has_value()) != 1) {
        ctx.err << "Укажите одно из: --department N, --all, --profession P\n";
        return kUsage;
    }
    // The value keys only mean something with --profession, so with --department or --all they are
    // refused instead of being silently dropped.
    if (!job && (doorList || contour || level || late || early || absence)) {
        ctx.err << "Ключи --doors, --contour, --level, --late, --early и --absence задаются вместе с --profession\n";
        return kUsage;
    }
    // This is the largest int, so the code ranges below exclude only zero and negatives; anything
    // larger already fails toInt.
    constexpr int kMaxCode = 2147483647;
    // The default-constructed values supply the fallbacks for level, late arrival, early departure
    // and absence when their keys are absent.
    personnel::ProfessionDefaults values;
    int department = 0;
    if (dep) {
        // The fallback 0 is never used here, because this branch runs only when --department was
        // given.
        const auto d = numberOption(ctx, dep, "--department", 1, kMaxCode, 0);
        if (!d)
            return kUsage;
        department = *d;
    }
    QList<int> doorNumbers;
    if (job) {
        // All five keys are checked before the combined test, so each bad key prints its own
        // message in a single run.
        const auto p = numberOption(ctx, job, "--profession", 1, kMaxCode, 0);
        const auto l = numberOption(ctx, level, "--level", 1, 32, values.level);
        const auto in = numberOption(ctx, late, "--late", 0, 32767, values.lateArrival);
        const auto out = numberOption(ctx, early, "--early", 0, 32767, values.earlyDeparture);
        const auto ab = numberOption(ctx, absence, "--absence", 0, 32767, values.maxAbsence);
        if (!p || !l || !in || !out || !ab)
            return kUsage;
        values.profession = *p;
        values.level = *l;
        values.lateArrival = *in;
        values.earlyDeparture = *out;
        values.maxAbsence = *ab;
        // Without --contour, values.contour is left as constructed; the check at the database step
        // and the service both go by whether it is set.
        if (contour) {
            const auto k = numberOption(ctx, contour, "--contour", 1, kMaxCode, 0);
            if (!k)
                return kUsage;
            values.contour = *k;
        }
        // Splitting skips empty pieces and trims each one: "3,,5" gives 3 and 5, " 4" gives 4, and
        // no --doors at all gives an empty list. Here a number is only checked for syntax; whether
        // the door exists is checked once the databases are open.
        for (const QString &piece : doorList.value_or(QString()).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            doorNumbers << piece.trimmed().toInt(&ok);
            if (!ok) {
                ctx.err << "Ключ --doors: номера дверей через запятую\n";
                return kUsage;
            }
        }
    }

    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    // Confirmations asked by the service are printed on the error stream and answered from the
    // --yes given before the command.
    PrintedInteraction ui(ctx.err, ctx.assumeYes);
    try {
        // commandSession supplies the database handles; parameters and department names are read
        // before acting as the timekeeper.
        core::Session s = commandSession(*dbs);
        s.params = core::readParameters(*s.timesheet);
        core::readFullDepartmentNames(s);
        // His rights and departments; the records name whoever ran the command.
        if (!actAsTimekeeper(s, nick, ctx.err))
            return kFailure;
        personnel::StaffDefaultsService svc(s);
        if (dep) {
            // A false result ends the command with kFailure, for example after a confirmation that
            // was answered no.
            if (!svc.applyDepartment(department, ui))
                return kFailure;
            ctx.out << "Реквизиты по умолчанию присвоены должностям подразделения " << department << '\n';
        } else if (all) {
            // A negative count marks a refused or failed run; otherwise it is the number of
            // departments updated.
            const int n = svc.applyAllDepartments(ui);
            if (n < 0)
                return kFailure;
            ctx.out << "Подразделений обновлено: " << n << '\n';
        } else {
            // Doors are named by their numbers in the door table; an unknown one is refused
            // rather than dropped from the mask without a word.
            QSet<int> known;
            // The known door numbers come from the service's door table, read in this session.
            for (const personnel::Door &d : svc.doors())
                known.insert(d.n);
            // The first unknown number aborts the command before applyProfession runs, so nothing
            // is written for a partly wrong list.
            for (int n : doorNumbers) {
                if (!known.contains(n)) {
                    ctx.err << "Двери с номером " << n << " нет\n";
                    return kFailure;
                }
                values.doors.insert(n);
            }
            // The contour is checked by a linear scan of ContourService's list; an unknown code
            // ends the command before any position changes.
            if (values.contour) {
                bool exists = false;
                for (const personnel::Contour &c : personnel::ContourService(s).list())
                    exists = exists || c.code == *values.contour;
                if (!exists) {
                    ctx.err << "Входного контура с кодом " << *values.contour << " нет\n";
                    return kFailure;
                }
            }
            const int n = svc.applyProfession(values, ui);
            ctx.out << "Должностей обновлено: " << n << '\n';
        }
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("присвоении реквизитов по умолчанию")) << '\n';
        return kFailure;
    }
    return kOk;
}

// Works on a copy of the arguments, with the first word as the subcommand. With no arguments the
// subcommand is empty and falls through to the usage text on the error stream.
int runPersonnel(CommandContext &ctx)
{
    QStringList args = ctx.args;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == u"list")
        return runList(ctx, args);
    if (sub == u"staff-defaults")
        return runStaffDefaults(ctx, args);
    // Only an exact "--help" counts as a request for help; anything else unrecognised is a usage
    // error.
    const bool help = sub == u"--help";
    (help ? ctx.out : ctx.err) << kUsageText;
    return help ? kOk : kUsage;
}

// The registration object is created at namespace scope, so the command is registered during
// static initialisation; the text is its summary in the general help.
const Registrar
    reg(QStringLiteral("personnel"),
        QStringLiteral(
            "personnel list [--department N] [--subtree] [--dismissed] [--format csv|xlsx] [--out ФАЙЛ|-] [--force]\n"
            "    список сотрудников (подробнее: personnel --help)\n"
            "personnel staff-defaults [--nick НИК] --department N | --all | --profession P [--doors ...] ...\n"
            "    реквизиты по умолчанию для должностей штатного расписания (подробнее: personnel --help)"),
        runPersonnel);

} // namespace
} // namespace tabu::cli
