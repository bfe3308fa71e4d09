/*
 * Keeps the timekeeper records: reads stored rows with their scrambled rights and department lists
 * decoded, logs a timekeeper in with a limit of three wrong passwords, expands department lists
 * into a work scope for picking departments and employees, and runs the directory's edit, save and
 * remove. loadKeeper feeds both sessionKeeper (login, findTimekeeper) and editable, which gates
 * editForm, save and remove. The rule there is that the editor must hold every right and
 * department of the timekeeper he touches and of what he grants. normalised builds the row that
 * writeKeeper stores, together with the protocol record, in one transaction. Code 1 is always
 * treated as the senior timekeeper, holding rights and departments "ALL" plus administration.
 */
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
    // The session's full name is cut to its first 180 characters; a 200-character name keeps 180.
    return s.left(180);
}

// found stays false when no row matched, and the other fields stay empty then; passw keeps the
// stored form for verifyPassword, while rights and departments are already decoded.
struct StoredKeeper {
    bool found = false;
    TimekeeperEntry entry;
    QString passw, rights, departments;
};

StoredKeeper loadKeeper(db::Database &tab, int code)
{
    // The column order fixes the indexes read below.
    db::Query q(tab, QStringLiteral("select CODE, F_NAME, S_NAME, M_NAME, NickName, PASSW, PRIV, DEP "
                                    "from TABU_Tkeepers where CODE = :pcd"));
    q.bind(QStringLiteral(":pcd"), code).exec();
    StoredKeeper k;
    // A missing code is not an error here: each caller checks found and picks its own message.
    if (!q.next())
        return k;
    k.found = true;
    k.entry = {int(q.integer(0)), q.text(1), q.text(2), q.text(3), q.text(4)};
    k.passw = q.text(5);
    // PRIV and DEP are stored scrambled; decoded, they are a letter string or "ALL", and a comma
    // list of codes or "ALL".
    k.rights = XorDecode(q.text(6));
    k.departments = XorDecode(q.text(7));
    return k;
}

// The timekeeper as the session holds him after login.
Timekeeper sessionKeeper(const StoredKeeper &k, db::Database &vorta)
{
    Timekeeper t;
    t.code = k.entry.code;
    t.nick = k.entry.nick;
    t.rights = k.rights;
    t.fullName = cutName(k.entry.fio());
    t.departments = k.departments;
    // The listed departments are expanded to their subtrees once, here, so later scope checks
    // compare plain code lists.
    t.workDepartments = workDepartments(vorta, t.departments);
    return t;
}

// The letter rights a rights string stands for ("ALL": every letter but the
// administration right, which "ALL" does not grant).
QSet<QChar> lettersOf(const QString &rights)
{
    // Letters outside the catalogue are dropped. If the catalogue held 'A', 'N' and '1', "ALL"
    // would give {A, N} and "N1X" would give {N, 1}.
    QSet<QChar> out;
    for (const RightInfo &r : rightsCatalogue())
        if (rights == u"ALL" ? r.letter != u'1' : rights.contains(r.letter))
            out.insert(r.letter);
    return out;
}

// The result follows catalogue order and keeps only catalogue letters, so ticking "NA" or "AN"
// stores the same string.
QString orderedRights(const QString &ticked)
{
    QString out;
    for (const RightInfo &r : rightsCatalogue())
        if (ticked.contains(r.letter))
            out += r.letter;
    return out;
}

// Whether the timekeeper holds a right himself; administration is held by the senior
// timekeeper and by right "1".
bool holds(const Timekeeper &me, QChar right)
{
    // Administration is checked through isAdministrator rather than the letter alone, so the
    // senior timekeeper holds it too.
    return right == u'1' ? me.isAdministrator() : me.hasRight(right);
}

// Whether every department of a list lies within the timekeeper's own scope ("ALL"
// only within "ALL"; a listed department covers its subtree).
bool withinScope(const Timekeeper &me, const QString &departments)
{
    // An editor with every department covers any list, "ALL" included.
    if (me.departments == u"ALL")
        return true;
    // An editor with a limited list never covers "ALL".
    if (departments == u"ALL")
        return false;
    // Compared against the editor's expanded work departments, so a child of one of his
    // departments passes; an empty list passes too.
    const QList<int> mine = scopeCodes(me.workDepartments);
    for (long long d : ParseIntList(departments))
        if (!mine.contains(int(d)))
            return false;
    return true;
}

