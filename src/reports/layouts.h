#pragma once

// Report layouts (TAB_REP) and their summary columns (TAB_REP_COL): which absence columns
// a printed timesheet's summary part has. Reading is open; changes belong to the
// administrators (the senior timekeeper and holders of right "1").

#include "base/interaction.h"
#include "core/session.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tabu::reports {

struct ReportLayout {
    int code = 0;        // CODE; 0 for one not stored yet
    QString name;        // NAIM_K, at most 50 characters
    QString colTabs;     // COL_TABS: a column of TABU_TIPE_ABS, at most 20 characters
};

// What a summary column counts beside the exception types mapped to it (NN).
enum class ColumnRole { None = 0, Unexplained = 1, UnpaidLeave = 2, LostTime = 3 };

struct LayoutColumn {
    int code = 0;        // CODE; 0 for one not stored yet
    int layout = 0;      // COD_TR
    int number = 0;      // NUMCOL, unique within the layout
    QString title;       // TTL_COL, at most 255 characters
    QString subtitle;    // KOD_COL, at most 50 characters
    ColumnRole role = ColumnRole::None;
};

// The four texts the role is chosen from, by NN.
QStringList columnRoleTexts();

inline const QString kDuplicateColumnNumber = QStringLiteral("В данном отчете уже есть колонка с таким номером!");
inline const QString kSaveFirst = QStringLiteral("Сначала сохраните изменения!");
inline const QString kDeleteRecord = QStringLiteral("Удалить запись");

class ReportLayoutService {
public:
    explicit ReportLayoutService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.isAdministrator(); }

    // By name (Cyrillic order).
    std::vector<ReportLayout> layouts();
    // The layout whose name matches in upper case, as the forms find theirs.
    std::optional<ReportLayout> findByName(const QString &name);
    // Stores a new layout or changes one. COL_TABS, when given, must name a mapping column
    // that TABU_TIPE_ABS has (not one of the type's own columns); it is stored in the
    // database's spelling.
    ReportLayout saveLayout(const ReportLayout &layout);
    // Asks "Удалить запись"; deletes the layout's columns and the layout in one transaction.
    bool removeLayout(int code, Interaction &ui);

    // The layout's columns by number.
    std::vector<LayoutColumn> columns(int layout);
    // A new column of the layout: number max + 1 (1 for the first), role none; not stored.
    LayoutColumn newColumn(int layout);
    // Stores a new column or changes one; a number another column of the layout has is
    // refused with the duplicate-number text.
    LayoutColumn saveColumn(const LayoutColumn &column);
    bool removeColumn(int code, Interaction &ui);
    // Exchanges the numbers of the column and its neighbour above (up) or below, in one
    // transaction through a free number so that no two columns share one at any time.
    // False when there is no neighbour that way.
    bool moveColumn(int code, bool up);

    // The mapping columns of TABU_TIPE_ABS as the database spells them.
    QStringList mappingColumns();

private:
    void requireEdit() const;
    core::Session &s_;
};

} // namespace tabu::reports
