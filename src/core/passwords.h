#pragma once

#include "db/database.h"

#include <QString>

namespace tabu::core {

// Passwords of timekeepers and kiosk operators are stored as argon2id hashes.
QString hashPassword(const QString &plain);

struct PasswordCheck {
    bool ok = false;
    // The stored value is still in the old scrambled form (or uses weaker hash
    // parameters): the caller replaces it with hashPassword(plain) after a success.
    bool needsRehash = false;
};

// Checks a typed password against a stored value: an argon2id hash, or a value in the
// old scrambled form, accepted so that the first login can replace it.
PasswordCheck verifyPassword(const QString &stored, const QString &plain);

bool isPasswordHash(const QString &stored);

// The one place a timekeeper's password is written: as a hash, into the caller's
// transaction. False when there is no timekeeper with this code.
bool storePassword(db::Database &timesheet, int code, const QString &plain);

// A random password for a new administrator: letters and digits that are easy to
// type (no 0/O, 1/l/I).
QString generatePassword(int length = 12);

} // namespace tabu::core
