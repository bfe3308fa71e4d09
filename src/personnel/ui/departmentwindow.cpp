/*
 * Implements two dialogs. TFDepartments shows a department or position directory, chosen by kind,
 * as a five-column grid whose rows match rows_ index for index, with edit fields for the current
 * row below it. adding_ switches those fields to a blank record until save, cancel or a selection
 * change. find stores the upper-cased text, the mode and a success flag, and findNext uses them to
 * continue after the current row. TFDepDefaults pairs a department tree with door checkboxes, a
 * contour combo and three minute spin boxes. load fills these under loading_, user edits set
 * dirty_, and switching department or closing asks before unsaved changes are dropped.
 */
#include "personnel/ui/departmentwindow.h"

#include "base/errors.h"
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
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// A missing date gives empty text. Otherwise the format is dd.MM.yyyy, the same one parseDate
// accepts, so a shown date can be saved back unchanged.
QString dateText(const std::optional<Moment> &m)
{
    return m ? m->toQDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Blank text means no date. Text that does not parse as dd.MM.yyyy, including an impossible day,
// throws UserError naming the field, so saveRow stops before the service is called.
std::optional<Moment> parseDate(const QString &text, const QString &field)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        throw UserError(QStringLiteral("Неверная дата в поле \"") + field + QStringLiteral("\"!"));
    return Moment::fromQDate(d);
}

} // namespace

TFDepartments::TFDepartments(core::Session &s, personnel::DirectoryKind kind, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s, kind)
{
    // kind chooses the title, the help context, the full-name length limit and the transfer
    // caption; everything else is shared.
    const bool deps = kind == personnel::DirectoryKind::Departments;
    setObjectName(QStringLiteral("TFDepartments"));
    setWindowTitle(deps ? QStringLiteral("Справочник подразделений") : QStringLiteral("Справочник должностей"));
    setProperty("helpContext", deps ? 119 : 120);
    resize(760, 560);
    auto *top = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    top->setMenuBar(menu);
    const QString transferText = deps ? QStringLiteral("Перенести название подразделения в карточки сотрудников")
                                      : QStringLiteral("Перенести название должности в карточки сотрудников");
    // The menu action and the Перенести button both call transfer and share transferText. Both are
    // enabled only when canEdit allows it.
    QAction *tr = menu->addMenu(QStringLiteral("Действия "))->addAction(transferText, this, &TFDepartments::transfer);
    tr->setEnabled(svc_.canEdit());
    QMenu *find = menu->addMenu(QStringLiteral("Поиск "));
    find->addAction(QStringLiteral("Найти подразделение"), QKeySequence(Qt::CTRL | Qt::Key_F), this,
                    &TFDepartments::searchDialog);
    find->addAction(QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3), this, &TFDepartments::findNext);
    menu->addAction(QStringLiteral(" Выход "), this, &QDialog::reject);

    // The column order matches the cells built in reload. In-cell editing is off because editing
    // happens in the fields below.
    grid_ = new QTableWidget(0, 5, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Краткое наименование"), QStringLiteral("Полное наименование"),
                                      QStringLiteral("Код"), QStringLiteral("Дата создания"),
                                      QStringLiteral("Дата упразднения")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    top->addWidget(grid_, 1);

    auto *form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setMaxLength(64);
    full_ = new QLineEdit(this);
    full_->setMaxLength(deps ? 255 : 100);
    cypher_ = new QLineEdit(this);
    cypher_->setMaxLength(10);
    start_ = new QLineEdit(this);
    end_ = new QLineEdit(this);
    for (QLineEdit *e : {start_, end_})
        e->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    form->addRow(QStringLiteral("Краткое наименование"), name_);
    form->addRow(QStringLiteral("Полное наименование"), full_);
    form->addRow(QStringLiteral("Код"), cypher_);
    form->addRow(QStringLiteral("Дата создания"), start_);
    form->addRow(QStringLiteral("Дата упразднения"), end_);
    top->addLayout(form);

    auto *nav = new QHBoxLayout;
    // A button is enabled only with edit rights, and its caption is also its object name. The
    // button is returned so the transfer button can get a tooltip.
    auto button = [&](const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(text);
        b->setEnabled(svc_.canEdit());
        nav->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button(QStringLiteral("Добавить"), &TFDepartments::addRow);
    button(QStringLiteral("Удалить"), &TFDepartments::deleteRow);
    button(QStringLiteral("Сохранить"), &TFDepartments::saveRow);
    // Cancel drops an add in progress and shows the current grid row again.
    button(QStringLiteral("Отмена"), [this] {
        adding_ = false;
        showRow();
    });
    auto *transferButton = button(QStringLiteral("Перенести"), &TFDepartments::transfer);
    transferButton->setToolTip(transferText);
    nav->addStretch();
    top->addLayout(nav);
    for (QLineEdit *e : {name_, full_, cypher_, start_, end_})
        e->setReadOnly(!svc_.canEdit());

    // Any move in the grid cancels a pending add, so the fields show either the selected row or a
    // blank new record.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] {
        adding_ = false;
        showRow();
    });
    guarded(ui_, QStringLiteral("чтении справочника"), [&] { reload(0); });
}

