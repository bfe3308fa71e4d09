/*
 * Deletes one registration row only after the user confirms. The row and its protocol record are
 * written in one transaction, so the record is committed only together with the deletion.
 */
#include "deviations/registerrows.h"

#include "core/protocol.h"
#include "db/database.h"

namespace tabu::deviations {

bool deleteRegistration(core::Session &s, Interaction &ui, const RegistrationDeletion &d)
{
    if (!ui.confirm(QStringLiteral("Удалить запись?")))
        return false;
    db::Transaction t(*s.timesheet);
    db::Query(*s.timesheet, QStringLiteral("delete from ") + d.table + QStringLiteral(" where CODE = :pCode"))
        .bind(QStringLiteral(":pCode"), d.code)
        .exec();
    core::Protocol(*s.timesheet, *s.clock).write(d.event, d.action, d.object, s.actor());
    t.commit();
    return true;
}

} // namespace tabu::deviations
