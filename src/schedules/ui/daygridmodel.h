#pragma once

// The grid of a month's planned days shared by the employee schedule window and the
// replacement window: date with the weekday, start, end, four break times, the net
// length and the shift. Times are typed as "ЧЧ:ММ" and kept on the row's date; the rows
// themselves are never added or removed here.

#include "schedules/calendar.h"
#include "schedules/employeeschedule.h"

#include <QAbstractTableModel>

#include <map>
#include <vector>

namespace tabu::ui {

class DayGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Date,
        Start,
        End,
        Break1,
        Break2,
        Break3,
        Break4,
        Length,
        Shift,
        ColumnCount
    };

    explicit DayGridModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // The rows, the names of the shifts they show, the designation of a day off and the
    // calendar facts that colour holidays.
    void setDays(std::vector<schedules::PlannedDay> days);
    void setShiftNames(std::map<int, QString> names) { shiftNames_ = std::move(names); }
    void setWeekendName(const QString &name) { weekendName_ = name; }
    void setCalendar(schedules::CalendarFacts facts) { facts_ = std::move(facts); }
    void setEditable(bool on) { editable_ = on; }

    const std::vector<schedules::PlannedDay> &days() const { return days_; }
    // Replaces one row (the shift chosen for it, a day from a template).
    void setDay(int row, const schedules::PlannedDay &d);
    bool isModified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    std::vector<schedules::PlannedDay> days_;
    std::map<int, QString> shiftNames_;
    QString weekendName_;
    schedules::CalendarFacts facts_;
    bool editable_ = false;
    bool modified_ = false;
};

// "5 (Пт)"
QString dayCaption(Moment date);

} // namespace tabu::ui
