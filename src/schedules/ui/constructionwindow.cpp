/*
 * Two modal dialogs build or edit a work schedule. TFNewGraph collects whom the schedule is for (a
 * department, its brigade, an employee or a group) and the period (a month, or a year from a start
 * month). next() checks that choice and turns it into a ConstructionSetup. TFGraph takes that
 * setup into its ConstructionService, fills the service's work area from a template, shows the
 * days in a grid, writes each edit back through the service and saves. gridOpen_ controls whether
 * reload() shows anything, and filling_ keeps cellEdited() from reacting while reload() refills
 * the grid.
 */
#include "schedules/ui/constructionwindow.h"
#include "schedules/ui/scheduledialogs.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "base/interaction.h"
#include "core/ui/placement.h"
#include "core/ui/tfdeppicker.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "schedules/calendar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace tabu::ui {

namespace {

// Help context passed to tfproto::setHelpContext by both dialogs.
constexpr int kHelpContext = 116;
// Foreground of every cell in a row that falls on a weekend or a calendar day off.
const QColor kMaroon(128, 0, 0);

// Item i shows RusMonth(i + 1) and carries i + 1 as data, so callers may turn currentIndex() + 1
// into the month number.
QComboBox *monthCombo(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    for (int m = 1; m <= 12; ++m)
        c->addItem(RusMonth(m), m);
    return c;
}

// An out-of-range start value is clamped, e.g. 1999 shows as 2000.
QSpinBox *yearSpin(QWidget *parent, int value)
{
    auto *s = new QSpinBox(parent);
    s->setRange(2000, 3000);
    s->setValue(std::clamp(value, 2000, 3000));
    return s;
}

// Returns 0 when nothing is selected (index -1), so 0 serves as "no code" in requests and targets.
int codeOf(const QComboBox *c)
{
    return c->currentIndex() < 0 ? 0 : c->currentData().toInt();
}

// findData gives -1 for a code not in the list, which leaves the box with no selection.
void selectCode(QComboBox *c, int code)
{
    c->setCurrentIndex(c->findData(code));
}

// Expects 1 for Monday through 7 for Sunday, the same numbering reload() passes in from
// dayOfWeek().
QString weekdayShort(int dow)
{
    static const char16_t *const kNames[] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
    return QString::fromUtf16(kNames[dow - 1]);
}

// Adds nodes depth first, so each child follows its parent, indented two spaces per level; a
// grandchild gets four leading spaces.
void addDepartments(QComboBox *box, const std::vector<core::DepartmentNode> &nodes, int depth)
{
    for (const core::DepartmentNode &n : nodes) {
        box->addItem(QString(depth * 2, u' ') + n.text, n.code);
        addDepartments(box, n.children, depth + 1);
    }
}

} // namespace

// ---------------------------------------------------------------- TFNewGraph

