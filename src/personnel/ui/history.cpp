/*
 * Provides two dialogs for one employee's service history. TFFireDT asks for a dismissal date.
 * TFHistory lists the history rows read through hist_ and edits one row at a time in the fields
 * under the grid. The unnamed-namespace helpers map widgets to optional values: a blank date
 * editor stands for no date, and combo data 0 stands for no code. TFHistory switches editing_
 * between None, Insert and Edit. insertRow or editRow unlocks the fields, post writes and reloads,
 * cancelEdit reloads, and reload always returns to None with the fields locked.
 */
#include "personnel/ui/history.h"

#include "base/collator.h"
#include "base/interaction.h"
#include "core/ui/placement.h"
#include "core/ui/widgetinteraction.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tabu::ui {

using personnel::HistoryRow;

namespace {

// QDateEdit shows its special value text when the value equals its minimum. Optional editors use
// this date as their minimum, so it appears blank.
const QDate kNoDate(1900, 1, 1); // shown empty

// An optional editor can go down to kNoDate and shows a single space there. A required editor
// keeps Qt's default range, so it is never blank.
QDateEdit *dateEdit(QWidget *parent, bool optional)
{
    auto *d = new QDateEdit(parent);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    if (optional) {
        d->setMinimumDate(kNoDate);
        d->setSpecialValueText(QStringLiteral(" "));
    }
    return d;
}

std::optional<Moment> dateOf(const QDateEdit *d)
{
    // The special-text check separates a blank optional editor from a required one. In a required
    // editor this date is an ordinary date and converts normally.
    if (d->date() == kNoDate && !d->specialValueText().isEmpty())
        return std::nullopt;
    return Moment::fromQDate(d->date());
}

void setDate(QDateEdit *d, const std::optional<Moment> &m)
{
    // No date sets kNoDate, which an optional editor shows as blank.
    d->setDate(m ? m->toQDate() : kNoDate);
}

QString dateText(const std::optional<Moment> &m)
{
    // A missing date gives an empty grid cell.
    return m ? m->toString(u"dd.MM.yyyy") : QString();
}

void fillCodes(const std::vector<std::pair<int, QString>> &items, QComboBox *box)
{
    // The leading empty entry carries 0, so findData(0) finds index 0 and "no choice" stays
    // selectable.
    box->addItem(QString(), 0);
    for (const auto &[code, name] : items)
        box->addItem(name, code);
}

std::optional<int> codeOf(const QComboBox *box)
{
    const int v = box->currentData().toInt();
    // For example, the leading entry (data 0) gives nullopt, and an entry with code 12 gives 12.
    return v > 0 ? std::optional<int>(v) : std::nullopt;
}

} // namespace

// --- TFFireDT

TFFireDT::TFFireDT(Interaction &ui, Moment today, QWidget *parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("TFFireDT"));
    setWindowTitle(QStringLiteral("Увольнение сотрудника"));
    setProperty("helpContext", 145);
    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Укажите дату увольнения:"), this));
    // The editor is optional but starts at today. It is blank only if the user steps down to the
    // minimum.
    date_ = dateEdit(this, true);
    date_->setDate(today.toQDate());
    top->addWidget(date_);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Уволить"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        // A blank date keeps the dialog open with an error, so an accepted dialog always holds a
        // date.
        if (!dateOf(date_)) {
            ui_.error(QStringLiteral("Введите дату!"));
            return;
        }
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

Moment TFFireDT::date() const
{
    // Moment() is returned only when the editor is blank, which cannot happen after the dialog was
    // accepted through OK.
    return dateOf(date_).value_or(Moment());
}

// --- TFHistory

