/*
 * Builds a three-pane browser with a department tree, the employees of the current department over
 * a month interval, and a details area holding the widget given to setDetails. Choosing a
 * department reloads the list through deviations::EmployeeBrowser, and the current employee stays
 * selected while still listed. Each change of current employee or interval is announced with
 * employeeChanged or intervalChanged. The search commands look in the loaded list first and then
 * locate the employee's department over the interval. Splitter sizes are read from the session's
 * ini file on the first show and written back on hide.
 */
#include "deviations/ui/browser.h"

#include "base/errors.h"
#include "core/ui/deptree.h"
#include "core/ui/tfdepth.h"
#include "core/ui/treesearch.h"
#include "core/ui/widgetinteraction.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// Ini section that holds the splitter sizes.
const QString kPlacement = QStringLiteral("Размещение окон");

} // namespace

// The employee list: "Таб.№" and "ФИО".
class BrowserEmployeeModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<deviations::BrowserEmployee> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<deviations::BrowserEmployee> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the display role is answered; column 0 shows the personnel number, any other column
        // the full name.
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const auto &e = rows_[size_t(index.row())];
        return index.column() == 0 ? e.tabn : e.fullName();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Таб.№") : QStringLiteral("ФИО");
    }

private:
    std::vector<deviations::BrowserEmployee> rows_;
};

