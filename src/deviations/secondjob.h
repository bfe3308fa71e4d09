#pragma once

// Second-job registrations (TABU_PLURAL): intervals of work an employee does on a second
// job in the enterprise, each counted in the timesheet cell of its accounting date.
// Reading is open to every timekeeper; changes need right "Y". A registration lasts at
// most one day and stays clear of the planned day of the employee's main job on its
// accounting date. Every change is one transaction with its protocol record; questions
// are asked before it begins.

#include "base/errors.h"
#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"
#include "deviations/leavepassday.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::deviations {

struct SecondJob {
    qint64 code = 0; // 0: not stored yet
    int userId = 0;
    std::optional<Moment> dat; // accounting date, 00:00
    std::optional<Moment> datBeg;
    std::optional<Moment> datEnd;
    bool tEven = false;  // count the evening time of this work
    bool tNight = false; // count its night time
    QString reason;

    bool operator==(const SecondJob &) const = default;
};

// ---- What the editing fields do as they are filled ----

// A new accounting date puts an empty start at its midnight; a start later than the
// end carries the end along.
void secondJobEdited(SecondJob &j, bool dateChanged);

// Refusals of the save rules.
inline const QString kSecondJobNoDate = QStringLiteral(
    "Обязательно укажите дату за которую будем учитывать работу по совместительству!");
inline const QString kSecondJobEndNotAfterStart = QStringLiteral(
    "Дата окончания должна быть больше даты начала работы по совместительству!");
inline const QString kSecondJobLongerThanDay = QStringLiteral(
    "Работа по совместительству не может быть оформлена больше, чем на сутки!");
// The refusal of a registration that overlaps the planned day [start, end].
QString secondJobOverlapText(Moment start, Moment end);

// The planned interval of the main job on a stored day: the start and the start plus the
// planned gross length; a day off gives the day's midnight twice.
struct PlannedSpan {
    Moment start, end;
};
PlannedSpan plannedSpan(const StoredDay &day);

class SecondJobService {
public:
    explicit SecondJobService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'Y'); }

    // The employee's registrations whose accounting date lies in [from, to], by start.
    std::vector<SecondJob> list(int userId, Moment from, Moment to);
    // Those of one accounting date.
    std::vector<SecondJob> forDay(int userId, Moment day);
    std::optional<SecondJob> find(qint64 code);
    // The first registration (by start) whose interval overlaps the month of `month`:
    // it ends on or after the 1st and starts on or before the last day, 00:00.
    std::optional<SecondJob> firstInMonth(int userId, Moment month);

    // A new registration of the date: evening and night time not counted.
    static SecondJob newSecondJob(int userId, Moment day);

    // The save rules in order; the first that fails throws UserError with its text.
    void check(const SecondJob &j);
    // check(), then stores the registration (a new one gets its code) with its protocol
    // record, in one transaction.
    void save(SecondJob &j);
    // Asks "Удалить запись?"; deletes and records it. False when the user said No.
    bool remove(qint64 code, Interaction &ui);

private:
    void requireEdit() const;
    QString protocolObject(const SecondJob &j);

    core::Session &s_;
};

} // namespace tabu::deviations