TFHistory::TFHistory(core::Session &s, Interaction &ui, access::Procedures &procs, const personnel::Employee &e,
                     QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), hist_(s, procs), emp_(e)
{
    setObjectName(QStringLiteral("TFHistory"));
    setWindowTitle(QStringLiteral("Перемещения по службе (история)"));
    setProperty("helpContext", 145);
    resize(900, 480);
    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(e.fullName(), this));
    // The six columns follow the order of the cells built in reload.
    grid_ = new QTableWidget(0, 6, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Подразделение"), QStringLiteral("Должность"),
                                      QStringLiteral("Дата начала"), QStringLiteral("Дата окончания"),
                                      QStringLiteral("Причина окончания"), QStringLiteral("№ приказа")});
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A right click on the grid shows the grid's own actions, which here means only the command
    // that clears the end date.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    top->addWidget(grid_, 1);

    auto *form = new QFormLayout;
    dep_ = new QComboBox(this);
    job_ = new QComboBox(this);
    fillCodes(hist_.departmentChoices(), dep_);
    fillCodes(hist_.professionChoices(), job_);
    start_ = dateEdit(this, false);
    end_ = dateEdit(this, true);
    reason_ = new QSpinBox(this);
    // -1 is the minimum and shows as blank through the special text, which stands for "no reason".
    // Values 0 to 999 are stored as they are.
    reason_->setRange(-1, 999);
    reason_->setSpecialValueText(QStringLiteral(" "));
    order_ = new QLineEdit(this);
    order_->setMaxLength(50);
    form->addRow(QStringLiteral("Подразделение"), dep_);
    form->addRow(QStringLiteral("Должность"), job_);
    form->addRow(QStringLiteral("Дата начала"), start_);
    form->addRow(QStringLiteral("Дата окончания"), end_);
    form->addRow(QStringLiteral("Причина окончания"), reason_);
    form->addRow(QStringLiteral("№ приказа"), order_);
    top->addLayout(form);

    auto *nav = new QHBoxLayout;
    // The button is returned so the editing commands can be enabled or disabled per the edit
    // right.
    auto navButton = [&](const QString &text, const QString &tip, auto action) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, action);
        nav->addWidget(b);
        return b;
    };
    // to maps (current row, row count) to a target row, which is then clamped. For example,
    // Previous on row 0 gives -1, which becomes 0. Moving is ignored while editing_ is not None,
    // so typed values are not replaced by another row's.
    auto move = [this](auto to) {
        return [this, to] {
            const int n = grid_->rowCount();
            if (n > 0 && editing_ == Editing::None)
                grid_->selectRow(std::clamp(to(grid_->currentRow(), n), 0, n - 1));
        };
    };
    navButton(QStringLiteral("|◀"), QStringLiteral("Первая запись"), move([](int, int) { return 0; }));
    navButton(QStringLiteral("◀"), QStringLiteral("Предыдущая запись"), move([](int r, int) { return r - 1; }));
    navButton(QStringLiteral("▶"), QStringLiteral("Следующая запись"), move([](int r, int) { return r + 1; }));
    navButton(QStringLiteral("▶|"), QStringLiteral("Последняя запись"), move([](int, int n) { return n - 1; }));
    for (auto [text, tip, slot] :
         {std::tuple{QStringLiteral("+"), QStringLiteral("Вставить запись"), &TFHistory::insertRow},
          std::tuple{QStringLiteral("−"), QStringLiteral("Удалить запись"), &TFHistory::deleteRow},
          std::tuple{QStringLiteral("▲"), QStringLiteral("Изменить запись"), &TFHistory::editRow},
          std::tuple{QStringLiteral("✓"), QStringLiteral("Сохранить изменения"), &TFHistory::post},
          std::tuple{QStringLiteral("✗"), QStringLiteral("Отменить изменения"), &TFHistory::cancelEdit}}) {
        // The init-capture is needed because C++17 lambdas cannot capture structured bindings
        // directly.
        auto *b = navButton(text, tip, [this, slot = slot] { (this->*slot)(); });
        b->setEnabled(hist_.canEdit());
    }
    nav->addStretch();
    dismiss_ = new QPushButton(QStringLiteral("Уволить"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    nav->addWidget(dismiss_);
    nav->addWidget(exit);
    top->addLayout(nav);
    dismiss_->setEnabled(hist_.canEdit());
    connect(dismiss_, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *clear = new QAction(QStringLiteral("Очистить дату окончания"), this);
    clear->setEnabled(hist_.canEdit());
    connect(clear, &QAction::triggered, this, &TFHistory::clearEnd);
    grid_->addAction(clear);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        // While a row is being inserted or edited, changing the grid's current row leaves the
        // typed field values alone.
        if (editing_ == Editing::None && row >= 0 && size_t(row) < rows_.size())
            showRow(rows_[size_t(row)]);
    });
    for (QWidget *w : std::initializer_list<QWidget *>{dep_, job_, start_, end_, reason_, order_})
        w->setEnabled(false);
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
    // Code 0 matches no row, so the last row, the current position, is selected.
    reload(0);
}

