#pragma once

// Non-synchronised groups: employees whose cards open a door set chosen for the group
// instead of the default of their staff position. The group mask reaches the cards only
// through an explicit update; removing a member (or the whole group) writes the staff
// position's mask back.

#include "base/interaction.h"
#include "core/session.h"
#include "personnel/contour.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tabu::personnel {

struct NonSyncGroup {
    int code = 0;
    QString name;
    QByteArray doors; // stored mask, possibly empty
};

struct NonSyncMember {
    int userId = 0;
    QString tabn; // TABN_REAL of TABU_PERSONNEL
    QString fio;  // from PERSONNEL, empty when the employee is not there
};

struct ImportResult {
    int added = 0;
    QStringList errors;
};

// Group masks hold the 128 doors from the smallest door number on.
inline constexpr int kGroupDoorMaskLength = 16;

// Reading is open to everyone; every change needs right "N".
class NonSyncService {
public:
    explicit NonSyncService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'N'); }

    std::vector<Door> doors() { return doorDirectory(*s_.vorta); }
    int smallestDoor();

    std::vector<NonSyncGroup> groups();
    // The doors ticked for a group: none when its mask is empty.
    QSet<int> groupDoors(int code);
    std::vector<NonSyncMember> members(int code);
    // USER_ID and TABN_REAL of TABU_PERSONNEL, by number, for choosing a member.
    std::vector<std::pair<int, QString>> personnelNumbers();

    // Stores a group (code 0: a new one) with a 16-byte mask built from the doors;
    // returns its code.
    int saveGroup(int code, const QString &name, const QSet<int> &doors);
    // Asks "Удалить группу?"; on Yes deletes the group with its members and writes their
    // staff-position masks back to their cards, all at once. False when not deleted.
    bool removeGroup(int code, Interaction &ui);

    // Adds an employee by hand (no check for other groups, as in the grid).
    void addMember(int code, int userId);
    // Another employee in a member's place, as an edit of the member row. The leaving
    // employee's card gets his staff-position mask back; the new member's card is not
    // written: the group mask reaches the cards only through applyMask.
    void replaceMember(int code, int userId, int newUserId);
    // Asks "Удалить сотрудника из группы?"; on Yes restores the staff-position mask of
    // the member's card and removes the member.
    bool removeMember(int code, int userId, Interaction &ui);

    // Writes the mask built from `doors` to the card of every member, replacing each
    // card's access row and queuing the server's reload of the card, all in one
    // transaction. Asks first; informs "Обновление завершено!" only after the change is
    // stored: any failure, the reload command's included, leaves every card as it was.
    // Returns the number of cards written, or -1 when the user said No.
    // progress, when given, hears (members done, members in all) once before the first
    // card and after each member.
    int applyMask(int code, const QSet<int> &doors, Interaction &ui,
                  const std::function<void(int, int)> &progress = {});

    // Reads personnel numbers, one a line (UTF-8, or Windows-1251 when the file is not
    // valid UTF-8; CR dropped; blank lines skipped), asks about employees that belong to
    // another group, then adds them in one transaction. Informs "Загрузка завершена!".
    ImportResult importNumbers(int code, const QString &path, Interaction &ui);

private:
    void requireEdit() const;
    // The card's access row replaced by `mask` and the reload command queued.
    void writeCard(int card, const QByteArray &mask);
    // The staff-position mask written back to the employee's card, when there is one.
    void restorePositionMask(int userId);
    QString groupName(int code);

    core::Session &s_;
};

// Decodes a text file of personnel numbers: UTF-8 when valid, else Windows-1251.
QStringList decodeNumberLines(const QByteArray &bytes);

inline const QString kChooseGroup = QStringLiteral("Выберите группу!");
inline const QString kUpdateDone = QStringLiteral("Обновление завершено!");
inline const QString kLoadDone = QStringLiteral("Загрузка завершена!");
inline const QString kFileNotFound = QStringLiteral("Файл не найден!");

} // namespace tabu::personnel
