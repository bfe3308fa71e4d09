/*
 * Prepares the two databases for use. It runs both schema migrations, then in one transaction puts
 * in place the default parameter row, the senior timekeeper (code 1) and the lower bound of the
 * timekeeper generator; a separate call later replaces that timekeeper's password. Each insert
 * uses on-conflict-do-nothing and checks rowsAffected to learn whether it really added a row, so a
 * repeated or concurrent set-up keeps what exists. The password handover callbacks run inside the
 * transaction, before the commit.
 */
#include "core/setup.h"

#include "access/schema.h"
#include "base/errors.h"
#include "base/scramble.h"
#include "core/passwords.h"
#include "core/timekeepers.h"
#include "db/migrations.h"

namespace tabu::core {

namespace {

// Held by the set-up of the timesheet database (PostgreSQL): two set-ups at once run
// one after the other.
constexpr int kSetupLock = 72310002;

// Returns true only when this call inserted the row; an existing row gives false at once.
bool insertDefaultParameters(db::Database &tab)
{
    if (db::Query(tab, QStringLiteral("select count(*) from TABU_PARAMS")).scalar().toInt() > 0)
        return false;
    // The row may still come from elsewhere (a program's first start inserts it): the
    // schema allows one, and a second insert does nothing.
    // The usual codes of the statutory timesheet; night hours 22:00-06:00 counted.
    db::Query q(tab, QStringLiteral(
        "insert into TABU_PARAMS (FNight, NBeg, NAll, FEven, EBeg, EAll, EName, NmDay, NmEv, NmNight, NmOver, NmWEnd,"
        " TFire, NewLevel, OverTime, NullHol, NewVersionPass, RULang, RIn, TIn, POut, TOut, MultiIO, NmOver2, NmNN,"
        " ErrState, CalcNoExit) values ('1', :pNBeg, :pNAll, '0', :pZero, :pZero, '', 'Я', 'ВЧ', 'Н', 'С', 'В',"
        " 4, 1, '0', '0', '', '1', '0', 0, '0', 0, '1', 'РВ', 'НН', '0', 0) on conflict do nothing"));
    // Night begins at 22:00 and lasts 8 hours, both bound as moments on the zero date; the evening
    // times get the zero moment because evenings are off ('0').
    q.bind(QStringLiteral(":pNBeg"), Moment::onZeroDate(Duration::hours(22)))
        .bind(QStringLiteral(":pNAll"), Moment::onZeroDate(Duration::hours(8)))
        .bind(QStringLiteral(":pZero"), Moment::zero())
        .exec();
    return q.rowsAffected() == 1;
}

} // namespace

int upgradeSchemas(db::Database &vorta, db::Database &timesheet, const Clock &clock)
{
    return db::migrate(vorta, db::kAccessScope, access::accessMigrations(), clock) +
           db::migrate(timesheet, db::kTimesheetScope, db::timesheetMigrations(), clock);
}

SetupResult setUpDatabases(db::Database &vorta, db::Database &tab, const QString &adminPassword, const Clock &clock,
                           const PasswordHandover &handover)
{
    SetupResult r;
    // The migrations run before the set-up transaction opens.
    r.accessSteps = db::migrate(vorta, db::kAccessScope, access::accessMigrations(), clock);
    r.timesheetSteps = db::migrate(tab, db::kTimesheetScope, db::timesheetMigrations(), clock);

    db::Transaction t(tab);
    // Engines without such a lock statement give an empty string and run without it; where it
    // exists, two set-ups run one after the other.
    const QString lock = tab.dialect().exclusiveLock(kSetupLock);
    if (!lock.isEmpty())
        tab.exec(lock);
    r.parametersCreated = insertDefaultParameters(tab);
    if (db::Query(tab, QStringLiteral("select count(*) from TABU_TKEEPERS where CODE = 1")).scalar().toInt() == 0) {
        QString password = adminPassword;
        if (password.isEmpty()) {
            password = generatePassword();
            r.generatedPassword = password;
        }
        // A nick already taken by someone else gets a suffix.
        QString nick = kAdminNick;
        db::Query taken(tab, QStringLiteral("select count(*) from TABU_TKEEPERS where NickName = :pNick"));
        // Tries admin, then admin2, admin3 and so on, rebinding the same query, until a nick is
        // free.
        for (int i = 2; taken.bind(QStringLiteral(":pNick"), nick).scalar().toInt() > 0; ++i)
            nick = kAdminNick + QString::number(i);
        db::Query ins(tab, QStringLiteral("insert into TABU_Tkeepers\n( CODE, F_NAME, S_NAME, M_NAME, Nickname, PRIV, PASSW, DEP)\n"
                                          "values\n( 1, :pf, :ps, :pm, :pnick, :ppriv, :ppassw, :pdep)\n"
                                          "on conflict do nothing"));
        ins.bind(QStringLiteral(":pf"), QStringLiteral("Старший"))
            .bind(QStringLiteral(":ps"), QStringLiteral("табельщик"))
            .bind(QStringLiteral(":pm"), QString())
            .bind(QStringLiteral(":pnick"), nick)
            .bind(QStringLiteral(":ppriv"), XorEncode(QStringLiteral("ALL")))
            .bind(QStringLiteral(":ppassw"), hashPassword(password))
            .bind(QStringLiteral(":pdep"), XorEncode(QStringLiteral("ALL")))
            .exec();
        // Zero rows means another row already held the code or the nick when the insert ran.
        r.adminCreated = ins.rowsAffected() == 1;
        if (r.adminCreated) {
            r.adminNick = nick;
            if (handover)
                handover(password, !r.generatedPassword.isEmpty());
        } else {
            // A generated password that was never stored is not reported.
            r.generatedPassword.clear();
        }
    }
    // Code 1 is taken: the timekeeper generator must never hand it out.
    db::Query(tab, QStringLiteral("insert into TABU_GEN (NGEN, VGEN) values ('TABU_GEN_TKEEPERS', 1) "
                                  "on conflict (NGEN) do update set VGEN = case when TABU_GEN.VGEN < 1 then 1 "
                                  "else TABU_GEN.VGEN end"))
        .exec();
    // The commit comes after the handover, so a throwing handover leaves nothing stored.
    t.commit();
    return r;
}

bool hasSeniorTimekeeper(db::Database &tab)
{
    // The table is checked first, so a database without the schema answers false instead of
    // failing on the count query.
    return tab.tableExists(QStringLiteral("TABU_TKEEPERS")) &&
           db::Query(tab, QStringLiteral("select count(*) from TABU_TKEEPERS where CODE = 1")).scalar().toInt() > 0;
}

QString resetAdminPassword(db::Database &tab, const QString &password, const Actor &who, const Clock &clock,
                           const PasswordHandover &handover)
{
    // An empty password argument means one is generated, and that one is returned at the end.
    const bool generated = password.isEmpty();
    const QString plain = generated ? generatePassword() : password;
    db::Transaction t(tab);
    // False from storePassword means there is no code 1 row; throwing here leaves the transaction
    // uncommitted.
    if (!storePassword(tab, 1, plain))
        throw UserError(QStringLiteral("Старший табельщик (код 1) не найден"));
    db::Query k(tab, QStringLiteral("select F_NAME, S_NAME, M_NAME, NickName from TABU_TKEEPERS where CODE = 1"));
    k.exec();
    k.next();
    // The protocol object is the joined full name followed by the nick in parentheses.
    const QString object = joinName(k.text(0), k.text(1), k.text(2)) + QStringLiteral(" (") + k.text(3) + u')';
    k.finish();
    Protocol(tab, clock).write(event::kTimekeeper, QStringLiteral("Изменение настроек для табельщика"), object, who,
                               QStringLiteral("Пароль заменён"));
    // The handover runs before the commit, so a failure in it keeps the old password.
    if (handover)
        handover(plain, generated);
    t.commit();
    // A password the caller chose is not echoed back.
    return generated ? plain : QString();
}

} // namespace tabu::core