int TFHistory::currentIndex() const
{
    const int r = grid_->currentRow();
    // Returns -1 when there is no current row or the grid has more rows than rows_.
    return r >= 0 && size_t(r) < rows_.size() ? r : -1;
}

void TFHistory::reload(int selectCode)
{
    // The rows are read again for this employee, which discards every unposted value.
    rows_ = hist_.rows(emp_.userId);
    grid_->setRowCount(int(rows_.size()));
    // For example, 4 rows with no matching code select row 3. An empty history gives -1, and
    // nothing is selected or shown.
    int select = int(rows_.size()) - 1; // the last row: the current position
    for (size_t i = 0; i < rows_.size(); ++i) {
        const HistoryRow &r = rows_[i];
        const QStringList cells = {r.departmentName,
                                   r.professionName,
                                   dateText(r.start),
                                   dateText(r.end),
                                   r.reason ? QString::number(*r.reason) : QString(),
                                   r.order};
        for (int c = 0; c < cells.size(); ++c)
            grid_->setItem(int(i), c, new QTableWidgetItem(cells[c]));
        if (r.code == selectCode)
            select = int(i);
    }
    // Each reload ends any editing mode and locks the fields again.
    editing_ = Editing::None;
    for (QWidget *w : std::initializer_list<QWidget *>{dep_, job_, start_, end_, reason_, order_})
        w->setEnabled(false);
    if (select >= 0) {
        grid_->selectRow(select);
        showRow(rows_[size_t(select)]);
    }
}

void TFHistory::showRow(const HistoryRow &r)
{
    // A missing code becomes 0. A code absent from the combo gives findData -1, which max turns
    // into 0. Both cases show the blank leading entry.
    dep_->setCurrentIndex(std::max(0, dep_->findData(r.department.value_or(0))));
    job_->setCurrentIndex(std::max(0, job_->findData(r.profession.value_or(0))));
    setDate(start_, r.start);
    setDate(end_, r.end);
    // A missing reason shows as -1, the blank special value.
    reason_->setValue(r.reason.value_or(-1));
    order_->setText(r.order);
}

void TFHistory::insertRow()
{
    // The new row exists only in the fields until post. It is not in rows_ or the grid. It copies
    // the department and profession of the last row, which reload treats as the current position,
    // and starts today.
    HistoryRow r;
    r.userId = emp_.userId;
    if (!rows_.empty()) {
        r.department = rows_.back().department;
        r.profession = rows_.back().profession;
    }
    r.start = s_.clock->today();
    showRow(r);
    editing_ = Editing::Insert;
    for (QWidget *w : std::initializer_list<QWidget *>{dep_, job_, start_, end_, reason_, order_})
        w->setEnabled(true);
}

void TFHistory::editRow()
{
    // Without a current row there is nothing to edit. Otherwise the fields keep the values showRow
    // put there for that row.
    if (currentIndex() < 0)
        return;
    editing_ = Editing::Edit;
    for (QWidget *w : std::initializer_list<QWidget *>{dep_, job_, start_, end_, reason_, order_})
        w->setEnabled(true);
}

