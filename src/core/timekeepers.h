#pragma once

#include "base/interaction.h"
#include "core/session.h"

#include <QList>
#include <QString>

#include <optional>

namespace tabu::core {

// "Surname Name Patronymic" without doubled or trailing blanks when a part is empty.
QString joinName(const QString &f, const QString &s, const QString &m);

// A row of the timekeeper list (the login list and the directory).
struct TimekeeperEntry {
    int code = 0;
    QString fName, sName, mName, nick;
    // Surname, name and patronymic joined by single blanks (an empty part adds none).
    QString fio() const { return joinName(fName, sName, mName); }
};

// Every timekeeper, ordered by surname, then first name (Russian collation).
QList<TimekeeperEntry> listTimekeepers(db::Database &timesheet);

// ---- Login ----

// The login dialog's work: the list, the remembered nick, the three attempts, the
// protocol records and taking over the identity.
class LoginService {
public:
    LoginService(Session &session, Interaction &ui) : s_(session), ui_(ui) {}

    struct Opening {
        QList<TimekeeperEntry> keepers;
        int selected = -1; // index of the remembered (or first) timekeeper; -1 none
    };
    // Opening the dialog: the list, the preselection, and a fresh attempt counter.
    Opening open();

    enum class Outcome { LoggedIn, Stay, Closed };
    // "Подключиться" for the selected timekeeper (nullopt: none selected). Messages go
    // through the interaction; Stay keeps the dialog open (nobody selected, a wrong
    // password); Closed means the third wrong password ended the dialog.
    // A password still in the old scrambled form is replaced by a hash on success.
    Outcome connect(std::optional<int> code, const QString &password);
    int failures() const { return failures_; }

private:
    Session &s_;
    Interaction &ui_;
    int failures_ = 0;
};

// A stored timekeeper as login makes him the session's (name as fio() cut to 180
// characters, rights and departments unscrambled, work departments expanded), for
// commands that act as a timekeeper without a login; nullopt when there is none.
std::optional<Timekeeper> findTimekeeper(Session &session, int code);
std::optional<Timekeeper> findTimekeeper(Session &session, const QString &nick);

// "Full Name (nick)": the object of login and logout records.
QString loginLabel(const Timekeeper &k);

// ---- Department scope ----

// "ALL", or every listed department followed by all its descendants, as one comma list
// (elements that are not numbers are dropped).
QString workDepartments(db::Database &vorta, const QString &departmentList);
// The codes of the work departments; empty for "ALL" (check allDepartments first).
QList<int> scopeCodes(const QString &workDepartments);

struct DepartmentItem {
    int code = 0;
    QString name, fullName;
};

// The departments a timekeeper may pick: not closed more than 30 days before today,
// within the work departments, ordered by name.
QList<DepartmentItem> scopeDepartments(db::Database &vorta, const Timekeeper &k, Moment today);

struct EmployeeItem {
    int userId = 0;
    QString fio, fName, sName, mName, tabn, tabnReal;
    long long card = 0;
};

// The employees a timekeeper may pick: all active ones for "ALL"; otherwise those with
// a service-history row in the work departments that is open or ended less than 100
// days before today; nobody for an empty list. Ordered by surname and first name.
QList<EmployeeItem> scopeEmployees(Session &session, Moment today);

// ---- Directory ----

// What the properties dialog edits.
struct TimekeeperForm {
    std::optional<int> code;        // empty: a new timekeeper
    QString fName, sName, mName, nick;
    QString password, confirmation; // both empty when editing: the password stays
    QString rights;                 // the ticked letters (any order)
    bool allDepartments = false;
    QList<int> departments;         // codes, in list order
    // How the dialog shows what it edits:
    bool adminBoxEnabled = false;   // "Администрирование" may be changed
    QString storedRights;           // rights before editing ("" for a new one)
};

// The timekeeper directory. Changing the list is a program setting (right "N"), and a
// timekeeper may change or delete another only when he holds every right and every
// department of that one himself: nobody takes over, resets or grants what he does not
// hold. Every refusal throws UserError with the message to show; the window asks
// canEdit() only to grey out what the service would refuse.
class TimekeeperDirectory {
public:
    TimekeeperDirectory(Session &session, Interaction &ui) : s_(session), ui_(ui) {}

    QList<TimekeeperEntry> list() { return listTimekeepers(*s_.timesheet); }

    // Whether the logged-in timekeeper may change the list at all (right "N").
    bool canEdit() const;

    // A new timekeeper's empty form.
    TimekeeperForm newForm() const;
    // The form of an existing timekeeper: names, nick, rights boxes and departments.
    // Password fields stay empty: a current password is never shown. Rights "ALL" tick
    // every letter box but "Администрирование" (unless the timekeeper administers);
    // the departments follow the stored list. Refused as save would refuse it.
    TimekeeperForm editForm(int code);

    // "Сохранить": refuses, or inserts or updates and writes the protocol record in one
    // transaction. A non-empty password field sets the password. Returns the code.
    int save(const TimekeeperForm &form);
    // "Удалить оператора": refuses the senior timekeeper and anyone the logged-in
    // timekeeper may not change, asks, deletes, writes the record. True when deleted,
    // false when the answer was No.
    bool remove(int code);

    // Adding a department to the form's list: the message when a listed department is
    // already an ancestor of the picked one (nothing is added then), else empty.
    QString checkDepartmentAdd(const QList<int> &listed, int picked, const QString &pickedName);

    // Names of the listed departments that exist (others are dropped), in order.
    QList<DepartmentItem> departmentNames(const QList<int> &codes);

private:
    Session &s_;
    Interaction &ui_;
};

// ---- Password change ----

// Changes the logged-in timekeeper's own password: the old one must be right and the
// new one confirmed. Throws UserError with the message otherwise.
void changeOwnPassword(Session &session, const QString &oldPassword, const QString &password,
                       const QString &confirmation);

} // namespace tabu::core
