#include "core/timekeepers.h"

#include "access/departments.h"
#include "base/collator.h"
#include "base/helpers.h"
#include "base/scramble.h"
#include "base/settings.h"
#include "core/passwords.h"
#include "core/rights.h"
#include "db/generator.h"

#include <QSet>

#include <algorithm>

namespace tabu::core {

namespace {

QString cutName(const QString &s)
{
    return s.left(180);
}

struct StoredKeeper {
    bool found = false;
    TimekeeperEntry entry;
    QString passw, rights, departments;
};

StoredKeeper loadKeeper(db::Database &tab, int code)
{
    db::Query q(tab, QStringLiteral("select CODE, F_NAME, S_NAME, M_NAME, NickName, PASSW, PRIV, DEP "
                                    "from TABU_Tkeepers where CODE = :pcd"));
    q.bind(QStringLiteral(":pcd"), code).exec();
    StoredKeeper k;
    if (!q.next())
        return k;
    k.found = true;
    k.entry = {int(q.integer(0)), q.text(1), q.text(2), q.text(3), q.text(4)};
    k.passw = q.text(5);
    k.rights = XorDecode(q.text(6));
    k.departments = XorDecode(q.text(7));
    return k;
}

// The letter rights a rights string stands for ("ALL": every letter but the
// administration right, which "ALL" does not grant).
QSet<QChar> lettersOf(const QString &rights)
{
    QSet<QChar> out;
    for (const RightInfo &r : rightsCatalogue())
        if (rights == u"ALL" ? r.letter != u'1' : rights.contains(r.letter))
            out.insert(r.letter);
    return out;
}

QString orderedRights(const QString &ticked)
{
    QString out;
    for (const RightInfo &r : rightsCatalogue())
        if (ticked.contains(r.letter))
            out += r.letter;
    return out;
}

} // namespace

QString joinName(const QString &f, const QString &s, const QString &m)
{
    QStringList parts;
    for (const QString &p : {f, s, m})
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    return parts.join(u' ');
}

QList<TimekeeperEntry> listTimekeepers(db::Database &tab)
{
    QList<TimekeeperEntry> out;
    db::Query q(tab, QStringLiteral("select CODE, F_NAME, S_NAME, M_NAME, NickName from TABU_Tkeepers"));
    q.exec();
    while (q.next())
        out.append({int(q.integer(0)), q.text(1), q.text(2), q.text(3), q.text(4)});
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(), [&](const TimekeeperEntry &a, const TimekeeperEntry &b) {
        const int f = c.compare(a.fName, b.fName);
        return f != 0 ? f < 0 : c.compare(a.sName, b.sName) < 0;
    });
    return out;
}

QString loginLabel(const Timekeeper &k)
{
    return k.fullName + QStringLiteral(" (") + k.nick + u')';
}

// ---- Login ----

LoginService::Opening LoginService::open()
{
    failures_ = 0;
    Opening o;
    o.keepers = listTimekeepers(*s_.timesheet);
    const QString remembered = s_.ini->readString(ini::kLogin, ini::kTimeKeeper);
    if (remembered.isEmpty()) {
        o.selected = o.keepers.isEmpty() ? -1 : 0;
    } else {
        for (qsizetype i = 0; i < o.keepers.size(); ++i)
            if (o.keepers[i].nick == remembered)
                o.selected = int(i);
    }
    return o;
}

LoginService::Outcome LoginService::connect(std::optional<int> code, const QString &password)
{
    if (!code) {
        ui_.error(QStringLiteral("Оператор не выбран!"));
        return Outcome::Stay;
    }
    const StoredKeeper k = loadKeeper(*s_.timesheet, *code);
    if (!k.found) {
        ui_.error(QStringLiteral("Оператор не выбран!"));
        return Outcome::Stay;
    }
    // The choice is remembered even when the password turns out wrong.
    s_.ini->writeString(ini::kLogin, ini::kTimeKeeper, k.entry.nick);
    const PasswordCheck check = verifyPassword(k.passw, password);
    if (!check.ok) {
        ++failures_;
        ui_.error(QStringLiteral("Неверный пароль!"));
        return failures_ > 2 ? Outcome::Closed : Outcome::Stay;
    }
    Protocol protocol(*s_.timesheet, *s_.clock);
    if (s_.keeper.loggedIn())
        protocol.writeOwn(event::kLogout, QStringLiteral("Завершение работы оператора"), loginLabel(s_.keeper), s_.actor());
    Timekeeper t;
    t.code = k.entry.code;
    t.nick = k.entry.nick;
    t.rights = k.rights;
    t.fullName = cutName(k.entry.fio());
    t.departments = k.departments;
    t.workDepartments = workDepartments(*s_.vorta, t.departments);
    s_.keeper = t;
    if (!t.nick.isEmpty())
        protocol.writeOwn(event::kLogin, QStringLiteral("Регистрация в системе оператора"), loginLabel(t), s_.actor());
    if (check.needsRehash) {
        db::Query up(*s_.timesheet, QStringLiteral("update TABU_Tkeepers set PASSW=:ppassw\nwhere CODE=:pcod"));
        up.bind(QStringLiteral(":ppassw"), hashPassword(password)).bind(QStringLiteral(":pcod"), t.code).exec();
    }
    return Outcome::LoggedIn;
}

