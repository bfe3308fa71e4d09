/*
 * Builds two dialogs over the staff-defaults service. TFStaffDefaults shows the department tree,
 * the positions of the current department, and an editor for one position's doors, contour, access
 * level and time intervals. TFProfDefaults applies such settings to every position of one
 * profession. In TFStaffDefaults, choosing a tree item runs loadDepartment, which refills rows_
 * and the grid; showPosition then copies one row into the editor widgets. While loading_ is set,
 * those programmatic widget changes do not set dirty_, but a user edit does. storeCurrent writes
 * the editor back through the service and into rows_, either on save or when the grid cursor
 * leaves a changed row.
 */
#include "personnel/ui/staffdefaultswindow.h"

#include "core/ui/deptree.h"
#include "core/ui/treesearch.h"
#include "core/ui/widgetinteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// Door check boxes in two columns with "Выделить все" and "Снять все" under them.
std::vector<QCheckBox *> doorChecks(QWidget *owner, QVBoxLayout *into, const std::vector<personnel::Door> &doors,
                                    const std::function<void()> &changed)
{
    // Door i goes to grid row i/2, column i%2; door 5, for example, lands in row 2, column 1.
    auto *box = new QGroupBox(QStringLiteral("Доступные турникеты"), owner);
    auto *grid = new QGridLayout(box);
    std::vector<QCheckBox *> out;
    for (size_t i = 0; i < doors.size(); ++i) {
        auto *cb = new QCheckBox(doors[i].opis, box);
        grid->addWidget(cb, int(i / 2), int(i % 2));
        QObject::connect(cb, &QCheckBox::toggled, owner, changed);
        out.push_back(cb);
    }
    into->addWidget(box);
    auto *row = new QHBoxLayout;
    auto *all = new QPushButton(QStringLiteral("Выделить все"), owner);
    auto *none = new QPushButton(QStringLiteral("Снять все"), owner);
    row->addWidget(all);
    row->addWidget(none);
    into->addLayout(row);
    // The lambdas capture the vector by value, so the buttons keep working after this function
    // returns. Each setChecked emits toggled and so calls changed.
    QObject::connect(all, &QPushButton::clicked, owner, [out] {
        for (auto *b : out)
            b->setChecked(true);
    });
    QObject::connect(none, &QPushButton::clicked, owner, [out] {
        for (auto *b : out)
            b->setChecked(false);
    });
    return out;
}

QComboBox *contourChoice(QWidget *owner, core::Session &s, Interaction &ui)
{
    auto *c = new QComboBox(owner);
    // The empty first entry has invalid data and stands for "no contour"; storeCurrent and run
    // both test isValid on it.
    c->addItem(QString(), QVariant());
    // If reading contours fails, only the empty entry remains.
    guarded(ui, QStringLiteral("чтении контуров"), [&] {
        for (const auto &k : personnel::ContourService(s).list())
            c->addItem(k.name, k.code);
    });
    return c;
}

QSpinBox *spin(QWidget *owner, int lo, int hi, int value)
{
    auto *sp = new QSpinBox(owner);
    // The range is set before the value, so the value is clamped to lo..hi rather than to the spin
    // box's default range of 0..99.
    sp->setRange(lo, hi);
    sp->setValue(value);
    return sp;
}

} // namespace

