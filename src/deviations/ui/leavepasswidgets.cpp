/*
 * Provides a date-and-time field pair that yields an optional moment, a text form of a stored
 * schedule day, a group box that lists one employee's door events within a window, and a dialog
 * that asks for an employee and a month. The panel is driven by showDay(), which stores the
 * employee and the day, derives the window from the stored schedule, shows it in the two field
 * pairs and loads the table. refresh() reloads from whatever was typed since then. Until showDay()
 * has set a nonzero employee, every load leaves the table empty.
 */
#include "deviations/ui/leavepasswidgets.h"

#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

using deviations::StoredDay;

// The two menu actions are owned by the time field, so the ActionsContextMenu policy shows them on
// its context menu. The left() signals of both fields are forwarded to the one left() signal, so a
// listener cannot tell which field was left.
DateTimeFields::DateTimeFields(QWidget *parent, bool optionalDate) : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    date_ = new DateField(this, optionalDate);
    time_ = new TimeField(this);
    l->addWidget(date_);
    l->addWidget(time_);
    time_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *minTime = new QAction(QStringLiteral("Поставить минимальное время"), time_);
    auto *maxTime = new QAction(QStringLiteral("Поставить максимальное время"), time_);
    time_->addAction(minTime);
    time_->addAction(maxTime);
    connect(minTime, &QAction::triggered, this, [this] { time_->setValue(Duration()); });
    connect(maxTime, &QAction::triggered, this, [this] { time_->setValue(Duration::hm(23, 59)); });
    connect(date_, &MaskedField::left, this, &DateTimeFields::left);
    connect(time_, &MaskedField::left, this, &DateTimeFields::left);
}

// Gives nothing when the date field holds no date, which is allowed when the widget was built with
// optionalDate.
std::optional<Moment> DateTimeFields::date() const
{
    const auto d = date_->date();
    if (!d)
        return std::nullopt;
    return Moment::fromQDate(*d);
}

QString DateTimeFields::timeText() const
{
    return time_->text();
}

// Adds the time of day to the date: date 05.03 with time 08:30 gives 05.03 08:30. An empty or
// unreadable time counts as zero, so the same date gives 05.03 00:00.
std::optional<Moment> DateTimeFields::value() const
{
    const auto d = date();
    if (!d)
        return std::nullopt;
    return *d + time_->value().value_or(Duration());
}

void DateTimeFields::setValue(const std::optional<Moment> &m)
{
    // Clearing the date also resets the time, so value() then gives nothing.
    if (!m) {
        date_->clear();
        time_->setValue(Duration());
        return;
    }
    date_->setDate(m->toQDate());
    time_->setValue(m->timeOfDay());
}

// Possible results are "Нет графика", "Выходной", or "с <start> по <end>, перерывы: <b1> - <b2> -
// …". The break part is always added, even when the list is empty. The shift is added only when it
// has a name.
QString storedDayText(const std::optional<StoredDay> &day)
{
    if (!day)
        return QStringLiteral("Нет графика");
    if (day->dayOff())
        return QStringLiteral("Выходной");
    const QString f = deviations::kTimeFormat;
    QString text = QStringLiteral("с ") + day->start.toString(f) + QStringLiteral(" по ") + day->end.toString(f);
    QStringList breaks;
    for (const Moment &b : day->breaks)
        breaks << b.toString(f);
    text += QStringLiteral(", перерывы: ") + breaks.join(QStringLiteral(" - "));
    if (!day->shiftName.isEmpty())
        text += QStringLiteral(", смена: ") + day->shiftName;
    return text;
}

// The table has three read-only columns and selects whole rows. The refresh button's object name
// is its caption.
DoorEventsPanel::DoorEventsPanel(core::Session &s, Interaction &ui, QWidget *parent)
    : QGroupBox(QStringLiteral("Входы-выходы"), parent), s_(s), ui_(ui)
{
    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("с"), this));
    from_ = new DateTimeFields(this);
    h->addWidget(from_);
    h->addWidget(new QLabel(QStringLiteral("по"), this));
    to_ = new DateTimeFields(this);
    h->addWidget(to_);
    auto *refresh = new QPushButton(QStringLiteral("Обновить выборку"), this);
    refresh->setObjectName(QStringLiteral("Обновить выборку"));
    h->addWidget(refresh);
    h->addStretch(1);
    v->addLayout(h);
    table_ = new QTableWidget(0, 3, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Направление"), QStringLiteral("Дверь")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->addWidget(table_, 1);
    connect(refresh, &QPushButton::clicked, this, &DoorEventsPanel::refresh);
}

void DoorEventsPanel::showDay(int userId, Moment day, const std::optional<StoredDay> &stored)
{
    userId_ = userId;
    // The day is cut to its start, so a later refresh() measures the typed times against the same
    // day.
    day_ = day.startOfDay();
    // The window comes from the stored schedule day. It may be absent when the employee has no
    // schedule.
    const deviations::EventWindow w = deviations::eventWindow(day_, stored);
    from_->setValue(w.from);
    to_->setValue(w.to);
    load(w);
}

