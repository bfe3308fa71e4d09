#pragma once

#include "core/session.h"
#include "schedules/typical.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

// "Типовой график для расчета переработок": the stored typical schedule of a year, one
// row per month with the day hours and the month's totals. "Показать" reads the year (and
// generates it when it has none), "Пересчитать" generates it again. Hours are edited in
// the grid only by administrators; a changed cell is stored at once.
class TFTipGraph : public QDialog {
    Q_OBJECT
public:
    TFTipGraph(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    void showYear(int year); // "Показать" for this year
    void recalculate();      // "Пересчитать" (asks first)

    QSpinBox *yearBox() const { return year_; }
    QTableWidget *grid() const { return grid_; }
    QPushButton *recalcButton() const { return recalc_; }

    // What a day cell shows: "В" for 0, "-" for a day the month does not have.
    static QString cellText(const std::optional<int> &hours);

private:
    void fill();
    void cellEdited(int row, int column);

    core::Session &s_;
    Interaction &ui_;
    schedules::TypicalSchedule service_;
    std::vector<schedules::TypicalMonth> months_;
    QSpinBox *year_;
    QTableWidget *grid_;
    QPushButton *show_;
    QPushButton *recalc_;
    bool filling_ = false;
};

} // namespace tabu::ui
