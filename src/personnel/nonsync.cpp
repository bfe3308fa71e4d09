/*
 * Keeps non-synchronised door groups in the timesheet database, with name and door mask in
 * TABU_NSGROUP and members in TABU_NSCLI, and pushes door masks onto cards in the access-control
 * database (vorta). Reading is open, and every changing method calls requireEdit first. A card
 * changes only through writeCard, which replaces its CLIDOORACCESS row and queues a DBCMDS row.
 * applyMask writes the group mask that way, and restorePositionMask writes the mask of the
 * employee's current staff position. Removal and replacement open the vorta transaction before the
 * timesheet one and commit in that same order; decodeNumberLines turns an import file into the
 * lines importNumbers looks up.
 */
#include "personnel/nonsync.h"

#include "access/doormask.h"
#include "base/collator.h"
#include "base/errors.h"
#include "db/database.h"
#include "db/generator.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace tabu::personnel {

namespace {

// Holds the upper half of Windows-1251 and is indexed by byte value minus 0x80: entry 0 is byte
// 0x80 and entry 127 is byte 0xFF, so every byte from 0x80 up has an entry.
const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0 ... 0xFF: А ... я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B,
    0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439,
    0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Decodes byte by byte into one QChar per byte, so the result has exactly as many characters as
// the input has bytes, and no byte is ever rejected.
QString fromCp1251(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes below 0x80 keep their value as the code point and the rest go through the table;
        // e.g. byte 0xC0 reads entry 0xC0 - 0x80 = 0x40, the first entry after the table's own
        // comment.
        out.append(b < 0x80 ? QChar(b) : QChar(kCp1251High[b - 0x80]));
    }
    return out;
}

} // namespace

// Returns the non-blank lines of an import file, with the line breaks removed.
QStringList decodeNumberLines(const QByteArray &bytes)
{
    QByteArray body = bytes;
    // A UTF-8 byte order mark is cut off first so it does not become part of the first number.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(body);
    // An invalid UTF-8 sequence anywhere sends the whole file to Windows-1251 decoding; one file
    // is never decoded partly one way and partly the other.
    if (utf8.hasError())
        text = fromCp1251(bytes);
    // Dropping CR before splitting on LF handles both line-end styles: "123\r\n456" gives "123"
    // and "456".
    text.remove(QLatin1Char('\r'));
    QStringList lines;
    // A trailing newline leaves an empty last piece, which the blank check drops along with lines
    // that hold only spaces.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}

void NonSyncService::requireEdit() const
{
    // Needs right N, as read by canEdit; every changing method calls this before touching either
    // database.
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения несинхронизируемых групп!"));
}

int NonSyncService::smallestDoor()
{
    // The lowest door number in vorta's DOORSTAB is the origin that both encoding and decoding
    // measure door positions from, so if it changes, the door positions read from stored masks
    // change with it.
    return db::Query(*s_.vorta, QStringLiteral("select min(N) from DOORSTAB")).scalar().toInt();
}

std::vector<NonSyncGroup> NonSyncService::groups()
{
    std::vector<NonSyncGroup> out;
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAME, DOORS\nfrom TABU_NSGROUP\norder by CODE"));
    q.exec();
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1), q.value(2).toByteArray()});
    const QCollator c = russianCollator();
    // The query's CODE order serves only as the tie-break: stable_sort then orders by name under
    // the Russian collator, so groups whose names collate equal stay in ascending code order.
    std::stable_sort(out.begin(), out.end(),
                     [&](const NonSyncGroup &a, const NonSyncGroup &b) { return c.compare(a.name, b.name) < 0; });
    return out;
}

QString NonSyncService::groupName(int code)
{
    return db::Query(*s_.timesheet, QStringLiteral("select NAME from TABU_NSGROUP where CODE = :c"))
        .bind(QStringLiteral(":c"), code)
        .scalar()
        .toString();
}

