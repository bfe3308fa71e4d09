// tabulon-cli report secondjobs: the monthly second-job timesheet of a department (or its
// sub-tree) or of one employee, written as .xlsx, through the same service as the window.
#include "apps/cli/command.h"
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/settings.h"
#include "base/version.h"
#include "core/session.h"
#include "core/timekeepers.h"
#include "db/database.h"
#include "deviations/leavepassday.h"
#include "deviations/secondjobsheet.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tabu::cli {
namespace {

// Builds the monthly second-job timesheet of a department, its sub-tree, or one employee chosen by
// personnel number, and writes it through deviations::writeSecondJobSheet. Unlike the other report
// commands, it fills the session fields by hand and requires timekeeper 1. Contour and department
// default to values stored in the ini report section. PrintedInteraction carries the writer's
// messages, parseMonth turns the --month text into the month's first day, and runSecondJobs ties
// these together and prints the result.
const char *const kUsageText =
    "Использование:\n"
    "  tabulon-cli report secondjobs --month ГГГГ-ММ [--department N [--subtree] | --tabn НОМЕР]\n"
    "                                [--contour K] --out ФАЙЛ|ПАПКА [--force]\n"
    "Табель на совместительство за месяц: время в пределах входного контура K (по умолчанию\n"
    "последний выбранный, \"Совместители контур\") в интервалах оформленной работы по\n"
    "совместительству. Подразделение N (по умолчанию \"Совместители отдел\"), с --subtree\n"
    "вместе с подчиненными, или один сотрудник с табельным номером --tabn. В папку файл\n"
    "пишется под именем \"Табель на совместительство за <месяц> <год> <имя>.xlsx\";\n"
    "существующий файл заменяется только с ключом --force. Замечания по ходу составления\n"
    "выводятся построчно.\n";

class PrintedInteraction final : public Interaction {
public:
    explicit PrintedInteraction(QTextStream &err) : err_(err) {}
    void message(Level, const QString &text) override { err_ << text << '\n'; }
    bool confirm(const QString &question) override
    {
        err_ << question << " Нет (замена файла: ключ --force)\n";
        return false;
    }
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }

private:
    QTextStream &err_;
};

std::optional<Moment> parseMonth(const QString &text)
{
    // Matches exactly four digits, a hyphen and two digits after trimming spaces; the month part
    // is not range-checked here but passed on to Moment::fromYmd.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int y = m.captured(1).toInt(), mo = m.captured(2).toInt();
    // Years outside 2000..3000 inclusive give no month, which the caller reports as a missing
    // period.
    if (y < 2000 || y > 3000)
        return std::nullopt;
    return Moment::fromYmd(y, mo, 1);
}

int runSecondJobs(CommandContext &ctx)
{
    QStringList args = ctx.args;
    // --help anywhere in the arguments prints the usage to the output stream and succeeds without
    // parsing the rest.
    if (args.contains(QStringLiteral("--help"))) {
        ctx.out << kUsageText;
        return kOk;
    }
    bool missing = false;
    const auto month = takeOption(args, QStringLiteral("--month"), &missing);
    const auto dep = takeOption(args, QStringLiteral("--department"), &missing);
    const auto tabn = takeOption(args, QStringLiteral("--tabn"), &missing);
    const auto contour = takeOption(args, QStringLiteral("--contour"), &missing);
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const bool subtree = takeFlag(args, QStringLiteral("--subtree"));
    const bool force = takeFlag(args, QStringLiteral("--force"));
    // --month and --out are mandatory, and giving --department together with --tabn is refused.
    if (missing || !month || !out || (dep && tabn)) {
        ctx.err << kUsageText;
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    const auto first = parseMonth(*month);
    if (!first) {
        ctx.err << "Задайте период!\n";
        return kUsage;
    }
    bool ok = true;
    // Codes are converted only when given; non-numeric text such as --department abc clears ok and
    // returns kUsage with the usage text.
    const int depCode = dep ? dep->toInt(&ok) : 0;
    bool okK = true;
    const int contourCode = contour ? contour->toInt(&okK) : 0;
    if (!ok || !okK) {
        ctx.err << kUsageText;
        return kUsage;
    }
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s;
        // The session is filled field by field from the opened databases, the system clock, the
        // current directory and the build version numbers.
        s.vorta = dbs->vorta.get();
        s.timesheet = dbs->timesheet.get();
        s.ini = &dbs->ini;
        s.clock = &SystemClock::instance();
        s.programFolder = QDir::currentPath() + u'/';
        s.versionMajor = version::kMajor;
        s.versionMinor = version::kMinor;
        s.versionRelease = version::kRelease;
        s.versionBuild = version::kBuild;
        // The timekeeper with code 1 becomes the session keeper; without it the command stops and
        // points to init.
        const auto keeper = core::findTimekeeper(s, 1);
        if (!keeper) {
            ctx.err << "Старший табельщик (код 1) не найден; выполните tabulon-cli init\n";
            return kFailure;
        }
        s.keeper = *keeper;

        deviations::SecondJobSheetRequest req;
        req.month = *first;
        // Without --contour, the contour stored under "Совместители контур" is used, or 0 when it
        // is absent.
        req.contour = contour ? contourCode
                              : dbs->ini.readInteger(ini::kReports, QStringLiteral("Совместители контур"), 0);
        QString name;
        if (tabn) {
            // With --tabn, the employee's user id selects the sheet and the full name names the
            // file.
            const deviations::Employee e = deviations::employeeByTabn(s, *tabn);
            req.userId = e.userId;
            name = e.fullName;
        } else {
            req.department = dep ? depCode
                                 : dbs->ini.readInteger(ini::kReports, QStringLiteral("Совместители отдел"), 0);
            req.subtree = subtree;
            // The department name is looked up to name the file. An unknown code above 0 is an
            // error, while code 0 goes on with an empty name.
            db::Query q(*s.vorta, QStringLiteral("select NAME from DEPARTMENT where CODE = :pDep"));
            q.bind(QStringLiteral(":pDep"), *req.department);
            name = q.scalar().toString();
            if (*req.department > 0 && name.isEmpty())
                throw UserError(QStringLiteral("Подразделение %1 не найдено").arg(*req.department));
        }
        req.selectionName = name;

        const QFileInfo target(*out);
        // An existing directory gets a generated file name from the month and the selection name;
        // any other --out is used as the absolute file path.
        const QString path = target.isDir() ? deviations::secondJobSheetPath(target.absoluteFilePath(), *first, name)
                                            : target.absoluteFilePath();
        PrintedInteraction ui(ctx.err);
        const deviations::SecondJobSheet sheet = deviations::writeSecondJobSheet(s, req, path, ui, force);
        // A zero month in the returned sheet means the writer did not write the file.
        if (sheet.month.isZero()) {
            ctx.err << "Файл не записан\n";
            return kFailure;
        }
        // The collected remarks go to the output stream first, followed by the employee count and
        // the path.
        for (const QString &m : sheet.messages)
            ctx.out << m << '\n';
        ctx.out << "Сотрудников: " << sheet.lines.size() << '\n' << "Файл: " << path << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("составлении табеля на совместительство")) << '\n';
        return kFailure;
    }
    return kOk;
}

const ReportRegistrar reg(QStringLiteral("secondjobs"),
                          QStringLiteral("secondjobs --month YYYY-MM [--department N --subtree | --tabn N] "
                                         "[--contour K] --out FILE|DIR"),
                          runSecondJobs);

} // namespace
} // namespace tabu::cli
