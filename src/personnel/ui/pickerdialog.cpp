/*
 * Builds and runs the employee picker dialog. The constructor lays out three areas: the
 * alphabetical list, the department combo with its employee grid, and the resulting list. It then
 * loads the alphabetical rows and the department list through the EmployeePicker. Each source
 * keeps a vector (alphaRows_, depRows_) whose indexes match its widget rows. The add slots copy
 * chosen entries into list_ through personnel::addPicked, and showList then rebuilds the
 * right-hand list from list_. save either just accepts, or for a group writes list_ as the group's
 * membership with a progress callback, accepting only if that write does not throw.
 */
#include "personnel/ui/pickerdialog.h"

#include "core/ui/tfdeppicker.h"
#include "core/ui/tfwait.h"
#include "core/ui/widgetinteraction.h"
#include "personnel/structure.h"
#include "personnel/ui/employeesearchdialog.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace tabu::ui {

using personnel::PickedEmployee;

TFPickEmployees::TFPickEmployees(core::Session &s, Interaction &ui, std::vector<PickedEmployee> list,
                                 std::optional<personnel::EmployeeGroup> group, QWidget *parent)
    : QDialog(parent),
      s_(s),
      ui_(ui),
      picker_(s),
      group_(std::move(group)),
      list_(std::move(list)),
      find_(new TFFindEmployee(ui, this))
{
    setObjectName(QStringLiteral("TFPickEmployees"));
    setWindowTitle(group_ ? QStringLiteral("Добавление сотрудников в группу \"") + group_->name + u'"'
                          : QStringLiteral("Редактирование списка сотрудников"));
    setProperty("helpContext", group_ ? 112 : 122);
    resize(900, 560);
    auto *top = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    top->addLayout(left, 3);
    // Every button here has autoDefault turned off, so pressing Enter in a list does not click
    // whichever button last had focus.
    auto arrow = [&](QLayout *l, const QString &name, auto slot) {
        auto *b = new QPushButton(QStringLiteral("→"), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        l->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    // Gives a view a right-click menu whose two entries call the view's own selectAll and
    // clearSelection slots.
    auto selectionActions = [&](QAbstractItemView *view) {
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *all = new QAction(QStringLiteral("Выделить всех"), view);
        auto *none = new QAction(QStringLiteral("Снять выделение"), view);
        view->addAction(all);
        view->addAction(none);
        connect(all, &QAction::triggered, view, &QAbstractItemView::selectAll);
        connect(none, &QAction::triggered, view, &QAbstractItemView::clearSelection);
    };

    // Alphabetical source.
    auto *alphaBox = new QGroupBox(this);
    auto *alphaLayout = new QVBoxLayout(alphaBox);
    fromAlpha_ = new QRadioButton(QStringLiteral("Из списка по алфавиту"), alphaBox);
    alphaLayout->addWidget(fromAlpha_);
    alpha_ = new QListWidget(alphaBox);
    alphaLayout->addWidget(alpha_, 1);
    auto *alphaButtons = new QHBoxLayout;
    auto *findButton = new QPushButton(QStringLiteral("Поиск сотрудника"), alphaBox);
    findButton->setAutoDefault(false);
    connect(findButton, &QPushButton::clicked, this, &TFPickEmployees::searchAlphabet);
    alphaButtons->addWidget(findButton);
    arrow(alphaButtons, QStringLiteral("addFromAlphabet"), &TFPickEmployees::addFromAlphabet);
    alphaLayout->addLayout(alphaButtons);
    // The Ctrl+F and F3 actions are added to the dialog itself, so they work while any child
    // widget has focus.
    auto *findAction = new QAction(QStringLiteral("Поиск сотрудника"), this);
    findAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    connect(findAction, &QAction::triggered, this, &TFPickEmployees::searchAlphabet);
    addAction(findAction);
    auto *againAction = new QAction(QStringLiteral("Найти далее"), this);
    againAction->setShortcut(QKeySequence(Qt::Key_F3));
    connect(againAction, &QAction::triggered, this, &TFPickEmployees::searchAlphabetAgain);
    addAction(againAction);
    left->addWidget(alphaBox, 1);

    // Department source.
    auto *depBox = new QGroupBox(this);
    auto *depLayout = new QVBoxLayout(depBox);
    fromDep_ = new QRadioButton(QStringLiteral("Из подразделения"), depBox);
    depLayout->addWidget(fromDep_);
    // The marks only show which source was used last.
    for (QRadioButton *r : {fromAlpha_, fromDep_})
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *depRow = new QHBoxLayout;
    depChoice_ = new QComboBox(depBox);
    depRow->addWidget(depChoice_, 1);
    auto *depPick = new QPushButton(QStringLiteral("Поиск подразделения"), depBox);
    depPick->setAutoDefault(false);
    connect(depPick, &QPushButton::clicked, this, &TFPickEmployees::pickDepartment);
    depRow->addWidget(depPick);
    depLayout->addLayout(depRow);
    depGrid_ = new QTableWidget(0, 2, depBox);
    depGrid_->setHorizontalHeaderLabels({QStringLiteral("Таб.№"), QStringLiteral("ФИО")});
    depGrid_->horizontalHeader()->setStretchLastSection(true);
    depGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // MultiSelection makes each click toggle a row without holding Ctrl.
    depGrid_->setSelectionMode(QAbstractItemView::MultiSelection);
    depGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    selectionActions(depGrid_);
    depLayout->addWidget(depGrid_, 1);
    arrow(depLayout, QStringLiteral("addFromDepartment"), &TFPickEmployees::addFromDepartment);
    left->addWidget(depBox, 1);
    // Column 0 orders by personnel number and any other column by full name. The current
    // department is then fetched again; with no department chosen the index is -1 and
    // showDepartment returns at once.
    connect(depGrid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        depOrder_ = c == 0 ? personnel::PickOrder::TabNumber : personnel::PickOrder::FullName;
        showDepartment(depChoice_->currentIndex());
    });

    // The resulting list.
    auto *right = new QVBoxLayout;
    top->addLayout(right, 2);
    listWidget_ = new QListWidget(this);
    listWidget_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    selectionActions(listWidget_);
    right->addWidget(listWidget_, 1);
    auto *remove = new QPushButton(QStringLiteral("Удалить из списка"), this);
    remove->setObjectName(QStringLiteral("removeSelected"));
    remove->setAutoDefault(false);
    connect(remove, &QPushButton::clicked, this, &TFPickEmployees::removeSelected);
    right->addWidget(remove);
    progress_ = new QProgressBar(this);
    // A range of 0..1 at value 0 shows an empty bar until the first progress callback arrives.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setVisible(group_.has_value()); // counts the list as it is written
    right->addWidget(progress_);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(group_ ? QStringLiteral("Добавить") : QStringLiteral("Сохранить"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFPickEmployees::save);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);

    guarded(ui_, QStringLiteral("чтении списка сотрудников"), [&] {
        alphaRows_ = picker_.alphabetical();
        for (const PickedEmployee &e : alphaRows_)
            alpha_->addItem(e.fullName());
        // Signals are blocked while the combo is filled. showDepartment is connected only
        // afterwards, so neither the filling nor the reset to -1 fetches a department.
        const QSignalBlocker block(depChoice_);
        for (const core::DepartmentItem &d : picker_.departments())
            depChoice_->addItem(picker_.departmentLabel(d), d.code);
        // No department is selected at first, so the grid stays empty until the user picks one.
        depChoice_->setCurrentIndex(-1);
    });
    connect(depChoice_, &QComboBox::currentIndexChanged, this, &TFPickEmployees::showDepartment);
    // Shows the list that was passed in before any edits.
    showList();
}

TFPickEmployees::~TFPickEmployees() = default;

void TFPickEmployees::showList()
{
    listWidget_->clear();
    for (const PickedEmployee &e : list_)
        listWidget_->addItem(e.fullName());
}

void TFPickEmployees::addFromAlphabet()
{
    const int row = alpha_->currentRow();
    // Covers the case of no current row (-1) and a row beyond alphaRows_.
    if (row < 0 || size_t(row) >= alphaRows_.size())
        return;
    fromAlpha_->setChecked(true);
    // The list widget is rebuilt only when addPicked reports true.
    if (personnel::addPicked(list_, alphaRows_[size_t(row)]))
        showList();
}

void TFPickEmployees::addFromDepartment()
{
    // A std::set sorts the rows and drops duplicates; selecting rows 4 and 1, for example, adds
    // row 1 first, then row 4.
    std::set<int> rows;
    for (const QModelIndex &i : depGrid_->selectionModel()->selectedRows())
        rows.insert(i.row());
    // With nothing selected, the row under the cursor is used. fillDepartmentGrid puts that cursor
    // on row 0, so the arrow works straight after choosing a department.
    if (rows.empty() && depGrid_->currentRow() >= 0)
        rows.insert(depGrid_->currentRow());
    fromDep_->setChecked(true);
    for (int r : rows)
        if (size_t(r) < depRows_.size())
            personnel::addPicked(list_, depRows_[size_t(r)]);
    // The selection is cleared so the next add starts fresh; the list is redrawn even if nothing
    // was added.
    depGrid_->clearSelection();
    showList();
}

void TFPickEmployees::removeSelected()
{
    std::set<int> rows;
    for (const QModelIndex &i : listWidget_->selectionModel()->selectedIndexes())
        rows.insert(i.row());
    // Rows are erased from highest to lowest so each erase leaves the lower indexes valid. For
    // rows {1,3}, index 3 goes first; going upward, erasing 1 would shift the old row 4 into index
    // 3.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (size_t(*it) < list_.size())
            list_.erase(list_.begin() + *it);
    showList();
}

void TFPickEmployees::showDepartment(int index)
{
    if (index < 0)
        return;
    // The department code was stored as item data when the combo was filled.
    const int code = depChoice_->itemData(index).toInt();
    WaitScope wait(QStringLiteral("Ждите! Идет выборка..."), this);
    guarded(ui_, QStringLiteral("выборке сотрудников подразделения"), [&] {
        // If ofDepartment throws, the assignment and the refill are skipped, so the grid keeps the
        // previous department's rows.
        depRows_ = picker_.ofDepartment(code, depOrder_);
        fillDepartmentGrid();
    });
}

void TFPickEmployees::fillDepartmentGrid()
{
    depGrid_->clearContents();
    // clearContents keeps the row count, so the count is set afterwards to match depRows_.
    depGrid_->setRowCount(int(depRows_.size()));
    for (size_t i = 0; i < depRows_.size(); ++i) {
        depGrid_->setItem(int(i), 0, new QTableWidgetItem(depRows_[i].tabnReal));
        depGrid_->setItem(int(i), 1, new QTableWidgetItem(depRows_[i].fullName()));
    }
    // The cursor stands on the first row without selecting it.
    if (!depRows_.empty())
        depGrid_->selectionModel()->setCurrentIndex(depGrid_->model()->index(0, 1), QItemSelectionModel::NoUpdate);
}

void TFPickEmployees::pickDepartment()
{
    std::vector<core::DepartmentNode> tree;
    // If reading the structure fails, no department picker is shown.
    if (!guarded(ui_, QStringLiteral("чтении структуры"), [&] {
            tree = personnel::BuildTree(*s_.vorta, s_.keeper.workDepartments == u"ALL", s_.keeper.departments,
                                        s_.fullDepartmentNames);
        }))
        return;
    // The pick's first member is a department code, matched against the combo's item data.
    const auto choice = TFDepPicker::pick(tree, ui_, this, s_.ini);
    if (!choice)
        return;
    // A code not in the combo gives -1 and nothing changes. Otherwise, setting the index emits
    // currentIndexChanged, which fetches that department.
    const int index = depChoice_->findData(choice->first);
    if (index >= 0)
        depChoice_->setCurrentIndex(index);
}

personnel::EmployeeRows TFPickEmployees::alphabetRows() const
{
    // The search reads names and personnel numbers straight from alphaRows_ through these lambdas.
    // They capture this, so the rows object must not outlive the dialog.
    return {int(alphaRows_.size()), [this](int i) { return alphaRows_[size_t(i)].fName; },
            [this](int i) { return alphaRows_[size_t(i)].tabnReal; }};
}

void TFPickEmployees::searchAlphabet()
{
    const auto request = find_->ask();
    // search_.apply starts from the current row, and the row it returns becomes current; a
    // cancelled request does nothing.
    if (request)
        alpha_->setCurrentRow(search_.apply(alphabetRows(), *request, alpha_->currentRow(), ui_));
}

void TFPickEmployees::searchAlphabetAgain()
{
    // F3 does nothing until a first search has been made.
    if (search_.searched())
        alpha_->setCurrentRow(search_.again(alphabetRows(), alpha_->currentRow(), ui_));
}

void TFPickEmployees::save()
{
    // Without a group nothing is written; the caller reads list() after the dialog is accepted.
    if (!group_) {
        accept();
        return;
    }
    try {
        personnel::GroupService(s_).setMembers(group_->code, list_, ui_, [this](int done, int total) {
            // max(total, 1) keeps the range non-empty for an empty list. With a total of 0 the
            // range becomes 0..1, because a 0..0 range makes a QProgressBar show a busy indicator.
            progress_->setRange(0, std::max(total, 1));
            progress_->setValue(done);
        });
    } catch (const std::exception &e) {
        ui_.error(failureText(e, QStringLiteral("добавлении сотрудников в группу")));
        return;
    }
    accept();
}

} // namespace tabu::ui