QSet<int> NonSyncService::groupDoors(int code)
{
    const QByteArray mask = db::Query(*s_.timesheet, QStringLiteral("select DOORS from TABU_NSGROUP where CODE = :c"))
                                .bind(QStringLiteral(":c"), code)
                                .scalar()
                                .toByteArray();
    QSet<int> out;
    const int n0 = smallestDoor();
    // Only doors in the directory can come back, so a mask bit for a door number the directory
    // lacks is never reported.
    for (const Door &d : doors())
        if (access::doorInMask(mask, n0, d.n))
            out.insert(d.n);
    return out;
}

std::vector<NonSyncMember> NonSyncService::members(int code)
{
    std::vector<NonSyncMember> out;
    // The left join keeps members that have no TABU_PERSONNEL row; their tabn is then empty.
    db::Query q(*s_.timesheet, QStringLiteral("select n.USER_ID, p.TABN_REAL\nfrom TABU_NSCLI n left join TABU_PERSONNEL p "
                                              "on p.USER_ID = n.USER_ID\nwhere n.COD_GR=:pgr\norder by p.TABN_REAL"));
    q.bind(QStringLiteral(":pgr"), code).exec();
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1), {}});
    // The list query is finished before the per-member lookups, and the name query is prepared
    // once, then rebound and finished for each member.
    q.finish();
    db::Query fio(*s_.vorta, QStringLiteral("select F_NAME, S_NAME, M_NAME\nfrom PERSONNEL\nwhere USER_ID=:pID"));
    for (NonSyncMember &m : out) {
        fio.bind(QStringLiteral(":pID"), m.userId).exec();
        if (fio.next())
            m.fio = (fio.text(0) + u' ' + fio.text(1) + u' ' + fio.text(2)).trimmed();
        fio.finish();
    }
    return out;
}

std::vector<std::pair<int, QString>> NonSyncService::personnelNumbers()
{
    std::vector<std::pair<int, QString>> out;
    db::Query q(*s_.timesheet, QStringLiteral("select USER_ID, TABN_REAL from TABU_PERSONNEL order by TABN_REAL"));
    q.exec();
    while (q.next())
        out.emplace_back(int(q.integer(0)), q.text(1));
    return out;
}

int NonSyncService::saveGroup(int code, const QString &name, const QSet<int> &doors)
{
    requireEdit();
    if (name.trimmed().isEmpty())
        throw UserError(QStringLiteral("Наименование группы не может быть пустым!"));
    // The mask is built before the transaction opens, from doors placed relative to
    // smallestDoor(), into kGroupDoorMaskLength bytes.
    const QByteArray mask = access::encodeDoorMask(doors.values(), smallestDoor(), kGroupDoorMaskLength);
    db::Database &t = *s_.timesheet;
    db::Transaction tr(t);
    // Code 0 means a new group: its code comes from the TABU_GEN_NSGROUP generator inside the same
    // transaction and is what the caller gets back; any other code updates that row in place.
    if (code == 0) {
        code = db::GetGenValue(t, QStringLiteral("TABU_GEN_NSGROUP"));
        db::Query(t, QStringLiteral("insert into TABU_NSGROUP (CODE, NAME, DOORS) values (:c, :n, :d)"))
            .bind(QStringLiteral(":c"), code)
            .bind(QStringLiteral(":n"), name)
            .bind(QStringLiteral(":d"), mask)
            .exec();
    } else {
        db::Query(t, QStringLiteral("update TABU_NSGROUP set NAME = :n, DOORS = :d where CODE = :c"))
            .bind(QStringLiteral(":c"), code)
            .bind(QStringLiteral(":n"), name)
            .bind(QStringLiteral(":d"), mask)
            .exec();
    }
    tr.commit();
    return code;
}

