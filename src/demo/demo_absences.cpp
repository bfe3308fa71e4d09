#include "demo/demo_absences.h"

#include <map>
#include <set>

namespace tabu::demo {

namespace {

struct TypeRow {
    const char16_t *naimK, *naimD;
    bool wTime, wDay, pDay, inRep;
    int p5Column; // NUMCOL in the form P-5 layout, 0: none
    int useRow;   // position in kUseRows (the working-time use layout), 0: none
};

// The usual kinds of absence; the first three are the ones the demo uses. Trips count as
// worked time and government duties are not broken out in the working-time use form.
const TypeRow kTypes[] = {
    {u"ОТ", u"Ежегодный основной оплачиваемый отпуск", false, false, false, true, 1, 1},
    {u"Б", u"Временная нетрудоспособность (больничный лист)", false, true, true, true, 2, 2},
    {u"К", u"Служебная командировка", true, false, false, true, 3, 0},
    {u"ДО", u"Отпуск без сохранения заработной платы", false, false, false, true, 4, 4},
    {u"У", u"Дополнительный учебный отпуск", false, false, false, true, 1, 5},
    {u"Г", u"Выполнение государственных обязанностей", true, false, false, true, 4, 0},
    {u"ОЖ", u"Отпуск по уходу за ребенком", false, true, true, false, 4, 3},
};

const char16_t *const kP5Columns[] = {u"Отпуска", u"Болезни", u"Командировки", u"Прочие неявки"};
// The working-time use form: NUMCOL is the row of the form a kind of absence is counted
// in. Written after the four P-5 columns, the third row gets the code 7, the code that
// marks maternity and child-care leave for the form's head count.
struct UseRow {
    int row;
    const char16_t *title;
};
const UseRow kUseRows[] = {{14, u"Очередной отпуск"},
                           {16, u"Больничные"},
                           {17, u"Отпуска по беременности, родам, уходу за детьми"},
                           {18, u"Неявки с разрешения администрации"},
                           {12, u"Учебный отпуск"}};

const char16_t *const kVacationNotes[] = {u"по графику отпусков", u"заявление", u"часть ежегодного отпуска", u""};
const char16_t *const kSickNotes[] = {u"листок нетрудоспособности", u"ОРВИ", u"", u""};
const char16_t *const kTripNotes[] = {u"монтаж оборудования у заказчика", u"обучение", u"приемка материалов",
                                      u"выставка"};

// A report layout with its summary columns; returns the CODEs of the columns by NUMCOL.
// numbers: NUMCOL of each column; empty: 1, 2, ...
std::vector<int> writeLayout(db::Database &tab, const QString &name, const QString &column,
                             const std::vector<QString> &titles, const std::vector<int> &numbers = {})
{
    db::Query rep(tab, QStringLiteral("insert into TAB_REP (NAIM_K, COL_TABS) values (:pN, :pC) returning CODE"));
    rep.bind(QStringLiteral(":pN"), name).bind(QStringLiteral(":pC"), column);
    const int code = int(rep.scalar().toLongLong());
    std::vector<int> out;
    db::Query col(tab, QStringLiteral("insert into TAB_REP_COL (COD_TR, NUMCOL, TTL_COL, KOD_COL, NN)\n"
                                      "values (:pTR, :pNum, :pT, '', 0) returning CODE"));
    for (size_t i = 0; i < titles.size(); ++i) {
        col.bind(QStringLiteral(":pTR"), code)
            .bind(QStringLiteral(":pNum"), numbers.empty() ? int(i) + 1 : numbers[i])
            .bind(QStringLiteral(":pT"), titles[i]);
        out.push_back(int(col.scalar().toLongLong()));
    }
    return out;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

long long writeAbsences(db::Database &vorta, db::Database &timesheet, const std::vector<AwayDays> &away, quint64 seed,
                        Moment today, bool replace)
{
    db::Database &tab = timesheet;
    if (!tab.tableExists(QStringLiteral("TABU_TIPE_ABS")) || !tab.tableExists(QStringLiteral("TABU_ABSENCE")))
        return 0;
    db::Transaction t(tab);
    auto count = [&](const QString &table) {
        return db::Query(tab, QStringLiteral("select count(*) from ") + table).scalar().toLongLong();
    };

    // Types, with the two layouts the reports read, where there are none yet.
    if (count(QStringLiteral("TABU_TIPE_ABS")) == 0) {
        std::vector<int> p5, use;
        if (count(QStringLiteral("TAB_REP")) == 0) {
            std::vector<QString> a, b;
            std::vector<int> rows;
            for (const char16_t *x : kP5Columns)
                a.push_back(QString::fromUtf16(x));
            for (const UseRow &x : kUseRows) {
                b.push_back(QString::fromUtf16(x.title));
                rows.push_back(x.row);
            }
            p5 = writeLayout(tab, QStringLiteral("ТАБЕЛЬ П5"), QStringLiteral("ColP5"), a);
            use = writeLayout(tab, QStringLiteral("Использование рабочего времени"), QStringLiteral("RowRep"), b, rows);
        }
        db::Query ins(
            tab, QStringLiteral("insert into TABU_TIPE_ABS (NAIM_K, NAIM_D, WTime, WDay, PDay, InRep, ColP5, RowRep)\n"
                                "values (:pK, :pD, :pW, :pWD, :pPD, :pIR, :pP5, :pRR)"));
        for (const TypeRow &r : kTypes) {
            ins.bind(QStringLiteral(":pK"), QString::fromUtf16(r.naimK))
                .bind(QStringLiteral(":pD"), QString::fromUtf16(r.naimD))
                .bind(QStringLiteral(":pW"), flag(r.wTime))
                .bind(QStringLiteral(":pWD"), flag(r.wDay))
                .bind(QStringLiteral(":pPD"), flag(r.pDay))
                .bind(QStringLiteral(":pIR"), flag(r.inRep));
            if (p5.empty())
                ins.bindNull(QStringLiteral(":pP5"), QMetaType::Int).bindNull(QStringLiteral(":pRR"), QMetaType::Int);
            else if (r.useRow == 0)
                ins.bind(QStringLiteral(":pP5"), p5[size_t(r.p5Column - 1)]).bindNull(QStringLiteral(":pRR"), QMetaType::Int);
            else
                ins.bind(QStringLiteral(":pP5"), p5[size_t(r.p5Column - 1)])
                    .bind(QStringLiteral(":pRR"), use[size_t(r.useRow - 1)]);
            ins.exec();
        }
    }
    if (count(QStringLiteral("TABU_ABSENCE")) > 0 && !replace) {
        t.commit();
        return 0;
    }
    tab.exec(QStringLiteral("delete from TABU_ABSENCE"));

    // The demo's kinds by short name (an installation may have renamed or renumbered them).
    std::map<QString, int> code;
    {
        db::Query q(tab, QStringLiteral("select CODE, NAIM_K from TABU_TIPE_ABS order by CODE"));
        q.exec();
        while (q.next())
            code.emplace(q.text(1).trimmed().toUpper(), int(q.integer(0)));
    }
    const auto vacation = code.find(QStringLiteral("ОТ")), sick = code.find(QStringLiteral("Б")),
               trip = code.find(QStringLiteral("К")), childCare = code.find(QStringLiteral("ОЖ"));
    if (vacation == code.end() || sick == code.end() || trip == code.end()) {
        t.commit();
        return 0;
    }
    db::Query ins(tab, QStringLiteral("insert into TABU_ABSENCE (USER_ID, COD_ABS, DAT_N, DAT_K, COMMEN)\n"
                                      "values (:pID, :pT, :pDN, :pDK, :pC)"));
    long long rows = 0;
    for (const AwayDays &a : away) {
        // Draws of one streak do not depend on the others.
        Random r(seed * 31337ull + quint64(a.userId) * 7919ull + quint64(a.from.msecs() / 86'400'000));
        const bool isLong = a.to.addDays(-10) >= a.from;
        int type = sick->second;
        QString note = QString::fromUtf16(r.pick(kSickNotes));
        if (isLong) {
            const bool isTrip = r.chance(250);
            type = isTrip ? trip->second : vacation->second;
            note = QString::fromUtf16(isTrip ? r.pick(kTripNotes) : r.pick(kVacationNotes));
        }
        ins.bind(QStringLiteral(":pID"), a.userId)
            .bind(QStringLiteral(":pT"), type)
            .bind(QStringLiteral(":pDN"), a.from.startOfDay())
            .bind(QStringLiteral(":pDK"), a.to.startOfDay())
            .bind(QStringLiteral(":pC"), note)
            .exec();
        ++rows;
    }

    // More absences for employees at work today who are not away already: about one in
    // six has a holiday in the two months, one in twelve a sick leave, one in twenty a
    // trip, and a few are on child-care leave that has no end yet.
    const Moment first = today.startOfMonth().addMonths(-1), last = today.startOfMonth().addMonths(1).addDays(-1);
    const int days = int((last.msecs() - first.msecs()) / 86'400'000) + 1;
    std::vector<int> working;
    {
        db::Query q(vorta, QStringLiteral("select distinct USER_ID from PERS_HISTORY\n"
                                          "where (DATE_START <= :pD1) and ((DATE_END is null) or (DATE_END >= :pD2))\n"
                                          "order by USER_ID"));
        q.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), today.startOfDay()).exec();
        while (q.next())
            working.push_back(int(q.integer(0)));
    }
    std::set<int> busy;
    for (const AwayDays &a : away)
        busy.insert(a.userId);
    struct Cleared {
        int userId;
        Moment from, to;
    };
    std::vector<Cleared> cleared;
    for (int userId : working) {
        if (busy.count(userId))
            continue;
        Random r(seed * 104729ull + quint64(userId) * 15485863ull);
        const int roll = r.below(1000);
        const int offset = r.below(days);
        const int length = r.between(3, 9);
        int type = 0;
        Moment from = first.addDays(offset), to = from;
        std::optional<Moment> end;
        QString note;
        if (roll < 170) {
            type = vacation->second;
            to = from.addDays(roll < 60 ? 27 : 13);
            note = QString::fromUtf16(r.pick(kVacationNotes));
        } else if (roll < 255) {
            type = sick->second;
            to = from.addDays(length);
            note = QString::fromUtf16(r.pick(kSickNotes));
        } else if (roll < 305) {
            type = trip->second;
            to = from.addDays(length - 1);
            note = QString::fromUtf16(r.pick(kTripNotes));
        } else if (roll < 312 && childCare != code.end()) {
            type = childCare->second;
            from = first.addDays(-r.between(60, 500));
            to = last;
            note = QStringLiteral("до достижения ребенком возраста 3 лет");
        } else {
            continue;
        }
        const bool lasting = childCare != code.end() && type == childCare->second;
        if (!lasting)
            end = to;
        ins.bind(QStringLiteral(":pID"), userId)
            .bind(QStringLiteral(":pT"), type)
            .bind(QStringLiteral(":pDN"), from)
            .bind(QStringLiteral(":pDK"), end)
            .bind(QStringLiteral(":pC"), note)
            .exec();
        ++rows;
        cleared.push_back({userId, std::max(from, first), to});
    }
    t.commit();

    // Nobody passes a door on the days he is away.
    db::Transaction tv(vorta);
    db::Query del(vorta, QStringLiteral("delete from LOGTAB\n"
                                        "where (CLI_N in (select CLI_N from HIST_PCARD where USER_ID = :pID))\n"
                                        "  and (DT >= :pD1) and (DT < :pD2)"));
    for (const Cleared &c : cleared)
        del.bind(QStringLiteral(":pID"), c.userId)
            .bind(QStringLiteral(":pD1"), c.from)
            .bind(QStringLiteral(":pD2"), c.to.addDays(1))
            .exec();
    tv.commit();
    return rows;
}

} // namespace tabu::demo
