/*
 * Reads employees from TABU_PERSONNEL in the timesheet database and lets a user with right K
 * change their attributes. PersonnelDirectory cannot be built without right V. It loads
 * department, profession and type names from the access-control database once, at construction,
 * and fills them into every employee it reads. A department-subtree filter stores the subtree's
 * department codes in TABU_DEPCH under the session id so the query can use them, and the
 * destructor removes those rows. Free functions reorder the loaded vector under the Russian
 * collator and find rows in it.
 */
#include "personnel/personnel.h"

#include "access/departments.h"
#include "base/collator.h"
#include "base/errors.h"

#include <algorithm>
#include <tuple>

namespace tabu::personnel {

namespace {

// Every change of an employee's data goes into the access-control database or mirrors
// it, so it needs the right that lets a timekeeper write employees' data there.
constexpr QChar kEditRight = u'K';

// Maps column 0 to column 1; when a key repeats, the later row replaces the earlier one, as
// QHash::insert does.
QHash<int, QString> names(db::Database &db, const QString &sql)
{
    QHash<int, QString> out;
    db::Query q(db, sql);
    q.exec();
    while (q.next())
        out.insert(int(q.integer(0)), q.text(1));
    return out;
}

// Reads columns by position in kColumns order, so the two must change together.
Employee readEmployee(const db::Query &q)
{
    Employee e;
    e.userId = int(q.integer(0));
    e.card = int(q.integer(1));
    e.userType = int(q.integer(2));
    e.tabn = q.text(3);
    e.tabnReal = q.text(4);
    e.fName = q.text(5);
    e.sName = q.text(6);
    e.mName = q.text(7);
    e.departmentId = int(q.integer(8));
    e.professionId = int(q.integer(9));
    // A null POL becomes -1, a value saveAttributes never writes, since it accepts only 0 and 1.
    e.pol = q.isNull(10) ? -1 : int(q.integer(10));
    e.itr = q.integer(11) == 1;
    // VIP is text and counts as set only when exactly "1"; ITR and OUT_PERIM are numbers and count
    // only at 1.
    e.vip = q.text(12) == u"1";
    e.outPerim = q.integer(13) == 1;
    return e;
}

const QString kColumns = QStringLiteral(
    "select p.USER_ID, p.CLI_N, p.CLI_KIND, p.TABN, p.TABN_REAL, p.F_NAME, p.S_NAME, p.M_NAME,"
    " p.DEPARTMENT_ID, p.PROFESSION_ID, p.POL, p.ITR, p.VIP, p.OUT_PERIM\nfrom TABU_PERSONNEL p\n");

} // namespace

QString Employee::fullName() const
{
    return fName + u' ' + sName + u' ' + mName;
}

PersonnelDirectory::PersonnelDirectory(core::Session &s) : s_(s)
{
    // Without right V no directory object exists, so its other methods run only for a user who
    // holds that right.
    if (!s_.keeper.hasRight(u'V'))
        throw UserError(QStringLiteral("Недостаточно прав для просмотра справочника сотрудников!"));
    // With fullDepartmentNames set, a department's FULL_NAME is shown, falling back to NAME where
    // FULL_NAME is null.
    deps_ = names(*s_.vorta, s_.fullDepartmentNames
                                 ? QStringLiteral("select CODE, coalesce(FULL_NAME, NAME) from DEPARTMENT")
                                 : QStringLiteral("select CODE, NAME from DEPARTMENT"));
    profs_ = names(*s_.vorta, QStringLiteral("select PROFESSION_ID, NAME from PROFESSION"));
    types_ = names(*s_.vorta, QStringLiteral("select CLI_KIND, KIND_OPIS from CLITYPES"));
}

PersonnelDirectory::~PersonnelDirectory()
{
    // Only a directory that wrote subtree rows deletes them.
    if (!wroteSubtree_)
        return;
    // A destructor must not throw, so a failed delete is swallowed and the rows stay.
    try {
        db::Query(*s_.timesheet, QStringLiteral("delete from TABU_DEPCH where U_ID = :pU"))
            .bind(QStringLiteral(":pU"), s_.sessionId)
            .exec();
    } catch (const std::exception &) {
        // Left for the clean-up of service tables.
    }
}

bool PersonnelDirectory::canEdit() const
{
    return s_.keeper.hasRight(kEditRight);
}

void PersonnelDirectory::fill(Employee &e) const
{
    // An unknown code gives an empty name, since QHash::value returns a default-constructed value
    // for a missing key.
    e.departmentName = deps_.value(e.departmentId);
    e.professionName = profs_.value(e.professionId);
    e.userTypeText = types_.value(e.userType);
}

std::vector<Employee> PersonnelDirectory::load(const Filter &filter, SortColumn order)
{
    db::Database &tab = *s_.timesheet;
    QStringList cond;
    // The descendants of the chosen department replace this session's earlier TABU_DEPCH rows, so
    // repeated loads do not pile up; the transaction commits before the employee query reads them.
    if (filter.mode == Filter::Mode::Department && filter.subtree) {
        // The subtree goes into this session's department rows, replacing the last ones.
        const QList<int> deps = access::StructureTree::load(*s_.vorta, true).descendants(filter.department);
        db::Transaction t(tab);
        db::Query(tab, QStringLiteral("delete from TABU_DEPCH where U_ID = :pU"))
            .bind(QStringLiteral(":pU"), s_.sessionId)
            .exec();
        db::BulkInsert ins(tab, QStringLiteral("TABU_DEPCH"),
                           {QStringLiteral("U_ID"), QStringLiteral("DEPARTMENT_ID")});
        for (int d : deps)
            ins.add(s_.sessionId).add(d).endRow();
        ins.flush();
        t.commit();
        // Tells the destructor there are rows to delete.
        wroteSubtree_ = true;
        cond << QStringLiteral("(p.DEPARTMENT_ID in (select DEPARTMENT_ID from TABU_DEPCH where U_ID = :pU))");
    } else if (filter.mode == Filter::Mode::Department) {
        cond << QStringLiteral("(p.DEPARTMENT_ID = :pDep)");
    } else if (filter.mode == Filter::Mode::Employee) {
        cond << QStringLiteral("(p.USER_ID = :pUser)");
    }
    // Working and Dismissed compare CLI_KIND with dismissedType(); any other selection adds no
    // condition.
    if (filter.select == Selection::Working)
        cond << QStringLiteral("(p.CLI_KIND <> :pFire)");
    else if (filter.select == Selection::Dismissed)
        cond << QStringLiteral("(p.CLI_KIND = :pFire)");
    // The CLI_KIND > 0 test is used only when no condition was built; e.g. Department mode without
    // subtree and Working gives "where (p.DEPARTMENT_ID = :pDep) and (p.CLI_KIND <> :pFire)".
    const QString where = cond.isEmpty() ? QStringLiteral("where p.CLI_KIND > 0")
                                         : QStringLiteral("where ") + cond.join(u" and ");
    db::Query q(tab, kColumns + where);
    // The bindings mirror the conditions above: each placeholder in the text is bound once, with
    // :pU for a subtree and :pDep otherwise.
    if (filter.mode == Filter::Mode::Department)
        q.bind(filter.subtree ? QStringLiteral(":pU") : QStringLiteral(":pDep"),
               filter.subtree ? s_.sessionId : filter.department);
    else if (filter.mode == Filter::Mode::Employee)
        q.bind(QStringLiteral(":pUser"), filter.userId);
    if (filter.select != Selection::All)
        q.bind(QStringLiteral(":pFire"), dismissedType());
    q.exec();
    std::vector<Employee> rows;
    while (q.next()) {
        rows.push_back(readEmployee(q));
        fill(rows.back());
    }
    // The query has no order by; the requested order is applied here, in memory.
    sortEmployees(rows, order);
    return rows;
}

std::optional<Employee> PersonnelDirectory::employee(int userId)
{
    db::Query q(*s_.timesheet, kColumns + QStringLiteral("where p.USER_ID = :pID"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    // An unknown USER_ID gives nullopt rather than an error.
    if (!q.next())
        return std::nullopt;
    Employee e = readEmployee(q);
    fill(e);
    return e;
}

void PersonnelDirectory::saveAttributes(int userId, const Attributes &a)
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения данных о сотрудниках!"));
    // Only 0 and 1 pass, so an employee read with a null POL (pol -1) must have it chosen before
    // saving.
    if (a.pol != 0 && a.pol != 1)
        throw UserError(QStringLiteral("Укажите пол сотрудника!"));
    // VIP is written as the text "1" or "0" because readEmployee treats only the text "1" as set.
    db::Query(
        *s_.timesheet,
        QStringLiteral("update TABU_PERSONNEL set\nVIP=:pV,\nPOL=:pP,\nITR=:pI,\nOUT_PERIM=:pOut\nwhere USER_ID=:pID"))
        .bind(QStringLiteral(":pV"), a.vip ? QStringLiteral("1") : QStringLiteral("0"))
        .bind(QStringLiteral(":pP"), a.pol)
        .bind(QStringLiteral(":pI"), a.itr ? 1 : 0)
        .bind(QStringLiteral(":pOut"), a.outPerim ? 1 : 0)
        .bind(QStringLiteral(":pID"), userId)
        .exec();
}

void PersonnelDirectory::setVip(int userId, bool vip)
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения данных о сотрудниках!"));
    db::Query(*s_.timesheet, QStringLiteral("update TABU_PERSONNEL set\nVIP=:pV\nwhere USER_ID=:pID"))
        .bind(QStringLiteral(":pV"), vip ? QStringLiteral("1") : QStringLiteral("0"))
        .bind(QStringLiteral(":pID"), userId)
        .exec();
}

namespace {

// The place of every distinct text in Russian order; texts that collate equal share it.
// Names repeat a lot, so collating the distinct ones once is much cheaper than collating
// at every comparison of the sort.
QHash<QString, int> ranks(const std::vector<Employee> &rows, QString Employee::*field, const QCollator &coll)
{
    // Every text is inserted with 0 only to collect the distinct keys; the real ranks are set
    // below.
    QHash<QString, int> rank;
    for (const Employee &e : rows)
        rank.insert(e.*field, 0);
    QStringList distinct = rank.keys();
    std::sort(distinct.begin(), distinct.end(),
              [&](const QString &a, const QString &b) { return coll.compare(a, b) < 0; });
    // Dense ranking: the rank rises only between neighbours that collate differently, e.g. sorted
    // texts x, y, z, with y and z collating equal, get 0, 1, 1.
    int r = 0;
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        if (i > 0 && coll.compare(distinct[i - 1], distinct[i]) != 0)
            ++r;
        rank[distinct[i]] = r;
    }
    return rank;
}

} // namespace

