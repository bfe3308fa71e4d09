/*
 * Administration services for the mobile kiosks: terminals, their operators, and the violation
 * mailing list with its SMTP settings and address-to-terminal links. Reading methods sort with the
 * Russian collator where the SQL sets no order. Each edit first requires an administrator and runs
 * in a transaction on the timesheet database. It takes a new key from a generator when the given
 * code or id is 0, and writes its protocol entry before committing. Removing a terminal, operator
 * or address asks the user first and returns false when the row is already gone.
 */
#include "kioskadmin/kioskadmin.h"

#include "base/collator.h"
#include "base/errors.h"
#include "base/interaction.h"
#include "core/passwords.h"
#include "core/protocol.h"
#include "db/generator.h"

#include <algorithm>

namespace tabu::kioskadmin {

namespace {

// Throws UserError with kNoRights for anyone but an administrator; the canEdit methods ask the
// same question without throwing.
void requireAdmin(const core::Session &s)
{
    if (!s.keeper.isAdministrator())
        throw UserError(kNoRights);
}

// An empty optional is bound as a NULL typed as an integer.
void bindOptional(db::Query &q, const QString &name, const std::optional<int> &v)
{
    if (v)
        q.bind(name, *v);
    else
        q.bindNull(name, QMetaType::Int);
}

// A NULL column gives nothing rather than 0.
std::optional<int> optionalInt(const db::Query &q, int i)
{
    if (q.isNull(i))
        return std::nullopt;
    return int(q.integer(i));
}

// Writes on the same timesheet connection the edits use, with the session's actor as author.
void protocol(core::Session &s, int code, const QString &text, const QString &object)
{
    core::Protocol(*s.timesheet, *s.clock).write(code, text, object, s.actor());
}

// The same rule as the mailer's check: any C0 control character or DEL.
bool hasControl(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

} // namespace

// ---- Terminals ----

bool TerminalService::canEdit() const
{
    return s_.keeper.isAdministrator();
}

// Door, contour and level come back as nothing when NULL. The sort by name is stable, so equal
// names keep the query's order.
QList<Terminal> TerminalService::list()
{
    db::Query q(*s_.timesheet,
                QStringLiteral("select CODE, NAIM, COMP, SNS_N, CodKont, LEVEL_KD, COMM from TABU_TERMINAL"));
    q.exec();
    QList<Terminal> out;
    while (q.next())
        out << Terminal{int(q.integer(0)), q.text(1),         q.text(2), optionalInt(q, 3),
                        optionalInt(q, 4), optionalInt(q, 5), q.text(6)};
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(),
                     [&c](const Terminal &a, const Terminal &b) { return c.compare(a.name, b.name) < 0; });
    return out;
}

// Keeps the SQL order by N; the name shown for a door is the OPIS column.
QList<Choice> TerminalService::doors()
{
    db::Query q(*s_.vorta, QStringLiteral("select N, SNSN, OPIS from DOORSTAB order by N"));
    q.exec();
    QList<Choice> out;
    while (q.next())
        out << Choice{int(q.integer(0)), q.text(2)};
    return out;
}

// Contours come from the access-control database, not from the timesheet one.
QList<Choice> TerminalService::contours()
{
    db::Query q(*s_.vorta, QStringLiteral("select CODE, NAIM from TABU_KONTUR"));
    q.exec();
    QList<Choice> out;
    while (q.next())
        out << Choice{int(q.integer(0)), q.text(1)};
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(),
                     [&c](const Choice &a, const Choice &b) { return c.compare(a.name, b.name) < 0; });
    return out;
}

