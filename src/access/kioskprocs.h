#pragma once

#include "base/moment.h"
#include "db/database.h"

#include <QByteArray>
#include <QString>

namespace tabu::access {

// What CheckUserCard tells about a card (its in/out parameters). Everything is 0 or
// empty for an unknown card.
struct CardInfo {
    int CliN = 0; // card record (CLITAB.N); 0: unknown card
    int UsID = 0; // holder (PERSONNEL.USER_ID); 0: no holder
    QString IND;  // card indication: "3" a vehicle card, "4" a guest card
    int LVL = 0;  // the card's access level
    int DepID = 0, JobID = 0, CliKind = 0;
    QString FNAME, SNAME, MNAME; // holder's names; a card without holder, or a special card, has its own name in FNAME
    QString TabN;                // personnel number
    QString NDEP, NJOB;          // department and position names
    QString NKIND;               // user type name
    bool FOut = false;
    QByteArray DOORS; // the card's door mask (raw bytes)
};

// The card whose code is the card number NDEC (CLITAB.NUM_KD holds the code the reader
// returns, hexadecimal, with or without leading zeros), its holder on the day of `now` (the valid card of
// HIST_PCARD), his department, position and user type, and the card's door mask
// (CLIDOORACCESS). OBJN, the door asking, does not change the answer.
CardInfo CheckUserCard(db::Database &vorta, int NDEC, int OBJN, Moment now);

// The parameters of RegUser.
struct RegUserParams {
    int CliN = 0;
    int UsID = 0;
    int EvN = 0;     // 7 start of work (entry), 8 end of work (exit)
    int VKontID = 0; // contour the terminal checks; 0: none
    int OBJN = 0;    // the terminal's door (reader number)
    int LUser = 0;   // the card's level now
    int LTerm = 0;   // the level the terminal grants; 0: none
    Moment DR;       // the registered date and time
    QString NHex;    // the card code
    QString TabN;
    QString CliText;
    QString ObjText;
};

inline constexpr int kEventStartOfWork = 7;
inline constexpr int kEventEndOfWork = 8;

// Registers the event at the terminal's door, in one transaction: the event is logged
// in LOGTAB; when the terminal grants a level the card gets it and the server is asked
// to reload the card (DBCMDS). Returns NoInV: true when the terminal checks a contour and
// the card has no entry through a door of that contour on the day of DR before DR.
bool RegUser(db::Database &vorta, const RegUserParams &p, Moment now);

// The access rules of a kiosk terminal.
struct TerminalAccess {
    QString levelMask;          // one "0"/"1" per level, from level 1; empty: levels not checked
    int levelCount = 32;        // 32, or 256
    int terminalDoorNumber = 0; // N of the terminal's door in DOORSTAB; 0: none
    int firstDoor = 0;          // the smallest N of DOORSTAB minus 1
};

inline const QString kCardBlocked = QStringLiteral("Карта заблокирована! Регистрация запрещена.");
inline const QString kLevelRefused = QStringLiteral(
    "Уровень доступа, установленный для карты не даёт права регистрации на этом терминале!");
inline const QString kDoorRefused = QStringLiteral(
    "Маска проходов, установленная для карты не даёт права регистрации на этом терминале!");

// Whether a card of level `level` with door mask `doors` may register at the terminal:
// an empty text when it may, else the refusal.
QString CheckDMask(int level, const QByteArray &doors, const TerminalAccess &t);

// The level mask of a door with 32 levels: character k is "1" when bit k-1 of acc is set.
QString levelMaskFromAcc(qint64 acc);
// The level mask of a door with 256 levels from its LEVELS bytes: character k (1..256)
// is "1" when bit (k-1) mod 8 of byte (k-1) div 8 is set. A short value counts as padded
// with zero bytes, so the missing levels are not granted.
QString levelMaskFromLevels(const QByteArray &levels);

} // namespace tabu::access