// ---- Scope ----

QString workDepartments(db::Database &vorta, const QString &departmentList)
{
    if (departmentList == u"ALL")
        return departmentList;
    const QList<long long> listed = ParseIntList(departmentList);
    if (listed.isEmpty())
        return {};
    const access::StructureTree tree = access::StructureTree::load(vorta, true);
    QStringList parts;
    for (long long code : listed)
        parts << access::joinInts(tree.descendants(int(code)));
    return parts.join(u',');
}

QList<int> scopeCodes(const QString &work)
{
    QList<int> out;
    if (work == u"ALL")
        return out;
    for (long long v : ParseIntList(work))
        out.append(int(v));
    return out;
}

QList<DepartmentItem> scopeDepartments(db::Database &vorta, const Timekeeper &k, Moment today)
{
    QList<DepartmentItem> out;
    if (k.workDepartments.isEmpty())
        return out;
    const bool all = k.workDepartments == u"ALL";
    QSet<int> scope;
    for (int c : scopeCodes(k.workDepartments))
        scope.insert(c);
    db::Query q(vorta, QStringLiteral("select CODE, NAME, FULL_NAME from DEPARTMENT "
                                      "where (DATE_END is null) or (DATE_END > :pD)"));
    q.bind(QStringLiteral(":pD"), today.addDays(-30)).exec();
    while (q.next()) {
        const int code = int(q.integer(0));
        if (all || scope.contains(code))
            out.append({code, q.text(1), q.text(2)});
    }
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(), [&](const DepartmentItem &a, const DepartmentItem &b) {
        return c.compare(a.name, b.name) < 0;
    });
    return out;
}

QList<EmployeeItem> scopeEmployees(Session &s, Moment today)
{
    QList<EmployeeItem> out;
    const QString &work = s.keeper.workDepartments;
    if (work.isEmpty())
        return out;
    db::Database &vorta = *s.vorta;
    auto read = [&](db::Query &q) {
        q.exec();
        QSet<int> seen;
        while (q.next()) {
            EmployeeItem e;
            e.userId = int(q.integer(0));
            if (seen.contains(e.userId))
                continue;
            seen.insert(e.userId);
            e.card = q.integer(1);
            e.tabn = q.text(2);
            e.tabnReal = q.text(3);
            e.fName = q.text(4);
            e.sName = q.text(5);
            e.mName = q.text(6);
            e.fio = e.fName + u' ' + e.sName + u' ' + e.mName;
            out.append(e);
        }
    };
    if (work == u"ALL") {
        db::Query q(vorta, QStringLiteral("select USER_ID, CLI_N, TABN, TABN_REAL, F_NAME, S_NAME, M_NAME "
                                          "from PERSONNEL where INDICATION='1'"));
        read(q);
    } else {
        // The scope goes through the session's rows of DepCh and is removed again.
        db::Transaction t(vorta);
        db::Query del(vorta, QStringLiteral("delete from DepCh\nwhere U_ID=:pUID"));
        del.bind(QStringLiteral(":pUID"), s.sessionId).exec();
        db::BulkInsert ins(vorta, QStringLiteral("DepCh"), {QStringLiteral("U_ID"), QStringLiteral("DEPARTMENT_ID")});
        for (int code : scopeCodes(work))
            ins.add(s.sessionId).add(code).endRow();
        ins.flush();
        db::Query q(vorta, QStringLiteral(
            "select p.USER_ID, p.CLI_N, p.TABN, p.TABN_REAL, p.F_NAME, p.S_NAME, p.M_NAME "
            "from PERSONNEL p inner join PERS_HISTORY h on p.USER_ID = h.USER_ID "
            "where (h.DEPARTMENT_ID in (select DEPARTMENT_ID from DepCh where U_ID = :pUID)) and "
            "((h.DATE_END is null) or (h.DATE_END > :pD))"));
        q.bind(QStringLiteral(":pUID"), s.sessionId).bind(QStringLiteral(":pD"), today.addDays(-100));
        read(q);
        del.exec();
        t.commit();
    }
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(), [&](const EmployeeItem &a, const EmployeeItem &b) {
        const int f = c.compare(a.fName, b.fName);
        return f != 0 ? f < 0 : c.compare(a.sName, b.sName) < 0;
    });
    return out;
}

