#pragma once

// What the register commands (pass, overtime, secondjob) share: the period of a list with
// the viewing interval of the INI file as its default, and the two sub-commands of a
// register handed over as a file ("add ФАЙЛ|-": every line or none, through the same
// service and rules as the windows; "list": the same format, to the standard output or a
// file replaced only with --force), with their options, session and exit codes.

#include "apps/cli/common.h"
#include "base/moment.h"
#include "deviations/browser.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tabu::cli {

// The days a register lists, as its service takes them.
struct ListPeriod {
    Moment from, to;
};
// How --from and --to (each defaulting to its end of the viewing interval) become it.
using PeriodRule = ListPeriod (*)(std::optional<Moment> from, std::optional<Moment> to,
                                  const deviations::ViewInterval &view);
// Registrations by accounting date: both ends at midnight.
ListPeriod accountingDates(std::optional<Moment> from, std::optional<Moment> to, const deviations::ViewInterval &view);
// Registrations that overlap the period: an end without a time covers its whole day.
ListPeriod overlappingPeriod(std::optional<Moment> from, std::optional<Moment> to,
                             const deviations::ViewInterval &view);
// The period of a list in the session's INI file and today.
ListPeriod listPeriod(core::Session &s, PeriodRule rule, std::optional<Moment> from, std::optional<Moment> to);

// A register exchanged with other personnel systems as a file of its own format.
struct FileRegister {
    QString usage;       // printed on a wrong call
    QString storedCount; // "Записано ...: " in front of the number stored
    QString storing;     // the operations failure messages name
    QString listing;
    PeriodRule period;
    int (*importFile)(core::Session &s, const QByteArray &data);
    QByteArray (*exportFile)(core::Session &s, Moment from, Moment to, std::optional<int> userId);
};

// The sub-commands "add ФАЙЛ|-" and "list [--from ДАТА] [--to ДАТА] [--tabn НОМЕР]
// [--out ФАЙЛ|-] [--force]" with the arguments after their name: kOk, kFailure when the
// databases or the service refuse, kUsage for a wrong call.
int runRegisterAdd(CommandContext &ctx, QStringList args, const FileRegister &r);
int runRegisterList(CommandContext &ctx, QStringList args, const FileRegister &r);

} // namespace tabu::cli
