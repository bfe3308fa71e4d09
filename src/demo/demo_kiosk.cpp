/*
 * Sets up a demo mobile-terminal kiosk across both databases. In the access-control database it
 * recreates a virtual door after the existing ones and gives every card a bit for that door in its
 * CLIDOORACCESS mask. It fills missing card reader numbers and replaces the server computer row.
 * It then takes the first two active card holders as the operator and the test employee. In the
 * timesheet database it recreates the terminal bound to that door and the operator login with the
 * given password hash. describeKiosk turns the returned KioskDemo and the plain password into
 * three lines of text.
 */
#include "demo/demo_kiosk.h"

#include "base/errors.h"
#include "db/generator.h"

namespace tabu::demo {

namespace {

struct Holder {
    int userId = 0;
    QString name;
    QString code;
};

// Active employees with a card valid today, in order of their id.
QList<Holder> cardHolders(db::Database &vorta, Moment today, int limit)
{
    QList<Holder> out;
    // Only cards with status 1 whose period covers today count. An employee with two such cards
    // may appear twice. The name parts are joined with spaces and trimmed only at the ends.
    db::Query q(vorta, QStringLiteral("select p.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, c.NUMBER_\n"
                                      "from PERSONNEL p join HIST_PCARD h on h.USER_ID = p.USER_ID\n"
                                      "  join CLITAB c on c.N = h.CLI_N\n"
                                      "where p.INDICATION = '1' and h.CARD_STS = 1 and h.DATE_START <= :pNow\n"
                                      "  and (h.DATE_END is null or h.DATE_END >= :pNow)\n"
                                      "order by p.USER_ID limit :pLimit"));
    q.bind(QStringLiteral(":pNow"), today).bind(QStringLiteral(":pLimit"), limit).exec();
    while (q.next())
        out << Holder{int(q.integer(0)), (q.text(1) + u' ' + q.text(2) + u' ' + q.text(3)).trimmed(), q.text(4)};
    return out;
}

} // namespace

KioskDemo writeKiosk(db::Database &vorta, db::Database &tab, const QString &hostName, const QString &passwordHash,
                     const QString &serverName, Moment today)
{
    KioskDemo k;
    k.hostName = hostName;
    k.serverName = serverName;
    k.terminalName = QStringLiteral("Проходная, мобильный терминал");
    k.operatorNick = kDemoOperatorNick;
    const QString doorName = QStringLiteral("Мобильный терминал (виртуальное устройство)");
    {
        db::Transaction t(vorta);
        // The kiosk's own door after the others; an earlier demo kiosk's door goes first.
        db::Query(vorta, QStringLiteral("delete from DOORSTAB where OPIS = :pName"))
            .bind(QStringLiteral(":pName"), doorName)
            .exec();
        // Read after the old kiosk door is deleted, so that door does not count toward the new
        // numbers.
        db::Query range(vorta, QStringLiteral("select min(N), max(N), max(SNSN) from DOORSTAB"));
        range.exec();
        range.next();
        // On an empty table, both N and SNSN start at 1.
        const int n0 = range.isNull(0) ? 1 : int(range.integer(0));
        const int n = range.isNull(1) ? 1 : int(range.integer(1)) + 1;
        k.door = range.isNull(2) ? 1 : int(range.integer(2)) + 1;
        range.finish();
        // Every access level may register there.
        db::Query(vorta, QStringLiteral("insert into DOORSTAB (N, SNSN, OPIS, ACC) values (:pN, :pS, :pO, -1)"))
            .bind(QStringLiteral(":pN"), n)
            .bind(QStringLiteral(":pS"), k.door)
            .bind(QStringLiteral(":pO"), doorName)
            .exec();
        // Every card may pass it: its bit in each card's door mask.
        const int bit = n - n0;
        QList<int> cards;
        db::Query all(vorta, QStringLiteral("select N from CLITAB order by N"));
        all.exec();
        while (all.next())
            cards << int(all.integer(0));
        db::Query get(vorta, QStringLiteral("select DOORS from CLIDOORACCESS where CLI_N = :pCli"));
        db::Query upd(vorta, QStringLiteral("update CLIDOORACCESS set DOORS = :pD where CLI_N = :pCli"));
        db::Query ins(vorta, QStringLiteral("insert into CLIDOORACCESS (CLI_N, DOORS) values (:pCli, :pD)"));
        for (int cli : cards) {
            get.bind(QStringLiteral(":pCli"), cli).exec();
            const bool exists = get.next();
            QByteArray mask = exists ? get.value(0).toByteArray() : QByteArray();
            get.finish();
            // A shorter mask is padded with zero bytes, which keeps the other doors closed. For
            // example, a 1-byte mask gets one more byte for bit 8.
            if (mask.size() <= bit / 8)
                mask.append(QByteArray(bit / 8 + 1 - mask.size(), '\0'));
            // Only this door's bit is set; the bits of the other doors stay as they were.
            mask[bit / 8] = char(quint8(mask[bit / 8]) | (1u << (bit % 8)));
            // A card without a mask row gets a new row holding just the bits up to this door.
            db::Query &w = exists ? upd : ins;
            w.bind(QStringLiteral(":pCli"), cli).bind(QStringLiteral(":pD"), mask).exec();
        }
        // What the reader returns for a card is its number as stored.
        vorta.exec(QStringLiteral("update CLITAB set NUM_KD = NUMBER_ where NUM_KD is null"));
        // The table is left with a single row, N = 1, naming the server.
        vorta.exec(QStringLiteral("delete from COMPTAB"));
        db::Query(vorta, QStringLiteral("insert into COMPTAB (N, COMPNAME) values (1, :pName)"))
            .bind(QStringLiteral(":pName"), serverName)
            .exec();
        vorta.exec(QStringLiteral("update OPERFACTORS set LastBuild = 1 where LastBuild is null"));
        t.commit();
    }

    const QList<Holder> holders = cardHolders(vorta, today, 2);
    // The access-control transaction is already committed at this point, so its door and mask
    // changes stay even when this throws.
    if (holders.size() < 2)
        throw UserError(QStringLiteral("В демонстрационном предприятии нет двух сотрудников с действующими картами"));
    k.operatorName = holders[0].name;
    k.operatorCardCode = holders[0].code;
    k.employeeName = holders[1].name;
    k.employeeCardCode = holders[1].code;

    db::Transaction t(tab);
    // An earlier terminal with the same name is removed, so repeated runs leave only one.
    db::Query(tab, QStringLiteral("delete from TABU_TERMINAL where NAIM = :pName"))
        .bind(QStringLiteral(":pName"), k.terminalName)
        .exec();
    db::Query(tab, QStringLiteral("insert into TABU_TERMINAL (CODE, NAIM, COMP, SNS_N, LEVEL_KD, COMM) "
                                  "values (:pCode, :pName, :pComp, :pDoor, 2, :pComm)"))
        .bind(QStringLiteral(":pCode"), db::GetGenValue(tab, QStringLiteral("TABU_GEN_TERMINAL")))
        .bind(QStringLiteral(":pName"), k.terminalName)
        .bindText(QStringLiteral(":pComp"), hostName, 50)
        .bind(QStringLiteral(":pDoor"), k.door)
        .bind(QStringLiteral(":pComm"), QStringLiteral("Демонстрационный терминал"))
        .exec();
    db::Query(tab, QStringLiteral("delete from TABU_TMOBILE where NICKNAME = :pNick"))
        .bind(QStringLiteral(":pNick"), k.operatorNick)
        .exec();
    // The login belongs to the first holder. Only the hash is stored; the plain password reaches
    // describeKiosk alone.
    db::Query(tab, QStringLiteral(
                       "insert into TABU_TMOBILE (CODE, USER_ID, NICKNAME, PASSW) values (:pCode, :pU, :pNick, :pP)"))
        .bind(QStringLiteral(":pCode"), db::GetGenValue(tab, QStringLiteral("TABU_GEN_TKeepers")))
        .bind(QStringLiteral(":pU"), holders[0].userId)
        .bind(QStringLiteral(":pNick"), k.operatorNick)
        .bind(QStringLiteral(":pP"), passwordHash)
        .exec();
    t.commit();
    return k;
}

QStringList describeKiosk(const KioskDemo &k, const QString &password)
{
    // The first arg call fills %1 and %2 with two strings at once, and the following calls fill %3
    // and %4 in turn.
    return {
        QStringLiteral("Мобильный терминал \"%1\" для компьютера %2 (дверь %3, сервер СКУД %4)")
            .arg(k.terminalName, k.hostName)
            .arg(k.door)
            .arg(k.serverName),
        QStringLiteral("  оператор терминала: %1 (%2), пароль (создан сейчас, показан один раз): %3")
            .arg(k.operatorNick, k.operatorName, password),
        QStringLiteral("  код карты оператора: %1; код карты сотрудника %2 для проверки: %3")
            .arg(k.operatorCardCode, k.employeeName, k.employeeCardCode),
    };
}

} // namespace tabu::demo
