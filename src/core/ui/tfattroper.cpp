/*
 * Builds and runs the timekeeper properties dialog. The constructor lays out both pages from the
 * given form and the rights catalogue. The user edits names, password, rights and the list of
 * departments the timekeeper reports on, choosing departments from the tree copy passed in. save()
 * rebuilds a TimekeeperForm from the widgets and hands it to TimekeeperDirectory; the dialog
 * closes only when that store succeeds, which leaves the result in savedCode().
 */
#include "core/ui/tfattroper.h"

#include "core/rights.h"
#include "core/ui/tfdeppicker.h"
#include "core/ui/widgetinteraction.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tabu::ui {

TFAttrOper::TFAttrOper(core::Session &session, Interaction &ui, const core::TimekeeperForm &form,
                       const std::vector<core::DepartmentNode> &tree, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), dir_(session, ui), original_(form), tree_(tree)
{
    setObjectName(QStringLiteral("TFAttrOper"));
    setWindowTitle(QStringLiteral("Свойства табельщика"));
    // F1 looks this property up through the parent chain, so context 109 applies to every widget
    // inside the dialog.
    setProperty("helpContext", 109);
    auto *top = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    top->addWidget(tabs_);

    // ---- "Атрибуты"
    auto *attrs = new QWidget;
    auto *al = new QVBoxLayout(attrs);
    auto *fl = new QFormLayout;
    // Each line edit gets its own maximum length and a common minimum width; the nick cap of 25
    // matches the copy that eventFilter makes.
    auto line = [&](int max) {
        auto *e = new QLineEdit(attrs);
        e->setMaxLength(max);
        e->setMinimumWidth(260);
        return e;
    };
    f_ = line(64);
    s_name_ = line(64);
    m_ = line(64);
    nick_ = line(25);
    pass_ = line(20);
    confirm_ = line(20);
    for (QLineEdit *p : {pass_, confirm_}) {
        p->setEchoMode(QLineEdit::Password);
        // Only an existing timekeeper (nonzero code) gets the hint that empty password fields
        // leave the password unchanged; a new one shows no hint.
        if (form.code)
            p->setPlaceholderText(QStringLiteral("не изменять"));
    }
    fl->addRow(QStringLiteral("Фамилия:"), f_);
    fl->addRow(QStringLiteral("Имя:"), s_name_);
    fl->addRow(QStringLiteral("Отчество:"), m_);
    fl->addRow(QStringLiteral("Имя в системе:"), nick_);
    fl->addRow(QStringLiteral("Введите пароль:"), pass_);
    fl->addRow(QStringLiteral("Подтвердите пароль:"), confirm_);
    al->addLayout(fl);
    depGroup_ = new QGroupBox(QStringLiteral(" Список подотчетных подразделений "), attrs);
    auto *dl = new QHBoxLayout(depGroup_);
    deps_ = new QListWidget(depGroup_);
    deps_->setMinimumHeight(140);
    dl->addWidget(deps_, 1);
    auto *db = new QVBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Добавить"), depGroup_);
    auto *del = new QPushButton(QStringLiteral("Удалить"), depGroup_);
    db->addWidget(add);
    db->addWidget(del);
    db->addStretch();
    dl->addLayout(db);
    al->addWidget(depGroup_, 1);
    all_ = new QCheckBox(QStringLiteral("Разрешить работу со всеми подразделениями"), attrs);
    al->addWidget(all_);
    tabs_->addTab(attrs, QStringLiteral("Атрибуты"));

    // ---- "Возможности"
    auto *caps = new QWidget;
    auto *grid = new QGridLayout(caps);
    QMap<QString, QGroupBox *> groups;
    QList<QString> order;
    // Groups are created in the order their first right appears in the catalogue. The QMap alone
    // would sort them by name, so the order list keeps the catalogue order, and its last group is
    // the one placed on the right.
    for (const core::RightInfo &r : core::rightsCatalogue()) {
        if (!groups.contains(r.group)) {
            groups.insert(r.group, new QGroupBox(r.group, caps));
            new QVBoxLayout(groups[r.group]);
            order << r.group;
        }
        auto *box = new QCheckBox(r.caption, groups[r.group]);
        groups[r.group]->layout()->addWidget(box);
        boxes_.insert(r.letter, box);
    }
    // Small groups in two columns on the left, the long list of the rest on the right.
    int row = 0;
    for (const QString &g : order) {
        if (g == order.last())
            continue;
        // Example: with three small groups, row runs 0, 1, 2 and places them at (0,0), (0,1) and
        // (1,0). The last group then spans (3+1)/2+1 = 3 rows of column 2, and row 2 takes the
        // spare height.
        grid->addWidget(groups[g], row / 2, row % 2);
        ++row;
    }
    grid->addWidget(groups[order.last()], 0, 2, (row + 1) / 2 + 1, 1);
    grid->setRowStretch((row + 1) / 2, 1);
    tabs_->addTab(caps, QStringLiteral("Возможности"));

    auto *buttons = new QDialogButtonBox(this);
    auto *saveButton = buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Выход"), QDialogButtonBox::RejectRole);
    // Save must not close the dialog by itself: its button is wired to save(), which calls
    // accept() only after a successful store, so a refused save keeps the entries on screen.
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(saveButton, &QPushButton::clicked, this, &TFAttrOper::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, &TFAttrOper::pickDepartment);
    connect(del, &QPushButton::clicked, this, &TFAttrOper::removeDepartment);
    // While all departments are allowed the list does not matter, so its group is disabled
    // whenever the box is checked.
    connect(all_, &QCheckBox::toggled, depGroup_, [this](bool on) { depGroup_->setEnabled(!on); });
    nick_->installEventFilter(this);

    // Fill from the form.
    f_->setText(form.fName);
    s_name_->setText(form.sName);
    m_->setText(form.mName);
    nick_->setText(form.nick);
    for (auto it = boxes_.begin(); it != boxes_.end(); ++it)
        it.value()->setChecked(form.rights.contains(it.key()));
    // The box for right letter '1' is enabled only as form.adminBoxEnabled says; when locked it
    // still shows the form's value, and form() still returns that value.
    boxes_[u'1']->setEnabled(form.adminBoxEnabled);
    for (const core::DepartmentItem &d : dir_.departmentNames(form.departments)) {
        // With the session's full-names option the full name is shown when there is one, otherwise
        // the short name; the code stored in UserRole is what form() reads back.
        auto *item = new QListWidgetItem(s_.fullDepartmentNames && !d.fullName.isEmpty() ? d.fullName : d.name, deps_);
        item->setData(Qt::UserRole, d.code);
    }
    all_->setChecked(form.allDepartments);
    // Set explicitly because setChecked emits toggled only on a change, so an unchecked start
    // would not run the lambda.
    depGroup_->setEnabled(!form.allDepartments);
    tabs_->setCurrentIndex(0);
}

