#pragma once

// Overtime registrations (TABU_OVERTIME): time at work before the planned day, after it,
// or on a day off, tied to the schedule day it belongs to. Reading is open to every
// timekeeper; changes need right "Y". One registration per employee, accounting date and
// kind (the table refuses a second one as well). Every change is one transaction with
// its protocol record; questions are asked before it begins.

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"
#include "deviations/leavepassday.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tabu::deviations {

namespace overtime_kind {
inline const QString kBefore = QStringLiteral("0");  // before the start of the working day
inline const QString kAfter = QStringLiteral("1");   // after its end
inline const QString kDayOff = QStringLiteral("2");  // work on a day off
} // namespace overtime_kind

// "до начала рабочего дня", "после окончания рабочего дня", "работа в выходной"; empty
// for anything else.
QString overtimeKindText(const QString &kind);

struct Overtime {
    qint64 code = 0;                 // 0: not stored yet
    int userId = 0;
    Moment dat;                      // accounting date, 00:00
    QString typeOver;                // a kind above; empty: not chosen yet
    std::optional<Moment> datBeg;
    std::optional<Moment> datEnd;
    bool wOrder = false;             // "По приказу"
    QString reason;

    bool operator==(const Overtime &) const = default;
};

// ---- What the editing fields do as they are filled ----

// The kind is chosen: "1" starts at the planned end of work, "0" ends at the planned
// start (both only with a stored day); "2" fills an empty start or end with the date.
void kindChosen(Overtime &o, const std::optional<StoredDay> &day);
// The start is set later than the end: for "0" with a stored day the end becomes the
// planned start, otherwise the end follows the start.
void startChanged(Overtime &o, const std::optional<StoredDay> &day);
// In the register: a new accounting date gives a row without a start that date as its
// start; a start later than the end carries the end along.
void editedInRegister(Overtime &o, bool dateChanged);

// Refusals of the save rules.
inline const QString kOvertimeDuplicate =
    QStringLiteral("На указанную дату сотруднику уже введены сверхурочные с таким типом!");
inline const QString kOvertimeEndNotAfterStart =
    QStringLiteral("Дата окончания должна быть больше даты начала сверхурочных!");
inline const QString kOvertimeNoKind = QStringLiteral("Укажите тип сверхурочных!");
inline const QString kOvertimeDayOff =
    QStringLiteral("Не корректный тип сверхурочных! У сотрудника этот день - выходной!");
inline const QString kOvertimeNoSchedule =
    QStringLiteral("Не корректный тип сверхурочных! У сотрудника нет графика на этот день.");
inline const QString kOvertimeLongerThanDay =
    QStringLiteral("Сверхурочные не могут быть оформлены больше, чем на сутки!");

// A refusal of the save rules; `information` for the one the window shows as information
// (a registration of the same kind on the date), the others are errors.
class OvertimeRefusal : public UserError {
public:
    OvertimeRefusal(const QString &text, bool information = false) : UserError(text), information_(information) {}
    bool information() const { return information_; }

private:
    bool information_;
};

class OvertimeService {
public:
    explicit OvertimeService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'Y'); }

    // The employee's registrations whose accounting date lies in [from, to], by start.
    std::vector<Overtime> list(int userId, Moment from, Moment to);
    // Those of one accounting date.
    std::vector<Overtime> forDay(int userId, Moment day);
    std::optional<Overtime> find(qint64 code);
    // The first registration whose accounting date lies in the month of `month`.
    std::optional<Overtime> firstInMonth(int userId, Moment month);

    // A new registration for the date: starting at its midnight, not by order; of kind
    // "2" when the stored day is a day off.
    Overtime newOvertime(int userId, Moment day);

    // Runs the save rules in order against the employee's stored day and the other
    // registrations; the first that fails throws OvertimeRefusal. A start or end that
    // reaches into the planned hours is silently moved to the planned start or end.
    void check(Overtime &o);
    // check(), then stores the registration (a new one gets its code) with its protocol
    // record, in one transaction.
    void save(Overtime &o);
    // Asks "Удалить запись?"; deletes and records it. False when the user said No.
    bool remove(qint64 code, Interaction &ui);

    static QStringList csvHeader();
    // Every registration of the file checked and stored like a saved one, all in one
    // transaction: a bad line refuses the whole file naming the line. Returns the count.
    int importCsv(const QByteArray &data);
    // Registrations with accounting dates in [from, to] in the import format.
    QByteArray exportCsv(Moment from, Moment to, std::optional<int> userId = std::nullopt);

private:
    void requireEdit() const;
    QString protocolObject(const Overtime &o, bool withKind);

    core::Session &s_;
};

} // namespace tabu::deviations