TFNewGraph::TFNewGraph(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), lists_(session, {})
{
    setObjectName(QStringLiteral("TFNewGraph"));
    setWindowTitle(QStringLiteral("Построение нового графика"));
    tfproto::setHelpContext(this, kHelpContext);

    forDepartment_ = new QRadioButton(QStringLiteral("Для подразделения"), this);
    forEmployee_ = new QRadioButton(QStringLiteral("Для сотрудника"), this);
    forGroup_ = new QRadioButton(QStringLiteral("Для группы"), this);
    // The three target options are exclusive and none starts checked, so next() can tell when no
    // target was chosen.
    auto *whom = new QButtonGroup(this);
    for (QRadioButton *r : {forDepartment_, forEmployee_, forGroup_})
        whom->addButton(r);
    wholeDepartment_ = new QRadioButton(QStringLiteral("Для всех сотрудников подразделения"), this);
    forBrigade_ = new QRadioButton(QStringLiteral("Для бригады"), this);
    // This second group is independent of the first; it only matters when the department target is
    // chosen.
    auto *part = new QButtonGroup(this);
    part->addButton(wholeDepartment_);
    part->addButton(forBrigade_);
    wholeDepartment_->setChecked(true);
    nested_ = new QCheckBox(QStringLiteral("Включая вложенные"), this);

    department_ = new QComboBox(this);
    brigade_ = new QComboBox(this);
    employee_ = new QComboBox(this);
    group_ = new QComboBox(this);
    auto *search = new QPushButton(QStringLiteral("Поиск в структуре предприятия"), this);
    search->setAutoDefault(false);

    // guarded reports a failure with this context text; whatever lists were read before the
    // failure stay in the boxes.
    guarded(ui_, QStringLiteral("чтении списков"), [&] {
        // Kept so findDepartment() can offer the same tree in the picker.
        tree_ = lists_.departmentTree();
        addDepartments(department_, tree_, 0);
        for (const schedules::NamedItem &e : lists_.activeEmployees())
            employee_->addItem(e.name, e.code);
        for (const schedules::NamedItem &g : lists_.groups())
            group_->addItem(g.name, g.code);
    });
    // No entry starts selected, so next() warns instead of quietly taking the first item.
    for (QComboBox *c : {department_, brigade_, employee_, group_})
        c->setCurrentIndex(-1);

    const Moment today = s_.clock->today();
    monthMode_ = new QRadioButton(QStringLiteral("На месяц"), this);
    yearMode_ = new QRadioButton(QStringLiteral("На год"), this);
    monthMode_->setChecked(true);
    month_ = monthCombo(this);
    // Month mode starts on the current month; startMonth_ keeps its first item, January, as the
    // start of a year.
    month_->setCurrentIndex(today.month() - 1);
    monthYear_ = yearSpin(this, today.year());
    year_ = yearSpin(this, today.year());
    startMonth_ = monthCombo(this);

    auto *target = new QGroupBox(QStringLiteral("Для кого строить график"), this);
    auto *tg = new QGridLayout(target);
    tg->addWidget(forDepartment_, 0, 0);
    tg->addWidget(department_, 0, 1);
    tg->addWidget(search, 0, 2);
    tg->addWidget(wholeDepartment_, 1, 1);
    tg->addWidget(nested_, 1, 2);
    tg->addWidget(forBrigade_, 2, 1);
    tg->addWidget(brigade_, 2, 2);
    tg->addWidget(forEmployee_, 3, 0);
    tg->addWidget(employee_, 3, 1, 1, 2);
    tg->addWidget(forGroup_, 4, 0);
    tg->addWidget(group_, 4, 1, 1, 2);

    auto *period = new QGroupBox(QStringLiteral("Период"), this);
    auto *pg = new QGridLayout(period);
    pg->addWidget(monthMode_, 0, 0);
    pg->addWidget(month_, 0, 1);
    pg->addWidget(monthYear_, 0, 2);
    pg->addWidget(yearMode_, 1, 0);
    pg->addWidget(year_, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("начиная с"), this), 1, 2);
    pg->addWidget(startMonth_, 1, 3);

    auto *nextButton = new QPushButton(QStringLiteral("Далее"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(nextButton);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(target);
    layout->addWidget(period);
    layout->addLayout(buttons);

    // activated fires only on user picks, so the setCurrentIndex calls in these handlers do not
    // set off one another.
    connect(department_, &QComboBox::activated, this, [this] { departmentChosen(); });
    // Choosing an employee switches the target and clears the other selections, so only one target
    // keeps a value.
    connect(employee_, &QComboBox::activated, this, [this] {
        forEmployee_->setChecked(true);
        department_->setCurrentIndex(-1);
        brigade_->clear();
        group_->setCurrentIndex(-1);
    });
    connect(group_, &QComboBox::activated, this, [this] {
        forGroup_->setChecked(true);
        department_->setCurrentIndex(-1);
        brigade_->clear();
        employee_->setCurrentIndex(-1);
    });
    // A brigade can only be picked after departmentChosen() has filled this box, which has already
    // set the department target.
    connect(brigade_, &QComboBox::activated, this, [this] { forBrigade_->setChecked(true); });
    connect(search, &QPushButton::clicked, this, [this] { findDepartment(); });
    // The dialog closes only when next() produced a setup; otherwise it stays open over the
    // warning.
    connect(nextButton, &QPushButton::clicked, this, [this] {
        if (next())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs both for a user pick and after the structure picker. It makes the department the target and
// reloads the brigades of the chosen department.
void TFNewGraph::departmentChosen()
{
    forDepartment_->setChecked(true);
    employee_->setCurrentIndex(-1);
    group_->setCurrentIndex(-1);
    brigade_->clear();
    const int dep = codeOf(department_);
    guarded(ui_, QStringLiteral("чтении списка бригад"), [&] {
        for (const schedules::NamedItem &b : lists_.brigades(dep))
            brigade_->addItem(b.name, b.code);
    });
    // No brigade is preselected, so the brigade option needs an explicit pick to pass next().
    brigade_->setCurrentIndex(-1);
}

void TFNewGraph::findDepartment()
{
    TFDepPicker picker(tree_, ui_, this, s_.ini);
    // A cancelled picker or one without a choice leaves the form as it was.
    if (picker.exec() != QDialog::Accepted || !picker.choice())
        return;
    // choice()->first is the department code; a code missing from the box leaves it with no
    // selection.
    selectCode(department_, picker.choice()->first);
    departmentChosen();
}

// setup_ is reset first, so a failed attempt always leaves setup() empty.
bool TFNewGraph::next()
{
    setup_.reset();
    if (!forDepartment_->isChecked() && !forEmployee_->isChecked() && !forGroup_->isChecked()) {
        ui_.error(QStringLiteral("Для кого будем строить график?"));
        return false;
    }
    if (monthMode_->isChecked() && month_->currentIndex() < 0) {
        ui_.warn(QStringLiteral("Выберите месяц!"));
        return false;
    }
    if (forDepartment_->isChecked() && department_->currentIndex() < 0) {
        ui_.warn(QStringLiteral("Выберите подразделение!"));
        return false;
    }
    if (forEmployee_->isChecked() && employee_->currentIndex() < 0) {
        ui_.warn(QStringLiteral("Выберите сотрудника!"));
        return false;
    }
    if (forGroup_->isChecked() && group_->currentIndex() < 0) {
        ui_.warn(QStringLiteral("Выберите группу!"));
        return false;
    }
    // The brigade option counts only together with the department target; its state is ignored for
    // employees and groups.
    const bool brigade = forDepartment_->isChecked() && forBrigade_->isChecked();
    if (brigade && brigade_->currentIndex() < 0) {
        ui_.warn(QStringLiteral("Выберите бригаду!"));
        return false;
    }
    // "Including nested" applies only to a whole department, so the box is cleared for every other
    // target and the setup never carries it.
    if (!forDepartment_->isChecked() || brigade)
        nested_->setChecked(false);

    schedules::ConstructionSetup st;
    st.yearMode = yearMode_->isChecked();
    // Year mode reads year_ and startMonth_, month mode reads monthYear_ and month_.
    st.year = st.yearMode ? year_->value() : monthYear_->value();
    // For example, year mode with startMonth_ at index 3 gives month 4.
    st.month = st.yearMode ? startMonth_->currentIndex() + 1 : month_->currentIndex() + 1;
    // An index of -1 would give 0; the clamp turns it into 1.
    st.month = std::clamp(st.month, 1, 12);
    using Kind = schedules::ConstructionTarget::Kind;
    if (forEmployee_->isChecked())
        st.target = {Kind::Employee, codeOf(employee_)};
    else if (forGroup_->isChecked())
        st.target = {Kind::Group, codeOf(group_)};
    else
        st.target = {brigade ? Kind::Brigade : Kind::Department, codeOf(department_), brigade ? codeOf(brigade_) : 0,
                     nested_->isChecked()};
    // setup_ is assigned only after the caption was built without error, so the returned value and
    // setup() always agree.
    return guarded(ui_, QStringLiteral("построении графика"), [&] {
        st.caption = schedules::ConstructionService(s_, st).defaultCaption();
        setup_ = st;
    });
}

// ---------------------------------------------------------------- TFGraph

TFGraph::TFGraph(core::Session &session, Interaction &ui, schedules::ConstructionSetup setup, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), svc_(session, std::move(setup))
{
    setObjectName(QStringLiteral("TFGraph"));
    // The caption comes from the setup: the default one from TFNewGraph or the edit caption from
    // openScheduleEditing.
    setWindowTitle(svc_.setup().caption);
    tfproto::setHelpContext(this, kHelpContext);
    // The service's period seeds the template range and the first rotation date.
    const schedules::Period period = svc_.period();

    template_ = new QComboBox(this);
    from_ = new DateField(this, true);
    to_ = new DateField(this, true);
    from_->setDate(period.first.toQDate());
    to_->setDate(period.last.toQDate());
    weekdays_ = new QCheckBox(QStringLiteral("с привязкой к дням недели"), this);
    weekdays_->setChecked(true);
    weekdays_->setToolTip(
        QStringLiteral("Для 7-дневной смены выходные дни в шаблоне совмещать с календарными выходными"));
    oneShift_ = new QRadioButton(QStringLiteral("Смена"), this);
    rotation_ = new QRadioButton(QStringLiteral("Использовать ротацию смен"), this);
    oneShift_->setChecked(true);
    shift_ = new QComboBox(this);
    cycle_ = new QSpinBox(this);
    // 0 to 366 days, enough for a year-long cycle.
    cycle_->setRange(0, 366);
    firstRotation_ = new DateField(this, true);
    firstRotation_->setDate(period.first.toQDate());
    startShift_ = new QComboBox(this);
    order_ = new QListWidget(this);
    auto *up = new QPushButton(QStringLiteral("Переместить выше"), this);
    auto *down = new QPushButton(QStringLiteral("Переместить ниже"), this);
    holidays_ = new QCheckBox(QStringLiteral("Нулевой график в праздник"), this);
    // The holiday option starts from the value the service remembered.
    holidays_->setChecked(svc_.zeroOnHolidaysRemembered());

    create_ = new QPushButton(QStringLiteral("Создать график"), this);
    shiftCmd_ = new QPushButton(QStringLiteral("Сдвинуть график"), this);
    auto *saveSchedule = new QPushButton(QStringLiteral("Сохранить график"), this);
    save_ = new QPushButton(QStringLiteral("Сохранить"), this);
    auto *multiply = new QPushButton(QStringLiteral("Размножить строку графика"), this);
    auto *copy = new QPushButton(QStringLiteral("Скопировать строку графика"), this);
    auto *paste = new QPushButton(QStringLiteral("Вставить строку графика"), this);
    auto *remove = new QPushButton(QStringLiteral("Удалить строку"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    // With auto-default off, Enter in a field or the grid does not fire one of these commands.
    for (QPushButton *b : {up, down, create_, shiftCmd_, saveSchedule, save_, multiply, copy, paste, remove, exit})
        b->setAutoDefault(false);

    // Header labels must stay in the order of the Column enum, which reload() and cellEdited()
    // index by.
    grid_ = new QTableWidget(0, ColumnCount, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Начало"), QStringLiteral("Конец"),
                                      QStringLiteral("Начало перерыва"), QStringLiteral("Конец перерыва"),
                                      QStringLiteral("Начало 2-го перерыва"), QStringLiteral("Конец 2-го перерыва"),
                                      QStringLiteral("Длит-ть"), QStringLiteral("Смена")});
    grid_->verticalHeader()->hide();
    // One whole row at a time, so currentRow() is the position of one day in rows_.
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *templ = new QGridLayout;
    templ->addWidget(new QLabel(QStringLiteral("Использовать шаблон"), this), 0, 0);
    templ->addWidget(template_, 0, 1, 1, 3);
    templ->addWidget(new QLabel(QStringLiteral("с"), this), 1, 0);
    templ->addWidget(from_, 1, 1);
    templ->addWidget(new QLabel(QStringLiteral("по"), this), 1, 2);
    templ->addWidget(to_, 1, 3);
    templ->addWidget(weekdays_, 2, 0, 1, 4);
    templ->addWidget(oneShift_, 3, 0);
    templ->addWidget(shift_, 3, 1, 1, 3);
    templ->addWidget(rotation_, 4, 0, 1, 4);
    templ->addWidget(new QLabel(QStringLiteral("Цикличность:"), this), 5, 0);
    templ->addWidget(cycle_, 5, 1);
    templ->addWidget(new QLabel(QStringLiteral("дней"), this), 5, 2);
    templ->addWidget(new QLabel(QStringLiteral("1-я ротация:"), this), 6, 0);
    templ->addWidget(firstRotation_, 6, 1);
    templ->addWidget(new QLabel(QStringLiteral("Начать с:"), this), 7, 0);
    templ->addWidget(startShift_, 7, 1, 1, 3);
    templ->addWidget(new QLabel(QStringLiteral("Порядок следования смен:"), this), 8, 0, 1, 4);
    templ->addWidget(order_, 9, 0, 1, 4);
    auto *moves = new QHBoxLayout;
    moves->addWidget(up);
    moves->addWidget(down);
    templ->addLayout(moves, 10, 0, 1, 4);
    templ->addWidget(holidays_, 11, 0, 1, 4);
    auto *commands = new QVBoxLayout;
    for (QPushButton *b : {create_, shiftCmd_, saveSchedule, multiply, copy, paste, remove})
        commands->addWidget(b);
    commands->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addLayout(templ);
    left->addLayout(commands);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(save_);
    bottom->addWidget(exit);
    auto *right = new QVBoxLayout;
    right->addWidget(grid_, 1);
    right->addLayout(bottom);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    guarded(ui_, QStringLiteral("чтении шаблонов"), [&] {
        for (const schedules::ScheduleTemplate &t : svc_.templates())
            template_->addItem(t.name, t.code);
    });
    template_->setCurrentIndex(-1);
    // When a stored month is edited, its template is preselected and its shifts are loaded as if
    // the user had chosen it.
    if (svc_.setup().editTemplate > 0) {
        selectCode(template_, svc_.setup().editTemplate);
        templateChosen();
    }

    connect(template_, &QComboBox::activated, this, [this] { templateChosen(); });
    // Keeps from <= to: leaving "from" at the 10th with "to" at the 5th moves "to" to the 10th,
    // and the next handler does the reverse.
    connect(from_, &DateField::left, this, [this] {
        if (from_->date() && to_->date() && *to_->date() < *from_->date())
            to_->setDate(*from_->date());
    });
    connect(to_, &DateField::left, this, [this] {
        if (from_->date() && to_->date() && *from_->date() > *to_->date())
            from_->setDate(*to_->date());
    });
    connect(up, &QPushButton::clicked, this, [this] { moveInOrder(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveInOrder(1); });
    connect(create_, &QPushButton::clicked, this, &TFGraph::create);
    connect(shiftCmd_, &QPushButton::clicked, this, &TFGraph::askShift);
    connect(saveSchedule, &QPushButton::clicked, this, &TFGraph::save);
    connect(save_, &QPushButton::clicked, this, &TFGraph::save);
    connect(multiply, &QPushButton::clicked, this, &TFGraph::askMultiply);
    connect(copy, &QPushButton::clicked, this, &TFGraph::copyRow);
    connect(paste, &QPushButton::clicked, this, &TFGraph::pasteRow);
    connect(remove, &QPushButton::clicked, this, &TFGraph::deleteRow);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), this), &QShortcut::activated, this,
            &TFGraph::askMultiply);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+C")), this), &QShortcut::activated, this,
            &TFGraph::copyRow);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+V")), this), &QShortcut::activated, this,
            &TFGraph::pasteRow);
    // cellChanged also fires for setItem calls, which is why cellEdited() checks filling_.
    connect(grid_, &QTableWidget::cellChanged, this, &TFGraph::cellEdited);
    // The shift column is read-only in the grid, so a double-click is the way to change it.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == ColShift)
            chooseShift();
    });

    // Without edit rights every writing command is disabled; copy and exit stay because they write
    // nothing.
    if (!svc_.canEdit()) {
        for (QPushButton *b : {create_, shiftCmd_, saveSchedule, save_, multiply, paste, remove})
            b->setEnabled(false);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // A stored month being edited is already in the work area.
    if (svc_.setup().editHeader > 0) {
        // Must be set before reload(), which does nothing while the grid is closed.
        gridOpen_ = true;
        reload();
    }
    resize(1200, 640);
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
}

