/*
 * Hosts the absence pane in two dialogs. TFAbsence places it in the details area of a
 * department-employee browser and shows it again whenever the employee or interval changes.
 * TFAbsenceEmployee shows it alone for one employee and one day. Both dialogs let the pane settle
 * a pending edit before they close.
 */
#include "deviations/ui/absencewindow.h"

#include "core/ui/placement.h"
#include "deviations/ui/absencepane.h"
#include "deviations/ui/browser.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {
constexpr int kHelpContext = 129;
} // namespace

TFAbsence::TFAbsence(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui)
{
    setObjectName(QStringLiteral("TFAbsence"));
    setWindowTitle(QStringLiteral("Отсутствие по уважительным причинам"));
    setProperty("helpContext", kHelpContext);
    resize(1100, 620);
    auto *l = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    l->setMenuBar(menu);

    browser_ = new DepEmployeeBrowser(s, tree, ui, this);
    browser_->setObjectName(QStringLiteral("TFAbsenceBrowser"));
    // Created under the browser, then moved into its details area by setDetails.
    pane_ = new AbsencePane(s, ui, browser_);
    browser_->setDetails(pane_);
    l->addWidget(browser_, 1);

    QMenu *absences = menu->addMenu(QStringLiteral("Исключения"));
    add_ = absences->addAction(QStringLiteral("Добавить исключение"), pane_, &AbsencePane::addAbsence);
    delete_ = absences->addAction(QStringLiteral("Удалить исключение"), pane_, &AbsencePane::deleteAbsence);
    // The menu commands follow editing rights once, at construction.
    add_->setEnabled(pane_->canEdit());
    delete_->setEnabled(pane_->canEdit());
    QMenu *search = menu->addMenu(QStringLiteral("Поиск"));
    for (QAction *a : browser_->commands()) {
        search->addAction(a);
        // Also added to the dialog, so the browser commands' shortcuts work anywhere in it.
        addAction(a);
    }

    // An edit pending for one employee is saved before the next one is shown.
    connect(browser_, &DepEmployeeBrowser::employeeChanged, this, &TFAbsence::showEmployee);
    connect(browser_, &DepEmployeeBrowser::intervalChanged, this, &TFAbsence::showEmployee);
    if (s.ini)
        rememberPlacement(this, *s.ini);
}

void TFAbsence::showEmployee()
{
    if (pane_->hasPending())
        pane_->post();
    const auto e = browser_->currentEmployee();
    const auto iv = browser_->interval();
    // For example, for an interval from January to March, a today in February starts new absences
    // today, while a today in April makes them start on the interval's first day.
    const Moment today = s_.clock->today();
    // A new absence starts today when today lies in the interval, else on its first day.
    const Moment start = today >= iv.begin() && today <= iv.end() ? today : iv.begin();
    // With no current employee the pane gets user 0 and shows no absences.
    pane_->show(e ? e->userId : 0, iv.begin(), iv.end(), start);
}

void TFAbsence::done(int result)
{
    // A refused save keeps the window open.
    if (!pane_->settlePending())
        return;
    QDialog::done(result);
}

TFAbsenceEmployee::TFAbsenceEmployee(core::Session &s, int userId, const QString &fullName, Moment day, Interaction &ui,
                                     QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFAbsenceEmployee"));
    setWindowTitle(QStringLiteral("Отсутствия по уважительным причинам сотрудника ") + fullName);
    setProperty("helpContext", kHelpContext);
    resize(720, 320);
    auto *l = new QVBoxLayout(this);
    pane_ = new AbsencePane(s, ui, this);
    l->addWidget(pane_, 1);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    l->addWidget(exit, 0, Qt::AlignRight);
    // The interval is that single day, and new absences start on it too.
    pane_->show(userId, day.startOfDay(), day.startOfDay(), day.startOfDay());
    if (s.ini)
        rememberPlacement(this, *s.ini);
}

bool TFAbsenceEmployee::changed() const
{
    return pane_->changed();
}

void TFAbsenceEmployee::done(int result)
{
    if (!pane_->settlePending())
        return;
    QDialog::done(result);
}

} // namespace tabu::ui