// Whether the timekeeper holds everything the stored one holds: every right (the
// senior timekeeper holds all of them and administration) and every department.
bool holdsAllOf(const Timekeeper &me, int code, const StoredKeeper &k)
{
    // The senior timekeeper counts as holding rights "ALL" plus administration and departments
    // "ALL", whatever his row stores.
    const QString all = QStringLiteral("ALL");
    QSet<QChar> rights = lettersOf(code == 1 ? all : k.rights);
    if (code == 1)
        rights.insert(u'1');
    for (QChar c : rights)
        if (!holds(me, c))
            return false;
    return withinScope(me, code == 1 ? all : k.departments);
}

// Refusal messages shared by editForm, save and remove; the change and remove variants differ only
// in the verb.
const QString kNoRight = QStringLiteral("Недостаточно прав для изменения списка табельщиков!");
const QString kMayNotChange =
    QStringLiteral("Нельзя изменять табельщика, у которого есть права или подразделения, которых нет у вас самих!");
const QString kMayNotRemove =
    QStringLiteral("Нельзя удалить табельщика, у которого есть права или подразделения, которых нет у вас самих!");
const QString kNotFound = QStringLiteral("Табельщик не найден");

// The timekeeper as stored, when the logged-in one may change him at all.
StoredKeeper editable(const Session &s, int code, const QString &refusal)
{
    // Right "N" is checked before loading, so someone without it learns nothing about whether the
    // code exists.
    if (!s.keeper.hasRight(u'N'))
        throw UserError(kNoRight);
    StoredKeeper k = loadKeeper(*s.timesheet, code);
    if (!k.found)
        throw UserError(kNotFound);
    // The refusal text is passed in so that remove can say "delete" where editing says "change".
    if (!holdsAllOf(s.keeper, code, k))
        throw UserError(refusal);
    return k;
}

// The one check of a new password: confirmed, and not empty where one is required.
void checkNewPassword(const QString &password, const QString &confirmation, bool required)
{
    // The mismatch is reported first; on an edit, both fields empty pass because required is
    // false.
    if (password != confirmation)
        throw UserError(QStringLiteral("Пароль не подтверждён! Сохранение невозможно."));
    if (required && password.isEmpty())
        throw UserError(QStringLiteral("Не задан пароль! Сохранение невозможно."));
}

// Writes a password; the timekeeper may have been deleted meanwhile.
void storeKeeperPassword(db::Database &tab, int code, const QString &password)
{
    // storePassword returning false is taken to mean the row is gone, and it is reported as not
    // found.
    if (!storePassword(tab, code, password))
        throw UserError(kNotFound);
}

// The allDepartments flag overrides the list. Otherwise codes {12, 40} give "12,40", and an empty
// list gives an empty string.
QString departmentList(const TimekeeperForm &form)
{
    if (form.allDepartments)
        return QStringLiteral("ALL");
    QStringList deps;
    for (int d : form.departments)
        deps << QString::number(d);
    return deps.join(u',');
}

// What "Сохранить" writes.
struct KeeperRow {
    // Each field is stored as it stands here, except that rights and departments are scrambled on
    // write.
    QString fName, sName, mName, nick;
    QString rights, departments;
    QString object; // the protocol record's "Full Name (nick)", trimmed
};

KeeperRow normalised(const TimekeeperForm &form, const StoredKeeper &old)
{
    // A form without a code is a new timekeeper.
    const bool insert = !form.code;
    KeeperRow r;
    // A new row is stored trimmed; an edited one as typed.
    r.fName = insert ? form.fName.trimmed() : form.fName;
    r.sName = insert ? form.sName.trimmed() : form.sName;
    r.mName = insert ? form.mName.trimmed() : form.mName;
    r.nick = insert ? form.nick.trimmed() : form.nick;
    // The protocol object is always built from trimmed parts through joinName, even for an edited
    // row stored untrimmed, and is clipped to 255 characters.
    r.object = Clip(joinName(form.fName, form.sName, form.mName) + QStringLiteral(" (") + form.nick.trimmed() + u')', 255);
    // If the old rights were "ALL" and the form ticks every catalogue letter except '1', the row
    // keeps "ALL"; ticking '1' as well stores explicit letters instead.
    r.rights = orderedRights(form.rights);
    // Editing a timekeeper who had "ALL" and keeps every letter keeps "ALL".
    if (!insert && old.rights == u"ALL" && lettersOf(old.rights) == lettersOf(r.rights) && !r.rights.contains(u'1'))
        r.rights = old.rights;
    r.departments = departmentList(form);
    // The senior timekeeper is always stored with "ALL" and "ALL", whatever the form ticked.
    if (!insert && *form.code == 1) {
        r.rights = QStringLiteral("ALL");
        r.departments = QStringLiteral("ALL");
    }
    return r;
}