TFGraph::~TFGraph()
{
    try {
        // clear() may throw, and an exception leaving a destructor would end the program, so it is
        // swallowed.
        svc_.clear();
    } catch (...) {
        // The work area of this session is cleared again at shut-down.
    }
}

// Fills shift_, startShift_ and order_ from the same shifts_ list, so their codes always resolve
// through shiftByCode(). If the read fails, shifts_ stays empty and the boxes are left without a
// selection.
void TFGraph::templateChosen()
{
    shifts_.clear();
    shift_->clear();
    startShift_->clear();
    order_->clear();
    const int code = codeOf(template_);
    guarded(ui_, QStringLiteral("чтении смен"), [&] { shifts_ = svc_.shifts(code); });
    for (const schedules::BuildShift &sh : shifts_) {
        shift_->addItem(sh.name, sh.code);
        startShift_->addItem(sh.name, sh.code);
        auto *item = new QListWidgetItem(sh.name, order_);
        item->setData(Qt::UserRole, sh.code);
    }
    // The template's first shift is preselected for both single-shift and rotation use.
    shift_->setCurrentIndex(shifts_.empty() ? -1 : 0);
    startShift_->setCurrentIndex(shifts_.empty() ? -1 : 0);
}

// by is -1 for up and +1 for down; a move past either end, e.g. up from row 0 giving to = -1, does
// nothing.
void TFGraph::moveInOrder(int by)
{
    const int row = order_->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= order_->count())
        return;
    // takeItem hands the item out of the list and insertItem puts it back at the new position.
    QListWidgetItem *item = order_->takeItem(row);
    order_->insertItem(to, item);
    order_->setCurrentRow(to);
}

