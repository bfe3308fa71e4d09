/*
 * The main window builds a menu bar, four command tool bars plus an exit bar, and a central
 * splitter with the department tree, an information label and, if one is registered, a department
 * panel. Each menu item and button is an action stored in actions_ by its Cmd index and connected
 * to run(), which wraps runCommand() in guarded(). runCommand() opens the built-in dialogs
 * directly and the other commands through registeredWindow(). setRights() must follow each login:
 * it applies the timekeeper's computed menu state to every stored action, shows or hides the
 * panels and rebuilds the department tree. closeEvent() calls core::shutDown() once.
 */
#include "core/ui/tfmain.h"

#include "core/startup.h"
#include "core/timekeepers.h"
#include "core/ui/deptree.h"
#include "core/ui/helpviewer.h"
#include "core/ui/placement.h"
#include "core/ui/tfinitcli.h"
#include "core/ui/tfoper.h"
#include "core/ui/tfparams.h"
#include "core/ui/tfpassw.h"
#include "core/ui/tfprotoclear.h"
#include "core/ui/tfprotocol.h"
#include "core/ui/tfservicetables.h"
#include "core/ui/tfwait.h"
#include "core/ui/treesearch.h"
#include "core/ui/widgetinteraction.h"
#include "core/ui/windowregistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tabu::ui {

using core::Cmd;

namespace {

// Tooltip text for commands that are not yet available.
const QString kLater = QStringLiteral("Будет доступно в одной из следующих версий программы");

// The order of the menus and their items; Count marks a separator.
const std::vector<std::pair<Cmd, std::vector<Cmd>>> &menuLayout()
{
    // A menu with an empty item list becomes a plain action on the menu bar; buildMenus() handles
    // both forms.
    static const std::vector<std::pair<Cmd, std::vector<Cmd>>> layout = {
        {Cmd::MenuLogin, {}},
        {Cmd::MenuStaff, {Cmd::Employees, Cmd::Positions, Cmd::Departments, Cmd::Structure, Cmd::Count,
                          Cmd::EmployeeGroups, Cmd::Brigades, Cmd::Count, Cmd::Synchronisation}},
        {Cmd::MenuSchedules, {Cmd::Templates, Cmd::EmployeeSchedules, Cmd::ExceptionTypes, Cmd::ScheduleReplacement,
                              Cmd::Count, Cmd::PreHolidayShortening, Cmd::Holidays, Cmd::ExtraDaysOff,
                              Cmd::TypicalSchedule, Cmd::MovedDaysOff, Cmd::ClockChange, Cmd::Count,
                              Cmd::ScheduleDeletion}},
        {Cmd::MenuTimesheets, {Cmd::DailyTimesheet, Cmd::Count, Cmd::Absences, Cmd::LeavePasses, Cmd::Overtime,
                               Cmd::SecondJobs, Cmd::Count, Cmd::MonthlyTimesheet, Cmd::TimesheetDeletion,
                               Cmd::CalculationControl}},
        {Cmd::MenuReports, {Cmd::ReportTimesheet, Cmd::ReportInOut, Cmd::ReportWorkedTime, Cmd::ReportOvertime,
                            Cmd::ReportSecondJobs, Cmd::ReportWorkingTimeUse, Cmd::Count, Cmd::ReportPresence,
                            Cmd::ReportDailyAbsence, Cmd::Count, Cmd::ReportViolators, Cmd::ReportViolatorSummary,
                            Cmd::ReportEntriesExits}},
        {Cmd::MenuProtocol, {Cmd::ProtocolView, Cmd::ProtocolClear}},
        {Cmd::MenuPassword, {}},
        {Cmd::MenuSettings, {Cmd::Contours, Cmd::DepartmentDefaults, Cmd::StaffDefaults, Cmd::Count, Cmd::Timekeepers,
                             Cmd::Parameters, Cmd::NonSyncGroups, Cmd::Count, Cmd::TimesheetSummarySettings}},
        {Cmd::MenuAdmin, {Cmd::TimesheetsInCalculation, Cmd::ServiceTablesCleanup, Cmd::Count, Cmd::KioskTerminals,
                          Cmd::KioskOperators, Cmd::KioskMailing}},
        {Cmd::MenuHelp, {}},
        {Cmd::MenuExit, {}},
    };
    return layout;
}

// One tool button: its Btn command and a standard style icon.
struct ButtonDef {
    Cmd cmd;
    QStyle::StandardPixmap icon;
};

const std::array<std::vector<ButtonDef>, 4> &toolLayout()
{
    // One vector per tool bar, in the same order as the names in buildToolBar(); each Btn command
    // runs the command given by commandOfButton().
    static const std::array<std::vector<ButtonDef>, 4> layout = {{
        {{Cmd::BtnEmployees, QStyle::SP_FileDialogContentsView}, {Cmd::BtnSynchronisation, QStyle::SP_BrowserReload}},
        {{Cmd::BtnSchedules, QStyle::SP_FileDialogDetailedView}},
        {{Cmd::BtnDailyTimesheet, QStyle::SP_DialogApplyButton},
         {Cmd::BtnTimesheetReport, QStyle::SP_DialogSaveButton},
         {Cmd::BtnAbsences, QStyle::SP_MessageBoxInformation},
         {Cmd::BtnLeavePasses, QStyle::SP_ArrowRight},
         {Cmd::BtnOvertime, QStyle::SP_MediaSeekForward},
         {Cmd::BtnSecondJobs, QStyle::SP_FileDialogNewFolder}},
        {{Cmd::BtnInOutReport, QStyle::SP_FileIcon},
         {Cmd::BtnWorkedTimeReport, QStyle::SP_FileDialogInfoView},
         {Cmd::BtnViolators, QStyle::SP_MessageBoxWarning},
         {Cmd::BtnPresence, QStyle::SP_DirHomeIcon}},
    }};
    return layout;
}

} // namespace

