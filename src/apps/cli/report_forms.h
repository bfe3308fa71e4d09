#pragma once

// What the timesheet-form report kinds (t13, p5, own) share: their options, the month
// and department they load, and where the workbook goes.

#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/helpers.h"
#include "base/settings.h"
#include "reports/monthsheet.h"
#include "reports/reportfile.h"
#include "xlsx/reportpath.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace tabu::cli::forms {

inline std::optional<Moment> parseMonth(const QString &text)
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

// -1 after a complaint when the text is not a positive number.
inline std::optional<int> parseCode(CommandContext &ctx, const std::optional<QString> &text, const char *what)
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

// Builds the form's workbook from the session and the request; returns the workbook's
// base file name through baseName. Throws UserError when there is nothing to write.
using FormBuilder = std::function<xlsx::Workbook(core::Session &, reports::MonthSheetRequest &, QString &baseName)>;

// Parses "--department N --month YYYY-MM [--brigade B] [--subtree] [--employee U] [--out FILE|DIR] [--force]"
// plus the kind's own flags (taken out by `extra` beforehand), builds and writes the form.
inline int runForm(CommandContext &ctx, QStringList args, const char *usage, const QString &operation,
                   const FormBuilder &build)
{
    bool missing = false;
    const auto dep = takeOption(args, QStringLiteral("--department"), &missing);
    const auto month = takeOption(args, QStringLiteral("--month"), &missing);
    const auto brigade = takeOption(args, QStringLiteral("--brigade"), &missing);
    const auto employee = takeOption(args, QStringLiteral("--employee"), &missing);
    const auto out = takeOption(args, QStringLiteral("--out"), &missing);
    const bool subtree = takeFlag(args, QStringLiteral("--subtree"));
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (missing || !dep || !month) {
        ctx.err << usage;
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
        QString base;
        const xlsx::Workbook book = build(s, r, base);
        QString path;
        if (out && !QFileInfo(*out).isDir())
            path = QFileInfo(*out).absoluteFilePath();
        else
            path = xlsx::reportPath(out ? *out : s.outputFolder(), base, QStringLiteral("xlsx"), &DelForbidSimbol);
        OutputFileOptions options;
        options.protectedFiles = s.protectedFiles();
        options.replace = force;
        xlsx::writeWorkbook(book, path, options);
        ctx.out << "Файл: " << path << '\n';
    } catch (const FileExistsError &e) {
        ctx.err << e.text() << " Чтобы заменить его, добавьте ключ --force.\n";
        return kFailure;
    } catch (const std::exception &e) {
        ctx.err << failureText(e, operation) << '\n';
        return kFailure;
    }
    return kOk;
}

} // namespace tabu::cli::forms
