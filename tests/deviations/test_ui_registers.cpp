// The three registers over the department-employee browser behave alike where they share
// the window: editing opens the day window on the row's own day and returns to the row,
// adding opens it on today, deleting asks first and records the deletion, and without the
// right the second-job register does not open its day window at all.
#include "leavepassfixture.h"

#include "deviations/leavepass.h"
#include "deviations/overtime.h"
#include "deviations/secondjob.h"
#include "deviations/ui/browser.h"
#include "deviations/ui/leavepasswindow.h"
#include "deviations/ui/overtimewindow.h"
#include "deviations/ui/secondjobwindow.h"

#include <QTableWidget>

#include <functional>
#include <memory>
#include <type_traits>

using namespace tabu;
using namespace tabu::ui;
using namespace tabu::deviations;
using tabu::test::mar;

namespace {

// What the day window was asked to open on.
struct Opened {
    int userId;
    std::optional<Moment> day;
    qint64 current;
    bool operator==(const Opened &) const = default;
};

struct Register {
    const char *name;
    QString right;      // the letter that lets a timekeeper change it
    QString table;
    int deleteEvent;    // the protocol code of a deletion
    Moment rowDay;      // the day its stored row opens the day window on
    bool opensWithoutRight;
    // Stores one registration of employee 1 and returns its code.
    std::function<qint64(core::Session &)> store;
    // The register, its day window replaced by one that records what it was asked.
    std::function<std::unique_ptr<RegisterWindow>(core::Session &, const std::vector<core::DepartmentNode> &,
                                                  Interaction &, std::vector<Opened> &)>
        open;
};

template <class Window, class Day>
std::unique_ptr<RegisterWindow> opened(core::Session &s, const std::vector<core::DepartmentNode> &tree,
                                       Interaction &ui, std::vector<Opened> &calls)
{
    auto w = std::make_unique<Window>(s, tree, ui);
    auto runner = [&calls](int userId, Day day, qint64 current) {
        calls.push_back({userId, std::optional<Moment>(day), current});
        return std::make_pair(false, qint64(0));
    };
    if constexpr (std::is_same_v<Window, TFLeavePass>)
        w->setPassWindowRunner(runner);
    else
        w->setWindowRunner(runner);
    return w;
}

const Register kRegisters[] = {
    {"leave pass", "L", "TABU_LEAVEPASS", 18, mar(11), true,
     [](core::Session &s) {
         LeavePass p;
         p.userId = 1;
         p.nDoc = "7";
         p.datBeg = mar(11, 10);
         p.datEnd = mar(11, 12);
         LeavePassService(s).save(p);
         return p.code;
     },
     opened<TFLeavePass, Moment>},
    {"overtime", "Y", "TABU_OVERTIME", 23, mar(16), true,
     [](core::Session &s) {
         Overtime o = OvertimeService(s).newOvertime(1, mar(16));
         o.datBeg = mar(16, 10);
         o.datEnd = mar(16, 15);
         OvertimeService(s).save(o);
         return o.code;
     },
     opened<TFOvertime, Moment>},
    {"second job", "Y", "TABU_PLURAL", 25, mar(11), false,
     [](core::Session &s) {
         SecondJob j = SecondJobService::newSecondJob(1, mar(11));
         j.datBeg = mar(11, 18);
         j.datEnd = mar(11, 21);
         SecondJobService(s).save(j);
         return j.code;
     },
     opened<TFPlural, std::optional<Moment>>},
};

class Registers : public tabu::test::PassProgram {
protected:
    std::vector<core::DepartmentNode> tree() { return core::buildDepartmentTree(vorta(), true, {}, false); }

    std::unique_ptr<RegisterWindow> show(const Register &r, Interaction &ui, std::vector<Opened> &calls)
    {
        auto w = r.open(session(), tree(), ui, calls);
        w->browser()->setInterval({2024, 3, 2024, 3});
        EXPECT_TRUE(w->browser()->selectDepartment(15));
        EXPECT_TRUE(w->browser()->selectEmployee(1));
        return w;
    }

    long long deletions(int event)
    {
        return db::Query(tab(), "select count(*) from TABU_TKEEPING where COD_EVENT = :e")
            .bind(":e", event)
            .scalar()
            .toLongLong();
    }
};

TEST_P(Registers, EditAddAndDeleteWorkAlikeInEveryRegister)
{
    for (const Register &r : kRegisters) {
        SCOPED_TRACE(r.name);
        const qint64 code = r.store(session());
        ScriptedInteraction ui;
        std::vector<Opened> calls;
        auto w = show(r, ui, calls);
        auto *grid = w->findChild<QTableWidget *>();
        ASSERT_TRUE(grid);
        ASSERT_EQ(grid->rowCount(), 1);

        w->editRegistration();
        w->addRegistration();
        const std::vector<Opened> expected = {{1, r.rowDay, code}, {1, session().clock->today(), 0}};
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(grid->currentRow(), 0);

        ui.confirmAnswers = {false, true};
        w->deleteRegistration();
        EXPECT_EQ(grid->rowCount(), 1);
        w->deleteRegistration();
        EXPECT_EQ(ui.questions, QStringList({"Удалить запись?", "Удалить запись?"}));
        EXPECT_EQ(grid->rowCount(), 0);
        EXPECT_EQ(count(r.table.toLatin1().constData()), 0);
        EXPECT_EQ(deletions(r.deleteEvent), 1);
    }
}

TEST_P(Registers, WithoutTheRightOnlyTheSecondJobRegisterKeepsItsDayWindowShut)
{
    for (const Register &r : kRegisters) {
        SCOPED_TRACE(r.name);
        session().keeper.rights = QStringLiteral("ALL");
        r.store(session());
        session().keeper.rights = QStringLiteral("UR").remove(r.right);
        ScriptedInteraction ui;
        std::vector<Opened> calls;
        auto w = show(r, ui, calls);
        w->editRegistration();
        w->addRegistration();
        EXPECT_EQ(calls.size(), r.opensWithoutRight ? 2u : 0u);
        w->deleteRegistration();
        EXPECT_EQ(count(r.table.toLatin1().constData()), 1) << ui.texts().join('\n').toStdString();
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, Registers, ::testing::Values(db::Engine::SQLite));
