#pragma once

#include "base/interaction.h"
#include "core/session.h"
#include "personnel/contour.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace tabu::ui {

// "Входные контуры": the contours on the left, the doors of the current one on the right.
// Without right "N" everything is read-only.
class TFKontur : public QDialog {
    Q_OBJECT
public:
    TFKontur(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    QListWidget *contours() const { return contours_; }
    QListWidget *doors() const { return doors_; }
    QComboBox *doorChoice() const { return doorChoice_; }
    QLineEdit *nameEdit() const { return name_; }
    int currentContour() const;

public slots:
    void addContour();
    void renameContour();
    void deleteContour();
    void addDoor();
    void replaceDoor();
    void deleteDoor();

private:
    void reload(int select);
    void showDoors();

    core::Session &s_;
    Interaction &ui_;
    personnel::ContourService svc_;
    QListWidget *contours_, *doors_;
    QLineEdit *name_;
    QComboBox *doorChoice_;
};

} // namespace tabu::ui
