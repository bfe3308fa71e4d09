#pragma once

#include "access/kioskprocs.h"
#include "base/clock.h"
#include "base/interaction.h"
#include "db/database.h"
#include "kiosk/violationmail.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tabu::kiosk {

// The kiosk terminal as a registration needs it (its row of TABU_TERMINAL and the door
// rules read at start-up).
struct Terminal {
    int code = 0;    // TABU_TERMINAL.CODE
    QString name;    // NAIM
    int door = 0;    // SNS_N: the reader number the kiosk registers under
    int contour = 0; // CodKont; 0: no contour checked (also when there are no mail settings)
    int level = 0;   // LEVEL_KD: the level a registration grants; 0: none
    access::TerminalAccess access;
};

// The link to the access-control server's messaging service.
class ServerLink {
public:
    virtual ~ServerLink() = default;
    // Tells the server that the card's access changed; the send's result, below 1 when
    // the message did not go out.
    virtual int send(int cliN) = 0;
};

// The 14 bytes of that message: 16-bit 115, the 32-bit card number, 64-bit float 1.0,
// little-endian, no padding.
QByteArray cardMessage(int cliN);

// The link through plexor: one client slot pointed at "<server>/vorta_srv".
class PlexorServerLink final : public ServerLink {
public:
    PlexorServerLink() = default;
    ~PlexorServerLink() override;
    PlexorServerLink(const PlexorServerLink &) = delete;
    PlexorServerLink &operator=(const PlexorServerLink &) = delete;

    // (Re)creates the client slot and points it at the target ("host[:port]/service");
    // the result of pointing it, below 1 on failure. The connection is made in the
    // background and made again whenever it breaks.
    int connect(const QString &target);
    int send(int cliN) override;
    int slot() const { return slot_; }

    static QString target(const QString &serverName) { return serverName + QStringLiteral("/vorta_srv"); }

private:
    int slot_ = 0;
};

// Sends the mail about an employee who registers without having passed the terminal's
// contour (ViolationMailer with the addressees of the terminal, behind whatever the
// kiosk shows meanwhile).
using ViolationSender = std::function<void(const ViolationNotice &)>;

enum class CardOutcome {
    Unknown, // no such card
    Special, // a lost, free, guest or vehicle card
    NoOwner, // the card has no holder
    Ready,   // open the registration window
};

// The answer to a card held to the reader.
struct CardCheck {
    CardOutcome outcome = CardOutcome::Unknown;
    QString statusText; // the status line for a refused card (three blanks first)
    QString code;       // the normalised code
    access::CardInfo card;
    bool registered = false; // the holder has a start of work open at this terminal's door
};

enum class WorkEvent {
    None,
    Start,
    End
};

// What the registration window shows.
struct RegistrationForm {
    CardCheck check;
    QString kind, tabN, fio, department, position;
    QString shortName; // "Иванов И.И."
    Moment dateTime;   // the registered time, not editable
    QByteArray photo;  // empty when there is none or it is not shown
    WorkEvent preselected = WorkEvent::None;
    QString refusal; // not empty: registration refused (written to the event log)
};

enum class ConfirmOutcome {
    NoEvent,     // neither button down
    NotOperator, // the card is not the operator's
    Declined,    // the employee is registered already and the operator said No
    Registered,
};

struct ConfirmResult {
    ConfirmOutcome outcome = ConfirmOutcome::NoEvent;
    QString statusText;
    bool mailed = false; // a contour violation notice was handed to the sender
};

inline const QString kCardUnknown = QStringLiteral("   Карта не зарегистрирована в системе!");
inline const QString kNoOwner = QStringLiteral("   Владелец карты не найден!");
inline const QString kReading = QStringLiteral("   Включен режим считывания");
inline const QString kWaitOperator = QStringLiteral("Ждем подтверждения оператора");
inline const QString kNoEvent = QStringLiteral("Событие не выбрано");
inline const QString kNotOperator = QStringLiteral("Это не карта оператора");
inline const QString kConfirmed = QStringLiteral("Подтверждение получено");
inline const QString kConnectionLost = QStringLiteral(
    "Потеряна связь с БД! Повторите регистрацию сотрудника после восстановления связи.");
inline const QString kServerLinkDown = QStringLiteral(
    "Связь с сервером ВОРТАа по сетевому протоколу HE установлена!\n\rИнформация на проходных не "
    "обновится!\n\rОбратитесь в службу поддержки");
inline const QString kServerLinkFailed = QStringLiteral("Нет связи с сервером ВОРТА по сетевому протоколу!");

// The short name: surname, initials ("Иванов И.И.").
QString shortName(const access::CardInfo &c);

// Registration of the start and end of work at a kiosk: the card check, the access
// rules of the terminal, refusals written to the access-control event log, RegUser, the
// message to the access-control server, the contour mail and the kiosk's own table of
// open registrations (TABU_IN_TERMINAL). Runs on the kiosk's window thread.
//
// A registration is never half reported: every step first checks that both databases
// answer, and any failure reaches the caller as an exception (UserError with the
// lost-connection text when a database does not answer), never as "registered".
class RegistrationService {
public:
    RegistrationService(db::Database &vorta, db::Database &timesheet, const Clock &clock, Terminal terminal);

    void setServerLink(ServerLink *link) { link_ = link; }
    void setViolationSender(ViolationSender sender) { mail_ = std::move(sender); }
    // The code the reader returns for the operator's card (CLITAB.NUM_KD); empty: none.
    void setOperatorCardCode(const QString &code) { operatorCode_ = code; }
    const Terminal &terminal() const { return t_; }

    // Whether both databases answer.
    bool databasesAnswer();
    // Throws UserError(kConnectionLost) when a database does not answer.
    void requireDatabases();

    // The card held to the reader (the code already normalised).
    CardCheck checkCard(const QString &code);

    // Fills the registration window for a card that is Ready, and checks the access:
    // a refusal is written to the event log (refused entry, or refused exit when the
    // employee is registered) and returned in the form.
    RegistrationForm prepare(const CardCheck &check, bool withPhoto);

    // The operator's card (its code normalised) confirms the event chosen in the window.
    // Asks through ui before registering a start over an open one; reports a failed
    // message to the access-control server through ui and goes on.
    ConfirmResult confirm(const RegistrationForm &form, WorkEvent event, const QString &operatorCode, Interaction &ui);

    // The open registration of the employee at this terminal's door.
    std::optional<Moment> registeredAt(int userId);

private:
    void writeRefusal(const access::CardInfo &c, bool registered, const QString &code);

    db::Database &vorta_;
    db::Database &tab_;
    const Clock &clock_;
    Terminal t_;
    ServerLink *link_ = nullptr;
    ViolationSender mail_;
    QString operatorCode_;
};

} // namespace tabu::kiosk
