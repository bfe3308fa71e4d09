#include "core/setup.h"

#include "access/schema.h"
#include "base/errors.h"
#include "base/scramble.h"
#include "core/passwords.h"
#include "db/migrations.h"

namespace tabu::core {

namespace {

bool insertDefaultParameters(db::Database &tab)
{
    if (db::Query(tab, QStringLiteral("select count(*) from TABU_PARAMS")).scalar().toInt() > 0)
        return false;
    // The usual codes of the statutory timesheet; night hours 22:00-06:00 counted.
    db::Query q(tab, QStringLiteral(
        "insert into TABU_PARAMS (FNight, NBeg, NAll, FEven, EBeg, EAll, EName, NmDay, NmEv, NmNight, NmOver, NmWEnd,"
        " TFire, NewLevel, OverTime, NullHol, NewVersionPass, RULang, RIn, TIn, POut, TOut, MultiIO, NmOver2, NmNN,"
        " ErrState, CalcNoExit) values ('1', :pNBeg, :pNAll, '0', :pZero, :pZero, '', 'Я', 'ВЧ', 'Н', 'С', 'В',"
        " 4, 1, '0', '0', '', '1', '0', 0, '0', 0, '1', 'РВ', 'НН', '0', 0)"));
    q.bind(QStringLiteral(":pNBeg"), Moment::onZeroDate(Duration::hours(22)))
        .bind(QStringLiteral(":pNAll"), Moment::onZeroDate(Duration::hours(8)))
        .bind(QStringLiteral(":pZero"), Moment::zero())
        .exec();
    return true;
}

} // namespace

int upgradeSchemas(db::Database &vorta, db::Database &timesheet, const Clock &clock)
{
    return db::migrate(vorta, db::kAccessScope, access::accessMigrations(), clock) +
           db::migrate(timesheet, db::kTimesheetScope, db::timesheetMigrations(), clock);
}

SetupResult setUpDatabases(db::Database &vorta, db::Database &tab, const QString &adminPassword, const Clock &clock)
{
    SetupResult r;
    r.accessSteps = db::migrate(vorta, db::kAccessScope, access::accessMigrations(), clock);
    r.timesheetSteps = db::migrate(tab, db::kTimesheetScope, db::timesheetMigrations(), clock);

    db::Transaction t(tab);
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
        for (int i = 2; taken.bind(QStringLiteral(":pNick"), nick).scalar().toInt() > 0; ++i)
            nick = kAdminNick + QString::number(i);
        db::Query ins(tab, QStringLiteral("insert into TABU_Tkeepers\n( CODE, F_NAME, S_NAME, M_NAME, Nickname, PRIV, PASSW, DEP)\n"
                                          "values\n( 1, :pf, :ps, :pm, :pnick, :ppriv, :ppassw, :pdep)"));
        ins.bind(QStringLiteral(":pf"), QStringLiteral("Старший"))
            .bind(QStringLiteral(":ps"), QStringLiteral("табельщик"))
            .bind(QStringLiteral(":pm"), QString())
            .bind(QStringLiteral(":pnick"), nick)
            .bind(QStringLiteral(":ppriv"), XorEncode(QStringLiteral("ALL")))
            .bind(QStringLiteral(":ppassw"), hashPassword(password))
            .bind(QStringLiteral(":pdep"), XorEncode(QStringLiteral("ALL")))
            .exec();
        r.adminCreated = true;
        r.adminNick = nick;
    }
    // Code 1 is taken: the timekeeper generator must never hand it out.
    db::Query(tab, QStringLiteral("insert into TABU_GEN (NGEN, VGEN) values ('TABU_GEN_TKEEPERS', 1) "
                                  "on conflict (NGEN) do update set VGEN = case when TABU_GEN.VGEN < 1 then 1 "
                                  "else TABU_GEN.VGEN end"))
        .exec();
    t.commit();
    return r;
}

QString resetAdminPassword(db::Database &tab, const QString &password)
{
    const QString plain = password.isEmpty() ? generatePassword() : password;
    db::Transaction t(tab);
    db::Query q(tab, QStringLiteral("update TABU_Tkeepers set PASSW=:ppassw\nwhere CODE=:pcod"));
    q.bind(QStringLiteral(":ppassw"), hashPassword(plain)).bind(QStringLiteral(":pcod"), 1).exec();
    if (q.rowsAffected() != 1)
        throw UserError(QStringLiteral("Старший табельщик (код 1) не найден"));
    t.commit();
    return password.isEmpty() ? plain : QString();
}

} // namespace tabu::core