// A fixed set of built-in commands is always available; any other command is available once a
// window opener is registered for it. Failing both, only menu heads count: commands that are their
// own parentMenu and are not buttons.
bool TFMain::isAvailable(Cmd c)
{
    switch (c) {
    case Cmd::MenuLogin:
    case Cmd::MenuPassword:
    case Cmd::MenuHelp:
    case Cmd::MenuExit:
    case Cmd::Timekeepers:
    case Cmd::Parameters:
    case Cmd::ProtocolView:
    case Cmd::ProtocolClear:
    case Cmd::ServiceTablesCleanup:
    case Cmd::BtnExit:
        return true;
    default:
        if (registeredWindow(c))
            return true;
        // Menus themselves are available; their items decide.
        return core::parentMenu(c) == c && !core::isButton(c);
    }
}

TFMain::TFMain(core::Session &session, Interaction &ui, QWidget *parent)
    : QMainWindow(parent), s_(session), ui_(ui)
{
    setObjectName(QStringLiteral("TFMain"));
    setWindowTitle(QStringLiteral("Табулон - Предприятие"));
    setProperty("helpContext", 100);
    resize(1100, 720);
    // Menus and tool bars fill actions_ and panels_ before setRights() reads them; buildCentre()
    // creates tree_ and info_, which showDepartmentInfo() needs.
    buildMenus();
    buildToolBar();
    buildCentre();

    keeperLabel_ = new QLabel(this);
    versionLabel_ = new QLabel(QStringLiteral("Версия ") + s_.versionText(), this);
    clockLabel_ = new QLabel(this);
    statusBar()->addWidget(keeperLabel_, 1);
    statusBar()->addPermanentWidget(versionLabel_);
    statusBar()->addPermanentWidget(clockLabel_);
    clock_ = new QTimer(this);
    connect(clock_, &QTimer::timeout, this, &TFMain::tick);
    // The clock label is refreshed every second; the direct tick() call fills it before the first
    // timeout.
    clock_->start(1000);
    tick();
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
}

