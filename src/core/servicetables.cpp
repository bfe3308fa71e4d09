#include "core/servicetables.h"

#include "base/collator.h"
#include "base/errors.h"
#include "core/protocol.h"

#include <algorithm>
#include <map>

namespace tabu::core {

const std::vector<ServiceTable> &serviceTables()
{
    static const std::vector<ServiceTable> tables = {
        {QStringLiteral("TABU_DEPCH"), false},
        {QStringLiteral("TABU_TEMP"), false},
        {QStringLiteral("TABU_TABCALC"), false},
        {QStringLiteral("TABU_BUFER"), false},
        {QStringLiteral("TABU_TSheetInWork"), false},
        {QStringLiteral("DEPCH"), true},
    };
    return tables;
}

std::vector<WorkingTimekeeper> ServiceTables::workingTimekeepers()
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, DT, COD_EVENT, NickName, OPERATOR\nfrom TABU_TKeeping\n"
                                              "where (DT > :pDt) and (COD_EVENT in (7,8))\norder by NickName, CODE"));
    q.bind(QStringLiteral(":pDt"), s_.clock->now() - Duration::hours(6)).exec();
    struct Trail {
        qint64 firstCode = 0;
        QString firstName;
        qint64 lastCode = 0;
        int lastEvent = 0;
    };
    std::map<QString, Trail> byNick;
    while (q.next()) {
        const qint64 code = q.integer(0);
        auto [it, fresh] = byNick.try_emplace(q.text(3));
        Trail &t = it->second;
        if (fresh || code < t.firstCode) {
            t.firstCode = code;
            t.firstName = q.text(4);
        }
        if (fresh || code > t.lastCode) {
            t.lastCode = code;
            t.lastEvent = int(q.integer(2));
        }
    }
    std::vector<WorkingTimekeeper> out;
    for (const auto &[nick, t] : byNick)
        if (t.lastEvent == event::kLogin)
            out.push_back({nick, t.firstName});
    const QCollator c = russianCollator();
    std::sort(out.begin(), out.end(), [&](const WorkingTimekeeper &a, const WorkingTimekeeper &b) {
        const int r = c.compare(a.nick, b.nick);
        return r != 0 ? r < 0 : a.nick < b.nick;
    });
    return out;
}

bool ServiceTables::clean(Interaction &ui)
{
    if (!s_.keeper.isAdministrator())
        throw UserError(QStringLiteral("Недостаточно прав для очистки служебных таблиц!"));
    if (!ui.confirm(kServiceCleanupQuestion))
        return false;

    db::Database &tab = *s_.timesheet;
    db::Transaction t(tab);
    try {
        for (const ServiceTable &st : serviceTables()) {
            // A table this database does not have yet (later subsystems add it) is skipped.
            if (st.accessControl || !tab.tableExists(st.name))
                continue;
            // A failed statement undoes only itself, so that what was deleted before it
            // can still be committed (a server refuses anything after a failure in the
            // same transaction).
            db::Transaction step(tab);
            tab.exec(QStringLiteral("delete from ") + st.name);
            step.commit();
        }
        // The timesheet deletions are committed before the access-control database is
        // touched: both connections may lead to one SQLite file, whose write lock the
        // open transaction would hold against the other connection.
        t.commit();
        for (const ServiceTable &st : serviceTables())
            if (st.accessControl && s_.vorta->tableExists(st.name))
                s_.vorta->exec(QStringLiteral("delete from ") + st.name);
        Protocol(tab, *s_.clock).writeOwn(event::kServiceTablesCleanup, kServiceCleanupEventText, s_.actor().label(), s_.actor());
    } catch (const std::exception &e) {
        try {
            t.commit();
        } catch (...) {
        }
        QString text = QString::fromLocal8Bit(e.what());
        if (auto *d = dynamic_cast<const DbError *>(&e))
            text = d->text();
        else if (auto *u = dynamic_cast<const UserError *>(&e))
            text = u->text();
        throw UserError(QStringLiteral("Ошибка при очистке служебных таблиц: \n") + text);
    }
    ui.inform(kServiceCleanupDone);
    return true;
}

} // namespace tabu::core
