// tabulon-cli secondjob: second-job registrations of one employee entered and listed
// from the command line, through the same service and rules as the windows.
#include "apps/cli/registercli.h"
#include "base/errors.h"
#include "core/session.h"
#include "deviations/leavepasscsv.h"
#include "deviations/leavepassday.h"
#include "deviations/secondjob.h"

namespace tabu::cli {
namespace {

// Printed on the error stream when --tabn or any key's value is missing, and given to
// runSubcommand for the help.
const char *const kUsageText =
    "Использование:\n"
    "  tabulon-cli secondjob add --tabn НОМЕР --date ДАТА --from ДАТА_ВРЕМЯ --to ДАТА_ВРЕМЯ\n"
    "                            [--evening] [--night] [--comment ТЕКСТ]\n"
    "  tabulon-cli secondjob list --tabn НОМЕР [--from ДАТА] [--to ДАТА]\n"
    "add оформляет работу по совместительству сотрудника с датой учета --date (проверки как\n"
    "в окне; --evening и --night: учитывать вечерние и ночные часы). list выводит работы с\n"
    "датой учета в периоде (по умолчанию интервал просмотра из файла настроек).\n"
    "Даты: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД, со временем ЧЧ:ММ через пробел.\n";

// Gives an empty string for an unset moment, so unset fields print as nothing.
QString shown(const std::optional<Moment> &m, const QString &format)
{
    return m ? m->toString(format) : QString();
}

// Only --tabn is required here. The dates and the interval are parsed when present, and any
// further checks are left to SecondJobService::save.
int runAdd(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto tabn = takeOption(args, QStringLiteral("--tabn"), &missing);
    const auto date = takeOption(args, QStringLiteral("--date"), &missing);
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    const auto comment = takeOption(args, QStringLiteral("--comment"), &missing);
    const bool evening = takeFlag(args, QStringLiteral("--evening"));
    const bool night = takeFlag(args, QStringLiteral("--night"));
    if (missing || !tabn) {
        ctx.err << kUsageText;
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    deviations::SecondJob j;
    // Each present option is parsed into its field, and absent ones leave the field unset. The
    // first unparsable date refuses the command before the databases are opened.
    for (const auto &[text, field] : {std::pair{date, &j.dat}, std::pair{from, &j.datBeg}, std::pair{to, &j.datEnd}}) {
        if (!text)
            continue;
        *field = deviations::parseCsvMoment(*text);
        if (!*field) {
            ctx.err << "Некорректная дата: " << *text << '\n';
            return kUsage;
        }
    }
    j.tEven = evening;
    j.tNight = night;
    j.reason = comment.value_or(QString());
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        core::Session s = commandSession(*dbs);
        // No operator option exists for this command; the session acts as the timekeeper that
        // actAsTimekeeper chooses for an empty nick.
        if (!actAsTimekeeper(s, std::nullopt, ctx.err))
            return kFailure;
        j.userId = deviations::employeeByTabn(s, *tabn).userId;
        deviations::SecondJobService(s).save(j);
        // The interval is printed from the record after save, with empty text for unset ends.
        ctx.out << "Записано: " << shown(j.datBeg, deviations::kDateTimeFormat) << " - "
                << shown(j.datEnd, deviations::kDateTimeFormat) << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("оформлении работы по совместительству")) << '\n';
        return kFailure;
    }
    return kOk;
}

int runList(CommandContext &ctx, QStringList args)
{
    bool missing = false;
    const auto tabn = takeOption(args, QStringLiteral("--tabn"), &missing);
    const auto from = takeOption(args, QStringLiteral("--from"), &missing);
    const auto to = takeOption(args, QStringLiteral("--to"), &missing);
    if (missing || !tabn) {
        ctx.err << kUsageText;
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    std::optional<Moment> d1, d2;
    // Each bound is parsed only when given, with the assignment made inside the test. Either one
    // failing refuses the command.
    if ((from && !(d1 = deviations::parseCsvMoment(*from))) || (to && !(d2 = deviations::parseCsvMoment(*to)))) {
        ctx.err << "Некорректная дата\n";
        return kUsage;
    }
    auto dbs = openDatabases(ctx, OpenFor::Reading);
    if (!dbs)
        return kFailure;
    try {
        core::Session s = commandSession(*dbs);
        if (!actAsTimekeeper(s, std::nullopt, ctx.err))
            return kFailure;
        // Missing bounds are filled by listPeriod, which the usage text describes as the viewing
        // interval from the settings file.
        const ListPeriod period = listPeriod(s, accountingDates, d1, d2);
        const int userId = deviations::employeeByTabn(s, *tabn).userId;
        const auto rows = deviations::SecondJobService(s).list(userId, period.from, period.to);
        // One line per record, with semicolon-separated fields: accounting date, start, end,
        // evening flag (0/1), night flag (0/1) and comment. The comment is written as stored.
        const QString full = QStringLiteral("dd.MM.yyyy hh:mm");
        for (const deviations::SecondJob &j : rows)
            ctx.out << shown(j.dat, QStringLiteral("dd.MM.yyyy")) << ';' << shown(j.datBeg, full) << ';'
                    << shown(j.datEnd, full) << ';' << (j.tEven ? 1 : 0) << ';' << (j.tNight ? 1 : 0) << ';' << j.reason
                    << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("выборке работы по совместительству")) << '\n';
        return kFailure;
    }
    return kOk;
}

int runSecondJob(CommandContext &ctx)
{
    // Dispatches on the subcommand word to add or list.
    return runSubcommand(ctx, {{"add", runAdd}, {"list", runList}}, QString::fromUtf8(kUsageText));
}

const Registrar reg(QStringLiteral("secondjob"),
                    QStringLiteral("secondjob add|list ...   работа по совместительству (secondjob --help)"),
                    runSecondJob);

} // namespace
} // namespace tabu::cli