// The returned pointer points into shifts_ and stays valid only until templateChosen() clears it.
const schedules::BuildShift *TFGraph::shiftByCode(int code) const
{
    for (const schedules::BuildShift &s : shifts_)
        if (s.code == code)
            return &s;
    return nullptr;
}

// Builds the fill request from the form. Date fields left empty leave their request dates unset.
// Single-shift mode sends the chosen shift, or no shift when none is selected. Rotation mode sends
// the shifts in list order with startShift as the start shift's position: list B, A, C starting
// with A gives shifts [B, A, C] and startShift 1.
schedules::FillRequest TFGraph::request() const
{
    schedules::FillRequest r;
    r.templateCode = codeOf(template_);
    if (from_->date())
        r.from = Moment::fromQDate(*from_->date());
    if (to_->date())
        r.to = Moment::fromQDate(*to_->date());
    r.bindToWeekdays = weekdays_->isChecked();
    r.zeroOnHolidays = holidays_->isChecked();
    r.rotation = rotation_->isChecked();
    if (!r.rotation) {
        if (const auto *s = shiftByCode(codeOf(shift_)))
            r.shifts = {*s};
        return r;
    }
    const int start = codeOf(startShift_);
    // -1 remains when the start shift is not among the listed shifts.
    r.startShift = -1;
    for (int i = 0; i < order_->count(); ++i) {
        const int code = order_->item(i)->data(Qt::UserRole).toInt();
        // Codes without a shift are skipped, so startShift counts only the shifts actually sent.
        if (const auto *s = shiftByCode(code)) {
            if (code == start)
                r.startShift = int(r.shifts.size());
            r.shifts.push_back(*s);
        }
    }
    if (firstRotation_->date())
        r.firstRotation = Moment::fromQDate(*firstRotation_->date());
    r.cycle = cycle_->value();
    return r;
}

