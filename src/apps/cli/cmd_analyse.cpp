/*
 * Implements the analyse command, which runs the day analysis of one employee in one of two modes.
 * Given --employee and --date, it loads that employee-day from the databases through the
 * department-day loader, calculates it with calculateEmployeeDay and prints the result as JSON,
 * optionally writing the analysed input with --dump. Given a JSON file or -, it reads the day from
 * that input and prints what analyseJson returns. --trace is passed to the analysis in both modes.
 */
#include "apps/cli/command.h"
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "core/session.h"
#include "core/timekeepers.h"
#include "timesheet/analysejson.h"
#include "timesheet/dayloader.h"
#include "timesheet/departmentday.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

using namespace tabu;

// One employee-day loaded from the databases through the loader of the department day
// and calculated by the same function; prints what the analysis got and returned, and
// can write its input as the JSON file that `analyse FILE` takes.
int analyseEmployee(cli::CommandContext &c, int userId, Moment day, bool trace, const std::optional<QString> &dump,
                    bool force)
{
    auto dbs = cli::openDatabases(c, cli::OpenFor::Reading);
    if (!dbs)
        return cli::kFailure;
    try {
        // The session is built field by field from the opened databases, with the system clock and
        // the current directory as the program folder; no timekeeper is set here.
        core::Session s;
        s.vorta = dbs->vorta.get();
        s.timesheet = dbs->timesheet.get();
        s.ini = &dbs->ini;
        s.clock = &SystemClock::instance();
        s.programFolder = QDir::currentPath() + u'/';
        const std::vector<int> deps = timesheet::employeeDepartments(s, userId, day);
        if (deps.empty()) {
            c.err << "Сотрудник " << userId << " не числится ни в одном подразделении на " << day.toShortDate() << '\n';
            return cli::kFailure;
        }
        // An employee listed in several departments on that day is analysed only in the first
        // department that employeeDepartments returns.
        const int dep = deps.front();
        timesheet::DepartmentDay d = timesheet::loadDepartmentDay(s, dep, day, userId);
        if (d.employees.empty()) {
            c.err << "Сотрудник " << userId << " не найден\n";
            return cli::kFailure;
        }
        // The department's timesheet for the month of the day supplies CodTab to the calculation
        // context and the table code to the header line.
        const timesheet::DepTab tab = timesheet::FindDepTab(*s.timesheet, dep, timesheet::monthOf(day), QString(),
                                                            false);
        d.ctx.CodTab = tab.CdTab;
        const timesheet::EmployeeDayInput &e = d.employees.front();
        const timesheet::EmployeeDayOutcome o = timesheet::calculateEmployeeDay(d.ctx, e, trace);
        c.err << e.fio << " (таб.№ " << e.tabn << "), подразделение " << dep << " \"" << d.ctx.departmentName
              << "\", табель " << tab.CdTab << '\n';
        if (!o.contourNote.isEmpty())
            c.err << "Входной контур: " << o.contourNote << '\n';
        for (const timesheet::DiaryEntry &x : o.errors)
            c.err << "Ошибка: " << x.text << '\n';
        // No analysis took place: the employee is left out of the calculation, the day is set by
        // an absence, or there is no planned day. Only the first case returns kFailure. In all
        // three cases no dump file is written.
        if (!o.analysed) {
            c.err << (o.leftOut ? "Сотрудник не рассчитывается в этот день"
                                : (e.absence.code != 0 ? "День определен отсутствием, события не анализируются"
                                                       : "Планового дня нет, события не анализируются"))
                  << '\n';
            if (dump)
                c.err << "Файл дня не записан: анализа не было\n";
            return o.leftOut ? cli::kFailure : cli::kOk;
        }
        // Only the analysis JSON goes to standard output, plus the dump when - is given; every
        // descriptive line goes to the error stream.
        c.out << QString::fromUtf8(timesheet::analyseOutputJson(*o.analysed, *o.analysis, trace));
        if (dump) {
            const QByteArray bytes = timesheet::analyseInputJson(*o.analysed);
            // With --dump -, the input JSON follows the analysis output on stdout, and c.out is
            // flushed first so that the two arrive in that order.
            if (*dump == QStringView(kStandardOutputName)) {
                c.out.flush();
                if (!writeStandardOutput(bytes))
                    return cli::kFailure;
            } else {
                OutputFileOptions options;
                options.protectedFiles = s.protectedFiles();
                options.replace = force;
                writeOutputFile(QFileInfo(*dump).absoluteFilePath(), bytes, options);
                c.err << "Файл дня: " << QFileInfo(*dump).absoluteFilePath() << '\n';
            }
        }
    } catch (const FileExistsError &e) {
        c.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return cli::kFailure;
    } catch (const std::exception &e) {
        c.err << failureText(e, QStringLiteral("анализе дня сотрудника")) << '\n';
        return cli::kFailure;
    }
    return cli::kOk;
}