// ---- Directory ----

bool TimekeeperDirectory::mayEdit(int code, const QString &storedRights) const
{
    const bool targetAdmin = code == 1 || (storedRights != u"ALL" && storedRights.contains(u'1'));
    return !targetAdmin || s_.keeper.isAdministrator();
}

TimekeeperForm TimekeeperDirectory::newForm() const
{
    TimekeeperForm f;
    f.adminBoxEnabled = s_.keeper.isAdministrator();
    return f;
}

TimekeeperForm TimekeeperDirectory::editForm(int code)
{
    const StoredKeeper k = loadKeeper(*s_.timesheet, code);
    if (!k.found)
        throw UserError(QStringLiteral("Табельщик не найден"));
    if (!mayEdit(code, k.rights))
        throw UserError(QStringLiteral("Изменять настройки администратора может только старший табельщик "
                                       "или администратор!"));
    TimekeeperForm f = newForm();
    f.code = code;
    f.fName = k.entry.fName;
    f.sName = k.entry.sName;
    f.mName = k.entry.mName;
    f.nick = k.entry.nick;
    f.storedRights = k.rights;
    for (QChar c : lettersOf(k.rights))
        f.rights += c;
    if (code == 1 && !f.rights.contains(u'1'))
        f.rights += u'1';
    f.rights = orderedRights(f.rights);
    if (k.departments == u"ALL") {
        f.allDepartments = true;
    } else {
        for (const DepartmentItem &d : departmentNames(scopeCodes(k.departments)))
            f.departments.append(d.code);
    }
    return f;
}

QList<DepartmentItem> TimekeeperDirectory::departmentNames(const QList<int> &codes)
{
    QList<DepartmentItem> out;
    db::Query q(*s_.vorta, QStringLiteral("select NAME, FULL_NAME from DEPARTMENT where CODE = :pdep"));
    for (int code : codes) {
        q.bind(QStringLiteral(":pdep"), code).exec();
        if (q.next())
            out.append({code, q.text(0), q.text(1)});
        q.finish();
    }
    return out;
}

QString TimekeeperDirectory::checkDepartmentAdd(const QList<int> &listed, int picked, const QString &pickedName)
{
    const QString parents = access::FindDepParents(*s_.vorta, picked);
    for (int code : listed)
        if (FindInStr(parents, code))
            return QStringLiteral("Нет необходимости добавлять подразделение \"") + pickedName +
                   QStringLiteral("\" в список, т.к. в него уже включено вышестоящее подразделение.");
    return {};
}

