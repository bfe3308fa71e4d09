// tabulon-cli report own: the program's own timesheet form of a department and month.

#include "apps/cli/report_forms.h"
#include "reports/ownform.h"

namespace tabu::cli {
namespace {

// Produces the program's own month timesheet form through the shared forms::runForm driver. The
// driver parses the common options and calls the lambda with a session, the request and a
// base-name slot to fill. The form has two rows per employee unless --one-row is given.
const char kUsageText[] =
    "Использование: tabulon-cli report own --department КОД --month ГГГГ-ММ [--one-row] [--brigade КОД]\n"
    "       [--subtree] [--employee КОД] [--out ФАЙЛ|ПАПКА] [--force]\n"
    "Табель в две строки на сотрудника, с --one-row в одну строку;\n"
    "существующий файл заменяется только с ключом --force.\n";

int runOwn(CommandContext &ctx)
{
    QStringList args = ctx.args;
    // --one-row is removed from the copy of the arguments before runForm receives them, and its
    // value is captured into the lambda.
    const bool oneRow = takeFlag(args, QStringLiteral("--one-row"));
    return forms::runForm(ctx, args, kUsageText, QStringLiteral("создании табеля"),
                          [oneRow](core::Session &s, reports::MonthSheetRequest &r, QString &base) {
                              const reports::MonthSheet m = reports::loadMonthSheet(s, r);
                              reports::OwnFormOptions o = reports::ownFormOptions(s, !oneRow);
                              // The employee's full name enters the base name only when --employee
                              // was given and the loaded sheet has at least one employee;
                              // otherwise an empty string is passed.
                              base = reports::ownFormBaseName(
                                  m, r.employee && !m.employees.empty() ? m.employees.front().fullName() : QString(),
                                  o.codes.lang);
                              return reports::buildOwnForm(m, o);
                          });
}

const ReportRegistrar reg(QStringLiteral("own"),
                          QStringLiteral("own --department N --month YYYY-MM [--one-row] [--brigade B] [--subtree] "
                                         "[--employee U] --out FILE|DIR [--force]"),
                          runOwn);

} // namespace
} // namespace tabu::cli