void NonSyncService::writeCard(int card, const QByteArray &mask)
{
    db::Database &v = *s_.vorta;
    // Delete then insert leaves exactly one access row for the card, whether or not it had one
    // before.
    db::Query(v, QStringLiteral("delete from CLIDOORACCESS\nwhere CLI_N=:pN")).bind(QStringLiteral(":pN"), card).exec();
    db::Query(v, QStringLiteral("insert into CLIDOORACCESS (CLI_N, DOORS)\nvalues (:pN, :pDoors)"))
        .bind(QStringLiteral(":pN"), card)
        .bind(QStringLiteral(":pDoors"), mask)
        .exec();
    // The server reloads the card on this command. Its failure fails the whole change:
    // a card whose new row the server never picks up would report an update that did
    // not happen.
    db::Query(v, QStringLiteral("insert into DBCMDS (TABN, RECN, ACT)\nvalues (3, :pN, 2)"))
        .bind(QStringLiteral(":pN"), card)
        .exec();
}

void NonSyncService::restorePositionMask(int userId)
{
    db::Database &v = *s_.vorta;
    // Only history rows valid today count: started on or before today, and either open-ended or
    // ending today or later.
    const Moment today = s_.clock->today();
    db::Query h(v, QStringLiteral("select DEPARTMENT_ID, PROFESSION_ID\nfrom PERS_HISTORY\nwhere (USER_ID=:pID) and "
                                  "(DATE_START<=:pD1) and ((DATE_END is null) or (DATE_END>=:pD2))\norder by DATE_START"));
    h.bind(QStringLiteral(":pID"), userId).bind(QStringLiteral(":pD1"), today).bind(QStringLiteral(":pD2"), today).exec();
    bool found = false;
    int dep = 0, job = 0;
    // Each row overwrites dep and job, so with rows in DATE_START order the one that started last
    // wins; e.g. an earlier open row and a later transfer row, both valid, resolve to the
    // transfer's position.
    while (h.next()) {
        found = true;
        dep = int(h.integer(0));
        job = int(h.integer(1));
    }
    h.finish();
    // With no current position nothing is written and the card keeps whatever mask it has.
    if (!found)
        return;
    db::Query st(v, QStringLiteral("select Level_KD, DOORS\nfrom STATE\nwhere (COD_Dep=:pDep) and (PROFESSION_ID=:pJob)"));
    st.bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pJob"), job).exec();
    // Only the first STATE row for the department and profession is used, and only its DOORS
    // column; with no staff-position row the card is left untouched.
    if (!st.next())
        return;
    const QByteArray mask = st.value(1).toByteArray();
    st.finish();
    const int card = db::Query(v, QStringLiteral("select CLI_N from PERSONNEL where USER_ID=:pID"))
                         .bind(QStringLiteral(":pID"), userId)
                         .scalar()
                         .toInt();
    // A card number of zero or less skips the write.
    if (card > 0)
        writeCard(card, mask);
}

bool NonSyncService::removeGroup(int code, Interaction &ui)
{
    requireEdit();
    // Declining returns false before anything is read or written.
    if (!ui.confirm(QStringLiteral("Удалить группу?")))
        return false;
    // Members are collected, and the query finished, before either transaction opens.
    QList<int> users;
    db::Query q(*s_.timesheet, QStringLiteral("select USER_ID from TABU_NSCLI where COD_GR = :c"));
    q.bind(QStringLiteral(":c"), code).exec();
    while (q.next())
        users << int(q.integer(0));
    q.finish();
    // The cards first, in one transaction; the group rows go only when they are written.
    db::Transaction tv(*s_.vorta);
    // Each member's card goes back to its current staff-position mask; members with no current
    // position or no card are passed over inside restorePositionMask.
    for (int u : users)
        restorePositionMask(u);
    db::Transaction tt(*s_.timesheet);
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_NSCLI where COD_GR = :c")).bind(QStringLiteral(":c"), code).exec();
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_NSGROUP where CODE = :c")).bind(QStringLiteral(":c"), code).exec();
    tv.commit();
    tt.commit();
    return true;
}

