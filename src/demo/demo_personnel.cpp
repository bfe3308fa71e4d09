/*
 * Copies PERSONNEL rows from the vorta database into TABU_PERSONNEL, replacing what it held,
 * within one transaction. Each person gets four derived columns: one from the patronymic, one from
 * the position name and two from seeded draws.
 */
#include "demo/demo_personnel.h"

#include "demo/demo.h"

namespace tabu::demo {

namespace {

// A position counts as engineering staff when its name begins with one of the listed words, so
// longer titles that start with one also count.
bool engineeringStaff(const QString &position)
{
    static const char16_t *const prefixes[] = {u"Директор",     u"Главный",     u"Начальник", u"Мастер",
                                               u"Инженер",      u"Программист", u"Экономист", u"Бухгалтер",
                                               u"Юрисконсульт", u"Специалист",  u"Менеджер",  u"Технолог"};
    for (const char16_t *p : prefixes)
        if (position.startsWith(QString::fromUtf16(p)))
            return true;
    return false;
}

} // namespace

long long mirrorPersonnel(db::Database &vorta, db::Database &timesheet, quint64 seed)
{
    Random rnd(seed ^ 0x5eedULL);
    // The left join keeps people without a profession; their null position name matches no prefix.
    db::Query q(vorta, QStringLiteral(
                           "select p.USER_ID, p.CLI_N, p.CLI_KIND, p.TABN, p.TABN_REAL, p.F_NAME, p.S_NAME, p.M_NAME,"
                           " p.DEPARTMENT_ID, p.PROFESSION_ID, j.NAME\nfrom PERSONNEL p\n"
                           "left join PROFESSION j on j.PROFESSION_ID = p.PROFESSION_ID\norder by p.USER_ID"));
    q.exec();
    db::Transaction t(timesheet);
    timesheet.exec(QStringLiteral("delete from TABU_PERSONNEL"));
    db::BulkInsert ins(timesheet, QStringLiteral("TABU_PERSONNEL"),
                       {QStringLiteral("USER_ID"), QStringLiteral("CLI_N"), QStringLiteral("CLI_KIND"),
                        QStringLiteral("TABN"), QStringLiteral("TABN_REAL"), QStringLiteral("F_NAME"),
                        QStringLiteral("S_NAME"), QStringLiteral("M_NAME"), QStringLiteral("DEPARTMENT_ID"),
                        QStringLiteral("PROFESSION_ID"), QStringLiteral("POL"), QStringLiteral("ITR"),
                        QStringLiteral("VIP"), QStringLiteral("OUT_PERIM")});
    while (q.next()) {
        // The first ten selected columns go across unchanged, in the order of the first ten insert
        // columns.
        for (int c = 0; c < 10; ++c)
            ins.add(q.value(c));
        const QString patronymic = q.text(7);
        // POL is 1 when the patronymic ends in either of the two feminine endings.
        const bool female = patronymic.endsWith(QStringLiteral("вна")) || patronymic.endsWith(QStringLiteral("чна"));
        const bool itr = engineeringStaff(q.text(10));
        ins.add(female ? 1 : 0).add(itr ? 1 : 0);
        // Engineering staff draw VIP with ten times the chance of other staff (30 against 3).
        ins.add(rnd.chance(itr ? 30 : 3) ? QStringLiteral("1") : QStringLiteral("0"));
        ins.add(rnd.chance(25) ? 1 : 0).endRow();
    }
    ins.flush();
    t.commit();
    return ins.rowsWritten();
}

} // namespace tabu::demo
