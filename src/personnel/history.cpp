/*
 * Keeps an employee's service history (PERS_HISTORY) and the actions that follow from it: adding
 * rows, closing the previous one, dismissal, and copying the last position or the dismissed type
 * onto the employee. Writes go to the `vorta` database first and commit there, then to the
 * timesheet database. A failure in the second step is reported as a `UserError` saying the first
 * step was done. `rows` returns the history ordered by start date and code, so `back()` is the
 * latest row, and `add`, `dismiss` and the two checks before `applyPosition` and
 * `assignDismissedType` all rely on that. Viewing needs right 'V', checked when the service is
 * built, and every change needs right 'K'.
 */
#include "personnel/personnel.h"

#include "base/collator.h"
#include "base/errors.h"

#include <QCollator>

#include <algorithm>
#include <exception>

namespace tabu::personnel {

namespace {

// The database name used in the messages about a half-done change.
const QString kAccessName = QStringLiteral("\"ВОРТА\"");

// An absent value is written as an integer NULL, so clearing a department, position or reason
// clears the column.
void bindOpt(db::Query &q, const QString &name, const std::optional<int> &v)
{
    if (v)
        q.bind(name, *v);
    else
        q.bindNull(name, QMetaType::Int);
}

// A `UserError` keeps its own text. Any other exception contributes `what()`, read as UTF-8 by
// `fromStdString`.
QString errorText(const std::exception &e)
{
    if (auto *u = dynamic_cast<const UserError *>(&e))
        return u->text();
    return QString::fromStdString(e.what());
}

} // namespace

// Throws without right 'V', so a `ServiceHistory` object exists only for a keeper who may view.
ServiceHistory::ServiceHistory(core::Session &s, access::Procedures &procs) : s_(s), procs_(procs)
{
    if (!s_.keeper.hasRight(u'V'))
        throw UserError(QStringLiteral("Недостаточно прав для просмотра справочника сотрудников!"));
}

bool ServiceHistory::canEdit() const
{
    return s_.keeper.hasRight(u'K');
}

void ServiceHistory::requireEdit() const
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения истории сотрудника!"));
}