TFMain::~TFMain() = default;

void TFMain::buildMenus()
{
    for (const auto &[menuCmd, items] : menuLayout()) {
        const QString title = core::caption(menuCmd);
        if (items.empty()) {
            // A command right on the menu bar.
            QAction *a = menuBar()->addAction(title);
            // actions_ is indexed by size_t(Cmd); setRights() walks all kCmdCount slots and skips
            // the empty ones.
            actions_[size_t(menuCmd)] = a;
            const Cmd c = menuCmd;
            connect(a, &QAction::triggered, this, [this, c] { run(c); });
            continue;
        }
        QMenu *m = menuBar()->addMenu(title);
        m->setToolTipsVisible(true);
        menus_[size_t(menuCmd)] = m;
        // The menu's own action is stored so that setRights() can hide or disable a whole menu.
        actions_[size_t(menuCmd)] = m->menuAction();
        for (Cmd item : items) {
            if (item == Cmd::Count) {
                m->addSeparator();
                continue;
            }
            QAction *a = m->addAction(core::caption(item));
            actions_[size_t(item)] = a;
            // Unavailable items still get an action and a handler; only the tooltip marks them,
            // and setRights() disables them.
            if (!isAvailable(item))
                a->setToolTip(kLater);
            connect(a, &QAction::triggered, this, [this, item] { run(item); });
        }
    }
}

void TFMain::buildToolBar()
{
    const QString names[4] = {QStringLiteral("Сотрудники"), QStringLiteral("Графики"), QStringLiteral("Табели"),
                              QStringLiteral("Отчеты")};
    for (int p = 0; p < 4; ++p) {
        QToolBar *bar = addToolBar(names[p]);
        bar->setObjectName(QStringLiteral("panel%1").arg(p));
        bar->setMovable(false);
        bar->setIconSize(QSize(28, 28));
        panels_[size_t(p)] = bar;
        for (const ButtonDef &b : toolLayout()[size_t(p)]) {
            QAction *a = bar->addAction(style()->standardIcon(b.icon), core::caption(b.cmd));
            // Availability is checked for the target command, while the tooltip text uses the
            // button's own caption.
            a->setToolTip(isAvailable(core::commandOfButton(b.cmd)) ? core::caption(b.cmd)
                                                                     : core::caption(b.cmd) + QStringLiteral(" — ") + kLater);
            actions_[size_t(b.cmd)] = a;
            // The button runs the target command, so buttons and menu items share runCommand().
            const Cmd target = core::commandOfButton(b.cmd);
            connect(a, &QAction::triggered, this, [this, target] { run(target); });
        }
    }
    exitBar_ = addToolBar(QStringLiteral("Выход"));
    exitBar_->setObjectName(QStringLiteral("panelExit"));
    exitBar_->setMovable(false);
    exitBar_->setIconSize(QSize(28, 28));
    // The expanding spacer pushes the exit button to the far end of its bar.
    auto *spacer = new QWidget(exitBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    exitBar_->addWidget(spacer);
    QAction *exit = exitBar_->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), core::caption(Cmd::BtnExit));
    actions_[size_t(Cmd::BtnExit)] = exit;
    // The exit button runs MenuExit, so it asks for confirmation just like the menu item.
    connect(exit, &QAction::triggered, this, [this] { run(Cmd::MenuExit); });
}

