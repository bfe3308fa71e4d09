#pragma once

// Leave passes (TABU_LEAVEPASS): a permission to leave work for part of a day, or to be
// away for at most 24 hours. Reading is open to every timekeeper; changes need right "L".
// Every change is one transaction on the timesheet database with its protocol record;
// questions are asked before it begins.

#include "base/files.h"
#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"
#include "deviations/leavepassday.h"
#include "xlsx/workbook.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tabu::deviations {

struct LeavePass {
    qint64 code = 0;         // 0: not stored yet
    int userId = 0;
    QString nDoc;            // "№ докум.", at most 10 characters
    QString typePass = QStringLiteral("0"); // "0" paid, "1" unpaid
    Moment datBeg;
    Moment datEnd;
    QString reason;

    bool unpaid() const { return typePass == u"1"; }
    bool operator==(const LeavePass &) const = default;
};

// "оплачиваемая" / "не оплачиваемая".
QString passTypeText(const QString &typePass);

inline const QString kPassEndNotAfterStart =
    QStringLiteral("Дата окончания должна быть больше даты начала увольнительной!");
inline const QString kPassLongerThanDay = QStringLiteral("Увольнительная не может быть выдана больше, чем на сутки!");

// The rules every save checks: the end after the start, at most 24 hours between them.
// Throws UserError with the refusal.
void checkPass(const LeavePass &p);

// A start set later than the end in the register carries the end along with it.
void startEditedInRegister(LeavePass &p);

class LeavePassService {
public:
    explicit LeavePassService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'L'); }

    // The employee's passes that overlap [from, to] (end >= from, start <= to), by start.
    std::vector<LeavePass> list(int userId, Moment from, Moment to);
    // The passes of one day: those overlapping the day, or reaching to the planned end of
    // a shift that ends on the next day.
    std::vector<LeavePass> forDay(int userId, Moment day);
    std::optional<LeavePass> find(qint64 code);
    // The first pass overlapping the month of `month`.
    std::optional<LeavePass> firstInMonth(int userId, Moment month);

    // A new pass of the pass window: paid, from the planned start to the planned end of
    // the stored day (the end on the next day when the shift crosses midnight); without
    // a stored day both at the day's midnight, which the save refuses until corrected.
    LeavePass newPass(int userId, Moment day);

    // Checks the pass and stores it (a new one gets its code) with its protocol record.
    void save(LeavePass &p);
    // Asks "Удалить запись?"; deletes the pass and records it. False when the user said No.
    bool remove(qint64 code, Interaction &ui);

    // Field names of the import file, in order.
    static QStringList csvHeader();
    // Stores every pass of the file, each checked like a saved one and recorded, all in one
    // transaction: a bad line refuses the whole file naming the line. Returns the count.
    int importCsv(const QByteArray &data);
    // The passes of every employee overlapping [from, to] in the import format, by start.
    QByteArray exportCsv(Moment from, Moment to, std::optional<int> userId = std::nullopt);

    // The printed pass: one sheet with the pass's number, kind, the employee, his
    // department, the period and the reason.
    xlsx::Workbook printedPass(const LeavePass &p, const QString &department);
    // Writes it into the report folder (the program folder when none is set) and returns
    // the path; an existing file is replaced only when `ui` says Yes (else empty path).
    QString printPass(const LeavePass &p, const QString &department, Interaction &ui);

private:
    void requireEdit() const;
    QString protocolObject(const LeavePass &p);

    core::Session &s_;
};

} // namespace tabu::deviations
