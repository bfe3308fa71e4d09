#pragma once

#include "base/inifile.h"
#include "base/interaction.h"
#include "core/departmenttree.h"

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

class QAction;
class QPushButton;

namespace tabu::ui {

class DepTreeWidget;
class TreeSearch;

// The department picker "Поиск подразделения в структуре предприятия": a copy of the
// given department tree with its top node expanded; "Выбрать" (or a double click on a
// node) returns the selected department's code and name, "Отмена" nothing. Menus "Вид "
// (expand, collapse to the top node) and "Поиск " (the tree search). The selected node is
// marked. With an INI file the picker keeps its place on the screen.
class TFDepPicker : public QDialog {
    Q_OBJECT
public:
    using Choice = std::pair<int, QString>;   // code, name

    TFDepPicker(const std::vector<core::DepartmentNode> &roots, Interaction &ui, QWidget *parent = nullptr,
                IniFile *ini = nullptr);

    // The chosen department once "Выбрать" succeeded.
    const std::optional<Choice> &choice() const { return choice_; }

    DepTreeWidget *tree() const { return tree_; }
    TreeSearch *search() const { return search_; }
    QAction *expandAction() const { return expandAction_; }
    QAction *collapseAction() const { return collapseAction_; }
    QPushButton *chooseButton() const { return chooseButton_; }

    // Shows the picker modally; the chosen code and name, or nothing when cancelled.
    static std::optional<Choice> pick(const std::vector<core::DepartmentNode> &roots, Interaction &ui,
                                      QWidget *parent, IniFile *ini = nullptr);

public slots:
    // "Выбрать": accepts with the selected node, or says that none is selected.
    void choose();

private:
    DepTreeWidget *tree_;
    TreeSearch *search_;
    QAction *expandAction_, *collapseAction_;
    QPushButton *chooseButton_;
    Interaction &ui_;
    std::optional<Choice> choice_;
};

} // namespace tabu::ui
