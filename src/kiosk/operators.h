#pragma once

#include "base/clock.h"
#include "db/database.h"
#include "kiosk/kiosksession.h"

#include <QList>
#include <QString>

namespace tabu::kiosk {

// A kiosk operator as the login window lists him.
struct OperatorEntry {
    int code = 0;
    int userId = 0;
    QString nick;
    QString fullName; // surname, first name and patronymic joined with blanks
};

// TABU_TMOBILE joined with TABU_PERSONNEL, ordered by surname and first name.
QList<OperatorEntry> listOperators(db::Database &timesheet);
// The index of the operator to preselect: the one whose nick is `lastNick`, else 0
// (-1 for an empty list).
int preselectedOperator(const QList<OperatorEntry> &list, const QString &lastNick);

inline constexpr int kMaxPasswordLength = 20;
inline constexpr int kLoginTries = 3;

// The login window's rules without the window: three wrong passwords cancel it.
class OperatorLogin {
public:
    enum class Outcome {
        Success,
        NoOperator,
        WrongPassword,
        Cancelled
    };

    OperatorLogin(KioskSession &s) : s_(s) {}
    // Checks the password of the chosen operator (nullptr: none chosen). On success the
    // operator is logged in (see logIn); an old scrambled password is replaced by its
    // hash. The third wrong password gives Cancelled. The chosen nick is stored as
    // "TimeKeeper" whether the password matches or not.
    Outcome attempt(const OperatorEntry *chosen, const QString &password);
    int failures() const { return failures_; }
    // The message of an outcome ("Оператор не выбран!", "Неверный пароль!"); empty otherwise.
    static QString message(Outcome o);

private:
    KioskSession &s_;
    int failures_ = 0;
};

// Whether `password` is the operator's; an empty password never is. A matching value
// still in the old scrambled form is replaced by an argon2id hash in the same step.
bool checkOperatorPassword(db::Database &timesheet, int code, const QString &password);

// Logs the operator in: writes event 8 for the operator logged in before (if any) and
// event 7 for the new one in one transaction, and finds his valid card.
void logIn(KioskSession &s, const OperatorEntry &op);
// Event 8 for the current operator, in a transaction of its own; errors are ignored.
void logOut(KioskSession &s);

// CLI_N of the person's valid card now (first by DATE_START with CARD_STS 1, started,
// not ended), 0 when he has none.
int findOperatorCard(db::Database &vorta, int userId, Moment now);

// Checks the operator's card and reads the code the reader returns for it. Returns the
// warning to show, empty when the card is usable.
QString checkOperatorCard(KioskSession &s);

// The settings window's password page: a confirmation that differs is refused ("Пароль
// не подтверждён! Сохранение невозможно."); both fields empty keep the password (the
// window never shows the current one); otherwise the hash is stored. True when stored.
bool changeOperatorPassword(KioskSession &s, const QString &password, const QString &confirmation);
// The checks of changeOperatorPassword alone (UserError), for use before anything is written.
void checkNewPassword(const QString &password, const QString &confirmation);

} // namespace tabu::kiosk
