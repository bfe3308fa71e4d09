#pragma once

// The department and position directories (DEPARTMENT, PROFESSION): one list, two modes.

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::personnel {

enum class DirectoryKind {
    Departments,
    Positions
};

struct DirectoryRow {
    int code = 0;     // CODE / PROFESSION_ID; 0 for a row not yet saved
    QString name;     // "Краткое наименование"
    QString fullName; // "Полное наименование"
    QString cypher;   // "Код"
    std::optional<Moment> dateStart, dateEnd;
};

// Reading is open to everyone; every change needs right "O" and is refused otherwise.
class DirectoryService {
public:
    DirectoryService(core::Session &s, DirectoryKind kind) : s_(s), kind_(kind) {}

    DirectoryKind kind() const { return kind_; }
    bool canEdit() const { return s_.keeper.hasRight(u'O'); }

    // Every row ordered by the short name (Russian collation).
    std::vector<DirectoryRow> list();

    // Writes the row: an empty short name is refused, an empty full name receives the
    // short name; a new row (code 0) gets its key from GetIdObject. Returns the key.
    int save(DirectoryRow row);

    // Asks "Удалить запись?" and deletes the row; refused while any service-history row
    // (closed ones too) refers to it. False when the user said No.
    bool remove(int code, Interaction &ui);

    // Writes the short name into the issued cards of the employees of the department (or
    // position), after asking. Returns the number of cards changed, nullopt when the user
    // said No or the name is empty.
    std::optional<long long> transferToCards(const DirectoryRow &row, Interaction &ui);

private:
    core::Session &s_;
    DirectoryKind kind_;
};

// Search of the directory window: the first row whose short name (byCode: CYPHER)
// begins with text, ignoring case, starting at row `from`; -1 when none.
int findDirectoryRow(const std::vector<DirectoryRow> &rows, const QString &text, bool byCode, int from = 0);

inline const QString kDeleteWithHistory = QStringLiteral(
    "Найдены дочерние записи в истории сотрудников! Удаление не возможно.");

} // namespace tabu::personnel