bool TFAttrOper::eventFilter(QObject *obj, QEvent *e)
{
    // Entering an empty nick field copies the surname into it.
    if (obj == nick_ && e->type() == QEvent::FocusIn && nick_->text().isEmpty() && !f_->text().isEmpty())
        nick_->setText(f_->text().left(25));
    return QDialog::eventFilter(obj, e);
}

// The codes already listed go to the directory, which returns non-empty refusal text when the new
// department may not be added; the refusal is shown and the list is left as it is.
void TFAttrOper::addDepartment(int code, const QString &name)
{
    QList<int> listed;
    for (int i = 0; i < deps_->count(); ++i)
        listed << deps_->item(i)->data(Qt::UserRole).toInt();
    const QString refusal = dir_.checkDepartmentAdd(listed, code, name);
    if (!refusal.isEmpty()) {
        ui_.inform(refusal);
        return;
    }
    auto *item = new QListWidgetItem(name, deps_);
    item->setData(Qt::UserRole, code);
}

void TFAttrOper::pickDepartment()
{
    // The picker returns nothing when cancelled; otherwise its code and name pair goes through the
    // same check as a direct addDepartment call.
    if (auto choice = TFDepPicker::pick(tree_, ui_, this, s_.ini))
        addDepartment(choice->first, choice->second);
}

void TFAttrOper::removeDepartment()
{
    const auto selected = deps_->selectedItems();
    // The first selected item is removed, or the current one when nothing is selected; deleting
    // the QListWidgetItem takes it out of the list.
    QListWidgetItem *item = selected.isEmpty() ? deps_->currentItem() : selected.first();
    if (!item)
        return;
    if (ui_.confirm(QStringLiteral("Удалить подразделение \"") + item->text() + QStringLiteral("\"из списка?")))
        delete item;
}

// Starts from the form the dialog was opened with, so fields the dialog does not show, such as the
// code, pass through unchanged, then overwrites every shown value. Rights become the letters of
// the checked boxes joined in QMap key order.
core::TimekeeperForm TFAttrOper::form() const
{
    core::TimekeeperForm f = original_;
    f.fName = f_->text();
    f.sName = s_name_->text();
    f.mName = m_->text();
    f.nick = nick_->text();
    f.password = pass_->text();
    f.confirmation = confirm_->text();
    f.rights.clear();
    for (auto it = boxes_.begin(); it != boxes_.end(); ++it)
        if (it.value()->isChecked())
            f.rights += it.key();
    f.allDepartments = all_->isChecked();
    f.departments.clear();
    for (int i = 0; i < deps_->count(); ++i)
        f.departments << deps_->item(i)->data(Qt::UserRole).toInt();
    return f;
}

void TFAttrOper::save()
{
    // saved_ is assigned only when dir_.save returns, so if the store does not complete, accept()
    // is not reached on this path and the dialog stays open.
    guarded(ui_, QStringLiteral("сохранении табельщика"), [this] { saved_ = dir_.save(form()); });
    if (saved_)
        accept();
}

} // namespace tabu::ui