TFStaffDefaults::TFStaffDefaults(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                                 QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFStaffDefaults"));
    setWindowTitle(QStringLiteral("Настройки для штатного расписания"));
    setProperty("helpContext", 107);
    resize(1100, 640);
    // Only the writing buttons and the "Действия" menu depend on this flag; search and view stay
    // available.
    const bool edit = svc_.canEdit();
    auto *top = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    top->setMenuBar(menu);
    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);

    tree_ = new DepTreeWidget(this);
    tree_->setSelectionMarker(true);
    tree_->setDepartments(tree);
    tree_->expandTop();
    body->addWidget(tree_, 1);
    search_ = new TreeSearch(tree_, ui_);
    // Parenting the search to the dialog deletes it with the dialog.
    search_->setParent(this);

    auto *middle = new QVBoxLayout;
    caption_ = new QLabel(this);
    middle->addWidget(caption_);
    grid_ = new QTableWidget(0, 2, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Должность"), QStringLiteral("Ур.доступа")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    middle->addWidget(grid_, 1);
    auto *mb = new QHBoxLayout;
    auto *depButton = new QPushButton(QStringLiteral("Присвоить всему подразделению реквизиты по умолчанию"), this);
    auto *fillButton = new QPushButton(QStringLiteral("Обновить штатное расписание"), this);
    depButton->setEnabled(edit);
    fillButton->setEnabled(edit);
    mb->addWidget(depButton);
    mb->addWidget(fillButton);
    middle->addLayout(mb);
    body->addLayout(middle, 1);

    auto *right = new QVBoxLayout;
    // Doors are read before their boxes are built; if reading fails, doors_ is empty and no boxes
    // appear.
    guarded(ui_, QStringLiteral("чтении дверей"), [&] { doors_ = svc_.doors(); });
    doorBoxes_ = doorChecks(this, right, doors_, [this] { markDirty(); });
    auto *form = new QFormLayout;
    contour_ = contourChoice(this, s_, ui_);
    // The level here ranges 0..255; TFProfDefaults uses 1..32.
    level_ = spin(this, 0, 255, 1);
    form->addRow(QStringLiteral("Входной контур"), contour_);
    form->addRow(QStringLiteral("Уровень доступа по умолчанию"), level_);
    right->addLayout(form);
    auto *tol = new QGroupBox(QStringLiteral("Допустимые интервалы (мин.)"), this);
    auto *tl = new QFormLayout(tol);
    pIn_ = spin(tol, 0, 1440, 0);
    rOut_ = spin(tol, 0, 1440, 0);
    maxAb_ = spin(tol, 0, 1440, 0);
    tl->addRow(QStringLiteral("позднего прихода"), pIn_);
    tl->addRow(QStringLiteral("раннего ухода"), rOut_);
    tl->addRow(QStringLiteral("максимально допустимое отсутствие"), maxAb_);
    right->addWidget(tol);
    auto *saveButton = new QPushButton(QStringLiteral("Сохранить изменения"), this);
    saveButton->setEnabled(edit);
    right->addWidget(saveButton);
    right->addStretch();
    body->addLayout(right, 1);
    // Every editor change routes to markDirty, which ignores changes made while loading_ is set.
    for (QSpinBox *sp : {level_, pIn_, rOut_, maxAb_})
        connect(sp, &QSpinBox::valueChanged, this, &TFStaffDefaults::markDirty);
    connect(contour_, &QComboBox::currentIndexChanged, this, &TFStaffDefaults::markDirty);

    QMenu *actions = menu->addMenu(QStringLiteral("Действия "));
    actions->setEnabled(edit);
    actions->addAction(QStringLiteral("Сохранить изменения настроек для должности"), this, &TFStaffDefaults::save);
    actions->addAction(QStringLiteral("Присвоить всему подразделению реквизиты по умолчанию"), this,
                       &TFStaffDefaults::applyDepartment);
    actions->addAction(QStringLiteral("Присвоить всем должностям во всех подразделениях реквизиты по умолчанию"), this,
                       &TFStaffDefaults::applyAll);
    actions->addAction(QStringLiteral("Присвоить настройки по умолчанию по коду профессии"), this,
                       &TFStaffDefaults::applyProfession);
    actions->addAction(QStringLiteral("Обновить штатное расписание"), this, &TFStaffDefaults::fillFromPersonnel);
    QMenu *find = menu->addMenu(QStringLiteral("Поиск "));
    find->addAction(search_->findAction());
    find->addAction(search_->findNextAction());
    QMenu *view = menu->addMenu(QStringLiteral("Вид "));
    view->addAction(QStringLiteral("Развернуть"), tree_, &QTreeWidget::expandAll);
    view->addAction(QStringLiteral("Свернуть"), tree_, &QTreeWidget::collapseAll);

    connect(saveButton, &QPushButton::clicked, this, &TFStaffDefaults::save);
    connect(depButton, &QPushButton::clicked, this, &TFStaffDefaults::applyDepartment);
    connect(fillButton, &QPushButton::clicked, this, &TFStaffDefaults::fillFromPersonnel);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int before, int) {
        // The handler returns early during loads and when only the column changed within the same
        // row.
        if (loading_ || row == before)
            return;
        // Leaving a changed position stores it, without the contour check.
        if (dirty_ && before >= 0)
            storeCurrent(false);
        showPosition(row);
    });
    // A tree selection change reloads the position grid for that department's code.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *now) { loadDepartment(DepTreeWidget::codeOf(now)); });
    // Selecting the first top-level item emits currentItemChanged, so the first department loads
    // when the dialog opens.
    if (tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
}

void TFStaffDefaults::markDirty()
{
    // With no position shown (row_ -1) an edit has nowhere to go, so it does not mark anything
    // dirty.
    if (!loading_ && row_ >= 0)
        dirty_ = true;
}

