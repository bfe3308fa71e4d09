/*
 * Adds the fixed holidays of the table below to TABU_HLDTAB in one transaction. Each is keyed by
 * day and month with no year, and any day and month that already has a row is skipped.
 */
#include "demo/demo_calendar.h"

namespace tabu::demo {

int writeCalendar(db::Database &timesheet)
{
    if (!timesheet.tableExists(QStringLiteral("TABU_HLDTAB")))
        return 0;
    struct H { int day, month; const char16_t *name; };
    // Fourteen rows: one for each day from 1 to 8 January, then one for each of the other six
    // dates.
    static const H holidays[] = {
        {1, 1, u"Новогодние каникулы"}, {2, 1, u"Новогодние каникулы"}, {3, 1, u"Новогодние каникулы"},
        {4, 1, u"Новогодние каникулы"}, {5, 1, u"Новогодние каникулы"}, {6, 1, u"Новогодние каникулы"},
        {7, 1, u"Рождество Христово"},  {8, 1, u"Новогодние каникулы"}, {23, 2, u"День защитника Отечества"},
        {8, 3, u"Международный женский день"}, {1, 5, u"Праздник Весны и Труда"}, {9, 5, u"День Победы"},
        {12, 6, u"День России"},        {4, 11, u"День народного единства"},
    };
    int added = 0;
    db::Transaction t(timesheet);
    for (const H &h : holidays) {
        // A row that is already present is kept as it is, even with another description. A second
        // run therefore adds nothing and returns 0.
        const bool present = db::Query(timesheet, QStringLiteral("select count(*) from TABU_HLDTAB where M=:pM and D=:pD"))
                                 .bind(QStringLiteral(":pM"), h.month).bind(QStringLiteral(":pD"), h.day)
                                 .scalar().toInt() > 0;
        if (present)
            continue;
        db::Query(timesheet, QStringLiteral("insert into TABU_HLDTAB (D, M, OPIS) values (:pD, :pM, :pOpis)"))
            .bind(QStringLiteral(":pD"), h.day).bind(QStringLiteral(":pM"), h.month)
            .bind(QStringLiteral(":pOpis"), QString::fromUtf16(h.name)).exec();
        ++added;
    }
    t.commit();
    return added;
}

} // namespace tabu::demo
