/*
 * Registers the start and end of work from a card read at the kiosk.
 * RegistrationService::checkCard classifies the card. prepare builds the form and records a
 * refusal in LOGTAB when the card's access mask forbids the terminal's door. confirm compares the
 * operator's card code, records the event through RegUser, notifies the server and the mail hook,
 * and keeps TABU_IN_TERMINAL in step. TABU_IN_TERMINAL holds a person's row for the terminal's
 * door while work is started, and registeredAt reads it. PlexorServerLink sends the card number to
 * the server through IPNcclido, in a message built by cardMessage.
 */
#include "kiosk/registration.h"

#include "kiosk/cardcode.h"
#include "plexor.h"

#include <cstring>

namespace tabu::kiosk {

namespace {

const QString kLostCard = QStringLiteral("Карта утеряна (неисправна)");
const QString kFreeCard = QStringLiteral("Свободная карта");

// The status line of a special card, empty for an ordinary one. Tested in this order.
QString specialCardText(const access::CardInfo &c)
{
    // The lost and free names in FNAME are tested before IND, so a card named as lost whose IND is
    // "4" still reads as lost.
    if (c.FNAME == kLostCard)
        return QStringLiteral("Эта карта числится как утерянная (неисправная)!");
    if (c.FNAME == kFreeCard)
        return QStringLiteral("Это свободная карта");
    if (c.IND == u"4")
        return QStringLiteral("Это гостевая карта");
    if (c.IND == u"3")
        return QStringLiteral("Эта карта выдана на транспортное средство номер ") + c.FNAME;
    return {};
}

} // namespace

QByteArray cardMessage(int cliN)
{
    // The message is 14 bytes, little-endian on any host: 2 bytes of kind, 4 of cliN, then 8 of
    // the bit pattern of the double 1.0. For cliN 258, bytes 2 to 5 are 02 01 00 00.
    QByteArray m(14, '\0');
    auto *p = reinterpret_cast<uchar *>(m.data());
    const quint16 kind = 115;
    p[0] = uchar(kind & 0xff);
    p[1] = uchar(kind >> 8);
    const quint32 n = quint32(cliN);
    for (int i = 0; i < 4; ++i)
        p[2 + i] = uchar(n >> (8 * i));
    const double one = 1.0;
    quint64 bits = 0;
    // memcpy copies the double's bits into an integer so they can be written out byte by byte.
    std::memcpy(&bits, &one, sizeof bits);
    for (int i = 0; i < 8; ++i)
        p[6 + i] = uchar(bits >> (8 * i));
    return m;
}

PlexorServerLink::~PlexorServerLink()
{
    if (slot_)
        IPNcclido(slot_, IPN_OP_CLOSE, nullptr);
}

int PlexorServerLink::connect(const QString &target)
{
    // A second connect closes the old slot first, so a link holds at most one slot.
    if (slot_) {
        IPNcclido(slot_, IPN_OP_CLOSE, nullptr);
        slot_ = 0;
    }
    stIpnCreate rec{};
    rec.kind = 1;
    rec.options = IPN_OPT_MESSAGE;
    rec.mask = 0x70;
    rec.window = this; // notifications are not used: no message procedure handles them
    rec.message = 0x800C;
    rec.name = "zavuvoveri";
    slot_ = IPNcclido(0, IPN_OP_CREATE, &rec);
    // A failed create returns 0, the same value as an unset link.
    if (!slot_)
        return 0;
    // t lives until the target call returns, so its data() pointer stays valid for that call.
    QByteArray t = target.toLocal8Bit();
    return IPNcclido(slot_, IPN_OP_TARGET, t.data());
}

int PlexorServerLink::send(int cliN)
{
    // Without a slot the result is 0, which confirm treats as a link that is down.
    if (!slot_)
        return 0;
    const QByteArray payload = cardMessage(cliN);
    stIpnSendAll rec{};
    rec.size = sizeof rec;
    rec.length = int32_t(payload.size());
    rec.data = payload.constData();
    return IPNcclido(slot_, IPN_OP_SEND, &rec);
}

QString shortName(const access::CardInfo &c)
{
    // FNAME "A", SNAME "Bcd" and MNAME "Efg" give "A B.E."; empty names leave only the dots.
    return c.FNAME + QStringLiteral(" ") + c.SNAME.left(1) + QStringLiteral(".") + c.MNAME.left(1)
           + QStringLiteral(".");
}

RegistrationService::RegistrationService(db::Database &vorta, db::Database &timesheet, const Clock &clock,
                                         Terminal terminal)
    : vorta_(vorta), tab_(timesheet), clock_(clock), t_(std::move(terminal))
{
}

bool RegistrationService::databasesAnswer()
{
    // Each query makes one small read per database, and any std::exception counts as no answer.
    try {
        db::Query(tab_, QStringLiteral("select TFire from TABU_PARAMS")).exec();
        db::Query(vorta_, QStringLiteral("select count(*) from OPERFACTORS")).exec();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void RegistrationService::requireDatabases()
{
    // Called before the stages that read or write, so a lost connection shows kConnectionLost
    // instead of a raw database error.
    if (!databasesAnswer())
        throw UserError(kConnectionLost);
}

std::optional<Moment> RegistrationService::registeredAt(int userId)
{
    db::Query q(tab_,
                QStringLiteral("select DATA_REG from TABU_IN_TERMINAL where USER_ID = :pUser and POBJ_N = :pDoor"));
    q.bind(QStringLiteral(":pUser"), userId).bind(QStringLiteral(":pDoor"), t_.door).exec();
    if (!q.next())
        return std::nullopt;
    return q.moment(0);
}

CardCheck RegistrationService::checkCard(const QString &code)
{
    requireDatabases();
    CardCheck r;
    r.code = code;
    r.card = access::CheckUserCard(vorta_, cardNumber(code), t_.door, clock_.now());
    // A card without an owner is never treated as registered.
    r.registered = r.card.UsID != 0 && registeredAt(r.card.UsID).has_value();
    // Outcomes are chosen in a fixed order: no card, special card, no owner, ready. A special card
    // with no owner is therefore Special. Ready leaves statusText empty.
    if (r.card.CliN == 0) {
        r.outcome = CardOutcome::Unknown;
        r.statusText = kCardUnknown;
    } else if (const QString special = specialCardText(r.card); !special.isEmpty()) {
        r.outcome = CardOutcome::Special;
        r.statusText = QStringLiteral("   ") + special;
    } else if (r.card.UsID == 0) {
        r.outcome = CardOutcome::NoOwner;
        r.statusText = kNoOwner;
    } else {
        r.outcome = CardOutcome::Ready;
    }
    return r;
}

RegistrationForm RegistrationService::prepare(const CardCheck &check, bool withPhoto)
{
    const access::CardInfo &c = check.card;
    RegistrationForm f;
    f.check = check;
    f.kind = c.NKIND;
    f.tabN = c.TabN;
    f.fio = c.FNAME + QStringLiteral(" ") + c.SNAME + QStringLiteral(" ") + c.MNAME;
    f.department = c.NDEP;
    f.position = c.NJOB;
    f.shortName = shortName(c);
    f.dateTime = clock_.now();
    if (withPhoto) {
        // A photograph that cannot be read is left out.
        try {
            db::Query q(vorta_, QStringLiteral("select PHOTO from PERSONNEL_PHOTOS where USER_ID = :pUser"));
            q.bind(QStringLiteral(":pUser"), c.UsID).exec();
            if (q.next())
                f.photo = q.value(0).toByteArray();
        } catch (const DbError &) {
        }
    }
    // A non-empty text means the card's level or doors do not allow the terminal's door.
    f.refusal = access::CheckDMask(c.LVL, c.DOORS, t_.access);
    if (!f.refusal.isEmpty()) {
        requireDatabases();
        // A refusal is written to LOGTAB and no event is preselected. Otherwise a registered
        // person is offered End, and anyone else is offered Start.
        writeRefusal(c, check.registered, check.code);
    } else {
        f.preselected = check.registered ? WorkEvent::End : WorkEvent::Start;
    }
    return f;
}

void RegistrationService::writeRefusal(const access::CardInfo &c, bool registered, const QString &code)
{
    const Moment now = clock_.now();
    db::Transaction tx(vorta_);
    db::Query q(vorta_, QStringLiteral("insert into LOGTAB (DT, LOGTYPE, EV_N, EV_TEXT, OBJ_N, POBJ_T, POBJ_N, CLI_N, "
                                       "CLI_TEXT, POBJ_TEXT, NUM_KD, NUMBER_, DTNOW, OBJ_TEXT) "
                                       "values (:pDT, 'A', :pEv, :pEvText, 0, 0, :pObj, :pCli, :pCliText, :pObjText, "
                                       ":pHex, :pTabN, :pNow, :pObjT)"));
    // CLI_TEXT holds the short name and the department, cut to 64 characters.
    const QString cliText = (c.FNAME + QStringLiteral(" ") + c.SNAME.left(1) + QStringLiteral(".") + c.MNAME.left(1)
                             + QStringLiteral("./") + c.NDEP)
                                .left(64);
    // Event 32 ("Запрет выхода") is used when the person is registered at this door, and 25
    // ("Запрет входа") otherwise. DT and DTNOW take the same moment.
    q.bind(QStringLiteral(":pDT"), now)
        .bind(QStringLiteral(":pEv"), registered ? 32 : 25)
        .bind(QStringLiteral(":pEvText"), registered ? QStringLiteral("Запрет выхода") : QStringLiteral("Запрет входа"))
        .bind(QStringLiteral(":pObj"), t_.door)
        .bind(QStringLiteral(":pCli"), c.CliN)
        .bind(QStringLiteral(":pCliText"), cliText)
        .bindText(QStringLiteral(":pObjText"), t_.name, 100)
        .bindText(QStringLiteral(":pHex"), code, 16)
        .bindText(QStringLiteral(":pTabN"), c.TabN, 32)
        .bind(QStringLiteral(":pNow"), now)
        .bind(QStringLiteral(":pObjT"), QStringLiteral("Не определен"))
        .exec();
    tx.commit();
}

ConfirmResult RegistrationService::confirm(const RegistrationForm &form, WorkEvent event, const QString &operatorCode,
                                           Interaction &ui)
{
    ConfirmResult r;
    // No event, or a refused card, ends before any database work, with the outcome left at its
    // default.
    if (event == WorkEvent::None || !form.refusal.isEmpty()) {
        r.statusText = kNoEvent;
        return r;
    }
    requireDatabases();
    // The presented card code must match operatorCode_; otherwise nothing is written.
    if (!sameCard(operatorCode, operatorCode_)) {
        r.outcome = ConfirmOutcome::NotOperator;
        r.statusText = kNotOperator;
        return r;
    }
    const access::CardInfo &c = form.check.card;
    if (event == WorkEvent::Start) {
        // Only a Start that already has a row asks. Declining keeps the existing registration and
        // returns Declined.
        if (const auto at = registeredAt(c.UsID)) {
            const QString q = QStringLiteral("Сотрудник ") + form.shortName
                              + QStringLiteral(
                                  " уже зарегистрирован на этом виртуальном устройстве. Дата регистрации: ")
                              + at->toString(u"dd.MM.yyyy hh:mm") + QStringLiteral(".") + QStringLiteral("\r")
                              + QStringLiteral("Продолжить регистрацию?");
            if (!ui.confirm(q)) {
                r.outcome = ConfirmOutcome::Declined;
                r.statusText = kConfirmed;
                return r;
            }
        }
    }
    // The databases are checked again after the dialog, which may have waited on the operator.
    requireDatabases();
    access::RegUserParams p;
    p.CliN = c.CliN;
    p.UsID = c.UsID;
    p.EvN = event == WorkEvent::Start ? access::kEventStartOfWork : access::kEventEndOfWork;
    p.VKontID = t_.contour;
    p.OBJN = t_.door;
    p.LUser = c.LVL;
    p.LTerm = t_.level;
    p.DR = form.dateTime;
    // Only the first 8 characters of the card code are passed, and CliText is cut to 64
    // characters.
    p.NHex = form.check.code.left(8);
    p.TabN = form.tabN;
    p.CliText =
        (form.shortName + QStringLiteral("/") + c.NDEP.trimmed() + QStringLiteral("/") + c.NJOB.trimmed()).left(64);
    p.ObjText = t_.name;
    // A true result from RegUser, together with a contour and a mail hook, leads to the notice
    // below.
    const bool noInV = access::RegUser(vorta_, p, clock_.now());

    // The server is told only on a terminal whose level is above 0. A failure is shown, but the
    // registration still goes on.
    if (t_.level > 0) {
        try {
            const int sent = link_ ? link_->send(c.CliN) : 0;
            if (sent < 1)
                ui.error(kServerLinkDown);
        } catch (const std::exception &) {
            ui.error(kServerLinkFailed);
        }
    }
    if (noInV && t_.contour > 0 && mail_) {
        requireDatabases();
        ViolationNotice n;
        n.at = clock_.now();
        n.shortName = form.shortName;
        n.tabN = form.tabN;
        n.department = c.NDEP;
        n.terminalName = t_.name;
        mail_(n);
        r.mailed = true;
    }

    requireDatabases();
    {
        // Delete then insert in one transaction: a Start replaces any earlier row, so a person
        // keeps at most one row per door, and an End just removes it.
        db::Transaction tx(tab_);
        db::Query(tab_, QStringLiteral("delete from TABU_IN_TERMINAL where USER_ID = :pUser and POBJ_N = :pDoor"))
            .bind(QStringLiteral(":pUser"), c.UsID)
            .bind(QStringLiteral(":pDoor"), t_.door)
            .exec();
        if (event == WorkEvent::Start)
            db::Query(tab_, QStringLiteral("insert into TABU_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID, POBJ_N) "
                                           "values (:pUser, :pDR, :pTerm, :pDoor)"))
                .bind(QStringLiteral(":pUser"), c.UsID)
                .bind(QStringLiteral(":pDR"), form.dateTime)
                .bind(QStringLiteral(":pTerm"), t_.code)
                .bind(QStringLiteral(":pDoor"), t_.door)
                .exec();
        tx.commit();
    }
    r.outcome = ConfirmOutcome::Registered;
    r.statusText = kConfirmed;
    return r;
}

} // namespace tabu::kiosk