void TFStaffDefaults::loadDepartment(int dep, int selectProfession)
{
    // dep_ is set first because later saves and re-applies use it.
    dep_ = dep;
    loading_ = true;
    dirty_ = false; // an unsaved edit is dropped with the list
    rows_.clear();
    grid_->setRowCount(0);
    guarded(ui_, QStringLiteral("чтении штатного расписания"), [&] {
        BusyCursor busy;
        // A department code of 0 skips the fetch and leaves the grid empty.
        if (dep)
            rows_ = svc_.positions(dep);
        for (const auto &p : rows_) {
            const int r = grid_->rowCount();
            grid_->insertRow(r);
            grid_->setItem(r, 0, new QTableWidgetItem(svc_.professionName(p.profession)));
            grid_->setItem(r, 1, new QTableWidgetItem(QString::number(p.level)));
        }
    });
    // The first row is chosen by default; a later row wins if its profession equals
    // selectProfession. With professions [7, 3, 9] and selectProfession 3, row 1 is chosen.
    int select = rows_.empty() ? -1 : 0;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].profession == selectProfession)
            select = int(i);
    if (select >= 0)
        grid_->setCurrentCell(select, 0);
    loading_ = false;
    showPosition(select);
}

void TFStaffDefaults::showPosition(int row)
{
    // Setting loading_ keeps the widget setters below from marking the editor dirty.
    loading_ = true;
    // An out-of-range row becomes -1, and the editor then shows a default-constructed
    // StaffPosition.
    row_ = row >= 0 && row < int(rows_.size()) ? row : -1;
    const personnel::StaffPosition p = row_ >= 0 ? rows_[size_t(row_)] : personnel::StaffPosition{};
    for (size_t i = 0; i < doors_.size(); ++i)
        doorBoxes_[i]->setChecked(p.doors.contains(doors_[i].n));
    // A contour that is missing from the combo makes findData return -1, which std::max turns into
    // 0, the empty entry; no contour also gives 0.
    contour_->setCurrentIndex(p.contour ? std::max(0, contour_->findData(*p.contour)) : 0);
    level_->setValue(p.level);
    pIn_->setValue(p.lateArrival);
    rOut_->setValue(p.earlyDeparture);
    maxAb_->setValue(p.maxAbsence);
    const QString dep = tree_->currentItem() ? tree_->currentItem()->text(0) : QString();
    caption_->setText(QStringLiteral("   Подразделение: ") + dep + QStringLiteral("   Должность: ") +
                      (row_ >= 0 ? grid_->item(row_, 0)->text() : QString()));
    loading_ = false;
    dirty_ = false;
}

bool TFStaffDefaults::storeCurrent(bool checkContour)
{
    if (row_ < 0)
        return false;
    // A copy is edited, so rows_ changes only after the service call succeeds. On failure, rows_
    // keeps the old values and dirty_ stays true.
    personnel::StaffPosition p = rows_[size_t(row_)];
    p.doors.clear();
    for (size_t i = 0; i < doors_.size(); ++i)
        if (doorBoxes_[i]->isChecked())
            p.doors.insert(doors_[i].n);
    // The empty first combo entry has invalid data and becomes std::nullopt.
    p.contour = contour_->currentData().isValid() ? std::optional<int>(contour_->currentData().toInt()) : std::nullopt;
    p.level = level_->value();
    p.lateArrival = pIn_->value();
    p.earlyDeparture = rOut_->value();
    p.maxAbsence = maxAb_->value();
    // checkContour is true when called from save and false when the grid cursor leaves a row.
    if (!guarded(ui_, QStringLiteral("сохранении настроек должности"), [&] { svc_.savePosition(dep_, p, checkContour); }))
        return false;
    rows_[size_t(row_)] = p;
    // Only the level column is refreshed; the position name does not change.
    if (QTableWidgetItem *it = grid_->item(row_, 1))
        it->setText(QString::number(p.level));
    dirty_ = false;
    return true;
}

void TFStaffDefaults::save()
{
    // Does nothing unless the editor has changed since the last load or store.
    if (dirty_)
        storeCurrent(true);
}

void TFStaffDefaults::applyDepartment()
{
    // With no department loaded (dep_ of 0 or less) there is nothing to apply.
    if (dep_ <= 0)
        return;
    bool done = false;
    {
        // The braces end the busy cursor before loadDepartment, which sets its own.
        BusyCursor busy;
        guarded(ui_, QStringLiteral("присвоении реквизитов подразделению"), [&] { done = svc_.applyDepartment(dep_, ui_); });
    }
    // The list is reloaded only when the service reports that the department was changed.
    if (done)
        loadDepartment(dep_);
}

void TFStaffDefaults::applyAll()
{
    // done stays -1 when the call inside guarded does not complete; any result of 0 or more
    // reloads the list.
    int done = -1;
    {
        BusyCursor busy;
        guarded(ui_, QStringLiteral("присвоении реквизитов всем подразделениям"), [&] { done = svc_.applyAllDepartments(ui_); });
    }
    if (done >= 0)
        loadDepartment(dep_);
}