int TFDepartments::currentCode() const
{
    const int r = grid_->currentRow();
    // Returns 0 when there is no current row or the row lies outside rows_.
    return r >= 0 && size_t(r) < rows_.size() ? rows_[size_t(r)].code : 0;
}

// BusyCursor covers the service read and the grid rebuild.
void TFDepartments::reload(int selectCode)
{
    BusyCursor busy;
    rows_ = svc_.list();
    // With signals blocked, rebuilding the grid does not fire currentCellChanged, which would
    // reset adding_ and refresh the fields midway. showRow is called explicitly at the end.
    const QSignalBlocker block(grid_);
    grid_->setRowCount(int(rows_.size()));
    // The first row is the default selection, overridden by the row whose code equals selectCode.
    // An empty list gets -1, so no row is current.
    int select = rows_.empty() ? -1 : 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const auto &r = rows_[i];
        const QStringList cells{r.name, r.fullName, r.cypher, dateText(r.dateStart), dateText(r.dateEnd)};
        for (int c = 0; c < cells.size(); ++c)
            grid_->setItem(int(i), c, new QTableWidgetItem(cells[c]));
        if (r.code == selectCode)
            select = int(i);
    }
    grid_->setCurrentCell(select, 0);
    showRow();
}

void TFDepartments::showRow()
{
    const int r = grid_->currentRow();
    // A default DirectoryRow is shown while adding_ is set or no valid row is current, which
    // clears every field.
    personnel::DirectoryRow row;
    if (!adding_ && r >= 0 && size_t(r) < rows_.size())
        row = rows_[size_t(r)];
    name_->setText(row.name);
    full_->setText(row.fullName);
    cypher_->setText(row.cypher);
    start_->setText(dateText(row.dateStart));
    end_->setText(dateText(row.dateEnd));
}

void TFDepartments::addRow()
{
    adding_ = true;
    showRow();
    name_->setFocus();
}

void TFDepartments::saveRow()
{
    guarded(ui_, QStringLiteral("сохранении записи"), [&] {
        personnel::DirectoryRow row;
        // A new record goes to save with code 0. An edit with no valid current row saves nothing.
        row.code = adding_ ? 0 : currentCode();
        if (!adding_ && row.code == 0)
            return;
        row.name = name_->text();
        row.fullName = full_->text();
        row.cypher = cypher_->text();
        // Both dates are parsed before save, so a bad date throws and leaves the stored record and
        // adding_ unchanged.
        row.dateStart = parseDate(start_->text(), QStringLiteral("Дата создания"));
        row.dateEnd = parseDate(end_->text(), QStringLiteral("Дата упразднения"));
        // save returns the record's code, which reload selects, so a newly added record becomes
        // current.
        const int code = svc_.save(row);
        adding_ = false;
        reload(code);
    });
}

void TFDepartments::deleteRow()
{
    guarded(ui_, QStringLiteral("удалении записи"), [&] {
        const int code = currentCode();
        // The grid is reloaded only when remove returns true.
        if (code && svc_.remove(code, ui_))
            reload(0);
    });
}