// Inserts or updates the row, sets the password when one was typed, and writes the
// record, in one transaction.
int writeKeeper(Session &s, std::optional<int> code, const KeeperRow &row, const QString &password)
{
    db::Database &tab = *s.timesheet;
    // The transaction is committed only after the row, the password and the protocol record have
    // all been written.
    db::Transaction t(tab);
    // An existing row keeps its code; a new one takes the next generator value, which is also the
    // return value.
    const int c = code ? *code : db::GetGenValue(tab, QStringLiteral("TABU_GEN_TKeepers"));
    db::Query q(tab, code ? QStringLiteral("update TABU_TKEEPERS set\nF_NAME=:pf,\nS_NAME=:ps,\nM_NAME=:pm,\n"
                                           "Nickname=:pnick,\nPRIV=:ppriv,\nDEP=:pdep\nwhere CODE=:pcod")
                          : QStringLiteral("insert into TABU_Tkeepers\n( CODE, F_NAME, S_NAME, M_NAME, Nickname, PRIV, DEP)\n"
                                           "values\n( :pcod, :pf, :ps, :pm, :pnick, :ppriv, :pdep)"));
    q.bind(QStringLiteral(":pcod"), c)
        .bindText(QStringLiteral(":pf"), row.fName, 64)
        .bindText(QStringLiteral(":ps"), row.sName, 64)
        .bindText(QStringLiteral(":pm"), row.mName, 64)
        .bindText(QStringLiteral(":pnick"), row.nick, 25)
        .bind(QStringLiteral(":ppriv"), XorEncode(row.rights))
        .bind(QStringLiteral(":pdep"), XorEncode(row.departments))
        .exec();
    // An empty password field leaves the password as it is (a new row always has one).
    if (!password.isEmpty())
        storeKeeperPassword(tab, c, password);
    // The protocol record is written inside the same transaction as the row.
    Protocol(tab, *s.clock)
        .write(event::kTimekeeper,
               code ? QStringLiteral("Изменение настроек для табельщика") : QStringLiteral("Создание табельщика"),
               row.object, s.actor());
    t.commit();
    return c;
}

} // namespace

// Each part is trimmed and empty parts are skipped, so ("A", " ", " B ") gives "A B".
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
    // The sort is stable, so timekeepers with the same surname and first name keep query order;
    // the patronymic is never compared.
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
    // Each opening of the dialog starts with a fresh set of three attempts.
    failures_ = 0;
    Opening o;
    o.keepers = listTimekeepers(*s_.timesheet);
    // The nick remembered from the last chosen timekeeper, whether or not that login succeeded.
    const QString remembered = s_.ini->readString(ini::kLogin, ini::kTimeKeeper);
    if (remembered.isEmpty()) {
        // With nothing remembered, the first timekeeper is preselected, or none when the list is
        // empty.
        o.selected = o.keepers.isEmpty() ? -1 : 0;
    } else {
        // A remembered nick that matches nobody leaves selected at -1; the loop does not stop at a
        // match, so the last match wins.
        for (qsizetype i = 0; i < o.keepers.size(); ++i)
            if (o.keepers[i].nick == remembered)
                o.selected = int(i);
    }
    return o;
}

LoginService::Outcome LoginService::connect(std::optional<int> code, const QString &password)
{
    // "Nobody selected" and "the selected one was deleted meanwhile" show the same message.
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
        // The counter counts up per failure: the first and second give Stay, the third gives
        // Closed.
        return failures_ > 2 ? Outcome::Closed : Outcome::Stay;
    }
    Protocol protocol(*s_.timesheet, *s_.clock);
    // The logout record for the previous timekeeper is written before the identity changes, so it
    // carries his label.
    if (s_.keeper.loggedIn())
        protocol.writeOwn(event::kLogout, QStringLiteral("Завершение работы оператора"), loginLabel(s_.keeper), s_.actor());
    const Timekeeper t = sessionKeeper(k, *s_.vorta);
    s_.keeper = t;
    // The login record is written only for a timekeeper with a non-empty nick.
    if (!t.nick.isEmpty())
        protocol.writeOwn(event::kLogin, QStringLiteral("Регистрация в системе оператора"), loginLabel(t), s_.actor());
    // The password is re-stored in the current form only after the login itself has succeeded.
    if (check.needsRehash)
        storeKeeperPassword(*s_.timesheet, t.code, password);
    return Outcome::LoggedIn;
}

