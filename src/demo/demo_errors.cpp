/*
 * Marks as corrected every uncorrected error-diary row dated more than three days back whose CODE
 * is not a multiple of three, and returns how many rows changed.
 */
#include "demo/demo_errors.h"

namespace tabu::demo {

long long markDemoErrors(db::Database &timesheet, Moment today)
{
    if (!timesheet.tableExists(QStringLiteral("TABU_ERRDIARY")))
        return 0;
    db::Query q(timesheet, QStringLiteral("update TABU_ERRDIARY set Correct='1' where Correct='0' and DAT<:pD and "
                                          "CODE % 3 <> 0"));
    q.bind(QStringLiteral(":pD"), today.startOfDay().addDays(-3)).exec();
    return q.rowsAffected();
}

} // namespace tabu::demo