void TFDepartments::transfer()
{
    guarded(ui_, QStringLiteral("переносе названия в карточки"), [&] {
        const int r = grid_->currentRow();
        if (r < 0 || size_t(r) >= rows_.size())
            return;
        // transferToCards gives either a count of changed cards or nothing. Any DbError from it
        // becomes a short UserError, and the count is reported only when one is present.
        std::optional<long long> n;
        try {
            n = svc_.transferToCards(rows_[size_t(r)], ui_);
        } catch (const DbError &) {
            throw UserError(QStringLiteral("Не выполнено!"));
        }
        if (n)
            ui_.inform(QStringLiteral("Выполнено. Число измененных карточек: ") + QString::number(*n) + u'.');
    });
}

bool TFDepartments::find(const QString &text, bool byCode)
{
    // The text is stored upper-cased for findNext. The search starts at row 0.
    lastText_ = text.toUpper();
    lastByCode_ = byCode;
    const int i = personnel::findDirectoryRow(rows_, lastText_, byCode, 0);
    // canFindNext_ records whether a match exists to continue from. A failed search turns it off.
    canFindNext_ = i >= 0;
    if (i < 0) {
        ui_.inform(QStringLiteral("Позиция не найдена!"));
        return false;
    }
    grid_->setCurrentCell(i, 0);
    return true;
}

void TFDepartments::findNext()
{
    if (!canFindNext_)
        return;
    // Continues from the row after the current one, using the saved text and mode.
    const int i = personnel::findDirectoryRow(rows_, lastText_, lastByCode_, grid_->currentRow() + 1);
    if (i < 0) {
        canFindNext_ = false;
        // When nothing more is found, the last row becomes current and further findNext calls do
        // nothing until find succeeds again.
        if (!rows_.empty())
            grid_->setCurrentCell(int(rows_.size()) - 1, 0);
        ui_.inform(QStringLiteral("Поиск окончен!"));
        return;
    }
    grid_->setCurrentCell(i, 0);
}

void TFDepartments::searchDialog()
{
    // The search dialog is local and modal. The lambdas below capture its widgets by reference,
    // which is valid only while exec runs.
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Поиск"));
    auto *form = new QFormLayout(&dlg);
    auto *byName = new QLineEdit(&dlg);
    auto *byCode = new QLineEdit(&dlg);
    form->addRow(QStringLiteral("По наименованию"), byName);
    form->addRow(QStringLiteral("По коду"), byCode);
    // Typing in one field clears the other, so at most one field has text. A non-empty code field
    // selects code search.
    connect(byName, &QLineEdit::textEdited, byCode, &QLineEdit::clear);
    connect(byCode, &QLineEdit::textEdited, byName, &QLineEdit::clear);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Найти - Ctrl+F"), &dlg);
    auto *next = new QPushButton(QStringLiteral("Найти далее - F3"), &dlg);
    auto *cancel = new QPushButton(QStringLiteral("Отмена - Esc"), &dlg);
    buttons->addWidget(ok);
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    auto run = [&](bool first) {
        const bool code = !byCode->text().isEmpty();
        const QString text = code ? byCode->text() : byName->text();
        if (text.isEmpty()) {
            // When both fields are empty, the message follows the code field or the mode of the
            // last search.
            ui_.error(code || lastByCode_ ? QStringLiteral("Укажите код!") : QStringLiteral("Укажите наименование!"));
            return;
        }
        // A first search, no search to continue, or changed text starts over with find; otherwise
        // the search continues. Example: after finding ОТД, pressing F3 with the same text calls
        // findNext, while editing the text to СКЛ and pressing F3 runs find from the top.
        if (first || !canFindNext_ || text.toUpper() != lastText_)
            find(text, code);
        else
            findNext();
    };
    connect(ok, &QPushButton::clicked, &dlg, [&] { run(true); });
    connect(next, &QPushButton::clicked, &dlg, [&] { run(false); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &dlg), &QShortcut::activated, &dlg, [&] { run(true); });
    connect(new QShortcut(QKeySequence(Qt::Key_F3), &dlg), &QShortcut::activated, &dlg, [&] { run(false); });
    connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    dlg.exec();
}

// ---- department defaults

