// Report layouts and their summary columns.

#include "reportsfixture.h"

#include "base/errors.h"
#include "reports/layouts.h"

#include <gtest/gtest.h>

namespace tabu::test {
namespace {

using reports::LayoutColumn;
using reports::ReportLayoutService;

class Answer : public Interaction {
public:
    explicit Answer(bool yes) : yes_(yes) {}
    void message(Level, const QString &) override {}
    bool confirm(const QString &q) override
    {
        asked << q;
        return yes_;
    }
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }
    QStringList asked;

private:
    bool yes_;
};

class Layouts : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override { w = std::make_unique<ReportsWorld>(GetParam()); }

    int layoutWith(std::initializer_list<int> numbers)
    {
        ReportLayoutService svc(w->s());
        const int code = svc.saveLayout({0, QStringLiteral("Табель П5"), QStringLiteral("colp5")}).code;
        for (int n : numbers) {
            LayoutColumn c = svc.newColumn(code);
            c.number = n;
            c.title = QStringLiteral("Колонка %1").arg(n);
            svc.saveColumn(c);
        }
        return code;
    }

    std::vector<std::pair<QString, int>> numbering(int layout)
    {
        std::vector<std::pair<QString, int>> out;
        for (const LayoutColumn &c : ReportLayoutService(w->s()).columns(layout))
            out.emplace_back(c.title, c.number);
        return out;
    }

    std::unique_ptr<ReportsWorld> w;
};

TEST_P(Layouts, MappingColumnMustBeARealColumnOfTheTypes)
{
    ReportLayoutService svc(w->s());
    // Stored in the database's own spelling, whatever the case typed.
    const auto saved = svc.saveLayout({0, QStringLiteral("Табель П5"), QStringLiteral("colp5")});
    EXPECT_EQ(saved.colTabs.toUpper(), "COLP5");
    EXPECT_EQ(svc.findByName(QStringLiteral("ТАБЕЛЬ П5"))->code, saved.code);
    for (const char *bad : {"NoSuchColumn", "NAIM_K", "ColP5; drop table TAB_REP", "CODE"}) {
        try {
            svc.saveLayout({0, QStringLiteral("Другой"), QString::fromUtf8(bad)});
            ADD_FAILURE() << bad << " was accepted";
        } catch (const UserError &e) {
            EXPECT_TRUE(e.text().startsWith(u"В таблице TABU_TIPE_ABS нет колонки")) << e.text().toStdString();
        }
    }
    EXPECT_EQ(svc.layouts().size(), 1u);
}

TEST_P(Layouts, NumbersAreUniqueAndTheFirstIsOne)
{
    ReportLayoutService svc(w->s());
    const int code = layoutWith({});
    EXPECT_EQ(svc.newColumn(code).number, 1);
    svc.saveColumn(svc.newColumn(code));
    EXPECT_EQ(svc.newColumn(code).number, 2);
    LayoutColumn dup = svc.newColumn(code);
    dup.number = 1;
    try {
        svc.saveColumn(dup);
        ADD_FAILURE() << "duplicate number saved";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), reports::kDuplicateColumnNumber);
    }
    EXPECT_EQ(svc.columns(code).size(), 1u);
}

TEST_P(Layouts, MovingExchangesNumbersWithTheNeighbour)
{
    ReportLayoutService svc(w->s());
    const int code = layoutWith({1, 2, 5});
    const auto cols = svc.columns(code);
    EXPECT_FALSE(svc.moveColumn(cols[0].code, true));      // the first cannot go up
    EXPECT_FALSE(svc.moveColumn(cols[2].code, false));     // nor the last down
    EXPECT_TRUE(svc.moveColumn(cols[1].code, false));
    const std::vector<std::pair<QString, int>> expected = {{"Колонка 1", 1}, {"Колонка 5", 2}, {"Колонка 2", 5}};
    EXPECT_EQ(numbering(code), expected);
    EXPECT_TRUE(svc.moveColumn(cols[1].code, true));
    const std::vector<std::pair<QString, int>> back = {{"Колонка 1", 1}, {"Колонка 2", 2}, {"Колонка 5", 5}};
    EXPECT_EQ(numbering(code), back);
}

TEST_P(Layouts, DeletingALayoutRemovesItsColumnsOnlyWhenConfirmed)
{
    ReportLayoutService svc(w->s());
    const int code = layoutWith({1, 2});
    Answer no(false), yes(true);
    EXPECT_FALSE(svc.removeLayout(code, no));
    EXPECT_EQ(no.asked, QStringList{reports::kDeleteRecord});
    EXPECT_EQ(svc.columns(code).size(), 2u);
    EXPECT_TRUE(svc.removeLayout(code, yes));
    EXPECT_TRUE(svc.columns(code).empty());
    EXPECT_TRUE(svc.layouts().empty());
}

TEST_P(Layouts, OnlyAdministratorsChange)
{
    w->s().keeper = core::Timekeeper{5, "clerk", "Табельщик", "RA", "ALL", "ALL"};
    ReportLayoutService svc(w->s());
    EXPECT_FALSE(svc.canEdit());
    EXPECT_THROW(svc.saveLayout({0, QStringLiteral("Табель П5"), QString()}), UserError);
    EXPECT_TRUE(svc.layouts().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Layouts, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
} // namespace tabu::test