void TFStaffDefaults::applyProfession()
{
    // The current row's profession, or 0 when no row is shown, preselects the profession in the
    // dialog.
    const int profession = row_ >= 0 ? rows_[size_t(row_)].profession : 0;
    TFProfDefaults d(s_, ui_, profession, this);
    d.exec();
    // After the dialog closes, however it closed, the department is reloaded with the same
    // profession selected again; with 0 nothing is reloaded.
    if (profession > 0)
        loadDepartment(dep_, profession);
}

void TFStaffDefaults::fillFromPersonnel()
{
    {
        BusyCursor busy;
        guarded(ui_, QStringLiteral("обновлении штатного расписания"), [&] { svc_.fillFromPersonnel(); });
    }
    // The list is reloaded even if the fill failed.
    loadDepartment(dep_);
}

TFProfDefaults::TFProfDefaults(core::Session &s, Interaction &ui, int profession, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFProfDefaults"));
    setWindowTitle(QStringLiteral("Присвоение реквизитов по умолчанию по коду профессии"));
    setProperty("helpContext", 107);
    auto *l = new QVBoxLayout(this);
    auto *pf = new QFormLayout;
    profession_ = new QComboBox(this);
    profession_->addItem(QString(), QVariant());
    guarded(ui_, QStringLiteral("чтении профессий"), [&] {
        for (const auto &[id, name] : svc_.professions())
            profession_->addItem(name, id);
    });
    // A profession that is 0 or not in the list gives findData -1, which std::max turns into the
    // empty first entry.
    profession_->setCurrentIndex(std::max(0, profession_->findData(profession)));
    pf->addRow(QStringLiteral("   Выберите профессию:"), profession_);
    l->addLayout(pf);
    guarded(ui_, QStringLiteral("чтении дверей"), [&] { doors_ = svc_.doors(); });
    // Door changes here need no tracking, so the callback does nothing.
    doorBoxes_ = doorChecks(this, l, doors_, [] {});
    auto *form = new QFormLayout;
    contour_ = contourChoice(this, s_, ui_);
    // The first real contour is preselected when one exists, rather than the empty entry.
    if (contour_->count() > 1)
        contour_->setCurrentIndex(1);
    level_ = spin(this, 1, 32, 1);
    form->addRow(QStringLiteral("Входной контур по умолчанию"), contour_);
    form->addRow(QStringLiteral("Уровень доступа по умолчанию"), level_);
    l->addLayout(form);
    auto *tol = new QGroupBox(QStringLiteral("Допустимые интервалы для должности по умолчанию (мин.)"), this);
    auto *tl = new QFormLayout(tol);
    pIn_ = spin(tol, 0, 1440, 5);
    rOut_ = spin(tol, 0, 1440, 5);
    maxAb_ = spin(tol, 0, 1440, 10);
    tl->addRow(QStringLiteral("позднего прихода"), pIn_);
    tl->addRow(QStringLiteral("раннего ухода"), rOut_);
    tl->addRow(QStringLiteral("максимально допустимое отсутствие"), maxAb_);
    l->addWidget(tol);
    auto *buttons = new QHBoxLayout;
    auto *run = new QPushButton(QStringLiteral("Выполнить"), this);
    run->setObjectName(QStringLiteral("Выполнить"));
    // Only running depends on edit rights; "Выход" always closes the dialog.
    run->setEnabled(svc_.canEdit());
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(exit);
    l->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, &TFProfDefaults::run);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFProfDefaults::run()
{
    personnel::ProfessionDefaults d;
    d.profession = profession_->currentData().isValid() ? profession_->currentData().toInt() : 0;
    // The empty entry, or any non-positive id, stops the run with a warning before anything is
    // applied.
    if (d.profession <= 0) {
        ui_.warn(personnel::kChooseProfession);
        return;
    }
    for (size_t i = 0; i < doors_.size(); ++i)
        if (doorBoxes_[i]->isChecked())
            d.doors.insert(doors_[i].n);
    if (contour_->currentData().isValid())
        d.contour = contour_->currentData().toInt();
    d.level = level_->value();
    d.lateArrival = pIn_->value();
    d.earlyDeparture = rOut_->value();
    d.maxAbsence = maxAb_->value();
    BusyCursor busy;
    // The dialog stays open after running, so the same settings can be applied to another
    // profession.
    guarded(ui_, QStringLiteral("присвоении реквизитов профессии"), [&] { svc_.applyProfession(d, ui_); });
}

} // namespace tabu::ui
