/*
 * Handles kiosk operators in the timesheet database: listing them for the login window, checking
 * and changing their passwords, and logging them in and out with protocol events.
 * OperatorLogin::attempt checks a password through checkOperatorPassword and on success calls
 * logIn, which replaces s.op. checkOperatorCard then fills cardCode, which logIn leaves empty.
 * Card lookups read the access-control database.
 */
#include "kiosk/operators.h"

#include "base/collator.h"
#include "base/errors.h"
#include "core/passwords.h"
#include "core/protocol.h"

#include <algorithm>

namespace tabu::kiosk {

QList<OperatorEntry> listOperators(db::Database &tab)
{
    struct Row {
        OperatorEntry e;
        // The trimmed surname and first name, kept separately for sorting.
        QString f, s;
    };
    std::vector<Row> rows;
    db::Query q(tab, QStringLiteral("select o.CODE, o.USER_ID, o.NICKNAME, p.F_NAME, p.S_NAME, p.M_NAME\n"
                                    "from TABU_TMOBILE o join TABU_PERSONNEL p on p.USER_ID = o.USER_ID"));
    q.exec();
    while (q.next()) {
        Row r;
        r.e.code = int(q.integer(0));
        r.e.userId = int(q.integer(1));
        r.e.nick = q.text(2);
        r.f = q.text(3).trimmed();
        r.s = q.text(4).trimmed();
        // The outer trim drops blanks left at either end by empty parts: F "A", S "B" and an empty
        // M give "A B".
        r.e.fullName = (r.f + u' ' + r.s + u' ' + q.text(5).trimmed()).trimmed();
        rows.push_back(r);
    }
    const QCollator c = russianCollator();
    // Operators with the same surname and first name keep the order the query returned them in.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        const int r = c.compare(a.f, b.f);
        return r != 0 ? r < 0 : c.compare(a.s, b.s) < 0;
    });
    QList<OperatorEntry> out;
    for (const Row &r : rows)
        out << r.e;
    return out;
}

int preselectedOperator(const QList<OperatorEntry> &list, const QString &lastNick)
{
    if (list.isEmpty())
        return -1;
    // The first matching nick wins; when nothing matches, the first entry is selected.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].nick == lastNick)
            return int(i);
    return 0;
}

bool checkOperatorPassword(db::Database &tab, int code, const QString &password)
{
    if (password.isEmpty())
        return false;
    db::Query q(tab, QStringLiteral("select PASSW from TABU_TMOBILE where CODE = :pcod"));
    q.bind(QStringLiteral(":pcod"), code).exec();
    // An unknown code never matches, and neither does an empty stored value, so such an operator
    // cannot log in.
    if (!q.next())
        return false;
    const QString stored = q.text(0);
    // The select is finished before the update may run on the same connection.
    q.finish();
    if (stored.isEmpty())
        return false;
    const core::PasswordCheck c = core::verifyPassword(stored, password);
    // Only a password that matches is rehashed, and the new hash is written in its own
    // transaction.
    if (c.ok && c.needsRehash) {
        db::Transaction t(tab);
        db::Query up(tab, QStringLiteral("update TABU_TMOBILE set PASSW = :ppassw where CODE = :pcod"));
        up.bind(QStringLiteral(":ppassw"), core::hashPassword(password)).bind(QStringLiteral(":pcod"), code).exec();
        t.commit();
    }
    return c.ok;
}

OperatorLogin::Outcome OperatorLogin::attempt(const OperatorEntry *chosen, const QString &password)
{
    if (!chosen)
        return Outcome::NoOperator;
    // The nick is written before the check, so the next window preselects this operator even after
    // a wrong password.
    s_.ini.writeString(ini::kLogin, ini::kTimeKeeper, chosen->nick);
    if (!checkOperatorPassword(*s_.timesheet, chosen->code, password)) {
        // failures_ counts across every operator tried in this window. With kLoginTries at 3, the
        // third wrong password gives Cancelled.
        ++failures_;
        return failures_ >= kLoginTries ? Outcome::Cancelled : Outcome::WrongPassword;
    }
    logIn(s_, *chosen);
    return Outcome::Success;
}

QString OperatorLogin::message(Outcome o)
{
    switch (o) {
    case Outcome::NoOperator:
        return QStringLiteral("Оператор не выбран!");
    case Outcome::WrongPassword:
    // Cancelled shows the same text as a wrong password.
    case Outcome::Cancelled:
        return QStringLiteral("Неверный пароль!");
    case Outcome::Success:
        break;
    }
    return {};
}

