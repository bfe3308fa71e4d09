// Presence at a moment and the daily absence report over a small department, read back
// through the reader, on both engines.
#include "../timesheet/dayworld.h"
#include "eventreports/presence.h"
#include "base/errors.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::eventreports;
using tabu::test::DayWorld;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class Presence : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        const char *names[] = {"Андреев", "Борисов", "Волков", "Григорьев", "Дмитриев", "Егоров"};
        for (int i = 0; i < 6; ++i)
            w->addEmployee(31 + i, names[i]);
        for (int id : {31, 32, 33, 34, 35})
            w->plan(id, w->day);
        w->visit(31, 8, 0, 17, 0);          // at work
        w->visit(32, 8, 0, 11, 30);         // gone before lunch
        w->absenceType(3, "Б", false, false, false);
        w->absenceType(4, "К", false, true, false); // counts on days off
        w->absence(33, 3, w->day, w->day);  // sick
        // 34 and 35 planned, never came; 35 on a leave pass
        db::Query(w->tab.db(), "insert into TABU_LEAVEPASS (USER_ID, NDoc, TypePass, DatBeg, DatEnd) "
                               "values (35, '1', '1', :b, :e)")
            .bind(":b", w->day + Duration::hours(8))
            .bind(":e", w->day + Duration::hours(17))
            .exec();
        w->visit(36, 9, 0, 18, 0);          // no schedule, came anyway
    }

    // Collects the texts down column col from firstRow and stops at the first empty cell, so a
    // blank cell must end each block and an empty first cell gives an empty list.
    static QStringList column(const xlsx::Sheet &sh, int col, int firstRow)
    {
        QStringList out;
        for (int r = firstRow; !sh.value(r, col).isEmpty(); ++r)
            out << sh.value(r, col).text();
        return out;
    }

    std::unique_ptr<DayWorld> w;
};

TEST_P(Presence, AtAMomentAndInTheLunchBreak)
{
    PresenceService svc(w->session);
    PresenceRequest r;
    r.department = DayWorld::kDep;
    // Overwrites the captured r.moment on every call and expects exactly one department row. At
    // 12:30 the roster gives by schedule 1 (31), outside 1 (36) and lunch 3 (32, 34 and 35, all
    // due and not inside), which leaves 33 as the only one with a reason and no one without.
    auto counts = [&](int h, int m) {
        r.moment = w->day + Duration::hm(h, m);
        const PresenceReport rep = svc.presence(r);
        EXPECT_EQ(rep.rows.size(), 1u);
        return rep;
    };
    {
        // At 10:00 the counts trace as: head count 6 (31 to 36), due 5 (31 to 35), here by
        // schedule 2 (31, and 32 until 11:30), outside the schedule 1 (36), with a reason 2 (33
        // sick, 35 on a leave pass) and without 1 (34).
        const PresenceReport rep = counts(10, 0);
        // head count, due, here by schedule, here outside it, lunch, with a reason, without
        EXPECT_EQ(rep.rows[0].counts, (std::array<int, 7>{6, 5, 2, 1, 0, 2, 1}));
        const xlsx::Workbook book = xlsx::readWorkbook(xlsx::workbookBytes(PresenceService::presenceWorkbook(rep)), "p");
        const xlsx::Sheet &sh = *book.findSheet(u"Rep");
        EXPECT_EQ(sh.value(0, 0).text(), "Наличие сотрудников на рабочих местах 12.03.2024 10:00");
        EXPECT_EQ(sh.value(5, 0).text(), "Цех сборки");
        EXPECT_EQ(sh.value(5, 8).number(), 3.0);
        // Absent lists only 34 with his planned hours. Shedul lists 36, who came without a
        // schedule. Present holds 31, 32 and 36.
        EXPECT_EQ(column(*book.findSheet(u"Absent"), 3, 5), QStringList{"Григорьев Иван Петрович"});
        EXPECT_EQ(column(*book.findSheet(u"Absent"), 5, 5), QStringList{"8:00-17:00"});
        EXPECT_EQ(column(*book.findSheet(u"Shedul"), 3, 5), QStringList{"Егоров Иван Петрович"});
        EXPECT_EQ(column(*book.findSheet(u"Present"), 3, 5).size(), 3);
        // The reasons come in order: the absence type code for 33, then the leave pass for 35 with
        // its hours.
        const QStringList reasons = column(*book.findSheet(u"Ill"), 5, 5);
        ASSERT_EQ(reasons.size(), 2);
        EXPECT_EQ(reasons[0], "Б");
        EXPECT_EQ(reasons[1], "увольнительная 8:00-17:00");
    }
    // In the planned break whoever is due and outside is at lunch, not absent; the sick
    // employee stays absent for his reason.
    EXPECT_EQ(counts(12, 30).rows[0].counts, (std::array<int, 7>{6, 5, 1, 1, 3, 1, 0}));
}

