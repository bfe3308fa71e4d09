// The demo templates are stored as the template rules store days: every day row comes
// back unchanged through them, every shift has as many days as its period, and a second
// run without replacement adds nothing.
#include "../core/corefixture.h"

#include "demo/demo_shifts.h"
#include "schedules/shifttemplates.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;

namespace {

class ShiftDemo : public ::testing::TestWithParam<db::Engine> {};

} // namespace

TEST_P(ShiftDemo, DaysAreStoredAsTheRulesStoreThem)
{
    CoreProgram p(GetParam());
    p.session.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "S", "ALL", "ALL"};
    EXPECT_GT(demo::writeShiftTemplates(p.tab.db(), false), 0);
    EXPECT_EQ(demo::writeShiftTemplates(p.tab.db(), false), 0);
    ShiftTemplateService svc(p.session);
    const auto templates = svc.templates();
    ASSERT_EQ(templates.size(), 3u);
    bool night = false;
    for (const auto &t : templates) {
        for (const auto &s : svc.shifts(t.code)) {
            const auto days = svc.days(s.code);
            ASSERT_EQ(int(days.size()), s.period.value_or(-1)) << s.name.toStdString();
            for (const auto &d : days) {
                EXPECT_EQ(normalisedDay(d.times), d.times) << s.name.toStdString() << " " << d.npp;
                night = night || d.times.end.dayNumber() == 1;
            }
        }
    }
    EXPECT_TRUE(night);
    EXPECT_GT(demo::writeShiftTemplates(p.tab.db(), true), 0);
    EXPECT_EQ(svc.templates().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ShiftDemo, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