void TFGraph::create()
{
    BusyCursor busy;
    guarded(ui_, QStringLiteral("создании графика"), [&] {
        // The grid opens only when fill reports success; reload() below stays a no-op until then.
        if (svc_.fill(request(), ui_))
            gridOpen_ = true;
    });
    reload();
}

void TFGraph::askShift()
{
    // Shifting needs a filled grid.
    if (!gridOpen_)
        return;
    TFShiftGraph d(this);
    if (d.exec() == QDialog::Accepted)
        shiftSchedule(d.days(), d.forward());
}

void TFGraph::shiftSchedule(int days, bool forward)
{
    if (!gridOpen_ || days <= 0)
        return;
    BusyCursor busy;
    // Taken before the grid is rebuilt so the same day can be reselected afterwards.
    const std::optional<Moment> keep = currentDate();
    guarded(ui_, QStringLiteral("сдвиге графика"),
            [&] { svc_.shift(days, forward, codeOf(template_), codeOf(shift_)); });
    reload(keep);
}

void TFGraph::askMultiply()
{
    if (!currentDate())
        return;
    bool ok = false;
    // Defaults to 0 and is limited to kMaxMultiplyDays; 0 is later ignored by multiplyRow().
    const int n = QInputDialog::getInt(this, QStringLiteral("Размножить строку графика"), QStringLiteral("дней"), 0, 0,
                                       schedules::kMaxMultiplyDays, 1, &ok);
    if (ok)
        multiplyRow(n);
}