std::optional<Timekeeper> findTimekeeper(Session &s, int code)
{
    const StoredKeeper k = loadKeeper(*s.timesheet, code);
    if (!k.found)
        return std::nullopt;
    return sessionKeeper(k, *s.vorta);
}

std::optional<Timekeeper> findTimekeeper(Session &s, const QString &nick)
{
    db::Query q(*s.timesheet, QStringLiteral("select CODE from TABU_Tkeepers where NickName = :pnick"));
    q.bind(QStringLiteral(":pnick"), nick).exec();
    if (!q.next())
        return std::nullopt;
    const int code = int(q.integer(0));
    // The nick query is finished before the lookup by code runs its own query.
    q.finish();
    return findTimekeeper(s, code);
}

// ---- Scope ----

QString workDepartments(db::Database &vorta, const QString &departmentList)
{
    // "ALL" passes through unchanged and is never expanded.
    if (departmentList == u"ALL")
        return departmentList;
    const QList<long long> listed = ParseIntList(departmentList);
    // A list with no codes gives an empty scope, for which the picking functions return nothing.
    if (listed.isEmpty())
        return {};
    const access::StructureTree tree = access::StructureTree::load(vorta, true);
    QStringList parts;
    for (long long code : listed)
        parts << access::joinInts(tree.descendants(int(code)));
    return parts.join(u',');
}

// For "ALL" the result is empty, which cannot be told apart from an empty list; callers test for
// "ALL" first.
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
    // An empty work list means no departments at all, unlike "ALL".
    if (k.workDepartments.isEmpty())
        return out;
    const bool all = k.workDepartments == u"ALL";
    QSet<int> scope;
    for (int c : scopeCodes(k.workDepartments))
        scope.insert(c);
    db::Query q(vorta, QStringLiteral("select CODE, NAME, FULL_NAME from DEPARTMENT "
                                      "where (DATE_END is null) or (DATE_END > :pD)"));
    // The department is kept while DATE_END is after today minus 30 days, so one closed 29 days
    // ago is listed and one closed exactly 30 days ago is not.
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
    // The history join yields one row per matching history row, so employees are deduplicated by
    // USER_ID and the first row read wins.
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
            // Unlike joinName, empty parts here still leave their blanks.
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
        // Any leftover rows of this session are removed before the scope codes are inserted, so
        // the subquery sees only the current scope.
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
        // A history row counts while it is open or ended within the last 100 days.
        q.bind(QStringLiteral(":pUID"), s.sessionId).bind(QStringLiteral(":pD"), today.addDays(-100));
        read(q);
        // The same delete, still bound to this session, clears the scope rows again before the
        // commit.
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

bool TimekeeperDirectory::canEdit() const
{
    // Only right "N" is checked; per-timekeeper refusals come from editable.
    return s_.keeper.hasRight(u'N');
}

TimekeeperForm TimekeeperDirectory::newForm() const
{
    TimekeeperForm f;
    // Only an administrator may change the administration box.
    f.adminBoxEnabled = s_.keeper.isAdministrator();
    return f;
}

TimekeeperForm TimekeeperDirectory::editForm(int code)
{
    // Refused with exactly the checks save would apply, so no form opens that could not be saved.
    const StoredKeeper k = editable(s_, code, kMayNotChange);
    TimekeeperForm f = newForm();
    f.code = code;
    f.fName = k.entry.fName;
    f.sName = k.entry.sName;
    f.mName = k.entry.mName;
    f.nick = k.entry.nick;
    f.storedRights = k.rights;
    // lettersOf expands "ALL" into every catalogue letter except '1'; the senior timekeeper then
    // gets '1' added, and the set's order is fixed by orderedRights.
    for (QChar c : lettersOf(k.rights))
        f.rights += c;
    if (code == 1 && !f.rights.contains(u'1'))
        f.rights += u'1';
    f.rights = orderedRights(f.rights);
    if (k.departments == u"ALL") {
        f.allDepartments = true;
    } else {
        // The stored, unexpanded list is used, and codes with no department row are dropped from
        // the form.
        for (const DepartmentItem &d : departmentNames(scopeCodes(k.departments)))
            f.departments.append(d.code);
    }
    return f;
}

