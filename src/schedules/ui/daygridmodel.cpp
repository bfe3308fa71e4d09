/*
 * Presents a vector of PlannedDay rows as a table model with nine columns for Qt views. setDays
 * replaces all rows with a model reset, while setDay and setData change one row and signal the
 * whole row. modified_ records that edits are pending until setDays or setModified clears it. Cell
 * text is built from the row's Moment fields as hh:mm, a date caption, the net length and a shift
 * name looked up in shiftNames_, and weekends and calendar days off are coloured through facts_.
 * Typed times are placed on the row's own date and the row is renormalised before it is kept.
 */
#include "schedules/ui/daygridmodel.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace tabu::ui {

using schedules::PlannedDay;

namespace {

// Indexed by dayOfWeek() - 1, so Monday is taken as 1 and Sunday as 7, the same numbering the
// weekend test dayOfWeek() >= 6 in data() relies on.
const char *const kWeekdays[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};

// Maps a time column to the Moment field it shows or edits; any column not matched, Break4
// included, falls to din4, so callers pass only the columns Start through Break4.
Moment &timeOf(PlannedDay &d, int column)
{
    switch (column) {
    case DayGridModel::Start:
        return d.start;
    case DayGridModel::End:
        return d.end;
    case DayGridModel::Break1:
        return d.din1;
    case DayGridModel::Break2:
        return d.din2;
    case DayGridModel::Break3:
        return d.din3;
    default:
        return d.din4;
    }
}

QString hhmm(Moment m)
{
    return m.toString(u"hh:mm");
}

} // namespace

// For the 5th of a month falling on a Friday, dayOfWeek() is 5, kWeekdays[4] is taken and the
// caption is "5 (Пт)".
QString dayCaption(Moment date)
{
    return QString::number(date.day()) + QStringLiteral(" (") + QString::fromUtf8(kWeekdays[date.dayOfWeek() - 1])
           + u')';
}

void DayGridModel::setDays(std::vector<PlannedDay> days)
{
    // A reset rather than dataChanged, because the number of rows may differ from before.
    beginResetModel();
    days_ = std::move(days);
    // Freshly set rows count as unmodified, so the reload after a save also clears the
    // pending-edit state.
    modified_ = false;
    endResetModel();
}

void DayGridModel::setDay(int row, const PlannedDay &d)
{
    // A row outside the vector is ignored without a signal or a change to modified_.
    if (row < 0 || row >= int(days_.size()))
        return;
    days_[size_t(row)] = d;
    modified_ = true;
    // The whole row is signalled because the Length and Shift columns derive from the replaced
    // fields.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int DayGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(days_.size());
}

int DayGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DayGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(days_.size()))
        return {};
    const PlannedDay &d = days_[size_t(index.row())];
    // Saturday (6) and Sunday (7) under the numbering kWeekdays uses.
    const bool weekend = d.date.dayOfWeek() >= 6;
    const bool holiday = facts_.isCalendarDayOff(d.date);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case Date:
            return dayCaption(d.date);
        case Start:
        case End:
            // The const_cast only lets the shared timeOf pick the field; the field is only read
            // here.
            return hhmm(timeOf(const_cast<PlannedDay &>(d), index.column()));
        case Break1:
        case Break2:
            // No break (both ends at the day's midnight) shows empty.
            return d.din1 == d.din2 && d.din1 == d.date ? QString()
                                                        : hhmm(timeOf(const_cast<PlannedDay &>(d), index.column()));
        // The second break pair follows the same empty rule, with din3 and din4 both at the date's
        // midnight.
        case Break3:
        case Break4:
            return d.din3 == d.din4 && d.din3 == d.date ? QString()
                                                        : hhmm(timeOf(const_cast<PlannedDay &>(d), index.column()));
        case Length:
            // The length is computed from the times on each call; it is not a stored field.
            return schedules::plannedNetLength(d).toHHMM();
        case Shift: {
            // A day off shows weekendName_ in place of any shift name, but only when a name was
            // set.
            if (d.isDayOff() && !weekendName_.isEmpty())
                return weekendName_;
            const auto it = shiftNames_.find(d.shift);
            // A code missing from shiftNames_ shows its number; code 0 without a name shows empty.
            return it != shiftNames_.end() ? it->second : (d.shift ? QString::number(d.shift) : QString());
        }
        }
    }
    // The maroon text covers every column of weekend and holiday rows; the background below is
    // only for weekends and spares the Date column.
    if (role == Qt::ForegroundRole && (weekend || holiday))
        return QBrush(QColor(128, 0, 0)); // maroon
    if (role == Qt::BackgroundRole && weekend && index.column() != Date)
        return QGuiApplication::palette().brush(QPalette::ToolTipBase);
    return {};
}

QVariant DayGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"Дата",
                                         "Начало",
                                         "Конец",
                                         "Начало перерыва",
                                         "Конец перерыва",
                                         "Начало 2-го перерыва",
                                         "Конец 2-го перерыва",
                                         "Длит-ть",
                                         "Смена"};
    // The range check keeps section within the nine titles, one per column before ColumnCount.
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

Qt::ItemFlags DayGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the time columns Start through Break4 can be edited; Date, Length and Shift stay
    // read-only.
    if (editable_ && index.column() >= Start && index.column() <= Break4)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DayGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!editable_ || role != Qt::EditRole || index.column() < Start || index.column() > Break4
        || index.row() >= int(days_.size()))
        return false;
    PlannedDay &d = days_[size_t(index.row())];
    const QString text = value.toString().trimmed();
    // Only the break columns treat empty text as clearing; empty text in Start or End goes to
    // Duration::parse below.
    if (text.isEmpty() && index.column() >= Break1) {
        // Clearing a break time removes the break.
        Moment &b1 = index.column() <= Break2 ? d.din1 : d.din3;
        Moment &b2 = index.column() <= Break2 ? d.din2 : d.din4;
        // Both ends at the row's date is the no-break marker that data() shows as empty cells.
        b1 = b2 = d.date;
    } else {
        const auto t = Duration::parse(text);
        // Accepts a time of day from 00:00 up to just under 24:00; for "25:00" false is returned
        // and the row is left as it was.
        if (!t || t->isNegative() || *t >= Duration::days(1))
            return false;
        Moment &m = timeOf(d, index.column());
        // For "08:30" on the 5th the field becomes the 5th at 08:30.
        m = d.date + *t;
        // A break typed into an empty pair starts as a break of no length.
        if (index.column() == Break1 && d.din2 == d.date)
            d.din2 = m;
        if (index.column() == Break3 && d.din4 == d.date)
            d.din4 = m;
    }
    // The row is kept as it will be stored: end after start, breaks in place.
    d = schedules::normalisedPlannedDay(d);
    modified_ = true;
    // this->index is needed because the parameter named index hides the member function.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

} // namespace tabu::ui