void sortEmployees(std::vector<Employee> &rows, SortColumn order)
{
    const QCollator coll = russianCollator();
    // Each row is reduced to integers once, so the sort compares numbers instead of collating
    // strings; index leads back to the original row.
    struct Keyed {
        long long key;
        int f, s, m;
        size_t index;
    };
    // Returns the numeric column for the chosen order. FullName and TabNumber have none and get 0
    // for every row, so the ranks decide. Flags become 0 and 1, putting false first, and a pol of
    // -1 comes before 0 and 1.
    auto keyOf = [order](const Employee &e) -> long long {
        switch (order) {
        case SortColumn::Department:
            return e.departmentId;
        case SortColumn::Profession:
            return e.professionId;
        case SortColumn::UserType:
            return e.userType;
        case SortColumn::Vip:
            return e.vip;
        case SortColumn::Pol:
            return e.pol;
        case SortColumn::Itr:
            return e.itr;
        case SortColumn::OutPerim:
            return e.outPerim;
        case SortColumn::FullName:
        case SortColumn::TabNumber:
            break;
        }
        return 0;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    // Personnel-number order uses only the collated rank of tabnReal.
    if (order == SortColumn::TabNumber) {
        const QHash<QString, int> t = ranks(rows, &Employee::tabnReal, coll);
        for (size_t i = 0; i < rows.size(); ++i)
            keyed.push_back({t.value(rows[i].tabnReal), 0, 0, 0, i});
    } else {
        // Codes, not names, for departments and professions; the name breaks ties.
        const QHash<QString, int> f = ranks(rows, &Employee::fName, coll), s = ranks(rows, &Employee::sName, coll),
                                  m = ranks(rows, &Employee::mName, coll);
        for (size_t i = 0; i < rows.size(); ++i) {
            const Employee &e = rows[i];
            // The order key comes first, then the ranks of fName, sName and mName, in that order.
            keyed.push_back({keyOf(e), f.value(e.fName), s.value(e.sName), m.value(e.mName), i});
        }
    }
    // stable_sort keeps rows that tie on every field in the order load returned them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return std::tie(a.key, a.f, a.s, a.m) < std::tie(b.key, b.f, b.s, b.m);
    });
    std::vector<Employee> sorted;
    sorted.reserve(rows.size());
    // Rows are moved, not copied, into the new order before the vector is replaced.
    for (const Keyed &k : keyed)
        sorted.push_back(std::move(rows[k.index]));
    rows = std::move(sorted);
}

