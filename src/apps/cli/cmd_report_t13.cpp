// tabulon-cli report t13: the timesheet form T-13 of a department and month.

#include "apps/cli/report_forms.h"
#include "reports/t13.h"

namespace tabu::cli {
namespace {

// Produces the T-13 timesheet form of a department and month through forms::runForm. Its lambda
// loads the month sheet and takes the form codes and today's date from the session. It then names
// the file and builds the form.
const char kUsageText[] =
    "Использование: tabulon-cli report t13 --department КОД --month ГГГГ-ММ [--brigade КОД] [--subtree]\n"
    "       [--employee КОД] [--out ФАЙЛ|ПАПКА] [--force]\n"
    "Без --out файл пишется в папку отчетов (или в текущую папку) под именем формы;\n"
    "существующий файл заменяется только с ключом --force.\n";

int runT13(CommandContext &ctx)
{
    return forms::runForm(ctx, ctx.args, kUsageText, QStringLiteral("создании табеля Т-13"),
                          [](core::Session &s, reports::MonthSheetRequest &r, QString &base) {
                              const reports::MonthSheet m = reports::loadMonthSheet(s, r);
                              reports::T13Options o;
                              o.codes = reports::FormCodes::read(s);
                              o.today = s.clock->today();
                              // The base name carries the employee's full name only when
                              // --employee was given and the sheet found at least one employee;
                              // otherwise it gets an empty string.
                              base = reports::t13BaseName(
                                  m, r.employee && !m.employees.empty() ? m.employees.front().fullName() : QString());
                              return reports::buildT13(m, o);
                          });
}

const ReportRegistrar reg(QStringLiteral("t13"),
                          QStringLiteral("t13 --department N --month YYYY-MM [--brigade B] [--subtree] [--employee U] "
                                         "--out FILE|DIR [--force]"),
                          runT13);

} // namespace
} // namespace tabu::cli