// Name and door are required. Code 0 inserts with a key from TABU_GEN_TERMINAL; any other code
// updates that row, and the code used is returned.
int TerminalService::save(const Terminal &t)
{
    requireAdmin(s_);
    const QString name = t.name.trimmed();
    if (!t.door || name.isEmpty())
        throw UserError(kTerminalIncomplete);
    const QString comp = t.computer.trimmed();
    db::Database &tab = *s_.timesheet;
    db::Transaction tx(tab);
    // An empty computer name is stored as NULL and never clashes.
    if (!comp.isEmpty()) {
        // Letter case is folded here, not by the database (SQLite folds ASCII only).
        db::Query q(tab, QStringLiteral("select NAIM, COMP from TABU_TERMINAL where CODE <> :pCd"));
        q.bind(QStringLiteral(":pCd"), t.code).exec();
        const QString key = comp.toUpper();
        // Computer names are compared trimmed and upper-cased against every other terminal;
        // "kiosk-1" clashes with a stored " KIOSK-1", and the error names that terminal.
        while (q.next())
            if (q.text(1).trimmed().toUpper() == key)
                throw UserError(QStringLiteral("Этот компьютер уже закреплен за терминалом ") + q.text(0)
                                + QStringLiteral(" !"));
    }
    int code = t.code;
    const bool insert = code == 0;
    // The key is drawn only after the clash check, so a rejected save draws none.
    if (insert)
        code = db::GetGenValue(tab, QStringLiteral("TABU_GEN_TERMINAL"));
    db::Query q(tab,
                insert ? QStringLiteral("insert into TABU_TERMINAL (CODE, NAIM, COMP, SNS_N, CodKont, LEVEL_KD, COMM) "
                                        "values (:pCd, :pName, :pComp, :pDoor, :pKont, :pLevel, :pComm)")
                       : QStringLiteral("update TABU_TERMINAL set NAIM = :pName, COMP = :pComp, SNS_N = :pDoor, "
                                        "CodKont = :pKont, LEVEL_KD = :pLevel, COMM = :pComm where CODE = :pCd"));
    q.bind(QStringLiteral(":pCd"), code);
    // The limits 50 and 255 are handed to bindText for these columns.
    q.bindText(QStringLiteral(":pName"), name, 50);
    if (comp.isEmpty())
        q.bindNull(QStringLiteral(":pComp"));
    else
        q.bindText(QStringLiteral(":pComp"), comp, 50);
    q.bind(QStringLiteral(":pDoor"), *t.door);
    bindOptional(q, QStringLiteral(":pKont"), t.contour);
    bindOptional(q, QStringLiteral(":pLevel"), t.level);
    q.bindText(QStringLiteral(":pComm"), t.note, 255);
    q.exec();
    // An update that touches no row means the terminal was deleted meanwhile.
    if (!insert && q.rowsAffected() == 0)
        throw UserError(QStringLiteral("Терминал не найден: он удалён другим пользователем."));
    protocol(s_, core::event::kTerminalEdit,
             insert ? QStringLiteral("Создание мобильного терминала")
                    : QStringLiteral("Изменение мобильного терминала"),
             QStringLiteral("Терминал: ") + name);
    tx.commit();
    return code;
}

// Returns false when the user declines or the terminal no longer exists.
bool TerminalService::remove(int code, Interaction &ui)
{
    requireAdmin(s_);
    if (!ui.confirm(kDeleteTerminalQuestion))
        return false;
    db::Database &tab = *s_.timesheet;
    db::Transaction tx(tab);
    db::Query name(tab, QStringLiteral("select NAIM from TABU_TERMINAL where CODE = :pCd"));
    name.bind(QStringLiteral(":pCd"), code).exec();
    if (!name.next())
        return false;
    const QString naim = name.text(0);
    // The terminal's registrations and mailing links are deleted first, then the terminal row, all
    // in the one transaction.
    for (const QString &sql : {QStringLiteral("delete from TABU_IN_TERMINAL where TERM_ID = :pCd"),
                               QStringLiteral("delete from TABU_CORR_TERM where TERM_ID = :pCd"),
                               QStringLiteral("delete from TABU_TERMINAL where CODE = :pCd")})
        db::Query(tab, sql).bind(QStringLiteral(":pCd"), code).exec();
    protocol(s_, core::event::kTerminalDelete, QStringLiteral("Удаление мобильного терминала"),
             QStringLiteral("Терминал: ") + naim);
    tx.commit();
    return true;
}

// ---- Kiosk operators ----

bool OperatorService::canEdit() const
{
    return s_.keeper.isAdministrator();
}

// The full name joins the three personnel columns with spaces and trims the result. The left join
// keeps an operator whose personnel row is gone, and the list is sorted by nickname.
QList<OperatorRow> OperatorService::list()
{
    db::Query q(*s_.timesheet,
                QStringLiteral("select o.CODE, o.USER_ID, o.NICKNAME, p.F_NAME, p.S_NAME, p.M_NAME from TABU_TMOBILE o "
                               "left join TABU_PERSONNEL p on p.USER_ID = o.USER_ID"));
    q.exec();
    QList<OperatorRow> out;
    while (q.next())
        out << OperatorRow{int(q.integer(0)), int(q.integer(1)),
                           QStringList{q.text(3), q.text(4), q.text(5)}.join(u' ').trimmed(), q.text(2)};
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(),
                     [&c](const OperatorRow &a, const OperatorRow &b) { return c.compare(a.nick, b.nick) < 0; });
    return out;
}