int quickSearch(const std::vector<Employee> &rows, const QString &text)
{
    const QString t = text.trimmed();
    // An empty list gives -1 even for empty text; empty text on a non-empty list gives the first
    // row.
    if (rows.empty())
        return -1;
    if (t.isEmpty())
        return 0;
    // The first row whose fName starts with the text, ignoring case, wins.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].fName.startsWith(t, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

int findFirst(const std::vector<Employee> &rows, SearchMode mode, const QString &value)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const Employee &e = rows[i];
        // Surname matches a prefix of fName, TabNumber the whole tabnReal ignoring case, and any
        // other mode the department code; a non-numeric value gives 0 from toInt and so matches
        // department 0.
        const bool hit = mode == SearchMode::Surname     ? e.fName.startsWith(value, Qt::CaseInsensitive)
                         : mode == SearchMode::TabNumber ? e.tabnReal.compare(value, Qt::CaseInsensitive) == 0
                                                         : e.departmentId == value.toInt();
        if (hit)
            return int(i);
    }
    return -1;
}

int findNext(const std::vector<Employee> &rows, SearchMode mode, const QString &value, int current)
{
    const QString upper = value.toUpper();
    // The search starts just after current; a negative current starts at row 0, and a current on
    // the last row returns -1 without wrapping.
    for (size_t i = size_t(std::max(current + 1, 0)); i < rows.size(); ++i) {
        const Employee &e = rows[i];
        // Unlike findFirst, surname matching compares uppercased strings, and a personnel number
        // must match exactly, case included.
        const bool hit = mode == SearchMode::Surname     ? e.fName.toUpper().startsWith(upper)
                         : mode == SearchMode::TabNumber ? e.tabnReal == value
                                                         : e.departmentId == value.toInt();
        if (hit)
            return int(i);
    }
    return -1;
}

} // namespace tabu::personnel