std::optional<int> TimekeeperDirectory::save(const TimekeeperForm &form)
{
    const Timekeeper &me = s_.keeper;
    if (form.nick.trimmed().isEmpty()) {
        ui_.warn(QStringLiteral("Не задано имя в системе! Сохранение невозможно."));
        return std::nullopt;
    }
    if (form.password != form.confirmation) {
        ui_.warn(QStringLiteral("Пароль не подтверждён! Сохранение невозможно."));
        return std::nullopt;
    }
    const bool insert = !form.code;
    if (insert && form.password.isEmpty()) {
        ui_.warn(QStringLiteral("Не задан пароль! Сохранение невозможно."));
        return std::nullopt;
    }
    StoredKeeper old;
    if (!insert) {
        old = loadKeeper(*s_.timesheet, *form.code);
        if (!old.found) {
            ui_.error(QStringLiteral("Табельщик не найден"));
            return std::nullopt;
        }
        if (!mayEdit(*form.code, old.rights)) {
            ui_.error(QStringLiteral("Изменять настройки администратора может только старший табельщик или администратор!"));
            return std::nullopt;
        }
    }

    // Rights: nobody grants what he does not hold himself.
    const QString ticked = orderedRights(form.rights);
    const QSet<QChar> had = insert ? QSet<QChar>() : lettersOf(old.rights);
    QString refused;
    for (QChar c : ticked) {
        if (had.contains(c))
            continue;
        const bool holds = c == u'1' ? me.isAdministrator() : me.hasRight(c);
        if (!holds)
            refused += c;
    }
    if (!refused.isEmpty()) {
        ui_.warn(QStringLiteral("Нельзя предоставить права, которых нет у вас самих: ") + refused +
                 QStringLiteral(". Сохранение невозможно."));
        return std::nullopt;
    }
    const bool hadAllDepartments = !insert && old.departments == u"ALL";
    if (form.allDepartments && !hadAllDepartments && me.departments != u"ALL") {
        ui_.warn(QStringLiteral("Нельзя разрешить работу со всеми подразделениями: у вас самих нет такого права. "
                                "Сохранение невозможно."));
        return std::nullopt;
    }
    if (!form.allDepartments && me.workDepartments != u"ALL") {
        const QList<int> mine = scopeCodes(me.workDepartments);
        const QList<int> before = insert ? QList<int>() : scopeCodes(old.departments);
        for (int d : form.departments)
            if (!before.contains(d) && !mine.contains(d)) {
                ui_.warn(QStringLiteral("Нельзя предоставить доступ к подразделению вне вашего списка. "
                                        "Сохранение невозможно."));
                return std::nullopt;
            }
    }

    QString rights = ticked;
    // Editing a timekeeper who had "ALL" and keeps every letter keeps "ALL".
    if (!insert && old.rights == u"ALL" && lettersOf(QStringLiteral("ALL")) == lettersOf(ticked) && !ticked.contains(u'1'))
        rights = QStringLiteral("ALL");
    QStringList deps;
    for (int d : form.departments)
        deps << QString::number(d);
    QString departments = form.allDepartments ? QStringLiteral("ALL") : deps.join(u',');
    if (!insert && *form.code == 1) {
        rights = QStringLiteral("ALL");
        departments = QStringLiteral("ALL");
    }
    // The department list column holds 2000 scrambled characters.
    if (XorEncode(departments).size() > 2000) {
        ui_.warn(QStringLiteral("Слишком длинный список подразделений! Сохранение невозможно."));
        return std::nullopt;
    }

    const QString nick = insert ? form.nick.trimmed() : form.nick;
    db::Database &tab = *s_.timesheet;
    db::Query taken(tab, QStringLiteral("select count(*) from TABU_Tkeepers where NickName = :pnick and CODE <> :pcod"));
    taken.bind(QStringLiteral(":pnick"), nick).bind(QStringLiteral(":pcod"), form.code.value_or(0));
    if (taken.scalar().toInt() > 0) {
        ui_.warn(QStringLiteral("Имя в системе \"") + nick + QStringLiteral("\" уже занято! Сохранение невозможно."));
        return std::nullopt;
    }

    Protocol protocol(tab, *s_.clock);
    db::Transaction t(tab);
    int code;
    const QString f = form.fName.trimmed(), sn = form.sName.trimmed(), m = form.mName.trimmed();
    const QString object = Clip(joinName(f, sn, m) + QStringLiteral(" (") + form.nick.trimmed() + u')', 255);
    if (insert) {
        code = db::GetGenValue(tab, QStringLiteral("TABU_GEN_TKeepers"));
        db::Query q(tab, QStringLiteral("insert into TABU_Tkeepers\n( CODE, F_NAME, S_NAME, M_NAME, Nickname, PRIV, PASSW, DEP)\n"
                                        "values\n( :pcod, :pf, :ps, :pm, :pnick, :ppriv, :ppassw, :pdep)"));
        q.bind(QStringLiteral(":pcod"), code)
            .bindText(QStringLiteral(":pf"), f, 64)
            .bindText(QStringLiteral(":ps"), sn, 64)
            .bindText(QStringLiteral(":pm"), m, 64)
            .bindText(QStringLiteral(":pnick"), nick, 25)
            .bind(QStringLiteral(":ppriv"), XorEncode(rights))
            .bind(QStringLiteral(":ppassw"), hashPassword(form.password))
            .bind(QStringLiteral(":pdep"), XorEncode(departments))
            .exec();
        protocol.write(event::kTimekeeper, QStringLiteral("Создание табельщика"), object, s_.actor());
    } else {
        code = *form.code;
        db::Query q(tab, QStringLiteral("update TABU_TKEEPERS set\nF_NAME=:pf,\nS_NAME=:ps,\nM_NAME=:pm,\nNickname=:pnick,\n"
                                        "PRIV=:ppriv,\nDEP=:pdep\nwhere CODE=:pcod"));
        q.bind(QStringLiteral(":pcod"), code)
            .bindText(QStringLiteral(":pf"), form.fName, 64)
            .bindText(QStringLiteral(":ps"), form.sName, 64)
            .bindText(QStringLiteral(":pm"), form.mName, 64)
            .bindText(QStringLiteral(":pnick"), nick, 25)
            .bind(QStringLiteral(":ppriv"), XorEncode(rights))
            .bind(QStringLiteral(":pdep"), XorEncode(departments))
            .exec();
        // An empty password field leaves the password as it is.
        if (!form.password.isEmpty()) {
            db::Query p(tab, QStringLiteral("update TABU_Tkeepers set PASSW=:ppassw\nwhere CODE=:pcod"));
            p.bind(QStringLiteral(":ppassw"), hashPassword(form.password)).bind(QStringLiteral(":pcod"), code).exec();
        }
        protocol.write(event::kTimekeeper, QStringLiteral("Изменение настроек для табельщика"), object, s_.actor());
    }
    t.commit();
    return code;
}

