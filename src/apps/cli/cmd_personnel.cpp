// tabulon-cli personnel list: the personnel directory's list for administrators' scripts,
// as CSV or a workbook, through the same service and output-file writer as the window.
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "core/session.h"
#include "core/startup.h"
#include "core/timekeepers.h"
#include "personnel/personnel.h"
#include "personnel/personnelexport.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFileInfo>

namespace tabu::cli {
namespace {

const char *const kUsageText =
    "Использование:\n"
    "  tabulon-cli personnel list [--department N] [--subtree] [--dismissed] [--format csv|xlsx]\n"
    "                             [--out ФАЙЛ|-] [--force]\n"
    "Без --dismissed выводятся работающие (все, кроме типа пользователя для уволенных),\n"
    "с --dismissed только уволенные. --department N ограничивает список подразделением N,\n"
    "с --subtree вместе с вложенными. Формат по умолчанию csv (UTF-8), вывод по умолчанию\n"
    "в стандартный вывод (-). Существующий файл заменяется только с ключом --force;\n"
    "файлы баз данных, файл настроек, устройства и каналы не записываются никогда.\n";

int runList(CommandContext &ctx, QStringList args)
{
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
    if (!noExtraArgs(ctx, args))
        return kUsage;
    personnel::Filter filter;
    filter.select = dismissed ? personnel::Selection::Dismissed : personnel::Selection::Working;
    if (dep) {
        bool ok = false;
        filter.department = dep->toInt(&ok);
        if (!ok || filter.department <= 0) {
            ctx.err << "Некорректный код подразделения: " << *dep << '\n';
            return kUsage;
        }
        filter.mode = personnel::Filter::Mode::Department;
        filter.subtree = subtree;
    } else if (subtree) {
        ctx.err << "Ключ --subtree задаётся вместе с --department\n";
        return kUsage;
    }
    const QString fmt = format.value_or(QStringLiteral("csv"));
    if (fmt != u"csv" && fmt != u"xlsx") {
        ctx.err << "Формат: csv или xlsx\n";
        return kUsage;
    }
    const QString target = out.value_or(QString::fromUtf16(kStandardOutputName));
    if (target.trimmed().isEmpty()) {
        ctx.err << "Укажите файл: --out ФАЙЛ (- для стандартного вывода)\n";
        return kUsage;
    }
    const bool toStdout = target == QStringView(kStandardOutputName);

    auto dbs = openDatabases(ctx, filter.subtree && dep ? OpenFor::Writing : OpenFor::Reading);
    if (!dbs)
        return kFailure;
    QTextStream &info = toStdout ? ctx.err : ctx.out;
    try {
        const Clock &clock = SystemClock::instance();
        core::Session s;
        s.vorta = dbs->vorta.get();
        s.timesheet = dbs->timesheet.get();
        s.ini = &dbs->ini;
        s.clock = &clock;
        s.programFolder = QDir::currentPath() + u'/';
        s.params = core::readParameters(*s.timesheet);
        core::readFullDepartmentNames(s);
        // The command reads with the senior timekeeper's rights; the session number
        // keeps a subtree filter's rows apart from those of running programs.
        const auto keeper = core::findTimekeeper(s, 1);
        if (!keeper) {
            ctx.err << "Старший табельщик (код 1) не найден; выполните tabulon-cli init\n";
            return kFailure;
        }
        s.keeper = *keeper;
        if (filter.mode == personnel::Filter::Mode::Department && filter.subtree)
            s.sessionId = core::drawSessionNumber(*s.timesheet);
        std::vector<personnel::Employee> rows;
        {
            personnel::PersonnelDirectory dir(s);
            rows = dir.load(filter);
        }
        const QByteArray bytes = fmt == u"csv"
                                     ? personnel::personnelCsv(rows)
                                     : xlsx::workbookBytes(personnel::buildPersonnelWorkbook(rows, clock.today()));
        if (toStdout) {
            ctx.out.flush();
            if (!writeStandardOutput(bytes)) {
                ctx.err << "Не удалось записать список в стандартный вывод\n";
                return kFailure;
            }
            info << "Сотрудников: " << rows.size() << '\n';
            return kOk;
        }
        const QString path = QFileInfo(target).absoluteFilePath();
        OutputFileOptions options;
        options.protectedFiles = s.protectedFiles();
        options.replace = force;
        writeOutputFile(path, bytes, options);
        info << "Сотрудников: " << rows.size() << '\n' << "Файл: " << path << '\n';
    } catch (const FileExistsError &e) {
        ctx.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("выборке списка сотрудников")) << '\n';
        return kFailure;
    }
    return kOk;
}

int runPersonnel(CommandContext &ctx)
{
    QStringList args = ctx.args;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == u"list")
        return runList(ctx, args);
    const bool help = sub == u"--help";
    (help ? ctx.out : ctx.err) << kUsageText;
    return help ? kOk : kUsage;
}

const Registrar
    reg(QStringLiteral("personnel"),
        QStringLiteral(
            "personnel list [--department N] [--subtree] [--dismissed] [--format csv|xlsx] [--out ФАЙЛ|-] [--force]\n"
            "    список сотрудников (подробнее: personnel --help)"),
        runPersonnel);

} // namespace
} // namespace tabu::cli