// Any of --employee, --date or --dump selects the database mode; otherwise the remaining arguments
// name one JSON file.
int runAnalyse(cli::CommandContext &c)
{
    QStringList args = c.args;
    bool missing = false;
    const auto employee = cli::takeOption(args, QStringLiteral("--employee"), &missing);
    const auto date = cli::takeOption(args, QStringLiteral("--date"), &missing);
    const auto dump = cli::takeOption(args, QStringLiteral("--dump"), &missing);
    const bool force = cli::takeFlag(args, QStringLiteral("--force"));
    if (missing) {
        c.err << "Ключу не хватает значения\n";
        return cli::kUsage;
    }
    if (employee || date || dump) {
        bool trace = cli::takeFlag(args, QStringLiteral("--trace"));
        if (!cli::noExtraArgs(c, args))
            return cli::kUsage;
        bool ok = false;
        const int id = employee ? employee->toInt(&ok) : 0;
        const auto day = date ? Moment::parse(*date) : std::nullopt;
        // The id must be a positive integer and the date a whole day; a date that carries a
        // nonzero time of day is refused along with a missing one.
        if (!ok || id <= 0 || !day || !day->timeOfDay().isZero()) {
            c.err << "Укажите --employee КОД и --date ГГГГ-ММ-ДД\n";
            return cli::kUsage;
        }
        return analyseEmployee(c, id, *day, trace, dump, force);
    }

    QString path;
    bool trace = false;
    // In file mode only --trace and a single path are accepted; a lone - means standard input, and
    // a second path or any other key is an unknown argument.
    for (const QString &a : args) {
        if (a == u"--trace") {
            trace = true;
        } else if (path.isEmpty() && (a == u"-" || !a.startsWith(u"--"))) {
            path = a;
        } else {
            c.err << "Неизвестный аргумент: " << a << '\n';
            return cli::kUsage;
        }
    }
    if (path.isEmpty()) {
        c.err << "Укажите файл дня (JSON) или - для стандартного ввода\n";
        return cli::kUsage;
    }

    QFile file;
    const bool opened = path == u"-" ? file.open(stdin, QIODevice::ReadOnly)
                                     : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        c.err << "Не удалось открыть файл " << path << ": " << file.errorString() << '\n';
        return cli::kFailure;
    }
    // A day of one employee is a few kilobytes; anything near the limit is not one.
    constexpr qint64 kMaxInput = 16 * 1024 * 1024;
    QByteArray input;
    // Reads at most kMaxInput + 1 bytes, so a larger input is recognised without reading it to the
    // end; an empty chunk ends the loop at end of input.
    while (input.size() <= kMaxInput) {
        const QByteArray chunk = file.read(kMaxInput + 1 - input.size());
        if (chunk.isEmpty())
            break;
        input += chunk;
    }
    if (input.size() > kMaxInput) {
        c.err << path << ": файл больше " << kMaxInput / (1024 * 1024) << " МБ, это не файл одного дня\n";
        return cli::kFailure;
    }
    try {
        c.out << QString::fromUtf8(timesheet::analyseJson(input, trace));
    } catch (const UserError &e) {
        c.err << path << ": " << e.text() << '\n';
        return cli::kFailure;
    }
    return cli::kOk;
}

const cli::Registrar reg(
    QStringLiteral("analyse"),
    QStringLiteral(
        "analyse ФАЙЛ.json|- [--trace] | analyse --employee КОД --date ГГГГ-ММ-ДД [--trace] [--dump ФАЙЛ|- [--force]]"
        "  анализ дня сотрудника: входы-выходы против графика"),
    runAnalyse);

} // namespace
