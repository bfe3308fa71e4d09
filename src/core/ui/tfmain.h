#pragma once

#include "core/departmenttree.h"
#include "core/rights.h"
#include "base/interaction.h"
#include "core/session.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace tabu::ui {

class DepTreeWidget;
class DepartmentPanel;

// "Табулон - Предприятие": the menu and tool bar from which every window opens, the
// status bar with the timekeeper, the version and a clock, and the department tree of
// the logged-in timekeeper.
class TFMain : public QMainWindow {
    Q_OBJECT
public:
    TFMain(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    ~TFMain() override;

    // Applies the logged-in timekeeper's rights: the status text, the commands, the tool
    // bar and the department tree.
    void setRights();

    QAction *action(core::Cmd c) const { return actions_[size_t(c)]; }
    QToolBar *panel(core::Panel p) const { return panels_[size_t(p)]; }
    DepTreeWidget *departmentTree() const { return tree_; }
    // The registered subsystem panel under the department's name, or nullptr.
    DepartmentPanel *departmentPanel() const { return panel_; }
    const std::vector<core::DepartmentNode> &departments() const { return departments_; }
    QString statusText() const;
    // Commands that open a window of this version (the rest wait for later versions).
    static bool isAvailable(core::Cmd c);

    // Runs a command as its menu item does.
    void run(core::Cmd c);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildCentre();
    void relogin();
    void runCommand(core::Cmd c);
    void showDepartmentInfo();
    void tick();

    core::Session &s_;
    Interaction &ui_;
    std::array<QAction *, core::kCmdCount> actions_{};
    std::array<QToolBar *, 4> panels_{};
    QToolBar *exitBar_ = nullptr;
    QMenu *menus_[core::kCmdCount] = {};
    DepTreeWidget *tree_ = nullptr;
    QLabel *info_ = nullptr;
    DepartmentPanel *panel_ = nullptr;
    QLabel *keeperLabel_ = nullptr;
    QLabel *versionLabel_ = nullptr;
    QLabel *clockLabel_ = nullptr;
    QTimer *clock_ = nullptr;
    std::vector<core::DepartmentNode> departments_;
    bool shutDownDone_ = false;
};

} // namespace tabu::ui