bool TimekeeperDirectory::remove(int code)
{
    if (code == 1) {
        ui_.error(QStringLiteral("Старший табельщик не может быть удалён!"));
        return false;
    }
    const StoredKeeper k = loadKeeper(*s_.timesheet, code);
    if (!k.found)
        return false;
    if (!mayEdit(code, k.rights)) {
        ui_.error(QStringLiteral("Удалять администратора может только старший табельщик или администратор!"));
        return false;
    }
    if (!ui_.confirm(QStringLiteral("Удалить табельщика?")))
        return false;
    db::Database &tab = *s_.timesheet;
    db::Transaction t(tab);
    db::Query q(tab, QStringLiteral("delete from TABU_Tkeepers\nwhere CODE=:pcd"));
    q.bind(QStringLiteral(":pcd"), code).exec();
    Protocol(tab, *s_.clock)
        .write(event::kTimekeeper, QStringLiteral("Удаление табельщика"),
               Clip(k.entry.fio() + QStringLiteral(" (") + k.entry.nick + u')', 255), s_.actor());
    t.commit();
    return true;
}

// ---- Passwords ----

namespace {

bool storePassword(Session &s, int code, const QString &password)
{
    db::Query q(*s.timesheet, QStringLiteral("update TABU_Tkeepers set PASSW=:ppassw\nwhere CODE=:pcod"));
    q.bind(QStringLiteral(":ppassw"), hashPassword(password)).bind(QStringLiteral(":pcod"), code).exec();
    return q.rowsAffected() == 1;
}

} // namespace

bool changeOwnPassword(Session &s, Interaction &ui, const QString &oldPassword, const QString &password,
                       const QString &confirmation)
{
    if (password != confirmation) {
        ui.error(QStringLiteral("Пароль не подтверждён! Сохранение невозможно."));
        return false;
    }
    if (password.isEmpty()) {
        ui.error(QStringLiteral("Не задан пароль! Сохранение невозможно."));
        return false;
    }
    const StoredKeeper k = loadKeeper(*s.timesheet, s.keeper.code);
    if (!k.found || !verifyPassword(k.passw, oldPassword).ok) {
        ui.error(QStringLiteral("Неверный пароль!"));
        return false;
    }
    return storePassword(s, s.keeper.code, password);
}

bool resetPassword(Session &s, Interaction &ui, int code, const QString &password, const QString &confirmation)
{
    if (!s.keeper.isAdministrator()) {
        ui.error(QStringLiteral("Менять чужой пароль может только старший табельщик или администратор!"));
        return false;
    }
    if (password != confirmation) {
        ui.error(QStringLiteral("Пароль не подтверждён! Сохранение невозможно."));
        return false;
    }
    if (password.isEmpty()) {
        ui.error(QStringLiteral("Не задан пароль! Сохранение невозможно."));
        return false;
    }
    return storePassword(s, code, password);
}

} // namespace tabu::core
