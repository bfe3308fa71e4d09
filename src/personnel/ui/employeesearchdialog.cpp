/*
 * Builds the employee search dialog with two radio-selected modes, surname or personnel number,
 * each with its own field. Editing a field checks its radio button, and a LeaveFilter on each
 * field clears the other field when focus leaves, so only one mode keeps text. Each button and its
 * shortcut action call the same slot, and the two search slots lead to submit. submit checks the
 * chosen field, stores an EmployeeSearchRequest and accepts. ask runs the dialog modally and
 * returns that request, or nothing when the dialog is rejected.
 */
#include "personnel/ui/employeesearchdialog.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tabu::ui {

namespace {

// Leaving one field clears the other mode's field.
class LeaveFilter : public QObject {
public:
    LeaveFilter(QLineEdit *other, QObject *parent) : QObject(parent), other_(other) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut)
            other_->clear();
        // Returning false lets the focus-out still reach the field; the filter only clears the
        // other field.
        return false;
    }

private:
    QLineEdit *other_;
};

} // namespace

TFFindEmployee::TFFindEmployee(Interaction &ui, QWidget *parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("TFFindEmployee"));
    setWindowTitle(QStringLiteral("Поиск сотрудника"));
    auto *grid = new QGridLayout(this);
    bySurname_ = new QRadioButton(QStringLiteral("По фамилии"), this);
    byNumber_ = new QRadioButton(QStringLiteral("По табельному №"), this);
    surname_ = new QLineEdit(this);
    number_ = new QLineEdit(this);
    bySurname_->setChecked(true);
    grid->addWidget(bySurname_, 0, 0);
    grid->addWidget(surname_, 0, 1);
    grid->addWidget(byNumber_, 1, 0);
    grid->addWidget(number_, 1, 1);
    connect(surname_, &QLineEdit::textEdited, bySurname_, [this] { bySurname_->setChecked(true); });
    connect(number_, &QLineEdit::textEdited, byNumber_, [this] { byNumber_->setChecked(true); });
    surname_->installEventFilter(new LeaveFilter(number_, this));
    number_->installEventFilter(new LeaveFilter(surname_, this));

    auto *buttons = new QHBoxLayout;
    // With this policy, the actions added below also appear in the dialog's context menu besides
    // serving as shortcuts.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto command = [&](const QString &text, const QKeySequence &key, auto slot) {
        auto *b = new QPushButton(text, this);
        // autoDefault is off so pressing Enter in a field does not trigger a button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        auto *a = new QAction(text, this);
        a->setShortcut(key);
        addAction(a);
        connect(a, &QAction::triggered, this, slot);
    };
    command(QStringLiteral("Найти - Ctrl+F"), QKeySequence(QStringLiteral("Ctrl+F")), &TFFindEmployee::find);
    command(QStringLiteral("Найти далее - F3"), QKeySequence(Qt::Key_F3), &TFFindEmployee::findNext);
    // Cancel gets an empty key sequence.
    command(QStringLiteral("Отмена - Esc"), QKeySequence(), &QDialog::reject);
    grid->addLayout(buttons, 2, 0, 1, 2);
}

void TFFindEmployee::submit(bool next)
{
    const bool bySurname = bySurname_->isChecked();
    const QString text = (bySurname ? surname_ : number_)->text();
    // Empty text shows the mode's message from emptySearchText and leaves the dialog open.
    if (text.isEmpty()) {
        ui_.error(personnel::emptySearchText(bySurname ? personnel::EmployeeSearchMode::Surname
                                                       : personnel::EmployeeSearchMode::TabNumber));
        return;
    }
    // Taken now: closing the dialog moves the focus, and leaving a field clears the other one.
    request_ = personnel::EmployeeSearchRequest{
        bySurname ? personnel::EmployeeSearchMode::Surname : personnel::EmployeeSearchMode::TabNumber, text, next};
    accept();
}

std::optional<personnel::EmployeeSearchRequest> TFFindEmployee::ask()
{
    // Any result other than Accepted yields nothing, so request_ is returned only after submit
    // accepted.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return request_;
}

} // namespace tabu::ui
