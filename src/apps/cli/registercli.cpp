/*
 * Implements the two sub-commands shared by every file-exchange register. The register-specific
 * parts come from the texts and function pointers of a FileRegister. It also turns --from/--to
 * into the period a register's service expects. add reads the whole input before opening the
 * databases, so an unreadable file fails without connecting. Both sub-commands act with the senior
 * timekeeper's rights. list opens the databases for reading and writes to the standard output or
 * to a file.
 */
#include "apps/cli/registercli.h"

#include "base/errors.h"
#include "base/files.h"
#include "core/session.h"
#include "deviations/leavepasscsv.h"
#include "deviations/leavepassday.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tabu::cli {

namespace {

// Reads the whole file, or the standard input for "-".
std::optional<QByteArray> readInput(CommandContext &ctx, const QString &name)
{
    QFile f;
    // For "-", standard input is opened without any path check. A named path must be a regular
    // file, so a folder is refused before open.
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
    // An empty file gives an empty array that is passed on to importFile, not treated as an error.
    return f.readAll();
}

} // namespace

int runRegisterAdd(CommandContext &ctx, QStringList args, const FileRegister &r)
{
    // Exactly one input argument is accepted; anything else prints the register's usage.
    if (args.size() != 1) {
        ctx.err << r.usage;
        return kUsage;
    }
    const auto data = readInput(ctx, args.front());
    if (!data)
        return kFailure;
    // Uses the default OpenFor::Writing, so databases upgraded by a newer program are refused
    // before anything is stored.
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    try {
        core::Session s = commandSession(*dbs);
        // With no nick, the command always acts as the senior timekeeper.
        if (!actAsTimekeeper(s, std::nullopt, ctx.err))
            return kFailure;
        const int n = r.importFile(s, *data);
        ctx.out << r.storedCount << n << '\n';
    } catch (const std::exception &e) {
        ctx.err << failureText(e, r.storing) << '\n';
        return kFailure;
    }
    return kOk;
}

int runRegisterList(CommandContext &ctx, QStringList args, const FileRegister &r)
{
    // One missing flag is shared by all four options, so the message names all of them whichever
    // one lacked a value.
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
    // An absent date leaves its optional empty, so the period rule uses the viewing interval's end
    // for it. An unparsable date is a usage error, found before any database is opened.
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
        core::Session s = commandSession(*dbs);
        if (!actAsTimekeeper(s, std::nullopt, ctx.err))
            return kFailure;
        const ListPeriod period = listPeriod(s, r.period, d1, d2);
        std::optional<int> userId;
        if (tabn)
            userId = deviations::employeeByTabn(s, *tabn).userId;
        const QByteArray bytes = r.exportFile(s, period.from, period.to, userId);
        if (target == QStringView(kStandardOutputName)) {
            // ctx.out is flushed first so any text it has buffered is not written after the raw
            // bytes.
            ctx.out.flush();
            if (!writeStandardOutput(bytes)) {
                ctx.err << "Не удалось записать список в стандартный вывод\n";
                return kFailure;
            }
            return kOk;
        }
        OutputFileOptions options;
        options.protectedFiles = s.protectedFiles();
        options.replace = force;
        // A relative --out is made absolute against the current folder, and the absolute path is
        // the one printed.
        const QString path = QFileInfo(target).absoluteFilePath();
        writeOutputFile(path, bytes, options);
        ctx.out << "Файл: " << path << '\n';
    } catch (const FileExistsError &e) {
        ctx.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, r.listing) << '\n';
        return kFailure;
    }
    return kOk;
}

ListPeriod accountingDates(std::optional<Moment> from, std::optional<Moment> to, const deviations::ViewInterval &view)
{
    // Both ends are cut to midnight. A missing end comes from the viewing interval.
    return {from.value_or(view.begin()).startOfDay(), to.value_or(view.end()).startOfDay()};
}

ListPeriod overlappingPeriod(std::optional<Moment> from, std::optional<Moment> to, const deviations::ViewInterval &view)
{
    Moment end = to.value_or(view.end());
    // An end at exactly midnight is read as its whole day: D 00:00 becomes D+1 00:00 minus 1 ms,
    // that is D 23:59:59.999. This applies to a default end from the interval as well. An end with
    // a time is kept, and from is never adjusted.
    if (end.timeOfDay() == Duration())
        end = end.addDays(1) - Duration::ms(1);
    return {from.value_or(view.begin()), end};
}

ListPeriod listPeriod(core::Session &s, PeriodRule rule, std::optional<Moment> from, std::optional<Moment> to)
{
    // The viewing interval comes from the session's INI file and the clock's today, and is then
    // handed to the register's rule.
    return rule(from, to, deviations::defaultViewInterval(*s.ini, s.clock->today()));
}

} // namespace tabu::cli
