// tabulon-cli report usage on the demo enterprise: the form of a department for the demo's
// month lands where --out says, with the movement and day rows filled and the partly
// calculated month explained; bad options are usage errors.
#include "clirun.h"
#include "base/settings.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"
#include "xlsx/reader.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::ScratchDatabase;

namespace {

class CliReportUsage : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(setUpDemoWorld(40));
    }
};

TEST_P(CliReportUsage, FormOfTheDemoMonth)
{
    // The department with the most people in March, and its calculated timesheet.
    db::Query q(vorta_->db(),
                "select DEPARTMENT_ID, count(distinct USER_ID) from PERS_HISTORY where DATE_START<=:e "
                "and (DATE_END is null or DATE_END>=:s) group by DEPARTMENT_ID order by 2 desc, 1 limit 1");
    q.bind(":s", Moment::date(2024, 3, 1)).bind(":e", Moment::date(2024, 3, 31)).exec();
    ASSERT_TRUE(q.next());
    const QString dep = QString::number(q.integer(0));
    const QString out = dir_.filePath("out");
    QDir().mkpath(out);

    const CliRun r = run({"report", "usage", "--department", dep, "--month", "2024-03", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString path = r.out.trimmed();
    EXPECT_TRUE(path.startsWith(out + "/Использование рабочего времени ") && path.endsWith(" Март 2024.xlsx"))
        << path.toStdString();
    const xlsx::Workbook b = xlsx::readWorkbook(path);
    const xlsx::Sheet &rep = *b.findSheet(u"Rep");
    EXPECT_EQ(rep.value(0, 0).text(), "Учет использования рабочего времени и движение кадров");
    EXPECT_GT(rep.value(3, 3).number(), 0) << "head count at the start";
    EXPECT_GT(rep.value(10, 3).number(), 0) << "days worked";
    EXPECT_GT(rep.value(25, 3).number(), 0) << "hours worked";
    // The demo calculates the month up to the day before its today.
    const xlsx::Sheet &err = *b.findSheet(u"Error");
    bool explained = false;
    for (int row = 2; !err.value(row, 0).isEmpty(); ++row)
        explained = explained || err.value(row, 0).text().endsWith("г. рассчитан только до 13.03.24");
    EXPECT_TRUE(explained);

    EXPECT_EQ(run({"report", "usage", "--department", dep, "--month", "2024-13", "--out", out}).code, 2);
    EXPECT_EQ(run({"report", "usage", "--month", "2024-03", "--out", out}).code, 2);
    const CliRun none = run({"report", "usage", "--department", "0", "--month", "2024-03", "--out", out});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains("Укажите подразделение!")) << none.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, CliReportUsage, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