DepEmployeeBrowser::DepEmployeeBrowser(core::Session &s, const std::vector<core::DepartmentNode> &tree,
                                       Interaction &ui, QWidget *parent)
    : QWidget(parent), s_(s), ui_(ui), browser_(s)
{
    // Without an ini file the default interval is taken from an empty IniFile.
    interval_ = s.ini ? deviations::defaultViewInterval(*s.ini, s.clock->today())
                      : deviations::defaultViewInterval(IniFile(), s.clock->today());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Viewing interval.
    auto *top = new QHBoxLayout;
    intervalLabel_ = new QLabel(QStringLiteral("с"), this);
    auto makeMonth = [this] {
        auto *c = new QComboBox(this);
        // Combo index 0 is the first month; readIntervalFields adds 1.
        c->addItems(deviations::genitiveMonths());
        return c;
    };
    auto makeYear = [this] {
        auto *y = new QSpinBox(this);
        y->setRange(deviations::kMinViewYear, deviations::kMaxViewYear);
        return y;
    };
    fromMonth_ = makeMonth();
    fromYear_ = makeYear();
    toMonth_ = makeMonth();
    toYear_ = makeYear();
    top->addWidget(intervalLabel_);
    top->addWidget(fromMonth_);
    top->addWidget(fromYear_);
    top->addWidget(new QLabel(QStringLiteral("по"), this));
    top->addWidget(toMonth_);
    top->addWidget(toYear_);
    top->addStretch(1);
    outer->addLayout(top);

    // Tree | employees | details.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    tree_ = new DepTreeWidget(splitter_);
    tree_->setDepartments(tree);
    treeSearch_ = new TreeSearch(tree_, ui);

    auto *middle = new QWidget(splitter_);
    auto *ml = new QVBoxLayout(middle);
    ml->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(deviations::EmployeeBrowser::listTitle(0), middle);
    view_ = new QTableView(middle);
    model_ = new BrowserEmployeeModel(view_);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setSectionsClickable(true);
    ml->addWidget(title_);
    ml->addWidget(view_, 1);

    auto *right = new QWidget(splitter_);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    detailsHeader_ = new QLabel(right);
    QFont bold = detailsHeader_->font();
    bold.setBold(true);
    detailsHeader_->setFont(bold);
    detailsHolder_ = new QWidget(right);
    auto *hl = new QVBoxLayout(detailsHolder_);
    hl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(detailsHeader_);
    rl->addWidget(detailsHolder_, 1);
    // Tree, list and details share the width 2:2:5.
    splitter_->setStretchFactor(0, 2);
    splitter_->setStretchFactor(1, 2);
    splitter_->setStretchFactor(2, 5);
    outer->addWidget(splitter_, 1);

    status_ = new QLabel(this);
    outer->addWidget(status_);

    // Commands.
    expand_ = new QAction(QStringLiteral("Развернуть"), this);
    collapse_ = new QAction(QStringLiteral("Свернуть"), this);
    findEmployee_ = new QAction(QStringLiteral("Поиск сотрудника внутри подразделения"), this);
    findEmployee_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    depth_ = new QAction(QStringLiteral("Настройка выборки сотрудников"), this);
    treeSearch_->findAction()->setText(QStringLiteral("Найти подразделение"));
    treeSearch_->findAction()->setToolTip(QStringLiteral("Поиск подразделения"));
    treeSearch_->findNextAction()->setText(QStringLiteral("Найти подразделение далее"));
    // Only the employee-search shortcut is added to this widget itself; all six commands are
    // exposed through commands().
    addAction(findEmployee_);
    connect(expand_, &QAction::triggered, this, &DepEmployeeBrowser::expandAll);
    connect(collapse_, &QAction::triggered, this, &DepEmployeeBrowser::collapseAll);
    connect(findEmployee_, &QAction::triggered, this, qOverload<>(&DepEmployeeBrowser::findEmployee));
    connect(depth_, &QAction::triggered, this, &DepEmployeeBrowser::editDepth);

    // Search and depth dialogs are hooks, and findEmployee and editDepth call them only when they
    // are set; a failed read of the active employees leaves no query.
    employeeAsker_ = [this](QWidget *parent) {
        std::optional<EmployeeQuery> q;
        guarded(ui_, QStringLiteral("поиске сотрудника"),
                [&] { q = askEmployee(browser_.activeEmployees(), ui_, parent); });
        return q;
    };
    // Without an ini file there is nothing to edit and the answer is false; true makes editDepth
    // reload.
    depthEditor_ = [this](QWidget *parent) { return s_.ini && TFDepth::edit(*s_.ini, ui_, parent); };

    // The fields are filled before their signals are connected, and filling_ also stops later
    // writes from setInterval from reloading once per field.
    writeIntervalFields();
    auto intervalEdited = [this] {
        // Any edit of the four fields rereads the interval, reloads the list and then announces
        // the new interval.
        if (filling_)
            return;
        readIntervalFields();
        reload();
        emit intervalChanged();
    };
    connect(fromMonth_, &QComboBox::currentIndexChanged, this, intervalEdited);
    connect(toMonth_, &QComboBox::currentIndexChanged, this, intervalEdited);
    connect(fromYear_, &QSpinBox::valueChanged, this, intervalEdited);
    connect(toYear_, &QSpinBox::valueChanged, this, intervalEdited);

    // A new department lists from its first employee.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { loadEmployees(0); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        updateHeader();
        emit employeeChanged();
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Clicking the number column sorts by number; any other column sorts by name.
        order_ = section == 0 ? deviations::BrowserOrder::Number : deviations::BrowserOrder::Name;
        const auto current = currentEmployee();
        auto rows = model_->rows();
        deviations::EmployeeBrowser::sort(rows, order_);
        model_->setRows(std::move(rows));
        // setRows resets the view and loses the current row; reselecting the same employee reports
        // itself through currentRowChanged, so the header and signal are refreshed here only when
        // that employee is gone or none was current.
        if (!current || !selectEmployee(current->userId)) {
            updateHeader();
            emit employeeChanged();
        }
    });

    // The tree opens with its top node, the next node and that node's first child.
    tree_->expandTop();
    // When the top node has no children, the second top-level node is the one expanded.
    if (QTreeWidgetItem *first = tree_->topLevelItem(0)) {
        if (QTreeWidgetItem *next = first->childCount() ? first->child(0) : tree_->topLevelItem(1)) {
            next->setExpanded(true);
            if (next->childCount())
                next->child(0)->setExpanded(true);
        }
    }
    updateHeader();
}

DepEmployeeBrowser::~DepEmployeeBrowser() = default;

void DepEmployeeBrowser::setIntervalLabel(const QString &text)
{
    intervalLabel_->setText(text);
}

void DepEmployeeBrowser::setDetails(QWidget *details)
{
    // Reparented into the holder and added to its layout, so the browser owns the widget from then
    // on.
    details->setParent(detailsHolder_);
    detailsHolder_->layout()->addWidget(details);
}

void DepEmployeeBrowser::setInterval(const deviations::ViewInterval &interval)
{
    // The fields are written under filling_, so the list is reloaded and intervalChanged emitted
    // once here rather than once per field.
    interval_ = interval;
    writeIntervalFields();
    reload();
    emit intervalChanged();
}

void DepEmployeeBrowser::readIntervalFields()
{
    // Combo indexes start at 0 and months at 1, so index 0 becomes month 1.
    interval_ = deviations::ViewInterval{fromYear_->value(), fromMonth_->currentIndex() + 1, toYear_->value(),
                                         toMonth_->currentIndex() + 1};
}