void TFMain::buildCentre()
{
    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(6, 6, 0, 6);
    auto *caption = new QLabel(QStringLiteral("Структура предприятия"), left);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    ll->addWidget(caption);
    tree_ = new DepTreeWidget(left);
    tree_->setObjectName(QStringLiteral("DepTree"));
    ll->addWidget(tree_, 1);
    auto *search = new TreeSearch(tree_, ui_);
    // Actions must be added to a widget for their shortcuts to fire; the search actions are in no
    // menu here, so they are added to the window.
    addAction(search->findAction());
    addAction(search->findNextAction());
    // info_ has no parent yet; one of the two branches below gives it one.
    info_ = new QLabel; // placed into the splitter or the panel frame below
    info_->setObjectName(QStringLiteral("DepartmentInfo"));
    info_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    info_->setWordWrap(true);
    info_->setMargin(16);
    info_->setFrameShape(QFrame::StyledPanel);
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    split->addWidget(left);
    // With a factory, info_ sits above the panel in one framed QFrame and drops its own frame;
    // without one, info_ alone is the splitter's right pane.
    if (const DepartmentPanelFactory *make = registeredDepartmentPanel()) {
        // The subsystem's panel below the department's name.
        auto *right = new QFrame(split);
        right->setFrameShape(QFrame::StyledPanel);
        auto *rl = new QVBoxLayout(right);
        rl->setContentsMargins(0, 0, 0, 0);
        info_->setParent(right);
        info_->setFrameShape(QFrame::NoFrame);
        rl->addWidget(info_);
        // The panel's widget takes the remaining height below info_.
        panel_ = (*make)(s_, ui_, right);
        rl->addWidget(panel_->widget(), 1);
        split->addWidget(right);
    } else {
        split->addWidget(info_);
    }
    // On resize the panes grow at 2:3; the initial widths are 420 and 640.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({420, 640});
    setCentralWidget(split);
    connect(tree_, &QTreeWidget::currentItemChanged, this, &TFMain::showDepartmentInfo);
}

