// tabulon-cli report t13: the timesheet form T-13 of a department and month.

#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/helpers.h"
#include "base/settings.h"
#include "core/timekeepers.h"
#include "reports/t13.h"
#include "xlsx/reportpath.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFileInfo>

namespace tabu::cli {
namespace {

const char kUsageText[] =
    "Использование: tabulon-cli report t13 --department КОД --month ГГГГ-ММ [--brigade КОД] [--subtree]\n"
    "       [--employee КОД] [--out ФАЙЛ|ПАПКА] [--force]\n"
    "Без --out файл пишется в папку отчетов (или в текущую папку) под именем формы;\n"
    "существующий файл заменяется только с ключом --force.\n";

std::optional<Moment> parseMonth(const QString &text)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2)
        return std::nullopt;
    bool okY = false, okM = false;
    const int y = parts[0].toInt(&okY), m = parts[1].toInt(&okM);
    if (!okY || !okM || m < 1 || m > 12 || y < 1900 || y > 9999)
        return std::nullopt;
    return Moment::fromYmd(y, m, 1);
}

std::optional<int> parseCode(CommandContext &ctx, const std::optional<QString> &text, const char *what)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int v = text->toInt(&ok);
    if (!ok || v <= 0) {
        ctx.err << "Некорректный код " << what << ": " << *text << '\n';
        return -1;
    }
    return v;
}

int runT13(CommandContext &ctx)
{
    QStringList args = ctx.args;
    bool missing = false;
    const auto dep = takeOption(args, QStringLiteral("--department"), &missing);
    const auto month = takeOption(args, QStringLiteral("--month"), &missing);
    const auto brigade = takeOption(args, QStringLiteral("--brigade"), &missing);
    const auto employee = takeOption(args, QStringLiteral("--employee"), &missing);
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const bool subtree = takeFlag(args, QStringLiteral("--subtree"));
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (missing || !dep || !month) {
        ctx.err << kUsageText;
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    const auto mon = parseMonth(*month);
    if (!mon) {
        ctx.err << "Некорректный месяц: " << *month << " (нужно ГГГГ-ММ)\n";
        return kUsage;
    }
    const auto depCode = parseCode(ctx, dep, "подразделения");
    const auto brigCode = parseCode(ctx, brigade, "бригады");
    const auto userCode = parseCode(ctx, employee, "сотрудника");
    if (depCode == -1 || brigCode == -1 || userCode == -1)
        return kUsage;
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        s.vorta = dbs->vorta.get();
        s.timesheet = dbs->timesheet.get();
        s.ini = &dbs->ini;
        s.clock = &SystemClock::instance();
        s.programFolder = QDir::currentPath() + u'/';
        s.reportFolder = ini::reportFolder(dbs->ini);
        reports::MonthSheetRequest r;
        r.department = *depCode;
        r.month = *mon;
        r.subtree = subtree;
        r.brigade = brigCode;
        r.employee = userCode;
        r.sortByName = ini::readText(dbs->ini, ini::kReports, QStringLiteral("Сортировка")).trimmed() == u"FIO";
        const reports::MonthSheet m = reports::loadMonthSheet(s, r);
        reports::T13Options o;
        o.codes = reports::FormCodes::read(s);
        o.today = s.clock->today();
        const xlsx::Workbook book = reports::buildT13(m, o);
        const QString base =
            reports::t13BaseName(m, userCode && !m.employees.empty() ? m.employees.front().fullName() : QString());
        QString path;
        if (out && !QFileInfo(*out).isDir())
            path = QFileInfo(*out).absoluteFilePath();
        else
            path = xlsx::reportPath(out ? *out : reports::reportFolder(s), base, QStringLiteral("xlsx"),
                                    &DelForbidSimbol);
        OutputFileOptions options;
        options.protectedFiles = s.protectedFiles();
        options.replace = force;
        xlsx::writeWorkbook(book, path, options);
        ctx.out << "Файл: " << path << '\n';
    } catch (const FileExistsError &e) {
        ctx.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("создании табеля Т-13")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("t13"),
                          QStringLiteral("t13 --department N --month YYYY-MM [--brigade B] [--subtree] [--employee U] "
                                         "--out FILE|DIR [--force]"),
                          runT13);

} // namespace
} // namespace tabu::cli