TFDepDefaults::TFDepDefaults(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                             QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFDepDefaults"));
    setWindowTitle(QStringLiteral("Настройки для подразделений по умолчанию"));
    setProperty("helpContext", 106);
    resize(860, 600);
    auto *top = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    top->setMenuBar(menu);
    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);
    // The tree comes from the caller's department list; this dialog does not read departments
    // itself.
    tree_ = new DepTreeWidget(this);
    tree_->setSelectionMarker(true);
    tree_->setDepartments(tree);
    tree_->expandTop();
    body->addWidget(tree_, 1);
    // TreeSearch supplies the find and find-next actions over tree_, which are placed in the Поиск
    // menu.
    search_ = new TreeSearch(tree_, ui_);
    search_->setParent(this);
    QMenu *actions = menu->addMenu(QStringLiteral("Действия "));
    QAction *saveAct = actions->addAction(QStringLiteral("Сохранить изменения настроек по умолчанию"), this,
                                          &TFDepDefaults::save);
    QAction *applyAct = actions->addAction(
        QStringLiteral("Установить аналогичные настройки для всех дочерних подразделений"), this,
        &TFDepDefaults::applyToChildren);
    QMenu *find = menu->addMenu(QStringLiteral("Поиск "));
    find->addAction(search_->findAction());
    find->addAction(search_->findNextAction());
    applyAct->setEnabled(svc_.canEdit());

    auto *right = new QVBoxLayout;
    body->addLayout(right, 1);
    auto *doorsBox = new QGroupBox(QStringLiteral("Доступные турникеты по умолчанию"), this);
    auto *dl = new QGridLayout(doorsBox);
    // doors_ and doorBoxes_ are built in the same order and stay index-aligned, which load and
    // form rely on. Boxes go two per row: door 5 lands at row 2, column 1.
    guarded(ui_, QStringLiteral("чтении дверей"), [&] { doors_ = svc_.doors(); });
    for (size_t i = 0; i < doors_.size(); ++i) {
        auto *cb = new QCheckBox(doors_[i].opis, doorsBox);
        dl->addWidget(cb, int(i / 2), int(i % 2));
        doorBoxes_.push_back(cb);
        connect(cb, &QCheckBox::toggled, this, &TFDepDefaults::markDirty);
    }
    right->addWidget(doorsBox);
    auto *sel = new QHBoxLayout;
    auto *all = new QPushButton(QStringLiteral("Выделить все"), this);
    auto *none = new QPushButton(QStringLiteral("Снять все"), this);
    sel->addWidget(all);
    sel->addWidget(none);
    right->addLayout(sel);
    // Each box that changes state fires toggled, so select-all and clear-all mark the form dirty
    // through markDirty.
    connect(all, &QPushButton::clicked, this, [this] {
        for (auto *b : doorBoxes_)
            b->setChecked(true);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (auto *b : doorBoxes_)
            b->setChecked(false);
    });
    auto *form = new QFormLayout;
    contour_ = new QComboBox(this);
    // The first entry is empty and has an invalid QVariant. form reads it as no contour, and load
    // falls back to it.
    contour_->addItem(QString(), QVariant());
    guarded(ui_, QStringLiteral("чтении контуров"), [&] {
        for (const auto &k : personnel::ContourService(s_).list())
            contour_->addItem(k.name, k.code);
    });
    form->addRow(QStringLiteral("Входной контур по умолчанию"), contour_);
    right->addLayout(form);
    auto *tol = new QGroupBox(QStringLiteral("Допустимые интервалы для отдела по умолчанию (мин.)"), this);
    auto *tl = new QFormLayout(tol);
    // Each spin box accepts 0 to 1440 minutes and marks the form dirty when its value changes.
    auto spin = [&] {
        auto *sp = new QSpinBox(tol);
        sp->setRange(0, 1440);
        connect(sp, &QSpinBox::valueChanged, this, &TFDepDefaults::markDirty);
        return sp;
    };
    pIn_ = spin();
    rOut_ = spin();
    maxAb_ = spin();
    tl->addRow(QStringLiteral("позднего прихода"), pIn_);
    tl->addRow(QStringLiteral("раннего ухода"), rOut_);
    tl->addRow(QStringLiteral("максимально допустимое отсутствие"), maxAb_);
    right->addWidget(tol);
    saveButton_ = new QPushButton(QStringLiteral("Сохранить изменения"), this);
    right->addWidget(saveButton_);
    right->addStretch();
    connect(saveButton_, &QPushButton::clicked, this, &TFDepDefaults::save);
    connect(contour_, &QComboBox::currentIndexChanged, this, &TFDepDefaults::markDirty);
    saveAct->setEnabled(svc_.canEdit());
    // Save stays disabled until an edit; markDirty enables it only with edit rights.
    saveButton_->setEnabled(false);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now, QTreeWidgetItem *before) {
        // Set while load fills the widgets or while the selection is being put back below.
        if (loading_)
            return;
        // If the user refuses to drop changes, the previous item is restored under loading_, so
        // the resulting signal is ignored and the edits stay.
        if (dirty_ && !ui_.confirm(QStringLiteral("Отменить изменения?"))) {
            loading_ = true;
            tree_->setCurrentItem(before);
            loading_ = false;
            return;
        }
        // load receives the code taken from the new item; code 0 shows empty defaults.
        load(DepTreeWidget::codeOf(now));
    });
    // Selecting the first top-level item fires the handler above, which loads its defaults.
    if (tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
}

