#pragma once

#include "base/clock.h"
#include "db/database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tabu::kiosk {

// One line appended to the kiosk's text log.
using LogSink = std::function<void(const QString &line)>;

// The mail server of the violation notices (the row of TABU_SMTP_PARAM).
struct MailSettings {
    QString host;
    QString user;
    QString password; // never logged, never shown
    QString from;     // sender address
    QString charset;  // of the message; empty: UTF-8
    int port = 25;
    int connectTimeoutSeconds = 15;
    int timeoutSeconds = 60; // the whole conversation
};

// The mail settings; nothing when the table has no row.
std::optional<MailSettings> readMailSettings(db::Database &timesheet);
// The addresses that get the notices of a terminal.
QStringList readAddressees(db::Database &timesheet, int terminalCode);

// What the notice says.
struct ViolationNotice {
    Moment at;         // when it is sent
    QString shortName; // "Иванов И.И."
    QString tabN;      // may be empty
    QString department;
    QString terminalName;
};

inline const QString kMailSubject = QStringLiteral("Табулон");
inline const QString kMailSenderName = QStringLiteral("СКУД");

// The three lines of the body (without line ends).
QStringList violationBody(const ViolationNotice &n);

// The recipients of one message: every address of the list (an entry may itself hold
// several, separated by "," or ";"), blanks trimmed, each address once whatever its
// letter case.
QStringList mailRecipients(const QStringList &addresses);

// Sends the notice of a contour violation by SMTP (STARTTLS when the server offers it).
// Failures are written to the log, never thrown: the registration goes on whatever
// happens to the mail.
class ViolationMailer {
public:
    ViolationMailer(MailSettings settings, const Clock &clock, LogSink log);

    // True when the message went out (or there was nobody to send it to).
    bool send(const QStringList &addresses, const ViolationNotice &notice);

    // The whole message as it goes to the server (headers and body), for the checks.
    QByteArray message(const QStringList &recipients, const ViolationNotice &notice) const;

private:
    void logFailure(bool connecting, const QString &error) const;

    MailSettings s_;
    const Clock &clock_;
    LogSink log_;
};

// The notice to the addressees of the terminal, through the mailer's settings: nothing
// when the terminal has none. Mail failures go to the log (false); a database that does
// not answer throws.
bool mailViolation(db::Database &timesheet, int terminalCode, const MailSettings &settings, const Clock &clock,
                   const LogSink &log, const ViolationNotice &notice);

} // namespace tabu::kiosk