void DepEmployeeBrowser::writeIntervalFields()
{
    filling_ = true;
    fromMonth_->setCurrentIndex(interval_.fromMonth - 1);
    fromYear_->setValue(interval_.fromYear);
    toMonth_->setCurrentIndex(interval_.toMonth - 1);
    toYear_->setValue(interval_.toYear);
    filling_ = false;
}

std::optional<deviations::BrowserEmployee> DepEmployeeBrowser::currentEmployee() const
{
    const QModelIndex i = view_->currentIndex();
    // Returns a copy of the current row, or nothing when no row is current.
    if (!i.isValid() || i.row() >= int(model_->rows().size()))
        return std::nullopt;
    return model_->rows()[size_t(i.row())];
}

const std::vector<deviations::BrowserEmployee> &DepEmployeeBrowser::employees() const
{
    return model_->rows();
}

int DepEmployeeBrowser::currentDepartment() const
{
    const QTreeWidgetItem *n = tree_->currentItem();
    // 0 stands for no current node.
    return n ? DepTreeWidget::codeOf(n) : 0;
}

QString DepEmployeeBrowser::currentDepartmentName() const
{
    const QTreeWidgetItem *n = tree_->currentItem();
    return n ? n->text(0) : QString();
}

int DepEmployeeBrowser::nodeDepth() const
{
    const QTreeWidgetItem *n = tree_->currentItem();
    return n ? DepTreeWidget::depthOf(n) : 0;
}

bool DepEmployeeBrowser::selectDepartment(int code)
{
    QTreeWidgetItem *n = tree_->findCode(code);
    if (!n)
        return false;
    // Selecting the node that is already current raises no currentItemChanged, so the list is
    // reloaded directly; a code not in the tree returns false.
    if (n == tree_->currentItem())
        reload();
    else
        tree_->selectNode(n); // lists its employees through currentItemChanged
    return true;
}

bool DepEmployeeBrowser::selectEmployee(int userId)
{
    const auto &rows = model_->rows();
    // The first row with that user id becomes current and selected and is scrolled into view.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].userId == userId) {
            const QModelIndex idx = model_->index(int(i), 0);
            view_->setCurrentIndex(idx);
            view_->selectRow(int(i));
            view_->scrollTo(idx);
            return true;
        }
    }
    return false;
}

QList<QAction *> DepEmployeeBrowser::commands() const
{
    return {expand_, collapse_, treeSearch_->findAction(), treeSearch_->findNextAction(), findEmployee_, depth_};
}

void DepEmployeeBrowser::expandAll()
{
    tree_->expandAll();
}

void DepEmployeeBrowser::collapseAll()
{
    tree_->collapseToTop();
}

void DepEmployeeBrowser::reload()
{
    const auto current = currentEmployee();
    // Keeps the current employee selected if the reloaded list still holds them.
    loadEmployees(current ? current->userId : 0);
}

void DepEmployeeBrowser::loadEmployees(int keepUserId)
{
    const int dep = currentDepartment();
    // With no department the list is emptied and listeners still get employeeChanged.
    if (!dep) {
        model_->setRows({});
        title_->setText(deviations::EmployeeBrowser::listTitle(0));
        updateHeader();
        emit employeeChanged();
        return;
    }
    status_->setText(QStringLiteral("  Идет выборка сотрудников ..."));
    std::vector<deviations::BrowserEmployee> rows;
    // A failed read shows an empty list; BusyCursor covers only the query.
    const bool ok = guarded(ui_, QStringLiteral("выборке сотрудников"), [&] {
        BusyCursor busy;
        rows = browser_.employees(dep, nodeDepth(), interval_, order_);
    });
    if (!ok)
        rows.clear();
    model_->setRows(std::move(rows));
    title_->setText(deviations::EmployeeBrowser::listTitle(int(model_->rows().size())));
    status_->setText(QStringLiteral("  Подразделение: ") + currentDepartmentName());
    // The employee stays current when still listed; otherwise the first one.
    if (!(keepUserId && selectEmployee(keepUserId)) && !model_->rows().empty())
        view_->setCurrentIndex(model_->index(0, 0));
    updateHeader();
    // Emitted in every case, also when the current row did not move, so the details follow the new
    // department or interval.
    emit employeeChanged();
}

void DepEmployeeBrowser::updateHeader()
{
    const auto e = currentEmployee();
    detailsHeader_->setText(e ? e->fullName() : QString());
}

void DepEmployeeBrowser::findEmployee()
{
    // Without an asker, or when the dialog is cancelled, nothing happens.
    const auto query = employeeAsker_ ? employeeAsker_(this) : std::nullopt;
    if (query)
        findEmployee(*query);
}