void TFDepDefaults::markDirty()
{
    // Ignored while load fills the widgets, so changes made by the code do not count as user
    // edits.
    if (loading_)
        return;
    dirty_ = true;
    saveButton_->setEnabled(svc_.canEdit());
}

void TFDepDefaults::load(int dep)
{
    // dep_ is set before the read, so save and applyToChildren target this department even if the
    // read fails.
    dep_ = dep;
    loading_ = true;
    guarded(ui_, QStringLiteral("чтении настроек подразделения"), [&] {
        // Department 0 shows default-constructed values without reading anything.
        const personnel::DepartmentDefaults d = dep ? svc_.load(dep) : personnel::DepartmentDefaults{};
        for (size_t i = 0; i < doors_.size(); ++i)
            doorBoxes_[i]->setChecked(d.doors.contains(doors_[i].n));
        // A stored contour missing from the combo makes findData return -1, which max turns into
        // the empty entry at index 0.
        contour_->setCurrentIndex(d.contour ? std::max(0, contour_->findData(*d.contour)) : 0);
        pIn_->setValue(d.lateArrival);
        rOut_->setValue(d.earlyDeparture);
        maxAb_->setValue(d.maxAbsence);
    });
    // These resets run after guarded returns, so they happen even when the read failed.
    loading_ = false;
    dirty_ = false;
    saveButton_->setEnabled(false);
}

// Collects the n of every checked door, the contour code unless the empty entry is chosen, and the
// three minute values.
personnel::DepartmentDefaults TFDepDefaults::form() const
{
    personnel::DepartmentDefaults d;
    for (size_t i = 0; i < doors_.size(); ++i)
        if (doorBoxes_[i]->isChecked())
            d.doors.insert(doors_[i].n);
    if (contour_->currentData().isValid())
        d.contour = contour_->currentData().toInt();
    d.lateArrival = pIn_->value();
    d.earlyDeparture = rOut_->value();
    d.maxAbsence = maxAb_->value();
    return d;
}

void TFDepDefaults::save()
{
    guarded(ui_, QStringLiteral("сохранении настроек подразделения"), [&] {
        // With no department loaded, nothing is saved.
        if (!dep_)
            return;
        svc_.save(dep_, form());
        dirty_ = false;
        saveButton_->setEnabled(false);
    });
}

void TFDepDefaults::applyToChildren()
{
    guarded(ui_, QStringLiteral("установке настроек дочерних подразделений"), [&] {
        if (!dep_)
            return;
        BusyCursor busy;
        // Applies the current widget values, saved or not, and leaves dirty_ unchanged.
        svc_.applyToChildren(dep_, form());
    });
}

void TFDepDefaults::reject()
{
    // Closing with unsaved changes asks first. Refusing keeps the dialog open.
    if (dirty_ && !ui_.confirm(QStringLiteral("Отменить изменения?")))
        return;
    QDialog::reject();
}

} // namespace tabu::ui
