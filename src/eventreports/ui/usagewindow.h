#pragma once

// The window of the working-time use and staff movement form: month, department and the
// contour for second-job hours; it calls the service and opens the workbook.

#include "base/interaction.h"
#include "core/session.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace tabu::ui {

class DepartmentChooser;

// "Учет использования рабочего времени и движение кадров".
class TFObl : public QDialog {
    Q_OBJECT
public:
    TFObl(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    static constexpr int kHelpContext = 157;
    QComboBox *month() const { return month_; }
    QSpinBox *year() const { return year_; }
    DepartmentChooser *department() const { return dep_; }
    QComboBox *contour() const { return contour_; }
    // "Создать": the path of the workbook written, empty when none was.
    QString create();

private:
    core::Session &s_;
    Interaction &ui_;
    QComboBox *month_, *contour_;
    QSpinBox *year_;
    DepartmentChooser *dep_;
};

void registerUsageWindow();

} // namespace tabu::ui