void TFGraph::multiplyRow(int days)
{
    const auto date = currentDate();
    if (!date || days <= 0)
        return;
    BusyCursor busy;
    // The current day's row is repeated over the given number of days, and the same day stays
    // selected after the reload.
    guarded(ui_, QStringLiteral("копировании строки"), [&] { svc_.multiply(*date, days); });
    reload(date);
}

void TFGraph::copyRow()
{
    const auto date = currentDate();
    if (!date)
        return;
    // rows_ is keyed by day number and currentDate() came from rows_, so at() finds the row. Only
    // copied_ changes, so copying also works without edit rights.
    copied_ = schedules::copyRow(rows_.at(date->dayNumber()));
}

void TFGraph::pasteRow()
{
    const auto date = currentDate();
    // Pasting needs an earlier copy.
    if (!date || !copied_)
        return;
    guarded(ui_, QStringLiteral("сохранении строки графика"),
            [&] { svc_.saveRow(schedules::pasteRow(rows_.at(date->dayNumber()), *copied_)); });
    reload(date);
}

void TFGraph::chooseShift()
{
    const auto date = currentDate();
    if (!date || !svc_.canEdit())
        return;
    // A copy, because reload() replaces rows_.
    const schedules::ScheduleDay row = rows_.at(date->dayNumber());
    guarded(ui_, QStringLiteral("выборе смены"), [&] {
        // Choices come from the row's own template, which need not be the one selected in the
        // window.
        const std::vector<schedules::BuildShift> choices = svc_.shifts(row.templateCode);
        QStringList names;
        for (const auto &s : choices)
            names << s.name;
        const auto chosen = ui_.choose(QStringLiteral("Выбор смены"), names);
        // A cancelled or out-of-range choice saves nothing.
        if (!chosen || *chosen < 0 || *chosen >= int(choices.size()))
            return;
        const schedules::BuildShift &sh = choices[size_t(*chosen)];
        // Picking the row's current shift saves nothing either.
        if (sh.code == row.shiftCode)
            return;
        svc_.saveRow(schedules::rowFromShift(row, sh));
    });
    reload(date);
}