QList<DepartmentItem> TimekeeperDirectory::departmentNames(const QList<int> &codes)
{
    QList<DepartmentItem> out;
    // One query is rebound for each code; finish closes it before the next execution.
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
    // The picked department's ancestors are looked up once and each listed code is searched for
    // among them; a match means the picked one is already covered.
    const QString parents = access::FindDepParents(*s_.vorta, picked);
    for (int code : listed)
        if (FindInStr(parents, code))
            return QStringLiteral("Нет необходимости добавлять подразделение \"") + pickedName +
                   QStringLiteral("\" в список, т.к. в него уже включено вышестоящее подразделение.");
    return {};
}

int TimekeeperDirectory::save(const TimekeeperForm &form)
{
    // Refusals: the right, the timekeeper edited, the form, and what it grants.
    const Timekeeper &me = s_.keeper;
    const bool insert = !form.code;
    if (!canEdit())
        throw UserError(kNoRight);
    // On an edit, editable checks the stored row again, because it may have changed since the form
    // opened.
    const StoredKeeper old = insert ? StoredKeeper() : editable(s_, *form.code, kMayNotChange);
    if (form.nick.trimmed().isEmpty())
        throw UserError(QStringLiteral("Не задано имя в системе! Сохранение невозможно."));
    checkNewPassword(form.password, form.confirmation, insert);
    QString refused;
    // Refused letters are collected in catalogue order, so all of them are named in one message.
    for (QChar c : orderedRights(form.rights))
        if (!holds(me, c))
            refused += c;
    if (!refused.isEmpty())
        throw UserError(QStringLiteral("Нельзя предоставить права, которых нет у вас самих: ") + refused +
                        QStringLiteral(". Сохранение невозможно."));
    if (form.allDepartments && me.departments != u"ALL")
        throw UserError(QStringLiteral("Нельзя разрешить работу со всеми подразделениями: у вас самих нет такого "
                                       "права. Сохранение невозможно."));
    // With allDepartments set, this passes only for an editor with every department, which the
    // previous check already ensured.
    if (!withinScope(me, departmentList(form)))
        throw UserError(QStringLiteral("Нельзя предоставить доступ к подразделению вне вашего списка. "
                                       "Сохранение невозможно."));

    const KeeperRow row = normalised(form, old);
    // The department list column holds 2000 scrambled characters.
    if (XorEncode(row.departments).size() > 2000)
        throw UserError(QStringLiteral("Слишком длинный список подразделений! Сохранение невозможно."));
    db::Database &tab = *s_.timesheet;
    db::Query taken(tab, QStringLiteral("select count(*) from TABU_Tkeepers where NickName = :pnick and CODE <> :pcod"));
    // A new timekeeper compares against code 0, so every existing row counts against the nick.
    taken.bind(QStringLiteral(":pnick"), row.nick).bind(QStringLiteral(":pcod"), form.code.value_or(0));
    if (taken.scalar().toInt() > 0)
        throw UserError(QStringLiteral("Имя в системе \"") + row.nick + QStringLiteral("\" уже занято! Сохранение невозможно."));

    return writeKeeper(s_, form.code, row, form.password);
}

bool TimekeeperDirectory::remove(int code)
{
    if (!canEdit())
        throw UserError(kNoRight);
    // The senior timekeeper is refused before anything is loaded.
    if (code == 1)
        throw UserError(QStringLiteral("Старший табельщик не может быть удалён!"));
    const StoredKeeper k = editable(s_, code, kMayNotRemove);
    // The question is asked only after every refusal check has passed.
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

void changeOwnPassword(Session &s, const QString &oldPassword, const QString &password, const QString &confirmation)
{
    // The new password is checked first, so a mismatch is reported even when the old password is
    // also wrong.
    checkNewPassword(password, confirmation, true);
    const StoredKeeper k = loadKeeper(*s.timesheet, s.keeper.code);
    // A deleted row and a wrong old password show the same message.
    if (!k.found || !verifyPassword(k.passw, oldPassword).ok)
        throw UserError(QStringLiteral("Неверный пароль!"));
    storeKeeperPassword(*s.timesheet, s.keeper.code, password);
}

} // namespace tabu::core