// Each person carries USER_ID, F_NAME and the joined full name, and the list is sorted by full
// name.
QList<Person> OperatorService::persons()
{
    db::Query q(*s_.timesheet, QStringLiteral("select USER_ID, F_NAME, S_NAME, M_NAME from TABU_PERSONNEL"));
    q.exec();
    QList<Person> out;
    while (q.next())
        out << Person{int(q.integer(0)), q.text(1), QStringList{q.text(1), q.text(2), q.text(3)}.join(u' ').trimmed()};
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(),
                     [&c](const Person &a, const Person &b) { return c.compare(a.fullName, b.fullName) < 0; });
    return out;
}

// Throws when the operator was deleted meanwhile. The form gets no password, and the stored hash
// is never read back.
OperatorForm OperatorService::load(int code)
{
    db::Query q(*s_.timesheet, QStringLiteral("select USER_ID, NICKNAME from TABU_TMOBILE where CODE = :pcd"));
    q.bind(QStringLiteral(":pcd"), code).exec();
    if (!q.next())
        throw UserError(QStringLiteral("Оператор не найден: он удалён другим пользователем."));
    OperatorForm f;
    f.code = code;
    f.userId = int(q.integer(0));
    f.nick = q.text(1);
    return f;
}

// An existing nickname wins, and userId 0 means no person was chosen. Otherwise the first kMaxNick
// characters of the surname are offered.
QString OperatorService::suggestedNick(const QString &currentNick, const Person &p)
{
    if (!currentNick.isEmpty() || p.userId == 0)
        return currentNick;
    return p.surname.left(kMaxNick);
}

