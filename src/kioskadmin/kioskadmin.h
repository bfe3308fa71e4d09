#pragma once

// Administration of the kiosks from the main program: the terminals (TABU_TERMINAL), the
// kiosk operators (TABU_TMOBILE) and the violation mailing (TABU_SMTP_PARAM,
// TABU_LISTCORR, TABU_CORR_TERM). Only administrators change them; every change is one
// transaction with its work-protocol record.

#include "base/interaction.h"
#include "core/session.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabu::kioskadmin {

inline const QString kNoRights = QStringLiteral("Недостаточно прав для администрирования мобильных терминалов!");

// ---- Terminals ----

struct Terminal {
    int code = 0;               // CODE; 0 for a row not yet saved
    QString name;               // NAIM
    QString computer;           // COMP
    std::optional<int> door;    // SNS_N: N of DOORSTAB
    std::optional<int> contour; // CodKont
    std::optional<int> level;   // LEVEL_KD
    QString note;               // COMM
    bool operator==(const Terminal &) const = default;
};

struct Choice {
    int code = 0;
    QString name;
};

inline const QString kTerminalIncomplete = QStringLiteral("Не все данные указаны!");
inline const QString kDeleteTerminalQuestion = QStringLiteral("Удалить терминал?");

class TerminalService {
public:
    explicit TerminalService(core::Session &s) : s_(s) {}
    bool canEdit() const;

    // Terminals by name.
    QList<Terminal> list();
    // The doors (N, OPIS of DOORSTAB by N) and the contours (by name) of the drop-downs.
    QList<Choice> doors();
    QList<Choice> contours();

    // Saves the row (a new one when code is 0, drawing its code) with its protocol
    // record; returns the code. Refuses an incomplete row and a computer that another
    // terminal already has (letter case aside).
    int save(const Terminal &t);
    // Asks "Удалить терминал?"; Yes deletes the terminal with its registrations and its
    // mailing links. False when not confirmed.
    bool remove(int code, Interaction &ui);

private:
    core::Session &s_;
};

// ---- Kiosk operators ----

struct OperatorRow {
    int code = 0;
    int userId = 0;
    QString fullName; // F_NAME S_NAME M_NAME of TABU_PERSONNEL
    QString nick;
};

struct Person {
    int userId = 0;
    QString surname;
    QString fullName;
};

struct OperatorForm {
    int code = 0; // 0: a new operator
    int userId = 0;
    QString nick;
    QString password; // empty when editing: keep the stored one
    QString confirmation;
};

inline const QString kNoPerson = QStringLiteral("Укажите ФИО!");
inline const QString kNoNick = QStringLiteral("Не задано имя в системе! Сохранение невозможно.");
inline const QString kEmptyPassword = QStringLiteral("Пароль не должен быть пустым! Сохранение невозможно.");
inline const QString kPasswordMismatch = QStringLiteral("Пароль не подтверждён! Сохранение невозможно.");
inline const QString kDeleteOperatorQuestion = QStringLiteral("Удалить оператора?");
inline constexpr int kMaxNick = 25;
inline constexpr int kMaxPassword = 20;

class OperatorService {
public:
    explicit OperatorService(core::Session &s) : s_(s) {}
    bool canEdit() const;

    // Operators by login name.
    QList<OperatorRow> list();
    // The persons of the drop-down, alphabetically.
    QList<Person> persons();
    // The form of an existing operator; the password fields stay empty (never shown).
    OperatorForm load(int code);
    // The login name a chosen person suggests: his surname when the field is empty.
    static QString suggestedNick(const QString &currentNick, const Person &p);

    // Checks in order and saves with the protocol record; the password is stored as a
    // hash. A new operator needs a password; an existing one keeps his when both fields
    // are empty. Returns the code.
    int save(const OperatorForm &f);
    // Asks "Удалить оператора?"; Yes deletes him with the protocol record.
    bool remove(int code, Interaction &ui);

private:
    QString fullNameOf(int userId);
    core::Session &s_;
};

// ---- Violation mailing ----

inline const QStringList kCharsets = {QStringLiteral("windows-1251"), QStringLiteral("koi8-r"), QStringLiteral("utf-8"),
                                      QStringLiteral("iso-8859-5"), QStringLiteral("cp866")};
inline const QString kDefaultCharset = QStringLiteral("windows-1251");

struct SmtpSettings {
    QString host, user, from, charset;
    // Typed into the window: empty keeps the stored password. Never filled when read.
    QString newPassword;
    bool exists = false; // the row is stored
};

struct Address {
    int id = 0; // CORR_ID
    QString address;
};

struct Link {
    int code = 0;
    int terminal = 0;
};

// What the mail tests talk to; the port is 25 outside the tests.
struct MailServer {
    QString host, user, password, from, charset;
    int port = 25;
    int timeoutSeconds = 30;
};

inline const QString kSmtpChangedQuestion = QStringLiteral("Настройки SMTP-сервера изменены. Сохранить?");
inline const QString kDeleteAddressQuestion = QStringLiteral("Удалить адрес из списка рассылки?");
inline const QString kConnectOk = QStringLiteral("Выполнено успешно.");
inline const QString kNoConnection = QStringLiteral("Нет соединения с SMTP-сервером! Измените настройки.");
inline const QString kNoAddresses = QStringLiteral("В списке нет ни одного адреса.");
inline const QString kBadAddress = QStringLiteral("Адрес электронной почты не должен содержать управляющих символов!");

class MailingService {
public:
    explicit MailingService(core::Session &s) : s_(s) {}
    bool canEdit() const;

    // The stored settings, or a new row (not stored) with the default character set.
    SmtpSettings settings();
    // Saves the five columns (the password only when a new one is typed), leaving the
    // kiosk's update columns as they are.
    void saveSettings(const SmtpSettings &s);
    // The server the tests use: the window's values, the stored password when none is typed.
    MailServer server(const SmtpSettings &s, int port = 25);

    QList<Address> addresses();
    int saveAddress(const Address &a);
    bool removeAddress(int id, Interaction &ui);

    QList<Link> links(int addressId);
    int saveLink(int addressId, const Link &l);
    // Removes a link, with a protocol record like every other change of the list.
    void removeLink(int code);

private:
    core::Session &s_;
};

// Connects to the server (with the login when a user is given) and leaves; the error
// text, or nothing on success.
std::optional<QString> testConnection(const MailServer &server);

// The test message to every address in turn: the result lines of the report window
// ("... - сообщение отправлено." or "... - ОШИБКА! " + error). An unreachable server
// throws UserError kNoConnection before the first address.
QStringList testMailing(const MailServer &server, const QStringList &addresses);

// The body lines of the test message.
QStringList testBody(const QString &charset);

} // namespace tabu::kioskadmin