void NonSyncService::addMember(int code, int userId)
{
    requireEdit();
    // No card is written here: the new member's card gets the group mask only when applyMask runs.
    db::Query(*s_.timesheet, QStringLiteral("insert into TABU_NSCLI (COD_GR, USER_ID)\nvalues (:pGr, :pID)"))
        .bind(QStringLiteral(":pGr"), code)
        .bind(QStringLiteral(":pID"), userId)
        .exec();
}

void NonSyncService::replaceMember(int code, int userId, int newUserId)
{
    requireEdit();
    // The same employee on both sides means nothing to do, and neither database is written.
    if (newUserId == userId)
        return;
    // The employee who leaves the group gets his staff-position mask back, as on removal;
    // otherwise his card would keep the group's doors with nothing to show it.
    db::Transaction tv(*s_.vorta);
    restorePositionMask(userId);
    db::Transaction tt(*s_.timesheet);
    // Only this group's row moves to the new employee; any rows the leaving employee has in other
    // groups stay.
    db::Query(*s_.timesheet, QStringLiteral("update TABU_NSCLI set USER_ID = :pNew\n"
                                            "where (COD_GR = :pGr) and (USER_ID = :pID)"))
        .bind(QStringLiteral(":pNew"), newUserId)
        .bind(QStringLiteral(":pGr"), code)
        .bind(QStringLiteral(":pID"), userId)
        .exec();
    tv.commit();
    tt.commit();
}

bool NonSyncService::removeMember(int code, int userId, Interaction &ui)
{
    requireEdit();
    if (!ui.confirm(QStringLiteral("Удалить сотрудника из группы?")))
        return false;
    db::Transaction tv(*s_.vorta);
    restorePositionMask(userId);
    db::Transaction tt(*s_.timesheet);
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_NSCLI where (COD_GR = :c) and (USER_ID = :u)"))
        .bind(QStringLiteral(":c"), code)
        .bind(QStringLiteral(":u"), userId)
        .exec();
    tv.commit();
    tt.commit();
    return true;
}

int NonSyncService::applyMask(int code, const QSet<int> &doors, Interaction &ui,
                              const std::function<void(int, int)> &progress)
{
    requireEdit();
    // A code of zero or less means no group is chosen, and the user is told so before any
    // question.
    if (code <= 0)
        throw UserError(kChooseGroup);
    const QString name = groupName(code);
    if (!ui.confirm(QStringLiteral("Обновить группе \"") + name + QStringLiteral("\" маску проходов?")))
        return -1;
    // Built from the doors passed in, not read from TABU_NSGROUP, so an unsaved change to the set
    // still reaches the cards.
    const QByteArray mask = access::encodeDoorMask(doors.values(), smallestDoor(), kGroupDoorMaskLength);
    QList<int> users;
    {
        db::Query q(*s_.timesheet, QStringLiteral("select USER_ID from TABU_NSCLI where COD_GR = :c"));
        q.bind(QStringLiteral(":c"), code).exec();
        while (q.next())
            users << int(q.integer(0));
    }
    db::Database &v = *s_.vorta;
    db::Query card(v, QStringLiteral("select CLI_N from PERSONNEL where USER_ID=:pID"));
    int written = 0, done = 0;
    const int total = int(users.size());
    // Progress is (0, total) before the first card and then follows each member, counted whether
    // or not it had a card; e.g. three members, one without a card, give (0,3), (1,3), (2,3),
    // (3,3) and a return of 2.
    if (progress)
        progress(0, total);
    db::Transaction t(v);
    for (int u : users) {
        card.bind(QStringLiteral(":pID"), u).exec();
        // No PERSONNEL row, or a card number of zero or less, skips the member: it counts as done
        // but not as written.
        const int n = card.next() ? card.value(0).toInt() : 0;
        card.finish();
        if (n > 0) {
            writeCard(n, mask);
            ++written;
        }
        if (progress)
            progress(++done, total);
    }
    t.commit();
    // Reached only after the commit; an exception from any write skips this message.
    ui.inform(kUpdateDone);
    return written;
}