int findOperatorCard(db::Database &vorta, int userId, Moment now)
{
    db::Query q(vorta, QStringLiteral("select CLI_N from HIST_PCARD\n"
                                      "where USER_ID = :pU and CARD_STS = 1 and DATE_START <= :pNow\n"
                                      "  and (DATE_END is null or DATE_END >= :pNow)\n"
                                      "order by DATE_START"));
    q.bind(QStringLiteral(":pU"), userId).bind(QStringLiteral(":pNow"), now).exec();
    // When several cards are valid, the one with the earliest DATE_START wins; with none, the
    // result is 0.
    return q.next() ? int(q.integer(0)) : 0;
}

namespace {

const QString kLogoutText = QStringLiteral("Завершение работы оператора моб.терминала");
const QString kLoginText = QStringLiteral("Регистрация в системе оператора моб.терминала");

} // namespace

void logIn(KioskSession &s, const OperatorEntry &op)
{
    // The card is looked up in the access-control database, outside the timesheet transaction.
    const int card = findOperatorCard(*s.vorta, op.userId, s.clock->now());
    core::Protocol p(*s.timesheet, *s.clock);
    db::Transaction t(*s.timesheet);
    // The logout event uses the outgoing operator's actor, because s.op still holds the old
    // operator here.
    if (s.op.loggedIn())
        p.write(core::event::kLogout, kLogoutText, s.actor().label(), s.actor());
    OperatorState n;
    n.code = op.code;
    n.userId = op.userId;
    n.nick = op.nick;
    // fullName is cut to 180 characters, and the new state starts with no cardCode.
    n.fullName = op.fullName.left(180);
    n.card = card;
    const core::Actor a{n.fullName, n.nick, s.hostName};
    p.write(core::event::kLogin, kLoginText, a.label(), a);
    t.commit();
    // s.op changes only after the commit, so a failed write keeps the previous operator.
    s.op = n;
}

void logOut(KioskSession &s)
{
    // Nothing is written when there is no operator or no timesheet connection.
    if (!s.op.loggedIn() || !s.timesheet)
        return;
    try {
        core::Protocol(*s.timesheet, *s.clock)
            .writeOwn(core::event::kLogout, kLogoutText, s.actor().label(), s.actor());
    } catch (...) {
        // The kiosk closes anyway.
    }
}

QString checkOperatorCard(KioskSession &s)
{
    // Cleared first, so a previous code never survives a failed check.
    s.op.cardCode.clear();
    if (s.op.card == 0)
        return QStringLiteral("Оператор ") + s.op.nick
               + QStringLiteral(", на сегодняшний день в Картовед вам не выдана карта!")
               + QStringLiteral(" Вы не сможете подтверждать регистрацию других сотрудников.") + QLatin1Char('\r')
               + QStringLiteral("Обратитесь к администратору программы, возможно ваша карта заблокирована.");
    db::Query q(*s.vorta, QStringLiteral("select NUM_KD from CLITAB where N = :pN"));
    q.bind(QStringLiteral(":pN"), s.op.card).exec();
    if (!q.next()) {
        // A card absent from CLITAB is dropped, and the operator then counts as having no card.
        s.op.card = 0;
        return QStringLiteral("Оператор ") + s.op.nick + QStringLiteral(", ваша карта не найдена в системе Ворта!")
               + QStringLiteral(" Вы не сможете подтверждать регистрацию других сотрудников.") + QLatin1Char('\r')
               + QStringLiteral("Обратитесь к администратору программы.");
    }
    s.op.cardCode = q.text(0).trimmed();
    return {};
}

void checkNewPassword(const QString &password, const QString &confirmation)
{
    // Two empty fields pass both checks; kMaxPasswordLength is 20.
    if (password != confirmation)
        throw UserError(QStringLiteral("Пароль не подтверждён! Сохранение невозможно."));
    if (password.size() > kMaxPasswordLength)
        throw UserError(QStringLiteral("Пароль длиннее %1 символов! Сохранение невозможно.").arg(kMaxPasswordLength));
}

bool changeOperatorPassword(KioskSession &s, const QString &password, const QString &confirmation)
{
    checkNewPassword(password, confirmation);
    // An empty password writes nothing and returns false.
    if (password.isEmpty())
        return false;
    db::Transaction t(*s.timesheet);
    db::Query q(*s.timesheet, QStringLiteral("update TABU_TMOBILE set PASSW = :ppassw where CODE = :pcod"));
    q.bind(QStringLiteral(":ppassw"), core::hashPassword(password)).bind(QStringLiteral(":pcod"), s.op.code).exec();
    t.commit();
    return true;
}

} // namespace tabu::kiosk
