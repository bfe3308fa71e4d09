#pragma once

// Replacement of the stored schedule days of a date interval (which may cross months) for
// many employees at once with a newly built day sequence. A replaced day keeps its month
// header; a month the employee has no header for gets one with the chosen template, and
// the days of that month outside the interval become days off, so that a stored month
// always has a row for every day.

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"
#include "schedules/employeeschedule.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::schedules {

struct SelectedEmployee {
    int userId = 0;
    QString name;
};

// The page "Условия замены".
struct ReplacementConditions {
    enum class Mode {
        AllEmployees, // "всем подотчетным сотрудникам"
        Department,   // "сотрудникам подразделения"
        Selected,     // "выбранным сотрудникам"
        Interrupted,  // "все прерывные графики"
        Group,        // "группе"
    };
    std::optional<Moment> from, to;
    Mode mode = Mode::AllEmployees;
    int department = 0;
    QString departmentName;
    bool onlyBrigade = false;
    int brigade = 0;
    QString brigadeName;
    std::vector<SelectedEmployee> selected;
    int group = 0;
    QString groupName;
};

// How "Создать график" lays the shifts over the interval: one shift, or a rotation of the
// template's shifts.
struct ReplacementBuild {
    int templ = 0;
    int shift = 0;               // the one shift; with a rotation the shift it starts with ("Начать с:")
    bool weekdayBinding = true;  // "с привязкой к дням недели" (used with a 7-day shift)
    bool zeroOnHolidays = false; // "Нулевой график в праздник"
    bool rotation = false;       // "Использовать ротацию смен"
    int cycle = 0;               // "Цикличность:" days, 0 = each shift's own cycle
    std::optional<Moment> firstRotation = std::nullopt; // "1-я ротация:"
    std::vector<int> order = {};                        // "Порядок следования смен:"
};

// The checks of "Далее", in order; the first failure as UserError.
void checkConditions(const ReplacementConditions &c);

// " c 25.01.24 по 03.02.24 Подразделение: Цех" and so on.
QString replacementDescription(const ReplacementConditions &c);

// The dates of [from, to] without a day in `days`, as the completeness message lists them;
// empty when every date has its day. The list stops once it exceeds 200 characters.
QString missingDays(const std::vector<PlannedDay> &days, Moment from, Moment to);

// The grid commands on a day sequence of [from, to] (held by the window until it is
// written):
// "Вставить строку графика": the copied day's template, shift, start time, length and
// break times re-dated to `date` (the end is start + length).
PlannedDay pastedDay(const PlannedDay &copied, Moment date);
// "Размножить строку графика": the day of `row` copied onto the following `count` days
// (0 .. 30), not past `to`.
void multiplyDay(std::vector<PlannedDay> &days, int row, int count, Moment to);
// "Сдвинуть график": every day moved `count` days (0 .. 30) forward or back; days that
// leave [from, to] are dropped and the days freed at the other end become days off of
// `templ` and `shift`.
void shiftDays(std::vector<PlannedDay> &days, int count, bool forward, Moment from, Moment to, int templ, int shift);

class ReplacementService {
public:
    explicit ReplacementService(core::Session &session) : s_(session) {}

    bool canReplace() const { return s_.keeper.hasRight(u'E'); }

    // Lays the shift over [from, to] with the construction's day builder, the interval
    // being both the period and the filled interval: with weekday binding and a 7-day shift each date
    // takes the day of its weekday; otherwise the shift's days in order from the first
    // date, repeated while the shift is shorter than the interval and laid once when it is
    // not. Holidays and additional days off become days off when asked, the cycle going on
    // past them.
    // With a rotation the current shift changes to the next one of the order on the first
    // rotation date and from then on every `cycle` days (or every shift's own period);
    // before the interval the starting shift's cycle is skipped so that, from the 1st of a
    // month, the days before the first rotation get the last days of its cycle.
    std::vector<PlannedDay> build(Moment from, Moment to, const ReplacementBuild &b);

    // "Выполнить замену": checks, asks, then writes every day of `days` for every employee
    // of the conditions in one transaction. Returns the number of stored days written, or
    // -1 when the user said No.
    int replace(const ReplacementConditions &c, int templ, const std::vector<PlannedDay> &days, Interaction &ui);

    // Fills in the names the description and the protocol use (department, brigade,
    // group, selected employees) from their codes; refuses codes that do not exist.
    void nameTargets(ReplacementConditions &c);

private:
    std::vector<SelectedEmployee> employees(const ReplacementConditions &c);
    int replaceFor(int userId, int templ, const std::vector<PlannedDay> &days);
    int replaceInterrupted(const std::vector<PlannedDay> &days);

    core::Session &s_;
};

inline const QString kNoReplaceRight = QStringLiteral("Недостаточно прав для замены рабочих графиков!");

} // namespace tabu::schedules