TEST_P(Presence, DailyAbsenceWithAndWithoutSchedules)
{
    PresenceService svc(w->session);
    DailyAbsenceRequest r;
    r.allOwn = false;
    r.department = DayWorld::kDep;
    r.date = w->day;
    // Takes type 4 out of the report before building it, so byType below has one entry: the single
    // type-3 absence of 33.
    db::Query(w->tab.db(), "update TABU_TIPE_ABS set InRep='0' where CODE=4").exec();
    const DailyAbsenceReport rep = svc.dailyAbsence(r);
    ASSERT_EQ(rep.rows.size(), 1u);
    const DailyAbsenceRow &d = rep.rows[0];
    EXPECT_EQ(d.headCount, 6);
    EXPECT_EQ(d.due, 5);
    // Came counts only the two due employees who came (31 and 32), not 36. The 3 absent are 33
    // (type 3), 34 (unexplained) and 35 (leave pass).
    EXPECT_EQ(d.came, 2);
    EXPECT_EQ(d.absent, 3);
    EXPECT_EQ(d.unexplained, 1);
    EXPECT_EQ(d.leavePass, 1);
    EXPECT_EQ(d.byType, std::vector<int>{1});
    const xlsx::Workbook book = xlsx::readWorkbook(xlsx::workbookBytes(PresenceService::dailyAbsenceWorkbook(rep)), "d");
    const xlsx::Sheet &sum = book.sheet(0);
    EXPECT_EQ(sum.value(2, 2).text(), "Должны присутствовать по графику");
    EXPECT_EQ(sum.value(2, 7).text(), "Б");
    EXPECT_EQ(sum.value(5, 0).text(), "Итого");
    // The reader returns the formula as text. Its range covers row 5 only, because there is a
    // single department row.
    EXPECT_EQ(sum.value(5, 4).text(), "SUM(E5:E5)");
    const xlsx::Sheet &list = book.sheet(1);
    // One entry per absent employee, in the order 33, 34, 35; the last two carry a leading
    // semicolon.
    EXPECT_EQ(column(list, 3, 4), (QStringList{"Б", ";по невыясненным причинам",
                                               ";увольнительная записка 12.03.24 08:00-12.03.24 17:00"}));

    // Without schedules there is no should-be-present column.
    r.bySchedule = false;
    // The same request with bySchedule off changes the heading of the third column and adds the
    // subtitle.
    const xlsx::Workbook plain =
        xlsx::readWorkbook(xlsx::workbookBytes(PresenceService::dailyAbsenceWorkbook(svc.dailyAbsence(r))), "d");
    EXPECT_EQ(plain.sheet(0).value(2, 2).text(), "Присутствие явочное");
    EXPECT_EQ(plain.sheet(0).value(1, 1).text(), "(без учета рабочих графиков)");
}

TEST_P(Presence, DayOffAbsenceCountsOnlyWhenItsTypeAppliesThen)
{
    // A Sunday without schedules: the sick-leave type does not apply on days off, the other one does.
    const Moment sunday = Moment::date(2024, 3, 17);
    // Type 3 has all three flags false, and type 4 is the one flagged to count on days off. So on
    // the Sunday only 32 is listed, and his reason carries the day-off suffix.
    w->absence(31, 3, sunday, sunday);
    w->absence(32, 4, sunday, sunday);
    PresenceService svc(w->session);
    DailyAbsenceRequest r;
    r.allOwn = false;
    r.department = DayWorld::kDep;
    r.date = sunday;
    const DailyAbsenceReport rep = svc.dailyAbsence(r);
    ASSERT_EQ(rep.rows.size(), 1u);
    ASSERT_EQ(rep.rows[0].absentees.size(), 1u);
    EXPECT_EQ(rep.rows[0].absentees[0].fio, "Борисов Иван Петрович");
    EXPECT_EQ(rep.rows[0].absentees[0].reason, "К (в выходной)");
}

TEST_P(Presence, DepartmentWithoutDoorsIsSkippedWithAWarning)
{
    // Emptying the door table in the vorta database leaves the department without entry doors. The
    // report then drops its row and adds a warning instead of refusing.
    db::Query(w->vorta.db(), "delete from TABU_D_IN_KONT").exec();
    PresenceService svc(w->session);
    PresenceRequest r;
    r.department = DayWorld::kDep;
    r.moment = w->day + Duration::hours(10);
    const PresenceReport rep = svc.presence(r);
    EXPECT_TRUE(rep.rows.empty());
    EXPECT_TRUE(rep.errors.contains(
        "ВНИМАНИЕ! Входной контур по умолчанию для подразделения \"Цех сборки\" не содержит ни одной двери."));
    // A department of 0 counts as none given and is refused with a UserError.
    r.department = 0;
    try {
        svc.presence(r);
        ADD_FAILURE() << "no refusal";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Укажите подразделение!");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Presence, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