ImportResult NonSyncService::importNumbers(int code, const QString &path, Interaction &ui)
{
    requireEdit();
    if (code <= 0)
        throw UserError(kChooseGroup);
    QFile f(path);
    // A missing file and one that cannot be opened give the same message.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        throw UserError(kFileNotFound);
    const QStringList lines = decodeNumberLines(f.readAll());
    const QString thisGroup = groupName(code);
    db::Database &t = *s_.timesheet;

    // Everything is decided, and every question asked, before anything is written.
    ImportResult res;
    QList<int> toAdd;      // in no group yet
    QList<int> toTransfer; // moved here from another group
    // Stops an employee reached twice in the file from being handled twice; only the first line
    // for that employee is acted on.
    QSet<int> seen;
    db::Query find(t, QStringLiteral("select USER_ID from TABU_PERSONNEL where TABN_REAL = :pTabn"));
    db::Query inGroup(t, QStringLiteral("select g.NAME, c.COD_GR\nfrom TABU_NSCLI c inner join TABU_NSGROUP g on c.COD_GR = "
                                        "g.CODE\nwhere c.USER_ID = :pID"));
    for (const QString &number : lines) {
        find.bind(QStringLiteral(":pTabn"), number).exec();
        // An unknown number becomes an error and the rest of the file still goes on; the errors
        // are returned, not shown here.
        if (!find.next()) {
            find.finish();
            res.errors << QStringLiteral("Сотрудник с табельным номером ") + number + QStringLiteral(" не найден в системе!");
            continue;
        }
        const int user = int(find.integer(0));
        find.finish();
        if (seen.contains(user))
            continue;
        seen.insert(user);
        inGroup.bind(QStringLiteral(":pID"), user).exec();
        bool here = false;
        QString other;
        bool any = false;
        // An employee may have rows in several groups: here marks membership in this group, and
        // other keeps the name of the first other group found, for the question.
        while (inGroup.next()) {
            any = true;
            if (inGroup.integer(1) == code)
                here = true;
            else if (other.isEmpty())
                other = inGroup.text(0);
        }
        inGroup.finish();
        // Three outcomes: in no group means add; already in this group means nothing; only in
        // other groups means a question, where only Yes moves him and No leaves him as he is with
        // no error.
        if (!any)
            toAdd << user;
        else if (!here && ui.confirm(QStringLiteral("Сотрудник с табельным номером \"") + number +
                                     QStringLiteral(" уже входит в группу \"") + other +
                                     QStringLiteral("\". Перевести его в группу \"") + thisGroup + QStringLiteral("\"?")))
            toTransfer << user;
    }

    // No card is written by the import; imported members get the group mask only through
    // applyMask.
    db::Transaction tr(t);
    // A transferred employee loses every membership row, in all groups, before his insert, so
    // afterwards he belongs to this group alone.
    for (int u : toTransfer)
        db::Query(t, QStringLiteral("delete from TABU_NSCLI where USER_ID = :pID")).bind(QStringLiteral(":pID"), u).exec();
    db::Query ins(t, QStringLiteral("insert into TABU_NSCLI (COD_GR, USER_ID)\nvalues (:pGr, :pID)"));
    // Newcomers go in first, then transfers, through one prepared insert rebound for each
    // employee.
    for (int u : toAdd + toTransfer)
        ins.bind(QStringLiteral(":pGr"), code).bind(QStringLiteral(":pID"), u).exec();
    tr.commit();
    // Counts everyone inserted; e.g. two new employees and one accepted transfer give 3, while
    // unknown numbers appear only in errors.
    res.added = int(toAdd.size() + toTransfer.size());
    ui.inform(kLoadDone);
    return res;
}

} // namespace tabu::personnel