void DepEmployeeBrowser::findEmployee(const EmployeeQuery &query)
{
    guarded(ui_, QStringLiteral("поиске сотрудника"), [&] {
        // First the list as it is.
        for (const auto &e : model_->rows()) {
            // By number, the personnel numbers must match after both are trimmed; otherwise the
            // user ids must match.
            if (query.byNumber ? e.tabn.trimmed() == query.number.trimmed() : e.userId == query.userId) {
                selectEmployee(e.userId);
                return;
            }
        }
        // When the employee is not listed, the user id is looked up from the number if needed, and
        // locate gives the department and user for the interval; selecting the department relists
        // it, after which the employee is picked.
        const int userId = query.byNumber ? browser_.userIdOfNumber(query.number) : query.userId;
        const deviations::BrowserLocation where = browser_.locate(userId, interval_);
        // The user is told only when either step fails.
        if (!selectDepartment(where.department) || !selectEmployee(where.userId))
            ui_.inform(deviations::kEmployeeNotFound);
    });
}

void DepEmployeeBrowser::editDepth()
{
    if (depthEditor_ && depthEditor_(this))
        reload();
}

void DepEmployeeBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Sizes are restored once, and only with an ini file and an object name, since the key is that
    // name plus " панели".
    if (layoutRestored_ || !s_.ini || objectName().isEmpty())
        return;
    layoutRestored_ = true;
    const QStringList parts = s_.ini->readString(kPlacement, objectName() + QStringLiteral(" панели")).split(u',');
    QList<int> sizes;
    for (const QString &p : parts) {
        bool ok = false;
        // For example, "200,300,700" gives three sizes; negative or non-numeric parts are dropped,
        // and a count that differs from the splitter's pane count leaves the sizes alone.
        const int v = p.toInt(&ok);
        if (ok && v >= 0)
            sizes << v;
    }
    if (sizes.size() == splitter_->count())
        splitter_->setSizes(sizes);
}

void DepEmployeeBrowser::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing is written unless a restore was tried, so a browser hidden before ever being shown
    // keeps the stored sizes.
    if (!s_.ini || objectName().isEmpty() || !layoutRestored_)
        return;
    QStringList parts;
    for (int v : splitter_->sizes())
        parts << QString::number(v);
    s_.ini->writeString(kPlacement, objectName() + QStringLiteral(" панели"), parts.join(u','));
}

std::optional<EmployeeQuery> askEmployee(const std::vector<deviations::BrowserEmployee> &active, Interaction &ui,
                                         QWidget *parent)
{
    // Modal dialog on the stack; answer stays empty unless Найти accepts a complete query.
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Поиск сотрудника"));
    auto *l = new QVBoxLayout(&d);
    auto *byName = new QRadioButton(QStringLiteral("По ФИО"), &d);
    auto *names = new QComboBox(&d);
    names->setEditable(true);
    names->setInsertPolicy(QComboBox::NoInsert);
    names->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Typed text completes against any part of an item's text.
    names->completer()->setFilterMode(Qt::MatchContains);
    // The blank first item has data 0 and is never accepted as a choice.
    names->addItem(QString(), 0);
    for (const auto &e : active)
        names->addItem(e.fullName() + QStringLiteral("  (") + e.tabn + u')', e.userId);
    auto *byNumber = new QRadioButton(QStringLiteral("По табельному №"), &d);
    auto *number = new QLineEdit(&d);
    byName->setChecked(true);
    l->addWidget(byName);
    l->addWidget(names);
    l->addWidget(byNumber);
    l->addWidget(number);
    auto *buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("Найти"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    l->addWidget(buttons);
    std::optional<EmployeeQuery> answer;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        EmployeeQuery q;
        q.byNumber = byNumber->isChecked();
        if (q.byNumber) {
            q.number = number->text().trimmed();
            if (q.number.isEmpty()) {
                // Returning without accept keeps the dialog open for correction.
                ui.warn(QStringLiteral("Укажите табельный номер!"));
                return;
            }
        } else {
            // The typed text must equal an item's whole text, the name with its number in
            // parentheses; index 0, the blank item, counts as no choice.
            const int i = names->findText(names->currentText());
            q.userId = i > 0 ? names->itemData(i).toInt() : 0;
            if (!q.userId) {
                ui.warn(QStringLiteral("Укажите фамилию!"));
                return;
            }
        }
        answer = q;
        d.accept();
    });
    d.exec();
    // Empty when the dialog was cancelled.
    return answer;
}

} // namespace tabu::ui
