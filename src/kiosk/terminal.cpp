/*
 * Reads from the two databases what a kiosk terminal needs at start-up: the access-control
 * server's name, this computer's terminal row, the level count, the door list with the terminal
 * door's level mask, the doors of its contour and whether mail settings exist. It also builds the
 * list of employees with an open registration at the terminal's door, the search list of persons
 * and a one-person registration check. Each function runs its own queries and keeps no state
 * between calls. Sorting by name is done in code with russianCollator.
 */
#include "kiosk/terminal.h"

#include "access/kioskprocs.h"
#include "base/collator.h"

#include <QHash>

#include <algorithm>

namespace tabu::kiosk {

QString readServerName(db::Database &vorta)
{
    // "order by N" makes the row with the lowest N the one returned; with no rows the result is an
    // empty string.
    db::Query q(vorta, QStringLiteral("select COMPNAME from COMPTAB order by N"));
    q.exec();
    return q.next() ? q.text(0).trimmed() : QString();
}

std::optional<Terminal> findTerminal(db::Database &tab, const QString &hostName)
{
    struct Row {
        Terminal t;
        QString comp;
    };
    std::vector<Row> rows;
    db::Query q(tab, QStringLiteral("select CODE, NAIM, COMP, SNS_N, CodKont, LEVEL_KD from TABU_TERMINAL"));
    q.exec();
    while (q.next()) {
        Row r;
        r.t.code = int(q.integer(0));
        r.t.name = q.text(1);
        r.comp = q.text(2);
        r.t.door = int(q.integer(3));
        // A NULL CodKont or LEVEL_KD becomes 0, which Terminal treats as no contour or no level.
        r.t.contour = q.isNull(4) ? 0 : int(q.integer(4));
        r.t.level = q.isNull(5) ? 0 : int(q.integer(5));
        rows.push_back(r);
    }
    // Names are ordered and computer names compared here, not by the database, which
    // folds and orders Latin letters only.
    const QCollator c = russianCollator();
    // A stable sort keeps query order among equal names, so when several rows share the computer
    // name, the one first by collated name is returned.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row &a, const Row &b) { return c.compare(a.t.name, b.t.name) < 0; });
    const QString host = hostName.trimmed().toUpper();
    // A blank host name matches nothing, not even a terminal whose COMP is blank.
    if (host.isEmpty())
        return std::nullopt;
    for (const Row &r : rows)
        if (r.comp.trimmed().toUpper() == host)
            return r.t;
    return std::nullopt;
}

QString terminalNotFoundText(const QString &hostName)
{
    return QStringLiteral("Компьютер ") + hostName + QStringLiteral(" НЕ найден в справочнике мобильных терминалов!")
           + QLatin1Char('\r') + QStringLiteral("Добавьте компьютер в справочник из программы \"Табулон\".");
}

int readLevelCount(db::Database &vorta)
{
    db::Query q(vorta, QStringLiteral("select VERFIELD2 from VERSIONTAB where SOFTNAME = 'Vorta'"));
    q.exec();
    // The value is trimmed and upper-cased, so " use256 " also gives 256; no row or any other
    // value gives 32.
    if (q.next() && q.text(0).trimmed().toUpper() == u"USE256")
        return 256;
    return 32;
}

DoorInfo readDoors(db::Database &vorta, int terminalDoor, int levelCount)
{
    DoorInfo d;
    d.access.levelCount = levelCount;
    db::Query q(vorta, QStringLiteral("select N, SNSN, ACC, LEVELS from DOORSTAB order by N"));
    q.exec();
    bool first = true;
    while (q.next()) {
        const int n = int(q.integer(0));
        d.doors << n;
        if (first) {
            // The lowest N is stored minus one, e.g. N = 1 gives firstDoor 0.
            d.access.firstDoor = n - 1;
            first = false;
        }
        // Only the first door whose SNSN equals the terminal's reader number sets the number and
        // mask. With no match, terminalDoorNumber stays 0 and the mask keeps its default.
        if (d.access.terminalDoorNumber == 0 && int(q.integer(1)) == terminalDoor) {
            d.access.terminalDoorNumber = n;
            d.access.levelMask = levelCount == 256 ? access::levelMaskFromLevels(q.value(3).toByteArray())
                                                   : access::levelMaskFromAcc(q.integer(2));
        }
    }
    return d;
}

QList<int> readContourDoors(db::Database &vorta, int contour)
{
    QList<int> out;
    db::Query q(vorta, QStringLiteral("select SNS_N from TABU_D_IN_KONT where COD_KONT = :pK order by SNS_N"));
    q.bind(QStringLiteral(":pK"), contour).exec();
    while (q.next())
        out << int(q.integer(0));
    return out;
}

bool hasMailSettings(db::Database &tab)
{
    db::Query q(tab, QStringLiteral("select count(*) from TABU_SMTP_PARAM"));
    return q.scalar().toInt() > 0;
}

QList<RegisteredRow> registeredEmployees(db::Database &tab, db::Database &vorta, int terminalDoor)
{
    QList<RegisteredRow> rows;
    QList<int> deps;
    db::Query q(tab, QStringLiteral("select i.USER_ID, i.DATA_REG, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN_REAL, "
                                    "p.DEPARTMENT_ID\n"
                                    "from TABU_IN_TERMINAL i left join TABU_PERSONNEL p on p.USER_ID = i.USER_ID\n"
                                    "where i.POBJ_N = :pDoor\norder by i.DATA_REG, i.USER_ID"));
    q.bind(QStringLiteral(":pDoor"), terminalDoor).exec();
    while (q.next()) {
        RegisteredRow r;
        r.userId = int(q.integer(0));
        // A NULL DATA_REG becomes a default Moment.
        r.registered = q.moment(1).value_or(Moment());
        r.fullName = (q.text(2).trimmed() + u' ' + q.text(3).trimmed() + u' ' + q.text(4).trimmed()).trimmed();
        r.tabNumber = q.text(5);
        rows << r;
        // deps runs parallel to rows, index for index; a NULL department becomes 0 and is skipped
        // below, leaving the department empty.
        deps << (q.isNull(6) ? 0 : int(q.integer(6)));
    }
    QHash<int, QString> names;
    db::Query d(vorta, QStringLiteral("select NAME from DEPARTMENT where CODE = :pCode"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (deps[i] == 0)
            continue;
        // Each department code is queried once and cached, so ten employees of one department cost
        // one query; the one prepared query is rebound for each code.
        if (!names.contains(deps[i])) {
            d.bind(QStringLiteral(":pCode"), deps[i]);
            names.insert(deps[i], d.scalar().toString());
        }
        rows[i].department = names.value(deps[i]);
    }
    return rows;
}

QList<Person> searchPersons(db::Database &vorta)
{
    struct P {
        Person p;
        QString f, s;
    };
    std::vector<P> all;
    db::Query q(vorta, QStringLiteral("select USER_ID, F_NAME, S_NAME, M_NAME from PERSONNEL"));
    q.exec();
    while (q.next()) {
        P x;
        x.p.userId = int(q.integer(0));
        x.f = q.text(1).trimmed();
        x.s = q.text(2).trimmed();
        x.p.fullName = (x.f + u' ' + x.s + u' ' + q.text(3).trimmed()).trimmed();
        all.push_back(x);
    }
    const QCollator c = russianCollator();
    // Orders by F_NAME, then S_NAME, both collated. Equal pairs keep query order.
    std::stable_sort(all.begin(), all.end(), [&](const P &a, const P &b) {
        const int r = c.compare(a.f, b.f);
        return r != 0 ? r < 0 : c.compare(a.s, b.s) < 0;
    });
    QList<Person> out;
    for (const P &x : all)
        out << x.p;
    return out;
}

bool isRegistered(db::Database &tab, int userId, int terminalDoor)
{
    db::Query q(tab, QStringLiteral("select count(*) from TABU_IN_TERMINAL where USER_ID = :pU and POBJ_N = :pDoor"));
    q.bind(QStringLiteral(":pU"), userId).bind(QStringLiteral(":pDoor"), terminalDoor);
    // Any count above zero gives true, so duplicate rows still count as registered.
    return q.scalar().toInt() > 0;
}

} // namespace tabu::kiosk