void DoorEventsPanel::refresh()
{
    // The raw time texts are passed, not value(), so typedEventWindow reads the typed text itself,
    // with day_ as the reference day.
    load(deviations::typedEventWindow(day_, from_->date(), from_->timeText(), to_->date(), to_->timeText()));
}

void DoorEventsPanel::load(const deviations::EventWindow &w)
{
    // The table is cleared first, so a skipped or failed load leaves no stale rows from an earlier
    // day.
    table_->setRowCount(0);
    if (userId_ == 0)
        return;
    // Errors in the query are reported through the Interaction under the wording "выборке
    // входов-выходов", and the table keeps only the rows set so far. The busy cursor lasts for the
    // query and the fill.
    guarded(ui_, QStringLiteral("выборке входов-выходов"), [&] {
        BusyCursor busy;
        const auto events = deviations::doorEvents(s_, ui_, userId_, w);
        table_->setRowCount(int(events.size()));
        for (int i = 0; i < int(events.size()); ++i) {
            const auto &e = events[size_t(i)];
            table_->setItem(i, 0, new QTableWidgetItem(e.at.toString(deviations::kDateTimeFormat)));
            table_->setItem(i, 1, new QTableWidgetItem(e.direction));
            table_->setItem(i, 2, new QTableWidgetItem(e.door));
        }
    });
}

} // namespace tabu::ui

#include "deviations/browser.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QSpinBox>

namespace tabu::ui {

// The active employees are read before any dialog is built. If that read fails, the error has
// already been reported and the result is nothing.
std::optional<EmployeeMonth> askEmployeeMonth(core::Session &s, const QString &title, Interaction &ui,
                                              QWidget *parent)
{
    std::vector<deviations::BrowserEmployee> active;
    if (!guarded(ui, QStringLiteral("выборке сотрудников"), [&] { active = deviations::EmployeeBrowser(s).activeEmployees(); }))
        return std::nullopt;
    QDialog d(parent);
    d.setObjectName(QStringLiteral("TFFindEmpMonth"));
    d.setWindowTitle(title);
    auto *form = new QFormLayout(&d);
    auto *who = new QComboBox(&d);
    // The first, empty item carries id 0 and means that no one is chosen.
    who->addItem(QString(), 0);
    for (const auto &e : active)
        who->addItem(e.fullName() + QStringLiteral(" (") + e.tabn + u')', e.userId);
    who->setEditable(true);
    // The list is editable for typing a search. NoInsert keeps typed text from becoming a new
    // item.
    who->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("Сотрудник"), who);
    auto *month = new QComboBox(&d);
    // The empty item at index 0 makes the indices 1..12 equal the month numbers. The same index is
    // saved to the INI file and used for the date.
    month->addItem(QString());
    const QStringList names = {QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"),
                               QStringLiteral("апрель"), QStringLiteral("май"), QStringLiteral("июнь"),
                               QStringLiteral("июль"), QStringLiteral("август"), QStringLiteral("сентябрь"),
                               QStringLiteral("октябрь"), QStringLiteral("ноябрь"), QStringLiteral("декабрь")};
    month->addItems(names);
    auto *year = new QSpinBox(&d);
    year->setRange(deviations::kMinViewYear, deviations::kMaxViewYear);
    const QString section = QStringLiteral("Поиск");
    // Without an INI file, the defaults are January 2003 and nothing is saved. A stored value out
    // of range also falls back: "Месяц"=13 gives index 1, and a year outside the view range gives
    // 2003.
    int m = 1, y = 2003;
    if (s.ini) {
        m = s.ini->readString(section, QStringLiteral("Месяц"), QStringLiteral("1")).toInt();
        y = s.ini->readString(section, QStringLiteral("Год"), QStringLiteral("2003")).toInt();
    }
    month->setCurrentIndex(m >= 1 && m <= 12 ? m : 1);
    year->setValue(y >= deviations::kMinViewYear && y <= deviations::kMaxViewYear ? y : 2003);
    auto *when = new QHBoxLayout;
    when->addWidget(month);
    when->addWidget(year);
    form->addRow(QStringLiteral("Месяц и год"), when);
    auto *buttons = new QHBoxLayout;
    auto *find = new QPushButton(QStringLiteral("Найти - Ctrl+F"), &d);
    find->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    find->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена - Esc"), &d);
    buttons->addWidget(find);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(find, &QPushButton::clicked, &d, [&] {
        // A warning keeps the dialog open. Either check passes only for a real list entry, not for
        // the empty first item or typed text that matches nothing.
        if (who->currentData().toInt() == 0 || who->currentIndex() <= 0) {
            ui.warn(QStringLiteral("Выберите сотрудника!"));
            return;
        }
        if (month->currentIndex() <= 0) {
            ui.warn(QStringLiteral("Выберите месяц!"));
            return;
        }
        d.accept();
    });
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    // The month and year are remembered only when the dialog is accepted.
    if (s.ini) {
        s.ini->writeString(section, QStringLiteral("Месяц"), QString::number(month->currentIndex()));
        s.ini->writeString(section, QStringLiteral("Год"), QString::number(year->value()));
    }
    return EmployeeMonth{who->currentData().toInt(), Moment::date(year->value(), month->currentIndex(), 1)};
}

} // namespace tabu::ui
