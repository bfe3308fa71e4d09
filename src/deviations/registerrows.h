#pragma once

// What the services of the leave-pass, overtime and second-job registers share once a
// registration has been found: deleting it after the question, with its protocol record.

#include "base/interaction.h"
#include "core/session.h"

#include <QString>

namespace tabu::deviations {

// A registration to delete: the row `code` of the register's table (one of the registers'
// own table names, never text from outside) and the protocol record that tells of it.
struct RegistrationDeletion {
    QString table;
    qint64 code = 0;
    int event = 0;
    QString action;
    QString object;
};

// Asks "Удалить запись?"; on Yes deletes the row and writes the record, in one
// transaction. False when the user said No.
bool deleteRegistration(core::Session &s, Interaction &ui, const RegistrationDeletion &d);

} // namespace tabu::deviations
