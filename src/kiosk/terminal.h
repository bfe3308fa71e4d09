#pragma once

#include "db/database.h"
#include "kiosk/kiosksession.h"

#include <QList>
#include <QString>

#include <optional>

namespace tabu::kiosk {

// COMPNAME of the first row of COMPTAB (empty when there is none).
QString readServerName(db::Database &vorta);

// The first terminal in order of name whose computer name equals hostName, compared in
// upper case (Cyrillic included); nullopt when none has it.
std::optional<Terminal> findTerminal(db::Database &timesheet, const QString &hostName);

// The text shown when the computer has no terminal.
QString terminalNotFoundText(const QString &hostName);

// 256 when VERFIELD2 of the row 'Vorta' of VERSIONTAB is "USE256" (any case), else 32.
int readLevelCount(db::Database &vorta);

// The door list, the first door, the terminal's door number and its level mask. With
// 32 levels the mask character k is bit k-1 of ACC; with 256 levels, bit (k-1) mod 8 of
// byte (k-1) div 8 of LEVELS, bytes missing at its end counting as zero.
DoorInfo readDoors(db::Database &vorta, int terminalDoor, int levelCount);

// SNS_N of the doors of a contour.
QList<int> readContourDoors(db::Database &vorta, int contour);
// Whether TABU_SMTP_PARAM holds its row (a terminal with a contour needs it).
bool hasMailSettings(db::Database &timesheet);

// A row of the main window's list of employees registered at the terminal's door.
struct RegisteredRow {
    int userId = 0;
    Moment registered;
    QString fullName;   // surname, first name and patronymic separated by blanks
    QString tabNumber;  // TABN_REAL
    QString department; // NAME of the access-control DEPARTMENT; empty without one
};
QList<RegisteredRow> registeredEmployees(db::Database &timesheet, db::Database &vorta, int terminalDoor);

// A person of the search window.
struct Person {
    int userId = 0;
    QString fullName;
};
// Every person of the access-control PERSONNEL, ordered by surname and first name.
QList<Person> searchPersons(db::Database &vorta);
// Whether the person has a registration row at the door.
bool isRegistered(db::Database &timesheet, int userId, int terminalDoor);

} // namespace tabu::kiosk