// Empty when the person does not exist, which save uses as its existence test.
QString OperatorService::fullNameOf(int userId)
{
    db::Query q(*s_.timesheet,
                QStringLiteral("select F_NAME, S_NAME, M_NAME from TABU_PERSONNEL where USER_ID = :pID"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    if (!q.next())
        return {};
    return QStringList{q.text(0), q.text(1), q.text(2)}.join(u' ').trimmed();
}

int OperatorService::save(const OperatorForm &f)
{
    requireAdmin(s_);
    if (f.userId == 0)
        throw UserError(kNoPerson);
    const QString nick = f.nick.trimmed();
    if (nick.isEmpty())
        throw UserError(kNoNick);
    // An existing operator keeps his password when both fields are left empty (the window
    // never shows it); a new one must be given one.
    const bool keepPassword = f.code != 0 && f.password.isEmpty() && f.confirmation.isEmpty();
    // With code 5 and both fields empty, the password is kept. With code 0 and both fields empty,
    // kEmptyPassword is thrown. With code 5, password "a" and an empty confirmation,
    // kPasswordMismatch is thrown.
    if (!keepPassword && f.password.isEmpty())
        throw UserError(kEmptyPassword);
    if (!keepPassword && f.password != f.confirmation)
        throw UserError(kPasswordMismatch);
    // Only the password field's length is checked; a kept password is empty and passes.
    if (f.password.size() > kMaxPassword)
        throw UserError(QStringLiteral("Пароль не должен быть длиннее %1 символов!").arg(kMaxPassword));
    const QString fullName = fullNameOf(f.userId);
    if (fullName.isEmpty())
        throw UserError(kNoPerson);
    // Hashed before the transaction opens; nothing is hashed when the stored hash stays.
    const QString hash = keepPassword ? QString() : core::hashPassword(f.password);

    db::Database &tab = *s_.timesheet;
    db::Transaction tx(tab);
    int code = f.code;
    const bool insert = code == 0;
    if (insert) {
        // New operators take their key from TABU_GEN_TKeepers.
        code = db::GetGenValue(tab, QStringLiteral("TABU_GEN_TKeepers"));
        db::Query q(tab, QStringLiteral("insert into TABU_TMOBILE (CODE, USER_ID, NICKNAME, PASSW) "
                                        "values (:pcod, :pID, :pNick, :ppassw)"));
        q.bind(QStringLiteral(":pcod"), code).bind(QStringLiteral(":pID"), f.userId);
        q.bindText(QStringLiteral(":pNick"), nick, kMaxNick).bind(QStringLiteral(":ppassw"), hash).exec();
    } else {
        // When the password is kept, the statement leaves PASSW out entirely instead of rebinding
        // it.
        db::Query q(tab, keepPassword ? QStringLiteral("update TABU_TMOBILE set USER_ID = :pID, NICKNAME = :pNick "
                                                       "where CODE = :pcod")
                                      : QStringLiteral("update TABU_TMOBILE set USER_ID = :pID, NICKNAME = :pNick, "
                                                       "PASSW = :ppassw where CODE = :pcod"));
        q.bind(QStringLiteral(":pcod"), code).bind(QStringLiteral(":pID"), f.userId);
        q.bindText(QStringLiteral(":pNick"), nick, kMaxNick);
        if (!keepPassword)
            q.bind(QStringLiteral(":ppassw"), hash);
        q.exec();
        if (q.rowsAffected() == 0)
            throw UserError(QStringLiteral("Оператор не найден: он удалён другим пользователем."));
    }
    protocol(s_, core::event::kTimekeeper,
             insert ? QStringLiteral("Создание оператора мобильного терминала")
                    : QStringLiteral("Изменение настроек для оператора моб.терминала"),
             fullName);
    tx.commit();
    return code;
}

bool OperatorService::remove(int code, Interaction &ui)
{
    requireAdmin(s_);
    if (!ui.confirm(kDeleteOperatorQuestion))
        return false;
    db::Database &tab = *s_.timesheet;
    db::Transaction tx(tab);
    db::Query q(tab, QStringLiteral("select USER_ID, NICKNAME from TABU_TMOBILE where CODE = :pcd"));
    q.bind(QStringLiteral(":pcd"), code).exec();
    if (!q.next())
        return false;
    // The protocol object, "full name (nickname)", is built before the row is deleted.
    const QString object = fullNameOf(int(q.integer(0))) + QStringLiteral(" (") + q.text(1) + u')';
    db::Query(tab, QStringLiteral("delete from TABU_TMOBILE where CODE = :pcd"))
        .bind(QStringLiteral(":pcd"), code)
        .exec();
    protocol(s_, core::event::kTimekeeper, QStringLiteral("Удаление оператора мобильного терминала"), object);
    tx.commit();
    return true;
}

// ---- Violation mailing ----

bool MailingService::canEdit() const
{
    return s_.keeper.isAdministrator();
}

// The password is never read here. With no row, exists stays false and the charset gets the
// default, so the form still shows one.
SmtpSettings MailingService::settings()
{
    db::Query q(*s_.timesheet,
                QStringLiteral("select SMTP_HOST, SMTP_USER, SMTP_FROM, MSG_CHARSET from TABU_SMTP_PARAM"));
    q.exec();
    SmtpSettings out;
    if (!q.next()) {
        out.charset = kDefaultCharset;
        return out;
    }
    out.host = q.text(0);
    out.user = q.text(1);
    out.from = q.text(2);
    out.charset = q.text(3);
    out.exists = true;
    return out;
}

void MailingService::saveSettings(const SmtpSettings &st)
{
    requireAdmin(s_);
    // Checked before any trimming, so a control character at either end is refused as well.
    if (hasControl(st.host) || hasControl(st.user) || hasControl(st.from) || hasControl(st.charset))
        throw UserError(kBadAddress);
    db::Database &tab = *s_.timesheet;
    db::Transaction tx(tab);
    db::Query exists(tab, QStringLiteral("select count(*) from TABU_SMTP_PARAM"));
    exists.exec();
    // Inserts when the table has no rows, otherwise updates. On update, an empty new password
    // leaves the stored one untouched; an insert stores the password as given.
    const bool stored = exists.next() && exists.integer(0) > 0;
    const bool password = !st.newPassword.isEmpty();
    QString sql;
    if (!stored)
        sql = QStringLiteral("insert into TABU_SMTP_PARAM (SMTP_HOST, SMTP_USER, SMTP_PASSW, SMTP_FROM, MSG_CHARSET) "
                             "values (:pHost, :pUser, :pPass, :pFrom, :pCharset)");
    else if (password)
        sql = QStringLiteral("update TABU_SMTP_PARAM set SMTP_HOST = :pHost, SMTP_USER = :pUser, SMTP_PASSW = :pPass, "
                             "SMTP_FROM = :pFrom, MSG_CHARSET = :pCharset");
    else
        sql = QStringLiteral("update TABU_SMTP_PARAM set SMTP_HOST = :pHost, SMTP_USER = :pUser, "
                             "SMTP_FROM = :pFrom, MSG_CHARSET = :pCharset");
    db::Query q(tab, sql);
    // Host, sender and charset are stored trimmed, and the user name as typed.
    q.bindText(QStringLiteral(":pHost"), st.host.trimmed(), 150);
    q.bindText(QStringLiteral(":pUser"), st.user, 150);
    if (!stored || password)
        q.bindText(QStringLiteral(":pPass"), st.newPassword, 50);
    q.bindText(QStringLiteral(":pFrom"), st.from.trimmed(), 150);
    q.bindText(QStringLiteral(":pCharset"), st.charset.trimmed(), 50);
    q.exec();
    protocol(s_, core::event::kMailingEdit, QStringLiteral("Изменение настроек SMTP-сервера рассылки для моб.терм."),
             st.host.trimmed());
    tx.commit();
}

// Builds the server for a test send from the form as typed. An empty new password falls back to
// the stored one, so a test works without retyping it.
MailServer MailingService::server(const SmtpSettings &st, int port)
{
    MailServer m{st.host.trimmed(), st.user, st.newPassword, st.from.trimmed(), st.charset.trimmed(), port};
    if (m.password.isEmpty()) {
        db::Query q(*s_.timesheet, QStringLiteral("select SMTP_PASSW from TABU_SMTP_PARAM"));
        q.exec();
        if (q.next())
            m.password = q.text(0);
    }
    return m;
}

QList<Address> MailingService::addresses()
{
    db::Query q(*s_.timesheet, QStringLiteral("select CORR_ID, ADDRESS from TABU_LISTCORR"));
    q.exec();
    QList<Address> out;
    while (q.next())
        out << Address{int(q.integer(0)), q.text(1)};
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(),
                     [&c](const Address &a, const Address &b) { return c.compare(a.address, b.address) < 0; });
    return out;
}

int MailingService::saveAddress(const Address &a)
{
    requireAdmin(s_);
    // The address goes into the headers and commands of a mail conversation.
    if (hasControl(a.address))
        throw UserError(kBadAddress);
    const QString address = a.address.trimmed();
    db::Database &tab = *s_.timesheet;
    db::Transaction tx(tab);
    // Id 0 inserts with a key from TABU_GEN_CORR; any other id updates that row, and the id used
    // is returned.
    int id = a.id;
    const bool insert = id == 0;
    if (insert)
        id = db::GetGenValue(tab, QStringLiteral("TABU_GEN_CORR"));
    db::Query q(tab, insert ? QStringLiteral("insert into TABU_LISTCORR (CORR_ID, ADDRESS) values (:pCorr, :pAddr)")
                            : QStringLiteral("update TABU_LISTCORR set ADDRESS = :pAddr where CORR_ID = :pCorr"));
    q.bind(QStringLiteral(":pCorr"), id).bindText(QStringLiteral(":pAddr"), address, 255).exec();
    protocol(s_, core::event::kMailingEdit,
             insert ? QStringLiteral("Добаление адреса в список рассылки для моб.терм.")
                    : QStringLiteral("Изменение адреса в списке рассылки для моб.терм."),
             address);
    tx.commit();
    return id;
}

bool MailingService::removeAddress(int id, Interaction &ui)
{
    requireAdmin(s_);
    if (!ui.confirm(kDeleteAddressQuestion))
        return false;
    db::Database &tab = *s_.timesheet;
    db::Transaction tx(tab);
    db::Query q(tab, QStringLiteral("select ADDRESS from TABU_LISTCORR where CORR_ID = :pCorr"));
    q.bind(QStringLiteral(":pCorr"), id).exec();
    if (!q.next())
        return false;
    const QString address = q.text(0);
    // The protocol entry is written before the deletes, while the address is still known. Links to
    // terminals are deleted before the address itself.
    protocol(s_, core::event::kMailingEdit, QStringLiteral("Удаление адреса из списка рассылки для моб.терм."),
             address);
    db::Query(tab, QStringLiteral("delete from TABU_CORR_TERM where CORR_ID = :pCorr"))
        .bind(QStringLiteral(":pCorr"), id)
        .exec();
    db::Query(tab, QStringLiteral("delete from TABU_LISTCORR where CORR_ID = :pCorr"))
        .bind(QStringLiteral(":pCorr"), id)
        .exec();
    tx.commit();
    return true;
}

// The links of one address, in code order.
QList<Link> MailingService::links(int addressId)
{
    db::Query q(*s_.timesheet,
                QStringLiteral("select CODE, TERM_ID from TABU_CORR_TERM where CORR_ID = :pCorr order by CODE"));
    q.bind(QStringLiteral(":pCorr"), addressId).exec();
    QList<Link> out;
    while (q.next())
        out << Link{int(q.integer(0)), int(q.integer(1))};
    return out;
}

int MailingService::saveLink(int addressId, const Link &l)
{
    requireAdmin(s_);
    db::Database &tab = *s_.timesheet;
    db::Transaction tx(tab);
    // Both the address and the terminal must exist; a missing terminal is reported as
    // kTerminalIncomplete.
    db::Query a(tab, QStringLiteral("select ADDRESS from TABU_LISTCORR where CORR_ID = :pCorr"));
    a.bind(QStringLiteral(":pCorr"), addressId).exec();
    if (!a.next())
        throw UserError(QStringLiteral("Адрес не найден: он удалён другим пользователем."));
    const QString address = a.text(0);
    db::Query t(tab, QStringLiteral("select CODE from TABU_TERMINAL where CODE = :pTerm"));
    t.bind(QStringLiteral(":pTerm"), l.terminal).exec();
    if (!t.next())
        throw UserError(kTerminalIncomplete);
    int code = l.code;
    const bool insert = code == 0;
    if (insert)
        code = db::GetGenValue(tab, QStringLiteral("TABU_GEN_CORRTERM"));
    // The update also matches CORR_ID, so a link code belonging to another address changes
    // nothing.
    db::Query q(
        tab, insert
                 ? QStringLiteral("insert into TABU_CORR_TERM (CODE, CORR_ID, TERM_ID) values (:pCd, :pCorr, :pTerm)")
                 : QStringLiteral("update TABU_CORR_TERM set TERM_ID = :pTerm where CODE = :pCd and CORR_ID = :pCorr"));
    q.bind(QStringLiteral(":pCd"), code)
        .bind(QStringLiteral(":pCorr"), addressId)
        .bind(QStringLiteral(":pTerm"), l.terminal);
    q.exec();
    protocol(s_, core::event::kMailingEdit, QStringLiteral("Изменение в списке рассылки для моб.терм."), address);
    tx.commit();
    return code;
}

void MailingService::removeLink(int code)
{
    requireAdmin(s_);
    db::Database &tab = *s_.timesheet;
    db::Transaction tx(tab);
    db::Query a(tab, QStringLiteral("select l.ADDRESS from TABU_CORR_TERM c "
                                    "join TABU_LISTCORR l on l.CORR_ID = c.CORR_ID where c.CODE = :pCd"));
    a.bind(QStringLiteral(":pCd"), code).exec();
    // Read before the delete, because the join cannot find the address afterwards; empty when the
    // link or its address is missing.
    const QString address = a.next() ? a.text(0) : QString();
    db::Query del(tab, QStringLiteral("delete from TABU_CORR_TERM where CODE = :pCd"));
    del.bind(QStringLiteral(":pCd"), code).exec();
    // When nothing was deleted, there is no protocol entry and no commit.
    if (del.rowsAffected() == 0)
        return;
    // The link's removal is recorded like any other change of the list.
    protocol(s_, core::event::kMailingEdit, QStringLiteral("Изменение в списке рассылки для моб.терм."), address);
    tx.commit();
}

// The three lines of the test message; the last one names the charset it is sent in.
QStringList testBody(const QString &charset)
{
    return {QStringLiteral("Тест рассылки сообщений с мобильных терминалов."),
            QStringLiteral("Настройки SMTP-сервера верны."), QStringLiteral("Кодировка: ") + charset};
}

} // namespace tabu::kioskadmin
