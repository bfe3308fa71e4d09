#pragma once

// What the event-report kinds of `tabulon-cli report` share: the session of the run, the
// common options and the writing of the result to --out (a file, or a folder where the
// report's own file name is made).

#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/helpers.h"
#include "base/settings.h"
#include "core/session.h"
#include "core/timekeepers.h"
#include "xlsx/reportpath.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFileInfo>

namespace tabu::cli::eventreports_cli {

// The session of the run: the timekeeper with this nick (or the senior timekeeper) gives
// the rights and the departments.
inline bool startSession(core::Session &s, Databases &d, const std::optional<QString> &nick, QTextStream &err)
{
    s = commandSession(d);
    s.reportFolder = ini::reportFolder(d.ini);
    const auto k = findActingTimekeeper(s, nick, err);
    if (!k)
        return false;
    s.keeper = *k;
    s.params = core::readParameters(*s.timesheet);
    return true;
}

inline std::optional<Moment> dateOption(CommandContext &ctx, QStringList &args, const QString &name, bool *bad)
{
    const auto v = takeOption(args, name, bad);
    if (!v)
        return std::nullopt;
    const auto d = Moment::parse(*v);
    if (!d || !d->timeOfDay().isZero()) {
        ctx.err << name << ": ожидается дата в виде ГГГГ-ММ-ДД\n";
        *bad = true;
        return std::nullopt;
    }
    return d;
}

inline std::optional<int> intOption(CommandContext &ctx, QStringList &args, const QString &name, bool *bad)
{
    const auto v = takeOption(args, name, bad);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int x = v->toInt(&ok);
    if (!ok) {
        ctx.err << name << ": ожидается число\n";
        *bad = true;
        return std::nullopt;
    }
    return x;
}

// Where --out puts a report: a folder (existing) gets the report's own file name, anything
// else is the file itself; without --out, the report folder of the INI file.
inline QString outputPath(const core::Session &s, const std::optional<QString> &out, const QString &baseName,
                          const QString &extension)
{
    if (out && !QFileInfo(*out).isDir())
        return *out;
    const QString folder = out ? *out : (s.reportFolder.isEmpty() ? s.programFolder : s.reportFolder);
    return xlsx::reportPath(folder, baseName, extension, &DelForbidSimbol);
}

inline OutputFileOptions outputOptions(const core::Session &s, bool force)
{
    OutputFileOptions o;
    o.protectedFiles = s.protectedFiles();
    o.replace = force;
    return o;
}

inline void printErrors(CommandContext &ctx, const QStringList &errors)
{
    if (errors.isEmpty())
        return;
    ctx.err << "Список ошибок при составлении отчета:\n";
    for (const QString &e : errors)
        ctx.err << "  " << e << '\n';
}

} // namespace tabu::cli::eventreports_cli
