// tabulon-cli overtime: overtime registrations entered in bulk or handed over by another
// personnel system (a file of the documented format, all lines or none), and their list
// in the same format, through the same service and rules as the windows.
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "core/session.h"
#include "core/timekeepers.h"
#include "deviations/browser.h"
#include "deviations/overtime.h"
#include "deviations/leavepasscsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tabu::cli {
namespace {

const char *const kUsageText =
    "Использование:\n"
    "  tabulon-cli overtime add ФАЙЛ|-\n"
    "  tabulon-cli overtime list [--from ДАТА] [--to ДАТА] [--tabn НОМЕР] [--out ФАЙЛ|-] [--force]\n"
    "add записывает сверхурочные из файла (- для стандартного ввода): UTF-8, поля через \";\",\n"
    "первая строка TABN;DAT;TypeOver;DatBeg;DatEnd;WOrder;Reason. Каждая строка проверяется\n"
    "как при оформлении в окне; при ошибке в любой строке не записывается ничего, а сообщение\n"
    "называет строку. list выводит сверхурочные того же формата с датой учета в периоде\n"
    "(по умолчанию интервал просмотра из файла настроек), в стандартный вывод или в файл;\n"
    "существующий файл заменяется только с ключом --force. Даты: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД.\n";

// Reads the whole file, or the standard input for "-".
std::optional<QByteArray> readInput(CommandContext &ctx, const QString &name)
{
    QFile f;
    if (name == u"-") {
        if (!f.open(stdin, QIODevice::ReadOnly)) {
            ctx.err << "Не удалось прочитать стандартный ввод\n";
            return std::nullopt;
        }
    } else {
        f.setFileName(name);
        if (!QFileInfo(name).isFile() || !f.open(QIODevice::ReadOnly)) {
            ctx.err << "Не удалось открыть файл " << name << '\n';
            return std::nullopt;
        }
    }
    return f.readAll();
}

// The session the command works in: the senior timekeeper's rights, and the user who runs
// it as the operator of the protocol records.
std::optional<core::Session> commandSession(CommandContext &ctx, Databases &dbs)
{
    core::Session s;
    s.vorta = dbs.vorta.get();
    s.timesheet = dbs.timesheet.get();
    s.ini = &dbs.ini;
    s.clock = &SystemClock::instance();
    s.programFolder = QDir::currentPath() + u'/';
    const auto keeper = core::findTimekeeper(s, 1);
    if (!keeper) {
        ctx.err << "Старший табельщик (код 1) не найден; выполните tabulon-cli init\n";
        return std::nullopt;
    }
    s.keeper = *keeper;
    const core::Actor actor = commandLineActor();
    s.keeper.fullName = actor.fullName;
    s.keeper.nick = actor.nick;
    s.hostName = actor.host;
    return s;
}

int runAdd(CommandContext &ctx, QStringList args)
{
    if (args.size() != 1) {
        ctx.err << kUsageText;
        return kUsage;
    }
    const auto data = readInput(ctx, args.front());
    if (!data)
        return kFailure;
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        auto s = commandSession(ctx, *dbs);
        if (!s)
            return kFailure;
        const int n = deviations::OvertimeService(*s).importCsv(*data);
        ctx.out << "Записано сверхурочных: " << n << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("записи сверхурочных")) << '\n';
        return kFailure;
    }
    return kOk;
}

int runList(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    const auto tabn = takeOption(args, QStringLiteral("--tabn"), &missing);
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (missing) {
        ctx.err << "Ключи --from, --to, --tabn и --out требуют значение\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    std::optional<Moment> d1, d2;
    if (from && !(d1 = deviations::parseCsvMoment(*from))) {
        ctx.err << "Некорректная дата: " << *from << '\n';
        return kUsage;
    }
    if (to && !(d2 = deviations::parseCsvMoment(*to))) {
        ctx.err << "Некорректная дата: " << *to << '\n';
        return kUsage;
    }
    const QString target = out.value_or(QString::fromUtf16(kStandardOutputName));
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        auto s = commandSession(ctx, *dbs);
        if (!s)
            return kFailure;
        const deviations::ViewInterval view = deviations::defaultViewInterval(dbs->ini, s->clock->today());
        const Moment begin = d1.value_or(view.begin()).startOfDay();
        const Moment end = d2.value_or(view.end()).startOfDay();
        std::optional<int> userId;
        if (tabn)
            userId = deviations::employeeByTabn(*s, *tabn).userId;
        const QByteArray bytes = deviations::OvertimeService(*s).exportCsv(begin, end, userId);
        if (target == QStringView(kStandardOutputName)) {
            ctx.out.flush();
            if (!writeStandardOutput(bytes)) {
                ctx.err << "Не удалось записать список в стандартный вывод\n";
                return kFailure;
            }
            return kOk;
        }
        OutputFileOptions options;
        options.protectedFiles = s->protectedFiles();
        options.replace = force;
        const QString path = QFileInfo(target).absoluteFilePath();
        writeOutputFile(path, bytes, options);
        ctx.out << "Файл: " << path << '\n';
    } catch (const FileExistsError &e) {
        ctx.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("выборке сверхурочных")) << '\n';
        return kFailure;
    }
    return kOk;
}

int runOvertime(CommandContext &ctx)
{
    QStringList args = ctx.args;
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    if (sub == u"add")
        return runAdd(ctx, args);
    if (sub == u"list")
        return runList(ctx, args);
    const bool help = sub == u"--help";
    (help ? ctx.out : ctx.err) << kUsageText;
    return help ? kOk : kUsage;
}

const Registrar reg(QStringLiteral("overtime"),
                    QStringLiteral("overtime add ФАЙЛ|- | overtime list [--from ДАТА] [--to ДАТА] [--tabn НОМЕР] [--out ФАЙЛ|-]\n"
                                   "    сверхурочные (подробнее: overtime --help)"),
                    runOvertime);

} // namespace
} // namespace tabu::cli
