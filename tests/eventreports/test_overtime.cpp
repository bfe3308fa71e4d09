// Overtime accounting over stored timesheet days against the typical schedule, read back
// through the reader, on both engines.
#include "../timesheet/dayworld.h"
#include "eventreports/overtimeacc.h"
#include "base/errors.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::eventreports;
using tabu::test::DayWorld;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class Overtime : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        w->addEmployee(31, "Андреев");
        w->addEmployee(32, "Борисов");
        w->absenceType(3, "Б", false, false, false); // released from work
        w->absenceType(5, "К", true, false, false);  // counted as work
        db::Database &t = w->tab.db();
        db::Query(t, "insert into TABU_TIPGRAPH (MON, d11, d12, d13, d14, d16) values (:m, 8, 8, 8, 8, 0)")
            .bind(":m", Moment::date(2024, 3, 1))
            .exec();
        db::Query(t, "insert into TABU_TIMESHEET (CODE, DEPARTMENT_ID, MON, LastCalc, STATUS_ID) "
                     "values (1, 30, :m, :l, 1)")
            .bind(":m", Moment::date(2024, 3, 1))
            .bind(":l", Moment::date(2024, 3, 31))
            .exec();
        struct Day {
            int day, plan, fact, abs;
        };
        // 11th an hour over; 12th sick (left out); 13th on an absence counted as work;
        // 14th his own day off on a sick-leave type that does not apply on days off: the
        // norm of 8 counts against him.
        // The 11th is stored as the calculation stores it (on its day), the others on the
        // zero date; both must read as the same hours.
        for (const Day d : {Day{11, 8, 9, 0}, Day{12, 8, 0, 3}, Day{13, 8, 0, 5}, Day{14, 0, 0, 3}}) {
            const Moment base = d.day == 11 ? Moment::date(2024, 3, d.day) : Moment::onZeroDate(Duration());
            db::Query(t, "insert into TABU_TSHEETDAYS (COD_TS, USER_ID, DAT, PlanWorkTime, FactWorkTime, COD_ABS) "
                         "values (1, 31, :d, :p, :f, :a)")
                .bind(":d", Moment::date(2024, 3, d.day))
                .bind(":p", base + Duration::hours(d.plan))
                .bind(":f", base + Duration::hours(d.fact))
                .bind(":a", d.abs)
                .exec();
        }
    }
    std::unique_ptr<DayWorld> w;
};

TEST_P(Overtime, DepartmentYearAgainstTheTypicalSchedule)
{
    OvertimeService svc(w->session);
    OvertimeRequest r;
    r.year = 2024;
    r.department = DayWorld::kDep;
    const OvertimeReport rep = svc.build(r);
    ASSERT_EQ(rep.lines.size(), 2u);
    EXPECT_EQ(rep.lines[0].name, "Андреев Иван Петрович");
    const OvertimeMonth &mar = rep.lines[0].months[2];
    EXPECT_DOUBLE_EQ(mar.norm, 24.0);
    EXPECT_DOUBLE_EQ(mar.fact, 17.0);
    EXPECT_DOUBLE_EQ(mar.balance, -7.0);
    // Months without a timesheet are listed and left empty.
    EXPECT_EQ(rep.errors.size(), 11);
    EXPECT_EQ(rep.errors[0], "Табель подразделения Цех сборки за Январь 2024г. не рассчитан!");

    const xlsx::Workbook book = xlsx::readWorkbook(xlsx::workbookBytes(OvertimeService::workbook(rep)), "o");
    const xlsx::Sheet &r1 = *book.findSheet(u"Rep1");
    EXPECT_EQ(r1.value(1, 0).text(), "Цех сборки за 2024 г.");
    EXPECT_EQ(r1.value(4, 3).number(), -7.0);
    EXPECT_TRUE(r1.value(4, 1).isEmpty());
    EXPECT_EQ(r1.value(4, 13).number(), -7.0);
    EXPECT_TRUE(r1.value(5, 3).isEmpty()) << "Борисов has no days";
    const xlsx::Sheet &r2 = *book.findSheet(u"Rep2");
    EXPECT_EQ(r2.value(4, 1 + 3 * 2).number(), 24.0);
    EXPECT_EQ(r2.value(4, 2 + 3 * 2).number(), 17.0);
    EXPECT_EQ(book.findSheet(u"Err")->value(2, 0).text(), rep.errors[0]);
    EXPECT_TRUE(xlsx::workbookBytes(OvertimeService::workbook(rep)).contains("xl/charts/chart1.xml"));
}

TEST_P(Overtime, EmployeeModeAndRefusals)
{
    OvertimeService svc(w->session);
    OvertimeRequest r;
    r.year = 2024;
    r.employee = 31;
    const OvertimeReport rep = svc.build(r);
    ASSERT_EQ(rep.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(rep.lines[0].year.balance, -7.0);
    // The last stored day, the 14th, lies before the month's end.
    EXPECT_EQ(rep.errors, QStringList{"Табель для сотрудника Андреев Иван Петрович за Март 2024г. рассчитан только до 14.03.24"});

    auto refusal = [&](const OvertimeRequest &x) {
        try {
            svc.build(x);
        } catch (const UserError &e) {
            return e.text();
        }
        return QString();
    };
    r.year = 2023;
    EXPECT_EQ(refusal(r), "Типовой график для расчета переработок на 2023 год не составлен! Переработки не будут "
                          "подсчитаны.");
    r.employee = 0;
    EXPECT_EQ(refusal(r), "Выберите сотрудника!");
    r.employee.reset();
    EXPECT_EQ(refusal(r), "Укажите подразделение!");
}

INSTANTIATE_TEST_SUITE_P(Engines, Overtime, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
