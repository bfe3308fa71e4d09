/*
 * The employee directory window and the dialogs it opens. TFState owns a PersonnelDirectory and
 * fills an EmployeeModel from it with the current filter and sort order; every reload tries to
 * keep the same employee selected. The find and filter dialogs are created on first use and
 * reused, so their fields persist between calls. Search and quick search run over the rows already
 * loaded, while filtering, sorting and edits reload from the directory. Each command is a QAction
 * that is shared by a menu item, a button and a key.
 */
#include "personnel/ui/personnelwindow.h"

#include "access/procedures.h"
#include "base/collator.h"
#include "base/interaction.h"
#include "core/ui/placement.h"
#include "core/ui/tfdeppicker.h"
#include "core/ui/tfwait.h"
#include "core/ui/widgetinteraction.h"
#include "personnel/personnelexport.h"
#include "personnel/ui/history.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tabu::ui {

using personnel::Employee;
using personnel::Filter;
using personnel::SearchMode;
using personnel::Selection;
using personnel::SortColumn;

namespace {

// The ini section under which the filter dialog stores its "Выбирать" choice.
const QString kSection = QStringLiteral("Справочник сотрудников");
const QString kSelecting = QStringLiteral("Ждите! Идет выборка...");
// The nine column titles. Their count sets columnCount, and each position must match the switch in
// EmployeeModel::data and the entry at the same position in kColumnOrder.
const QStringList kHeaders = {QStringLiteral("ФИО"),
                              QStringLiteral("Таб.№"),
                              QStringLiteral("Подразделение"),
                              QStringLiteral("Должность"),
                              QStringLiteral("Тип пользователя"),
                              QStringLiteral("Пол"),
                              QStringLiteral("ИТР"),
                              QStringLiteral("VIP"),
                              QStringLiteral("Работа за пери- метром")};
// Maps a clicked header section to its sort column, in the same order as kHeaders, so a click on
// section 1 sorts by TabNumber.
const SortColumn kColumnOrder[] = {SortColumn::FullName,   SortColumn::TabNumber, SortColumn::Department,
                                   SortColumn::Profession, SortColumn::UserType,  SortColumn::Pol,
                                   SortColumn::Itr,        SortColumn::Vip,       SortColumn::OutPerim};

// The first item is empty with data 0 and stands for "nothing chosen"; callers detect it with
// currentData() <= 0. Department codes are kept as item data so findData can locate a code.
void fillDepartments(QComboBox *box, const QList<std::pair<int, QString>> &deps)
{
    box->addItem(QString(), 0);
    for (const auto &[code, name] : deps)
        box->addItem(name, code);
    box->setCurrentIndex(0);
}

// The structure picker beside a department list.
QToolButton *pickerButton(core::Session &s, Interaction &ui, QComboBox *box, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Выбрать подразделение в структуре предприятия"));
    // s and ui are captured by reference, so both must outlive the button.
    QObject::connect(b, &QToolButton::clicked, parent, [&s, &ui, box, parent] {
        guarded(ui, QStringLiteral("выборе подразделения"), [&] {
            // The tree is rebuilt on every click, so it reflects the departments as they are at
            // that moment.
            const auto tree = core::buildDepartmentTree(*s.vorta, true, {}, s.fullDepartmentNames);
            if (const auto c = TFDepPicker::pick(tree, ui, parent, s.ini)) {
                // The picked code is looked up among the items' data; a code that is not in the
                // list leaves the current choice unchanged.
                const int i = box->findData(c->first);
                if (i >= 0)
                    box->setCurrentIndex(i);
            }
        });
    });
    return b;
}

} // namespace

// --- EmployeeModel

void EmployeeModel::setRows(std::vector<Employee> rows)
{
    // The reset brackets the move so that attached views drop indexes into the old rows.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int EmployeeModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no rows or columns.
    return parent.isValid() ? 0 : int(rows_.size());
}

int EmployeeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(kHeaders.size());
}