void TFGraph::deleteRow()
{
    const auto date = currentDate();
    if (!date || !ui_.confirm(QStringLiteral("Удалить строчку?")))
        return;
    guarded(ui_, QStringLiteral("удалении строки графика"), [&] { svc_.deleteRow(*date); });
    // No date is kept because the deleted day's row is gone.
    reload();
}

void TFGraph::save()
{
    BusyCursor busy;
    schedules::SaveOutcome outcome = schedules::SaveOutcome::Cancelled;
    // A failed save leaves the window open over the prepared days, so nothing is lost.
    if (!guarded(ui_, QStringLiteral("сохранении графика"),
                 [&] { outcome = svc_.save(codeOf(template_), ui_, gridOpen_); })) {
        reload(currentDate());
        return;
    }
    // Saved and Closed end the window; any other outcome keeps it open and refreshes a filled
    // grid.
    if (outcome == schedules::SaveOutcome::Saved || outcome == schedules::SaveOutcome::Closed)
        accept();
    else if (gridOpen_)
        reload(currentDate());
}

// Walks rows_ in key order, the same order reload() writes the grid, so the count is the grid row;
// -1 when the date is absent.
int TFGraph::rowOf(Moment date) const
{
    int r = 0;
    for (const auto &[key, d] : rows_) {
        if (key == date.dayNumber())
            return r;
        ++r;
    }
    return -1;
}

// Relies on the grid rows mirroring rows_ order; no selection or a stale index gives no date.
std::optional<Moment> TFGraph::currentDate() const
{
    const int r = grid_->currentRow();
    if (r < 0 || r >= int(rows_.size()))
        return std::nullopt;
    return std::next(rows_.begin(), r)->second.date;
}

