/*
 * Writes three demo schedule templates, with their shifts and day rows, into TABU_SHABL,
 * TABU_SMENA and TABU_SH_FIELD. specs() describes them as nested data (template, shifts, cycle
 * days). writeShiftTemplates walks that data, takes each code from a generator and links every
 * shift to its template code and every day row to its shift code. The whole run is one
 * transaction, with an advisory lock taken before the presence check so that concurrent runs take
 * turns.
 */
#include "demo/demo_shifts.h"

#include "db/generator.h"

#include <vector>

namespace tabu::demo {

namespace {

constexpr int kShiftDemoLock = 72310005; // advisory lock of this share of the demo

// A time of day on the zero date, on the day after with next.
Moment tm(int h, int m, bool next = false)
{
    // Times after midnight carry one extra day so ends and breaks stay later than the start; tm(0,
    // 0, true) is the midnight after tm(15, 30).
    return Moment::onZeroDate(Duration::hm(h, m) + (next ? Duration::days(1) : Duration()));
}

// One day of a cycle as it is stored (end and breaks after midnight on the next day).
struct Day {
    // all is the span from start to end (08:00–17:00 gives 09:00). d1–d4 go to TIME_DIN1–TIME_DIN4
    // and are filled in pairs, such as the office break 12:00–13:00 in d1 and d2; unused values
    // stay default.
    Moment start, end, all, d1, d2, d3, d4;
};

// Day off: every field default.
const Day kOff{};

struct ShiftSpec {
    const char *name;
    std::vector<Day> days;
};

struct TemplateSpec {
    const char *name;
    bool continual;
    std::vector<ShiftSpec> shifts;
};

// Builds the description anew on each call.
std::vector<TemplateSpec> specs()
{
    const Day office{tm(8, 0), tm(17, 0), tm(9, 0), tm(12, 0), tm(13, 0), {}, {}};
    const Day first{tm(7, 0), tm(15, 30), tm(8, 30), tm(11, 0), tm(11, 30), {}, {}};
    const Day second{tm(15, 30), tm(0, 0, true), tm(8, 30), tm(19, 30), tm(20, 0), {}, {}};
    // 20:00 to 08:00 next day, with breaks 00:00–00:30 and 04:00–04:15, all after midnight.
    const Day night{tm(20, 0),       tm(8, 0, true), tm(12, 0),      tm(0, 0, true),
                    tm(0, 30, true), tm(4, 0, true), tm(4, 15, true)};
    const Day day12{tm(8, 0), tm(20, 0), tm(12, 0), tm(12, 0), tm(12, 30), tm(16, 0), tm(16, 15)};
    // The weekly templates have seven cycle days, five working and two off. The continuous one has
    // four, with the day shift on days 1–2 and the night shift on days 3–4.
    return {
        {"Пятидневка 08:00-17:00", false, {{"Дневная", {office, office, office, office, office, kOff, kOff}}}},
        {"Двухсменный",
         false,
         {{"Первая смена", {first, first, first, first, first, kOff, kOff}},
          {"Вторая смена", {second, second, second, second, second, kOff, kOff}}}},
        {"Непрерывный 12 часов",
         true,
         {{"Дневная 12 ч", {day12, day12, kOff, kOff}}, {"Ночная 12 ч", {kOff, kOff, night, night}}}},
    };
}

} // namespace

long long writeShiftTemplates(db::Database &db, bool replace)
{
    // The lock, the deletes and every insert run in this one transaction.
    db::Transaction t(db);
    // Two runs at once on a server take turns, so that one set of templates stays.
    const QString lock = db.dialect().exclusiveLock(kShiftDemoLock);
    // A dialect that gives no lock statement runs without a lock.
    if (!lock.isEmpty())
        db.exec(lock);
    const bool present = db::Query(db, QStringLiteral("select 1 from TABU_SHABL limit 1")).scalar().isValid();
    // Returns 0 before any write and leaves the existing templates as they are.
    if (present && !replace)
        return 0;
    // Rows that point to a parent go first: day rows, then shifts, then templates.
    if (present) {
        db.exec(QStringLiteral("delete from TABU_SH_FIELD"));
        db.exec(QStringLiteral("delete from TABU_SMENA"));
        db.exec(QStringLiteral("delete from TABU_SHABL"));
    }
    long long rows = 0;
    db::Query insTemplate(
        db, QStringLiteral("insert into TABU_SHABL (CODE, NAIM_K, Continual) values (:pCode, :pName, :pCont)"));
    // Every shift is written with TNight and TEven set to 1, and PERIOD set to its cycle length in
    // days (7 or 4).
    db::Query insShift(db, QStringLiteral("insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven)"
                                          " values (:pCode, :pSh, :pName, :pPeriod, 1, 1)"));
    db::Query insDay(db,
                     QStringLiteral("insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1,"
                                    " TIME_DIN2, TIME_DIN3, TIME_DIN4)"
                                    " values (:pSm, :pNpp, :pI, :pOut, :pAll, :pD1, :pD2, :pD3, :pD4)"));
    for (const TemplateSpec &ts : specs()) {
        // Codes come from generators before each insert because the insert statements set CODE
        // themselves.
        const int tc = db::GetGenValue(db, QStringLiteral("TABU_GEN_SHABL"));
        insTemplate.bind(QStringLiteral(":pCode"), tc)
            .bind(QStringLiteral(":pName"), QString::fromUtf8(ts.name))
            .bind(QStringLiteral(":pCont"), ts.continual ? QStringLiteral("1") : QStringLiteral("0"))
            .exec();
        for (const ShiftSpec &ss : ts.shifts) {
            const int sc = db::GetGenValue(db, QStringLiteral("TABU_GEN_SMEN"));
            insShift.bind(QStringLiteral(":pCode"), sc)
                .bind(QStringLiteral(":pSh"), tc)
                .bind(QStringLiteral(":pName"), QString::fromUtf8(ss.name))
                .bind(QStringLiteral(":pPeriod"), int(ss.days.size()))
                .exec();
            // NPP numbers the days from 1 in cycle order.
            int npp = 0;
            for (const Day &d : ss.days) {
                insDay.bind(QStringLiteral(":pSm"), sc)
                    .bind(QStringLiteral(":pNpp"), ++npp)
                    .bind(QStringLiteral(":pI"), d.start)
                    .bind(QStringLiteral(":pOut"), d.end)
                    .bind(QStringLiteral(":pAll"), d.all)
                    .bind(QStringLiteral(":pD1"), d.d1)
                    .bind(QStringLiteral(":pD2"), d.d2)
                    .bind(QStringLiteral(":pD3"), d.d3)
                    .bind(QStringLiteral(":pD4"), d.d4)
                    .exec();
                // Counts day rows only: 7 + 14 + 8 = 29 for the three templates.
                ++rows;
            }
        }
    }
    t.commit();
    return rows;
}

} // namespace tabu::demo