void TFMain::showDepartmentInfo()
{
    QTreeWidgetItem *item = tree_->currentItem();
    // The panel gets code 0 when no department is current.
    if (panel_)
        panel_->setDepartment(item ? DepTreeWidget::codeOf(item) : 0);
    if (!item) {
        // Without a current item: a logged-in timekeeper with an empty tree is told there are no
        // departments (the nick is HTML-escaped); otherwise the user is asked to select one.
        info_->setText(s_.keeper.loggedIn() && departments_.empty()
                           ? QStringLiteral("<p>Нет подразделений, с которыми может работать табельщик "
                                            "<b>%1</b>.</p>").arg(s_.keeper.nick.toHtmlEscaped())
                           : QStringLiteral("<p>Выберите подразделение в структуре предприятия.</p>"));
        return;
    }
    QStringList path;
    // The walk goes from the parent up to the root and prepends each name, so for item C under B
    // under A the path reads "A › B"; the item itself is left out.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        path.prepend(p->text(0).toHtmlEscaped());
    // Counts all descendants, not just children, with an explicit stack. Example: two children,
    // one with three children of its own, give below = 5.
    int below = 0;
    std::vector<QTreeWidgetItem *> stack{item};
    while (!stack.empty()) {
        QTreeWidgetItem *n = stack.back();
        stack.pop_back();
        for (int i = 0; i < n->childCount(); ++i) {
            ++below;
            stack.push_back(n->child(i));
        }
    }
    QString html = QStringLiteral("<h2>%1</h2>").arg(item->text(0).toHtmlEscaped());
    if (!path.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(path.join(QStringLiteral(" › ")));
    html += QStringLiteral("<p>Код подразделения: <b>%1</b><br>Вложенных подразделений: <b>%2</b></p>")
                .arg(DepTreeWidget::codeOf(item))
                .arg(below);
    info_->setText(html);
}

QString TFMain::statusText() const
{
    return keeperLabel_->text();
}

void TFMain::tick()
{
    // The session's clock is used when set, otherwise the system clock.
    const Clock *c = s_.clock ? s_.clock : &SystemClock::instance();
    clockLabel_->setText(QStringLiteral("  ") + c->now().toString(u"dd.MM.yyyy  HH:mm:ss") + QStringLiteral("  "));
}

void TFMain::setRights()
{
    keeperLabel_->setText(QStringLiteral("  Табельщик: ") + s_.keeper.nick);
    const core::MenuState state = core::computeMenuState(s_.keeper);
    for (int i = 0; i < core::kCmdCount; ++i) {
        const Cmd c = Cmd(i);
        QAction *a = actions_[size_t(i)];
        if (!a)
            continue;
        // A visible action is enabled only if the menu state allows it and its command is
        // available; buttons are checked through their target command.
        a->setVisible(state[c].visible);
        const bool target = core::isButton(c) ? isAvailable(core::commandOfButton(c)) : isAvailable(c);
        a->setEnabled(state[c].enabled && target);
    }
    for (int p = 0; p < 4; ++p)
        panels_[size_t(p)]->setVisible(state.panelVisible(core::Panel(p)));
    // The exit bar is shown whatever the menu state says.
    exitBar_->setVisible(true);

    // The department tree of the timekeeper's departments.
    tree_->clear();
    // "ALL" in workDepartments means the whole structure; otherwise the tree is limited to the
    // codes from scopeCodes().
    const bool all = s_.keeper.workDepartments == u"ALL";
    {
        BusyCursor busy;
        // The busy cursor covers only the tree build.
        departments_ = core::buildDepartmentTree(*s_.vorta, all, all ? QList<int>() : core::scopeCodes(s_.keeper.departments),
                                                 s_.fullDepartmentNames);
    }
    tree_->setDepartments(departments_);
    tree_->expandTop();
    // Selecting the first top item emits currentItemChanged; the direct call below still covers an
    // empty tree, where no item is selected and no signal fires.
    if (tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
    showDepartmentInfo();
}

void TFMain::relogin()
{
    // A cancelled login leaves the rights and the tree as they were.
    if (!TFInitCli::run(s_, ui_, this))
        return;
    // The wait message stays up for the whole of setRights() and goes away with the scope.
    WaitScope wait(QStringLiteral("Ждите! Идет настройка профиля пользователя ..."), this);
    setRights();
}

void TFMain::run(Cmd c)
{
    // The trimmed caption names the command in the error context that guarded() is given.
    guarded(ui_, QStringLiteral("выполнении команды \"") + core::caption(c).trimmed() + QStringLiteral("\""),
            [&] { runCommand(c); });
}

void TFMain::runCommand(Cmd c)
{
    {
        // Built-in dialogs are created on the stack and run modally; the timekeeper dialog also
        // gets departments_.
        switch (c) {
        case Cmd::MenuLogin:
            relogin();
            break;
        case Cmd::MenuPassword: {
            TFPassw d(s_, ui_, this);
            d.exec();
            break;
        }
        case Cmd::MenuHelp:
            showHelp(s_.programFolder, 0, ui_);
            break;
        case Cmd::MenuExit:
            // close() leads to closeEvent(), which shuts the session down.
            if (ui_.confirm(QStringLiteral("Завершить работу программы?")))
                close();
            break;
        case Cmd::Timekeepers: {
            TFOper d(s_, ui_, departments_, this);
            d.exec();
            break;
        }
        case Cmd::Parameters: {
            TFParams d(s_, ui_, this);
            d.exec();
            break;
        }
        case Cmd::ProtocolView: {
            TFProtocol d(s_, ui_, this);
            d.exec();
            break;
        }
        case Cmd::ProtocolClear: {
            TFProtoClear d(s_, ui_, this);
            d.exec();
            break;
        }
        case Cmd::ServiceTablesCleanup: {
            TFServiceTables d(s_, ui_, this);
            d.exec();
            break;
        }
        default:
            // Windows of the subsystems, registered at program start.
            if (const WindowOpener *open = registeredWindow(c))
                (*open)(s_, ui_, this);
            break;
        }
    }
}

void TFMain::closeEvent(QCloseEvent *e)
{
    // The flag makes core::shutDown() run at most once, even if closeEvent() arrives more than
    // once.
    if (!shutDownDone_) {
        shutDownDone_ = true;
        core::shutDown(s_);
    }
    QMainWindow::closeEvent(e);
}

} // namespace tabu::ui