QVariant EmployeeModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows past the end, which can happen if a view asks with a stale index.
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const Employee &e = rows_[size_t(index.row())];
    const int c = index.column();
    // Columns 6, 7 and 8 show only a checkbox from itr, vip and outPerim; their DisplayRole falls
    // to the default branch and returns nothing.
    if (role == Qt::CheckStateRole && c >= 6)
        return (c == 6 ? e.itr : c == 7 ? e.vip : e.outPerim) ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return {};
    switch (c) {
    case 0:
        return e.fullName();
    case 1:
        return e.tabnReal;
    case 2:
        return e.departmentName;
    case 3:
        return e.professionName;
    case 4:
        return e.userTypeText;
    case 5:
        // A pol of 0 shows "мужской", 1 shows "женский", and any other value shows blank.
        return e.pol == 0 ? QStringLiteral("мужской") : e.pol == 1 ? QStringLiteral("женский") : QString();
    default:
        return {};
    }
}

QVariant EmployeeModel::headerData(int section, Qt::Orientation o, int role) const
{
    // Horizontal titles come from kHeaders; every other header request goes to the base class.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kHeaders.size())
        return kHeaders[section];
    return QAbstractTableModel::headerData(section, o, role);
}

// --- TFFindSt

TFFindSt::TFFindSt(Interaction &ui, const QList<std::pair<int, QString>> &departments, QWidget *parent)
    : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("TFFindSt"));
    setWindowTitle(QStringLiteral("Поиск в справочнике сотрудников"));
    setProperty("helpContext", 111);
    auto *grid = new QGridLayout(this);
    bySurname_ = new QRadioButton(QStringLiteral("По фамилии"), this);
    byTabn_ = new QRadioButton(QStringLiteral("По табельному №"), this);
    byDep_ = new QRadioButton(QStringLiteral("По подразделению"), this);
    // Surname is the starting mode, and mode() falls back to it as well.
    bySurname_->setChecked(true);
    surname_ = new QLineEdit(this);
    tabn_ = new QLineEdit(this);
    dep_ = new QComboBox(this);
    fillDepartments(dep_, departments);
    grid->addWidget(bySurname_, 0, 0);
    grid->addWidget(surname_, 0, 1);
    grid->addWidget(byTabn_, 1, 0);
    grid->addWidget(tabn_, 1, 1);
    grid->addWidget(byDep_, 2, 0);
    grid->addWidget(dep_, 2, 1);
    // Typing into a field or choosing a department switches to it and clears the others.
    connect(surname_, &QLineEdit::textEdited, this, [this] {
        bySurname_->setChecked(true);
        tabn_->clear();
        dep_->setCurrentIndex(0);
    });
    connect(tabn_, &QLineEdit::textEdited, this, [this] {
        byTabn_->setChecked(true);
        surname_->clear();
        dep_->setCurrentIndex(0);
    });
    // activated fires only on a user choice, not on the setCurrentIndex(0) calls made by the other
    // two handlers, so the handlers cannot trigger one another.
    connect(dep_, &QComboBox::activated, this, [this] {
        byDep_->setChecked(true);
        surname_->clear();
        tabn_->clear();
    });
    auto *buttons = new QHBoxLayout;
    find_ = new QPushButton(QStringLiteral("Найти - Ctrl+F"), this);
    findNext_ = new QPushButton(QStringLiteral("Найти далее - F3"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена - Esc"), this);
    find_->setDefault(true);
    find_->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    findNext_->setShortcut(QKeySequence(Qt::Key_F3));
    buttons->addWidget(find_);
    buttons->addWidget(findNext_);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Both buttons go through accept(Action), which validates the field before closing.
    connect(find_, &QPushButton::clicked, this, [this] { accept(Action::Find); });
    connect(findNext_, &QPushButton::clicked, this, [this] { accept(Action::FindNext); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The three radios share a parent, so Qt keeps them mutually exclusive; if neither of the other
// two is checked, the mode is Surname.
personnel::SearchMode TFFindSt::mode() const
{
    return byTabn_->isChecked()  ? SearchMode::TabNumber
           : byDep_->isChecked() ? SearchMode::Department
                                 : SearchMode::Surname;
}

QString TFFindSt::value() const
{
    switch (mode()) {
    case SearchMode::Surname:
        return surname_->text().trimmed();
    case SearchMode::TabNumber:
        return tabn_->text().trimmed();
    case SearchMode::Department:
        // Returns the department code as text only when it is positive. The empty first item gives
        // an empty string, which accept rejects.
        return dep_->currentData().toInt() > 0 ? QString::number(dep_->currentData().toInt()) : QString();
    }
    return {};
}

void TFFindSt::accept(Action a)
{
    // An empty value keeps the dialog open and shows the message for the current mode.
    if (value().isEmpty()) {
        ui_.error(mode() == SearchMode::Surname     ? QStringLiteral("Укажите фамилию!")
                  : mode() == SearchMode::TabNumber ? QStringLiteral("Укажите табельный номер!")
                                                    : QStringLiteral("Выберите подразделение!"));
        return;
    }
    // action_ is set before closing so that the caller can read which button was pressed once exec
    // returns.
    action_ = a;
    QDialog::accept();
}

// --- TFFiltrSt

TFFiltrSt::TFFiltrSt(core::Session &s, Interaction &ui, const QList<std::pair<int, QString>> &departments,
                     const std::vector<Employee> &employees, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui)
{
    setObjectName(QStringLiteral("TFFiltrSt"));
    setWindowTitle(QStringLiteral("Фильтр в справочнике сотрудников"));
    setProperty("helpContext", 111);
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    byDep_ = new QRadioButton(QStringLiteral("По подразделению"), this);
    byEmp_ = new QRadioButton(QStringLiteral("По ФИО"), this);
    // Grouping makes the two modes exclusive. Neither starts checked, which means no filter mode
    // is chosen.
    auto *modes = new QButtonGroup(this);
    modes->addButton(byDep_);
    modes->addButton(byEmp_);
    dep_ = new QComboBox(this);
    fillDepartments(dep_, departments);
    subtree_ = new QCheckBox(QStringLiteral("Включая вложенные"), this);
    subtree_->setChecked(true);
    emp_ = new QComboBox(this);
    emp_->addItem(QString(), 0);
    for (const Employee &e : employees)
        emp_->addItem(e.fullName(), e.userId);
    grid->addWidget(byDep_, 0, 0);
    grid->addWidget(dep_, 0, 1);
    grid->addWidget(pickerButton(s_, ui_, dep_, this), 0, 2);
    grid->addWidget(subtree_, 1, 1);
    grid->addWidget(byEmp_, 2, 0);
    grid->addWidget(emp_, 2, 1, 1, 2);
    top->addLayout(grid);
    // Picking a non-empty department switches to that mode. Returning to the empty item does not
    // uncheck it; the Set handler rejects that case instead.
    connect(dep_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i > 0)
            byDep_->setChecked(true);
    });
    connect(emp_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i > 0)
            byEmp_->setChecked(true);
    });

    auto *box = new QGroupBox(QStringLiteral("Выбирать"), this);
    auto *boxLayout = new QHBoxLayout(box);
    select_ = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("Работающих"), QStringLiteral("Уволенных"), QStringLiteral("Всех")};
    // Button ids 0, 1 and 2 stand for Working, Dismissed and All; filter() and the ini value both
    // use these ids.
    for (int i = 0; i < names.size(); ++i) {
        auto *r = new QRadioButton(names[i], box);
        select_->addButton(r, i);
        boxLayout->addWidget(r);
    }
    // If no ini is present, or the stored value is outside 0..2, "Всех" (id 2) is checked.
    const int saved = s_.ini ? s_.ini->readInteger(kSection, QStringLiteral("Выбирать"), 2) : 2;
    select_->button(saved >= 0 && saved <= 2 ? saved : 2)->setChecked(true);
    top->addWidget(box);

    auto *buttons = new QHBoxLayout;
    set_ = new QPushButton(QStringLiteral("Установить - F9"), this);
    auto *clearButton = new QPushButton(QStringLiteral("Очистить - F12"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена - Esc"), this);
    set_->setShortcut(QKeySequence(Qt::Key_F9));
    clearButton->setShortcut(QKeySequence(Qt::Key_F12));
    set_->setDefault(true);
    buttons->addWidget(set_);
    buttons->addWidget(clearButton);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(set_, &QPushButton::clicked, this, [this] {
        // A mode that is checked without a real choice is refused here rather than producing a
        // filter with code 0.
        if (byDep_->isChecked() && dep_->currentData().toInt() <= 0) {
            ui_.error(QStringLiteral("Выберите подразделение!"));
            return;
        }
        if (byEmp_->isChecked() && emp_->currentData().toInt() <= 0) {
            ui_.error(QStringLiteral("Выберите сотрудника!"));
            return;
        }
        accept();
    });
    connect(clearButton, &QPushButton::clicked, this, &TFFiltrSt::clear);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFFiltrSt::clear()
{
    dep_->setCurrentIndex(0);
    emp_->setCurrentIndex(0);
    auto *modes = byDep_->group();
    // An exclusive group will not let its checked button become unchecked, so exclusivity is
    // switched off while both radios are cleared.
    modes->setExclusive(false);
    byDep_->setChecked(false);
    byEmp_->setChecked(false);
    modes->setExclusive(true);
    select_->button(2)->setChecked(true);
}

Filter TFFiltrSt::filter() const
{
    Filter f;
    // If neither radio is checked, f keeps its default mode and fields.
    if (byDep_->isChecked()) {
        f.mode = Filter::Mode::Department;
        f.department = dep_->currentData().toInt();
        f.subtree = subtree_->isChecked();
    } else if (byEmp_->isChecked()) {
        f.mode = Filter::Mode::Employee;
        f.userId = emp_->currentData().toInt();
    }
    const int sel = select_->checkedId();
    // Any id other than 0 or 1 maps to All.
    f.select = sel == 0 ? Selection::Working : sel == 1 ? Selection::Dismissed : Selection::All;
    return f;
}

// done runs on accept and on reject, so the "Выбирать" choice is stored even when the dialog is
// cancelled.
void TFFiltrSt::done(int r)
{
    if (s_.ini)
        s_.ini->writeInteger(kSection, QStringLiteral("Выбирать"), select_->checkedId());
    QDialog::done(r);
}

// --- TFEdSotr

TFEdSotr::TFEdSotr(personnel::PersonnelDirectory &dir, Interaction &ui, const Employee &e, QWidget *parent)
    : QDialog(parent), dir_(dir), ui_(ui), userId_(e.userId)
{
    setObjectName(QStringLiteral("TFEdSotr"));
    setWindowTitle(QStringLiteral("Редактирование данных о сотруднике"));
    setProperty("helpContext", 111);
    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(e.fullName(), this));
    top->addWidget(new QLabel(e.departmentName, this));
    top->addWidget(new QLabel(e.professionName, this));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Пол"), this));
    pol_ = new QComboBox(this);
    pol_->addItems({QStringLiteral("мужской"), QStringLiteral("женский")});
    // A pol other than 0 or 1 shows no choice, and save() then refuses to store until one is
    // picked.
    pol_->setCurrentIndex(e.pol == 0 || e.pol == 1 ? e.pol : -1);
    row->addWidget(pol_, 1);
    top->addLayout(row);
    itr_ = new QCheckBox(QStringLiteral("признак ИТР"), this);
    vip_ = new QCheckBox(QStringLiteral("признак VIP"), this);
    out_ = new QCheckBox(QStringLiteral("работает за периметром"), this);
    itr_->setChecked(e.itr);
    vip_->setChecked(e.vip);
    out_->setChecked(e.outPerim);
    top->addWidget(itr_);
    top->addWidget(vip_);
    top->addWidget(out_);
    auto *buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("Сохранить"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(exit);
    top->addLayout(buttons);
    // Without the edit right the fields can still change, but nothing can be stored; Exit still
    // closes.
    save_->setEnabled(dir_.canEdit());
    connect(save_, &QPushButton::clicked, this, &TFEdSotr::save);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFEdSotr::save()
{
    // An index of -1 occurs only when the stored pol was neither 0 nor 1 and the user has not
    // picked one.
    if (pol_->currentIndex() < 0) {
        ui_.warn(QStringLiteral("Укажите пол сотрудника!"));
        return;
    }
    // accept follows the save in the same guarded block, so the caller sees Accepted only after
    // saveAttributes has returned.
    guarded(ui_, QStringLiteral("сохранении данных о сотруднике"), [this] {
        // The combo index is stored as pol, so index 0 is 0 (male) and index 1 is 1 (female),
        // matching how data() displays it.
        dir_.saveAttributes(userId_, personnel::Attributes{pol_->currentIndex(), itr_->isChecked(), vip_->isChecked(),
                                                           out_->isChecked()});
        accept();
    });
}

// --- TFState

TFState::TFState(core::Session &s, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), dir_(std::make_unique<personnel::PersonnelDirectory>(s))
{
    setObjectName(QStringLiteral("TFState"));
    setWindowTitle(QStringLiteral("Справочник сотрудников"));
    setProperty("helpContext", 111);
    resize(1000, 600);
    // Copies the directory's code-to-name map into a list that the find and filter dialogs
    // receive.
    for (auto it = dir_->departments().cbegin(); it != dir_->departments().cend(); ++it)
        departments_.append({it.key(), it.value()});
    // Department names are sorted with Russian collation so the combo lists follow alphabetical
    // order.
    const QCollator coll = russianCollator();
    std::sort(departments_.begin(), departments_.end(),
              [&](const auto &a, const auto &b) { return coll.compare(a.second, b.second) < 0; });

    auto *top = new QVBoxLayout(this);
    auto *quickRow = new QHBoxLayout;
    quickRow->addWidget(new QLabel(QStringLiteral("Быстрый поиск по фамилии:"), this));
    quick_ = new QLineEdit(this);
    quickRow->addWidget(quick_, 1);
    count_ = new QLabel(this);
    quickRow->addWidget(count_);
    top->addLayout(quickRow);

    model_ = new EmployeeModel(this);
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    // Each row is the font height plus 6 pixels.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->horizontalHeader()->setSectionsClickable(true);
    // Starting widths in kHeaders order; users can resize the columns afterwards.
    const int widths[] = {260, 70, 200, 180, 130, 70, 40, 40, 90};
    for (int c = 0; c < int(std::size(widths)); ++c)
        grid_->setColumnWidth(c, widths[c]);
    // The grid's right-click menu shows only the actions added to the grid itself, which are the
    // two VIP commands below.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    top->addWidget(grid_, 1);

    // Every command is an action of the window, shared by its menu item, its button and
    // its key; buttons are never default, so Enter in the list or the search field stays there.
    auto command = [this](const QString &text, const QKeySequence &key, auto slot) {
        auto *a = new QAction(text, this);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    // An empty key sequence leaves an action without a shortcut.
    QAction *report = command(QStringLiteral("Отчет  "), {}, [this] { makeList(); });
    QAction *history = command(QStringLiteral("Перемещения по службе  "), {}, [this] { openHistory(); });
    QAction *find = command(QStringLiteral("Найти"), QKeySequence(QStringLiteral("Ctrl+F")), [this] { search(); });
    QAction *findNext = command(QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3), [this] { searchNext(); });
    QAction *setFilter = command(QStringLiteral("Установить фильтр"), QKeySequence(Qt::Key_F9),
                                 [this] { chooseFilter(); });
    QAction *dropFilter = command(QStringLiteral("Отменить фильтр"), QKeySequence(Qt::Key_F10),
                                  [this] { cancelFilter(); });
    QAction *vipOn = command(QStringLiteral("Включить в VIP-группу"), {}, [this] { setVip(true); });
    QAction *vipOff = command(QStringLiteral("Исключить из VIP-группы"), {}, [this] { setVip(false); });
    // Without the edit right both VIP commands stay disabled in the menu and in the grid's context
    // menu.
    vipOn->setEnabled(dir_->canEdit());
    vipOff->setEnabled(dir_->canEdit());
    auto *menu = new QMenuBar(this);
    // Find next and cancel filter are left out of the menu. They are still actions of the window,
    // so F3 and F10 keep working.
    for (QAction *a : {report, history, find, setFilter, vipOn, vipOff})
        menu->addAction(a);
    top->setMenuBar(menu);
    grid_->addAction(vipOn);
    grid_->addAction(vipOff);

    auto addButton = [&](QHBoxLayout *row, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    auto *row1 = new QHBoxLayout;
    // Each button triggers its action, so a click, the menu item and the key all run the same
    // slot.
    addButton(row1, QStringLiteral("Создать отчет в формате MSExcel"), [report] { report->trigger(); });
    addButton(row1, QStringLiteral("Перемещения по службе (история)"), [history] { history->trigger(); });
    addButton(row1, QStringLiteral("Поиск"), [find] { find->trigger(); });
    addButton(row1, QStringLiteral("Найти далее"), [findNext] { findNext->trigger(); });
    row1->addStretch();
    top->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    addButton(row2, QStringLiteral("Фильтр"), [setFilter] { setFilter->trigger(); });
    addButton(row2, QStringLiteral("Отменить фильтр"), [dropFilter] { dropFilter->trigger(); });
    // Refresh, edit and exit have no action; they are reached only by their buttons, or for edit
    // also by double-click.
    addButton(row2, QStringLiteral("Обновить данные"), [this] { refresh(); });
    auto *edit = addButton(row2, QStringLiteral("Редактировать данные"), [this] { editAttributes(); });
    row2->addStretch();
    addButton(row2, QStringLiteral("Выход"), [this] { reject(); });
    top->addLayout(row2);
    // Double-click still opens the editor; without the right, TFEdSotr then disables its own Save.
    edit->setEnabled(dir_->canEdit());

    // Enter opens the service history of the current row.
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), grid_);
    connect(enter, &QShortcut::activated, history, &QAction::trigger);
    connect(grid_, &QTableView::doubleClicked, this, [this] { editAttributes(); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { sortBy(kColumnOrder[std::clamp(c, 0, int(std::size(kColumnOrder)) - 1)]); });
    connect(quick_, &QLineEdit::textChanged, this, &TFState::quickSearch);

    count_->setText(QStringLiteral("Выбрано 0 чел."));
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
}

TFState::~TFState() = default;

// Returns -1 when the grid has no current index.
int TFState::currentRow() const
{
    return grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
}

// Rows out of range are ignored; after an empty load, for example, selectRow(0) does nothing.
void TFState::selectRow(int row)
{
    if (row >= 0 && row < model_->rowCount()) {
        grid_->selectRow(row);
        grid_->scrollTo(model_->index(row, 0));
    }
}

// Returns 0 when no row is current; setVip relies on this.
int TFState::currentUser() const
{
    const int r = currentRow();
    return r >= 0 && size_t(r) < model_->rows().size() ? model_->rows()[size_t(r)].userId : 0;
}

// Loads with the stored filter and order, then selects the row of keepUser. If that user is not
// among the new rows, the first row is selected; for example, keepUser 0 selects row 0.
void TFState::reload(int keepUser)
{
    model_->setRows(dir_->load(filter_, order_));
    count_->setText(QStringLiteral("Выбрано %1 чел.").arg(model_->rowCount()));
    const auto &rows = model_->rows();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Employee &e) { return e.userId == keepUser; });
    selectRow(it == rows.end() ? 0 : int(it - rows.begin()));
}

bool TFState::chooseFilter()
{
    bool chosen = false;
    guarded(ui_, QStringLiteral("установке фильтра"), [&] {
        // The dialog is built once. Its employee list is fixed at that moment, and its choices
        // persist for later calls.
        if (!filterDlg_) {
            // A filter with mode None and selection All, so the employee combo lists everyone,
            // dismissed staff included.
            const std::vector<Employee> everyone = dir_->load(Filter{Filter::Mode::None, 0, true, 0, Selection::All});
            filterDlg_ = new TFFiltrSt(s_, ui_, departments_, everyone, this);
        }
        if (filterDlg_->exec() != QDialog::Accepted)
            return;
        chosen = true;
        applyFilter(filterDlg_->filter());
    });
    return chosen;
}

void TFState::applyFilter(const Filter &f)
{
    guarded(ui_, QStringLiteral("выборке сотрудников"), [&] {
        WaitScope wait(kSelecting, this);
        filter_ = f;
        // Until a filter has been applied or cancelled at least once, refresh and sortBy leave the
        // empty list alone.
        listed_ = true;
        reload(currentUser());
    });
}

void TFState::cancelFilter()
{
    // A default Filter removes any restriction and still reloads, which also counts as a first
    // listing.
    applyFilter(Filter{});
}

void TFState::refresh()
{
    // Before the first listing there is nothing to refresh.
    if (!listed_)
        return;
    guarded(ui_, QStringLiteral("обновлении данных"), [&] { reload(currentUser()); });
}

void TFState::sortBy(SortColumn c)
{
    // The order is kept even when nothing is listed yet, so it applies to the first load.
    order_ = c;
    refresh();
}

void TFState::quickSearch(const QString &text)
{
    // A miss leaves the current selection where it is.
    const int r = personnel::quickSearch(model_->rows(), text);
    if (r >= 0)
        selectRow(r);
}

void TFState::search()
{
    // Created on first use and then reused, so the last mode and value are shown again.
    if (!findDlg_)
        findDlg_ = new TFFindSt(ui_, departments_, this);
    if (findDlg_->exec() != QDialog::Accepted)
        return;
    // The query is stored before branching so that a later F3 repeats it.
    lastSearch_ = std::make_pair(findDlg_->mode(), findDlg_->value());
    // "Find next" from the dialog continues from the current row rather than from the top.
    if (findDlg_->action() == TFFindSt::Action::FindNext) {
        searchNext();
        return;
    }
    const int r = personnel::findFirst(model_->rows(), lastSearch_->first, lastSearch_->second);
    if (r >= 0)
        selectRow(r);
    else if (lastSearch_->first == SearchMode::TabNumber)
        ui_.inform(QStringLiteral("Табельный номер не найден!"));
}

void TFState::searchNext()
{
    // F3 before any search does nothing.
    if (!lastSearch_)
        return;
    int r;
    {
        WaitScope wait(QStringLiteral("ЖДИТЕ! Идет поиск..."), this);
        // The search continues from the current row, or from -1 when no row is current.
        r = personnel::findNext(model_->rows(), lastSearch_->first, lastSearch_->second, currentRow());
    }
    if (r >= 0)
        selectRow(r);
    else
        ui_.inform(QStringLiteral("Поиск окончен!"));
}

void TFState::openHistory()
{
    const int r = currentRow();
    if (r < 0)
        return;
    // The row is copied because the reload below replaces the model's rows.
    const Employee e = model_->rows()[size_t(r)];
    guarded(ui_, QStringLiteral("просмотре истории сотрудника"), [&] {
        access::SqlProcedures procs(*s_.vorta);
        TFHistory h(s_, ui_, procs, e, this);
        h.exec();
        // Reloads only if the history dialog reports a change, and reselects the same employee.
        if (h.changed())
            reload(e.userId);
    });
}

void TFState::editAttributes()
{
    const int r = currentRow();
    if (r < 0)
        return;
    // Copied for the same reason: the reload replaces the rows this reference would point into.
    const Employee e = model_->rows()[size_t(r)];
    guarded(ui_, QStringLiteral("редактировании данных о сотруднике"), [&] {
        TFEdSotr d(*dir_, ui_, e, this);
        if (d.exec() == QDialog::Accepted)
            reload(e.userId);
    });
}

void TFState::setVip(bool vip)
{
    const int user = currentUser();
    // 0 means no row is current.
    if (user == 0)
        return;
    guarded(ui_, QStringLiteral("изменении VIP-группы"), [&] {
        dir_->setVip(user, vip);
        reload(user);
    });
}

// Returns the written file's path, or an empty string if the export failed or wrote nothing; the
// message is shown only for a non-empty path.
QString TFState::makeList()
{
    QString path;
    guarded(ui_, QStringLiteral("построении отчета"), [&] {
        // The busy cursor lasts only as long as the export call.
        BusyCursor busy;
        path = personnel::exportPersonnelList(s_, ui_, model_->rows());
    });
    if (!path.isEmpty())
        ui_.inform(QStringLiteral("Список сотрудников записан в файл ") + path);
    return path;
}

} // namespace tabu::ui