void TFGraph::reload(std::optional<Moment> keep)
{
    // Nothing is shown until a fill or a stored month has opened the grid.
    if (!gridOpen_)
        return;
    // Cleared first, so a failed read shows an empty grid rather than stale days.
    rows_.clear();
    guarded(ui_, QStringLiteral("чтении графика"), [&] { rows_ = svc_.rows(); });
    // facts stays empty when the calendar read fails, and then no day is colored as a holiday.
    std::optional<schedules::CalendarFacts> facts;
    std::map<int, QString> names;
    guarded(ui_, QStringLiteral("чтении календаря"), [&] {
        facts = schedules::CalendarService(s_).facts(svc_.period().first, svc_.period().last);
        // Distinct template codes, so each template's shifts are read once for the name lookup.
        std::set<int> templates;
        for (const auto &[key, d] : rows_)
            templates.insert(d.templateCode);
        for (int t : templates)
            for (const schedules::BuildShift &sh : svc_.shifts(t))
                names[sh.code] = sh.name;
    });
    // Day-off rows show the session's weekend code, or "В" when that code is empty.
    const QString off = s_.params.weekendCode.isEmpty() ? QStringLiteral("В") : s_.params.weekendCode;
    const auto hhmm = [](Moment m) { return m.toString(u"HH:mm"); };

    // Set while items are created so the resulting cellChanged signals are ignored.
    filling_ = true;
    grid_->clearContents();
    grid_->setRowCount(int(rows_.size()));
    int r = 0;
    for (const auto &[key, d] : rows_) {
        // Days 6 and 7, Saturday and Sunday in the numbering weekdayShort() uses.
        const bool weekend = d.date.dayOfWeek() >= 6;
        const bool holiday = facts && facts->isCalendarDayOff(d.date);
        // One text per Column entry, in enum order.
        const QString texts[ColumnCount] = {d.date.toShortDate() + QStringLiteral(" (")
                                                + weekdayShort(d.date.dayOfWeek()) + u')',
                                            hhmm(d.start),
                                            hhmm(d.end),
                                            hhmm(d.din1),
                                            hhmm(d.din2),
                                            hhmm(d.din3),
                                            hhmm(d.din4),
                                            schedules::shownLength(d).toHHMM(),
                                            d.isDayOff()               ? off
                                            : names.count(d.shiftCode) ? names.at(d.shiftCode)
                                                                       : QString()};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // Date and length are derived and the shift changes through chooseShift(), so these
            // cells are not editable.
            if (c == ColDate || c == ColLength || c == ColShift)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (holiday || weekend)
                item->setForeground(kMaroon);
            // Weekend rows also get a tinted background, except in the date column.
            if (weekend && c != ColDate)
                item->setBackground(palette().toolTipBase());
            grid_->setItem(r, c, item);
        }
        ++r;
    }
    filling_ = false;
    // The row is found again by date, since positions move after a delete or a change of the
    // period.
    if (keep) {
        const int row = rowOf(*keep);
        if (row >= 0)
            grid_->setCurrentCell(row, ColDate);
    }
}

void TFGraph::cellEdited(int row, int column)
{
    // Only the six time columns are handled, and only for user edits of an existing row.
    if (filling_ || row < 0 || row >= int(rows_.size()) || column < ColStart || column > ColDin4)
        return;
    schedules::ScheduleDay d = std::next(rows_.begin(), row)->second;
    // The typed text must parse as a time under one day, e.g. "08:30"; "24:00" or text that does
    // not parse is rejected.
    const auto time = Duration::parse(grid_->item(row, column)->text().trimmed());
    if (!time || *time >= Duration::days(1)) {
        ui_.error(QStringLiteral("Некорректно указано время!"));
        // Reloading throws away the typed text and shows the stored value again.
        reload(d.date);
        return;
    }
    Moment *fields[] = {&d.start, &d.end, &d.din1, &d.din2, &d.din3, &d.din4};
    *fields[column - ColStart] = d.date + *time;
    // Each accepted edit is saved at once and the reload recomputes the shown length.
    guarded(ui_, QStringLiteral("сохранении строки графика"), [&] { svc_.saveRow(d); });
    reload(d.date);
}

// ---------------------------------------------------------------- openers

void openScheduleConstruction(core::Session &session, Interaction &ui, QWidget *parent)
{
    TFNewGraph target(session, ui, parent);
    // The construction window opens only after "Далее" produced a setup.
    if (target.exec() != QDialog::Accepted || !target.setup())
        return;
    TFGraph w(session, ui, *target.setup(), parent);
    w.exec();
}

// Builds an employee setup that carries the stored header and template. The stored days are loaded
// into the work area before the window opens, so the window sees editHeader and shows them right
// away.
void openScheduleEditing(core::Session &session, Interaction &ui, QWidget *parent, int header, int templateCode,
                         int employee, Moment month, const QString &fullName)
{
    schedules::ConstructionSetup st;
    st.year = month.year();
    st.month = month.month();
    st.target = {schedules::ConstructionTarget::Kind::Employee, employee};
    st.editHeader = header;
    st.editTemplate = templateCode;
    st.editEmployee = employee;
    st.caption = schedules::editCaption(schedules::monthLabel(month), fullName);
    bool loaded = false;
    {
        BusyCursor busy;
        loaded = guarded(ui, QStringLiteral("чтении графика"),
                         [&] { schedules::ConstructionService(session, st).loadStored(header); });
    }
    // If loading fails, no window opens.
    if (!loaded)
        return;
    TFGraph w(session, ui, st, parent);
    w.exec();
}

} // namespace tabu::ui
