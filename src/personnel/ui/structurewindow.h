#pragma once

#include "base/interaction.h"
#include "core/session.h"
#include "personnel/structure.h"

#include <QDialog>

#include <optional>

class QAction;
class QComboBox;

namespace tabu::ui {

class DepTreeWidget;

// "Новый уровень" and its kin: a drop-down of every department by short or full name.
// "Записать" (F9) refuses an empty choice with "Подразделение не выбрано!".
class TFNewLevel : public QDialog {
    Q_OBJECT
public:
    TFNewLevel(const QString &caption, const QString &group, const std::vector<core::DepartmentNode> &departments,
               Interaction &ui, QWidget *parent);
    QComboBox *combo() const { return combo_; }
    const std::optional<std::pair<int, QString>> &choice() const { return choice_; }
public slots:
    void write();

private:
    QComboBox *combo_;
    Interaction &ui_;
    std::optional<std::pair<int, QString>> choice_;
};

// "Структура предприятия": the whole tree, edited in memory and written by "Сохранить".
class TFStructure : public QDialog {
    Q_OBJECT
public:
    TFStructure(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    DepTreeWidget *tree() const { return tree_; }
    personnel::StructureEditor &editor() { return editor_; }
    bool saved() const { return saved_; }
    // The department picker the tool buttons open; replaceable so that tests can answer it.
    std::function<std::optional<std::pair<int, QString>>(const QString &caption, const QString &group)> pick;

    QAction *action(const QString &text) const;

public slots:
    void addLevel();
    void addSublevel();
    void removeLevel();
    void reparent();
    void moveUp() { moveBy(-1); }
    void moveDown() { moveBy(1); }
    void save();

private:
    void moveBy(int step);
    personnel::NodePath selectedPath() const;
    void show(const personnel::NodePath &select);

    core::Session &s_;
    Interaction &ui_;
    personnel::StructureService svc_;
    personnel::StructureView opened_;
    personnel::StructureEditor editor_;
    std::vector<core::DepartmentNode> allDepartments_;
    DepTreeWidget *tree_;
    bool saved_ = false;
};

} // namespace tabu::ui