void TFHistory::post()
{
    // Post outside editing mode does nothing.
    if (editing_ == Editing::None)
        return;
    guarded(ui_, QStringLiteral("сохранении записи истории"), [this] {
        // An edit starts from the stored row, so its code and any fields not on the form are kept.
        // An insert starts from an empty row.
        HistoryRow r = editing_ == Editing::Edit ? rows_[size_t(currentIndex())] : HistoryRow{};
        r.userId = emp_.userId;
        r.department = codeOf(dep_);
        r.profession = codeOf(job_);
        r.start = dateOf(start_);
        r.end = dateOf(end_);
        r.reason = reason_->value() >= 0 ? std::optional<int>(reason_->value()) : std::nullopt;
        r.order = order_->text();
        int code = r.code;
        // An insert takes its new code from hist_.add, so reload can select the added row. An edit
        // keeps the row's own code.
        if (editing_ == Editing::Insert)
            code = hist_.add(r);
        else
            hist_.update(r);
        // reload runs inside the guarded call, so a failed write leaves the editing mode and the
        // typed values in place.
        reload(code);
    });
}

void TFHistory::cancelEdit()
{
    // Reloading drops the typed values and reselects the current row by its code. When there is no
    // current row, the last row is selected.
    reload(currentIndex() >= 0 ? rows_[size_t(currentIndex())].code : 0);
}

void TFHistory::deleteRow()
{
    const int i = currentIndex();
    // Nothing is deleted without a current row and the user's confirmation. After deletion, the
    // last row is selected.
    if (i < 0 || !ui_.confirm(QStringLiteral("Удалить запись?")))
        return;
    guarded(ui_, QStringLiteral("удалении записи истории"), [&] {
        hist_.remove(rows_[size_t(i)].code);
        reload(0);
    });
}

void TFHistory::clearEnd()
{
    const int i = currentIndex();
    if (i < 0)
        return;
    // Clearing the end date is written at once, outside the editing mode, and the same row is
    // selected afterwards.
    guarded(ui_, QStringLiteral("изменении записи истории"), [&] {
        const int code = rows_[size_t(i)].code;
        hist_.clearEnd(code);
        reload(code);
    });
}

void TFHistory::dismiss(std::optional<Moment> date)
{
    // A caller that passes a date skips the date dialog. Cancelling the dialog changes nothing.
    if (!date) {
        TFFireDT d(ui_, s_.clock->today(), this);
        if (d.exec() != QDialog::Accepted)
            return;
        date = d.date();
    }
    guarded(ui_, QStringLiteral("увольнении сотрудника"), [&] {
        // Whatever happened, the directory rereads the employee.
        changed_ = true;
        hist_.dismiss(emp_, *date);
        // The local copy takes the dismissed user type, so the checks in done see the employee as
        // dismissed.
        emp_.userType = s_.params.dismissedUserType;
        reload(0);
    });
}

void TFHistory::done(int r)
{
    // done is reached on every way of closing, including Exit and the window's close button, which
    // go through reject. It first offers to copy the last history row's department and profession
    // into the employee. It then offers the dismissed user type. In both cases, changed_ tells the
    // caller to read the employee again.
    guarded(ui_, QStringLiteral("изменении данных о сотруднике"), [this] {
        if (hist_.canEdit() && hist_.positionDiffers(emp_, rows_)
            && ui_.confirm(QStringLiteral("Последняя запись в истории сотрудника не совпадает с его текущим служебным "
                                          "положением! Изменить данные о сотруднике соответственно истории?"))) {
            changed_ = true;
            hist_.applyPosition(emp_, rows_.back());
            // The local copy follows the last row, with a missing code becoming 0.
            emp_.departmentId = rows_.back().department.value_or(0);
            emp_.professionId = rows_.back().profession.value_or(0);
        }
        if (hist_.canEdit() && hist_.shouldAssignDismissedType(emp_, rows_)) {
            const QString type = hist_.dismissedTypeName();
            if (ui_.confirm(QStringLiteral("Сотрудник уволен. Присвоить ему тип пользователя \"") + type
                            + QStringLiteral("\" ?"))) {
                changed_ = true;
                hist_.assignDismissedType(emp_);
            }
        }
    });
    // The dialog closes even when one of the steps above failed inside guarded.
    QDialog::done(r);
}

} // namespace tabu::ui