// Optional columns that are NULL leave the field empty instead of 0. The sort by DATE_START then
// CODE puts rows with the same start in insertion order when the generator gives rising codes.
std::vector<HistoryRow> ServiceHistory::rows(int userId)
{
    // With `fullDepartmentNames`, a department lacking a full name still shows its short name.
    const QString depName = s_.fullDepartmentNames ? QStringLiteral("coalesce(d.FULL_NAME, d.NAME)")
                                                   : QStringLiteral("d.NAME");
    db::Query q(*s_.vorta,
                QStringLiteral("select h.CODE, h.USER_ID, h.DEPARTMENT_ID, h.PROFESSION_ID, h.DATE_START, h.DATE_END,"
                               " h.REASON, h.NAKAZ, h.PLANT_ID, ")
                    + depName
                    + QStringLiteral(", j.NAME\nfrom PERS_HISTORY h\n"
                                     "left join DEPARTMENT d on d.CODE = h.DEPARTMENT_ID\n"
                                     "left join PROFESSION j on j.PROFESSION_ID = h.PROFESSION_ID\n"
                                     "where h.USER_ID = :pID\norder by h.DATE_START, h.CODE"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    std::vector<HistoryRow> out;
    while (q.next()) {
        HistoryRow r;
        r.code = int(q.integer(0));
        r.userId = int(q.integer(1));
        if (!q.isNull(2))
            r.department = int(q.integer(2));
        if (!q.isNull(3))
            r.profession = int(q.integer(3));
        r.start = q.moment(4);
        r.end = q.moment(5);
        if (!q.isNull(6))
            r.reason = int(q.integer(6));
        r.order = q.text(7);
        if (!q.isNull(8))
            r.plant = int(q.integer(8));
        r.departmentName = q.text(9);
        r.professionName = q.text(10);
        out.push_back(r);
    }
    return out;
}

// Copies PLANT_ID from the row's department onto the history row. Nothing happens when plants are
// not used or the row has no department.
void ServiceHistory::plantToRow(const HistoryRow &row)
{
    if (!s_.plantsKnown || !row.department)
        return;
    db::Query(*s_.vorta, QStringLiteral("update PERS_HISTORY set PLANT_ID =\n(select PLANT_ID from DEPARTMENT d where "
                                        "d.CODE=:Dep)\nwhere CODE=:HCd"))
        .bind(QStringLiteral(":Dep"), *row.department)
        .bind(QStringLiteral(":HCd"), row.code)
        .exec();
}

// `given.code` is ignored: the key always comes from the GEN_HISTORY generator.
int ServiceHistory::add(const HistoryRow &given)
{
    requireEdit();
    if (!given.start)
        throw UserError(QStringLiteral("Укажите дату начала!"));
    db::Database &v = *s_.vorta;
    db::Transaction t(v);
    HistoryRow row = given;
    // The key is drawn inside the transaction, so a failed insert leaves no history row behind.
    row.code = procs_.GetIdObject(QStringLiteral("GEN_HISTORY"));
    db::Query q(v, QStringLiteral("insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, PROFESSION_ID, DATE_START,"
                                  " DATE_END, REASON, NAKAZ)\nvalues (:pC, :pID, :pDep, :pJob, :pD1, :pD2, :pR, :pN)"));
    q.bind(QStringLiteral(":pC"), row.code).bind(QStringLiteral(":pID"), row.userId);
    bindOpt(q, QStringLiteral(":pDep"), row.department);
    bindOpt(q, QStringLiteral(":pJob"), row.profession);
    q.bind(QStringLiteral(":pD1"), row.start).bind(QStringLiteral(":pD2"), row.end);
    bindOpt(q, QStringLiteral(":pR"), row.reason);
    q.bindText(QStringLiteral(":pN"), row.order, 50).exec();
    // The insert does not write PLANT_ID, so it is filled from the department here.
    plantToRow(row);
    // The previous position ends the day before the new last one starts, when still open.
    const std::vector<HistoryRow> all = rows(row.userId);
    // The history is read again after the insert, so "last" is the latest-starting row. That need
    // not be the row just added.
    if (all.size() >= 2) {
        const HistoryRow &last = all.back();
        const HistoryRow &prev = all[all.size() - 2];
        // Only an open previous row is closed. One with an end date keeps it.
        if (!prev.end && last.start) {
            // A last row starting on day 10 closes the previous one on day 9.
            Moment end = last.start->startOfDay().addDays(-1);
            // When both rows start on day 10, day 9 would precede the previous row's start, so it
            // ends on day 10 instead.
            if (prev.start && end < *prev.start)
                end = prev.start->startOfDay(); // never before the row's own start
            db::Query(v, QStringLiteral("update PERS_HISTORY set DATE_END = :pD where CODE = :pC"))
                .bind(QStringLiteral(":pD"), end)
                .bind(QStringLiteral(":pC"), prev.code)
                .exec();
            plantToRow(prev);
        }
    }
    t.commit();
    return row.code;
}

// Writes every editable column from `row`. USER_ID and PLANT_ID are not in the statement; PLANT_ID
// is refreshed afterwards by `plantToRow`.
void ServiceHistory::update(const HistoryRow &row)
{
    requireEdit();
    db::Transaction t(*s_.vorta);
    db::Query q(*s_.vorta,
                QStringLiteral("update PERS_HISTORY set DEPARTMENT_ID = :pDep, PROFESSION_ID = :pJob,"
                               " DATE_START = :pD1, DATE_END = :pD2, REASON = :pR, NAKAZ = :pN\nwhere CODE = :pC"));
    bindOpt(q, QStringLiteral(":pDep"), row.department);
    bindOpt(q, QStringLiteral(":pJob"), row.profession);
    q.bind(QStringLiteral(":pD1"), row.start).bind(QStringLiteral(":pD2"), row.end);
    bindOpt(q, QStringLiteral(":pR"), row.reason);
    q.bindText(QStringLiteral(":pN"), row.order, 50).bind(QStringLiteral(":pC"), row.code).exec();
    plantToRow(row);
    t.commit();
}

// Deletes the single history row. No neighbouring row is reopened or adjusted.
void ServiceHistory::remove(int code)
{
    requireEdit();
    db::Query(*s_.vorta, QStringLiteral("delete from PERS_HISTORY where CODE = :pC"))
        .bind(QStringLiteral(":pC"), code)
        .exec();
}

// Reopens a row by clearing its end date. Nothing else is changed.
void ServiceHistory::clearEnd(int code)
{
    requireEdit();
    db::Query(*s_.vorta, QStringLiteral("update PERS_HISTORY set DATE_END = null where CODE = :pC"))
        .bind(QStringLiteral(":pC"), code)
        .exec();
}

// Closes the last history row with the dismissal reason, changes the user type and expires the
// card in `vorta`, then cleans the timesheet tables. `DismissalResult` tells the caller which of
// these applied.
DismissalResult ServiceHistory::dismiss(const Employee &e, Moment date)
{
    requireEdit();
    // Only the day of `date` matters. Every comparison and written date below uses its start.
    const Moment d = date.startOfDay();
    const int fired = s_.params.dismissedUserType;
    const std::vector<HistoryRow> hist = rows(e.userId);
    DismissalResult res;
    // The end date normally equals the dismissal day.
    res.lastRowEnd = d;
    // If the last row starts after the dismissal day, it ends on its own start day instead, so its
    // end is never before its start.
    if (!hist.empty() && hist.back().start && hist.back().start->startOfDay() > d)
        res.lastRowEnd = hist.back().start->startOfDay();
    // Computed from the `Employee` passed in, not read from the database.
    res.typeChanged = e.userType != fired;
    // True for any positive card number, whether or not the type changes.
    res.cardExpired = e.card > 0;

    // The access-control database: history, user type, card.
    {
        db::Database &v = *s_.vorta;
        db::Transaction t(v);
        // Without history there is no row to close. The type and card changes below still run.
        if (!hist.empty())
            db::Query(v, QStringLiteral("update PERS_HISTORY set DATE_END = :pD, REASON = :pR where CODE = :pC"))
                .bind(QStringLiteral(":pD"), res.lastRowEnd)
                .bind(QStringLiteral(":pR"), kReasonDismissal)
                .bind(QStringLiteral(":pC"), hist.back().code)
                .exec();
        // An employee who already has the dismissed type keeps his rows in PERSONNEL and CLITAB
        // unchanged here.
        if (res.typeChanged) {
            db::Query(v, QStringLiteral("update PERSONNEL set CLI_KIND=:pTp\nwhere USER_ID=:pID"))
                .bind(QStringLiteral(":pTp"), fired)
                .bind(QStringLiteral(":pID"), e.userId)
                .exec();
            // OFF_KD is set to NULL together with the card's type.
            if (e.card > 0)
                db::Query(v, QStringLiteral("update CLITAB set\nCLI_KIND=:pTp,\nOFF_KD=:pOff\nwhere N=:pN"))
                    .bind(QStringLiteral(":pTp"), fired)
                    .bindNull(QStringLiteral(":pOff"), QMetaType::Int)
                    .bind(QStringLiteral(":pN"), e.card)
                    .exec();
        }
        if (e.card > 0) {
            // The card stops opening doors at noon of the day after the last day.
            db::Query(v, QStringLiteral("delete from CLI_EXPIRE\nwhere CLI_N=:pN"))
                .bind(QStringLiteral(":pN"), e.card)
                .exec();
            // The expiry is the end date plus one day and 12 hours: a last day of day 10 gives
            // noon of day 11.
            db::Query(v, QStringLiteral("insert into CLI_EXPIRE (CLI_N, EXPDATETIME)\nvalues (:pN, :pDat)"))
                .bind(QStringLiteral(":pN"), e.card)
                .bind(QStringLiteral(":pDat"), res.lastRowEnd.addDays(1) + Duration::hours(12))
                .exec();
            // Adds a DBCMDS row with the card number and constant values 3 and 2.
            db::Query(v, QStringLiteral("insert into DBCMDS (TABN, RECN, ACT)\nvalues (3, :pN, 2)"))
                .bind(QStringLiteral(":pN"), e.card)
                .exec();
        }
        t.commit();
    }

    // The timesheet database: the mirrored type and everything planned or counted after the date.
    try {
        // This block runs only after the `vorta` commit, so a failure here leaves the dismissal
        // written there and not in the timesheet.
        db::Database &tab = *s_.timesheet;
        db::Transaction t(tab);
        if (res.typeChanged)
            db::Query(tab, QStringLiteral("update TABU_PERSONNEL set CLI_KIND=:pTp\nwhere USER_ID=:pID"))
                .bind(QStringLiteral(":pTp"), fired)
                .bind(QStringLiteral(":pID"), e.userId)
                .exec();
        // Tables of later parts of the program are cleaned where they exist.
        struct Cleanup {
            const char16_t *table, *sql;
        };
        // TABU_CLIINGR loses every membership. The date-bound tables lose only records after the
        // dismissal day, which is kept.
        static const Cleanup cleanups[] = {
            {u"TABU_TSHEETDAYS", u"delete from TABU_TSHEETDAYS\nwhere (USER_ID=:pID) and (DAT>:pDt)"},
            {u"TABU_ERRDIARY", u"delete from TABU_ERRDIARY\nwhere (USER_ID=:pID) and (DAT>:pDt)"},
            {u"TABU_GRAPHS", u"delete from TABU_GRAPHS\nwhere (USER_ID=:pID) and (MON>:pDt)"},
            {u"TABU_CLIINGR", u"delete from TABU_CLIINGR\nwhere USER_ID=:pID"},
            // A membership that would only begin after the dismissal is dropped rather
            // than given an end before its start; the open ones end on the date.
            {u"TABU_CLIINBRIG",
             u"delete from TABU_CLIINBRIG\nwhere (USER_ID=:pID) and (DATE_END is null) and (DATE_START>:pDt)"},
            {u"TABU_CLIINBRIG",
             u"update TABU_CLIINBRIG set\nDATE_END=:pDt\nwhere (USER_ID=:pID) and (DATE_END is null)"},
        };
        // Each entry is run only when its table exists in the timesheet database. A missing table
        // is skipped without error.
        for (const Cleanup &c : cleanups) {
            if (!tab.tableExists(QString::fromUtf16(c.table)))
                continue;
            const QString sql = QString::fromUtf16(c.sql);
            db::Query q(tab, sql);
            q.bind(QStringLiteral(":pID"), e.userId);
            // Only statements that name :pDt get the date bound. The TABU_CLIINGR delete has no
            // date.
            if (sql.contains(u":pDt"))
                q.bind(QStringLiteral(":pDt"), d);
            q.exec();
        }
        t.commit();
    } catch (const std::exception &ex) {
        // Any exception from the timesheet step, including a missing connection error, is turned
        // into this message with the original text appended.
        throw UserError(QStringLiteral("Увольнение записано в базе данных ") + kAccessName
                        + QStringLiteral(", но не в базе данных табельного учета: ") + errorText(ex)
                        + QStringLiteral("\nПовторите увольнение сотрудника."));
    }
    return res;
}

// A missing department or position in the last row counts as 0. A last row with no department
// therefore differs from an employee with department 5. An empty history never differs.
bool ServiceHistory::positionDiffers(const Employee &e, const std::vector<HistoryRow> &rows) const
{
    if (rows.empty())
        return false;
    const HistoryRow &last = rows.back();
    return last.department.value_or(0) != e.departmentId || last.profession.value_or(0) != e.professionId;
}

// Writes the last row's department and position onto the employee, first in `vorta` and then in
// the timesheet.
void ServiceHistory::applyPosition(const Employee &e, const HistoryRow &last)
{
    requireEdit();
    // Missing values are written as 0, not NULL.
    const int dep = last.department.value_or(0), job = last.profession.value_or(0);
    {
        db::Transaction t(*s_.vorta);
        db::Query(*s_.vorta,
                  QStringLiteral("update PERSONNEL set\nDEPARTMENT_ID=:pDep,\nPROFESSION_ID=:pJob\nwhere USER_ID=:pID"))
            .bind(QStringLiteral(":pDep"), dep)
            .bind(QStringLiteral(":pJob"), job)
            .bind(QStringLiteral(":pID"), e.userId)
            .exec();
        // PLANT_ID follows the department through a subselect, done only when plants are used.
        if (s_.plantsKnown)
            db::Query(*s_.vorta, QStringLiteral("update PERSONNEL set PLANT_ID=\n(select PLANT_ID from DEPARTMENT "
                                                "where CODE=:pDep)\nwhere USER_ID=:pID"))
                .bind(QStringLiteral(":pDep"), dep)
                .bind(QStringLiteral(":pID"), e.userId)
                .exec();
        // The card stores the names, not the codes: `departmentName` and `professionName` as read
        // by `rows`, with lengths 255 and 100.
        if (e.card > 0)
            db::Query(*s_.vorta, QStringLiteral("update CLITAB set\nDEPAR=:pDep,\nJOB=:pJob\nwhere N=:pN"))
                .bindText(QStringLiteral(":pDep"), last.departmentName, 255)
                .bindText(QStringLiteral(":pJob"), last.professionName, 100)
                .bind(QStringLiteral(":pN"), e.card)
                .exec();
        t.commit();
    }
    // Runs without its own transaction after the `vorta` commit. A failure is reported with the
    // `vorta` part already done.
    try {
        db::Query(
            *s_.timesheet,
            QStringLiteral("update TABU_PERSONNEL set\nDEPARTMENT_ID=:pDep,\nPROFESSION_ID=:pJob\nwhere USER_ID=:pID"))
            .bind(QStringLiteral(":pDep"), dep)
            .bind(QStringLiteral(":pJob"), job)
            .bind(QStringLiteral(":pID"), e.userId)
            .exec();
    } catch (const std::exception &ex) {
        throw UserError(QStringLiteral("Положение сотрудника изменено в базе данных ") + kAccessName
                        + QStringLiteral(", но не в базе данных табельного учета: ") + errorText(ex));
    }
}

// True only when the last row has an end date, its reason is not dismissal (a missing reason
// counts as 0), and the employee does not yet have the dismissed type.
bool ServiceHistory::shouldAssignDismissedType(const Employee &e, const std::vector<HistoryRow> &rows) const
{
    if (rows.empty())
        return false;
    const HistoryRow &last = rows.back();
    return last.end && last.reason.value_or(0) != kReasonDismissal && e.userType != s_.params.dismissedUserType;
}

// Gives the dismissed type to the employee in both databases without closing any history row or
// touching the card's expiry.
void ServiceHistory::assignDismissedType(const Employee &e)
{
    requireEdit();
    const int fired = s_.params.dismissedUserType;
    {
        db::Transaction t(*s_.vorta);
        db::Query(*s_.vorta, QStringLiteral("update PERSONNEL set CLI_KIND=:pTp\nwhere USER_ID=:pID"))
            .bind(QStringLiteral(":pTp"), fired)
            .bind(QStringLiteral(":pID"), e.userId)
            .exec();
        // Reads the type's KIND_OPIS inside the transaction, so it is read in the same transaction
        // as the update below.
        if (e.card > 0) {
            // OFF_KD holds the type's description as the access-control system shows it.
            const QString text = db::Query(*s_.vorta,
                                           QStringLiteral("select KIND_OPIS\nfrom CLITYPES\nwhere CLI_KIND=:pTp"))
                                     .bind(QStringLiteral(":pTp"), fired)
                                     .scalar()
                                     .toString();
            db::Query q(*s_.vorta, QStringLiteral("update CLITAB set\nCLI_KIND=:pTp,\nOFF_KD=:pOff\nwhere N=:pN"));
            q.bind(QStringLiteral(":pTp"), fired);
            // A description that parses as a whole number, such as "12", is written as 12. Any
            // other text, such as a word, becomes NULL.
            bool numeric = false;
            const int off = text.toInt(&numeric);
            if (numeric)
                q.bind(QStringLiteral(":pOff"), off);
            else
                q.bindNull(QStringLiteral(":pOff"), QMetaType::Int);
            q.bind(QStringLiteral(":pN"), e.card).exec();
        }
        t.commit();
    }
    // A failure here leaves the `vorta` change committed and says so in the message.
    try {
        db::Query(*s_.timesheet, QStringLiteral("update TABU_PERSONNEL set CLI_KIND=:pTp\nwhere USER_ID=:pID"))
            .bind(QStringLiteral(":pTp"), fired)
            .bind(QStringLiteral(":pID"), e.userId)
            .exec();
    } catch (const std::exception &ex) {
        throw UserError(QStringLiteral("Тип пользователя изменен в базе данных ") + kAccessName
                        + QStringLiteral(", но не в базе данных табельного учета: ") + errorText(ex));
    }
}

// Reads KIND_OPIS for the configured dismissed type. An unknown type gives the text of an empty
// `QVariant`.
QString ServiceHistory::dismissedTypeName() const
{
    return db::Query(*s_.vorta, QStringLiteral("select KIND_OPIS\nfrom CLITYPES\nwhere CLI_KIND=:pTp"))
        .bind(QStringLiteral(":pTp"), s_.params.dismissedUserType)
        .scalar()
        .toString();
}

namespace {

// Each query must return the code in column 0 and the shown name in column 1.
std::vector<std::pair<int, QString>> sortedChoices(db::Database &db, const QString &sql)
{
    std::vector<std::pair<int, QString>> items;
    db::Query q(db, sql);
    q.exec();
    while (q.next())
        items.emplace_back(int(q.integer(0)), q.text(1));
    const QCollator coll = russianCollator();
    // `std::sort` is not stable, so entries with names that collate equal may come out in any
    // order.
    std::sort(items.begin(), items.end(),
              [&](const auto &a, const auto &b) { return coll.compare(a.second, b.second) < 0; });
    return items;
}

} // namespace

// Follows `fullDepartmentNames` like `rows`, so the choice list shows the same names as the
// history.
std::vector<std::pair<int, QString>> ServiceHistory::departmentChoices() const
{
    return sortedChoices(*s_.vorta, s_.fullDepartmentNames
                                        ? QStringLiteral("select CODE, coalesce(FULL_NAME, NAME) from DEPARTMENT")
                                        : QStringLiteral("select CODE, NAME from DEPARTMENT"));
}

// Position choices always use the short NAME.
std::vector<std::pair<int, QString>> ServiceHistory::professionChoices() const
{
    return sortedChoices(*s_.vorta, QStringLiteral("select PROFESSION_ID, NAME from PROFESSION"));
}

} // namespace tabu::personnel
