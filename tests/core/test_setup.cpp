/*
 * Covers three areas: the protocol writer, database setup and password handling. Protocol records
 * are checked for joining an open transaction and for clipping each text column to its width.
 * setUpDatabases is run twice to show that the second run creates nothing and keeps the first
 * run's administrator password. The password functions are checked for the hash form, the legacy
 * scrambled form and generation.
 */
#include "corefixture.h"

#include "access/schema.h"
#include "base/scramble.h"
#include "core/passwords.h"
#include "core/protocol.h"
#include "core/setup.h"
#include "db/migrations.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::core;
using tabu::test::CoreProgram;
using tabu::test::ScratchDatabase;

class Core : public ::testing::TestWithParam<db::Engine> {};

TEST_P(Core, ProtocolRecordsJoinTheCallersTransactionAndClipLongTexts)
{
    CoreProgram program(GetParam(), Moment::dateTime(2024, 5, 6, 7, 8, 9));
    const FixedClock &clock = program.clock;
    db::Database &db = program.tab.db();
    Protocol p(db, clock);
    // Every field is longer than its column so the clipping can be measured: a 300-character
    // operator name, a 30-character nick and an 80-character workstation name.
    const Actor who{QString(300, u'Ф'), QStringLiteral("мар'яна_очень_длинный_ник_1234"), QString(80, u'h')};
    {
        // The record written here disappears when the transaction is destroyed without a commit,
        // which shows that write joins the caller's transaction; only the writeOwn record below
        // remains.
        db::Transaction t(db);
        p.write(event::kTimekeeper, "Создание табельщика", "x", who);
        // rolled back with the caller's change
    }
    // writeOwn commits on its own. Its 300-character comment comes back clipped to 255; the
    // operator name is clipped to 180, the nick to 25, the workstation name to 50 and the object
    // to 255.
    p.writeOwn(event::kLogin, "Регистрация в системе оператора", who.label(), who, QString(300, u'c'));
    db::Query q(db, "select DT, COD_EVENT, EVENT_, OBJ, OPERATOR, NickName, COMM, COMP from TABU_TKEEPING");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.moment(0), clock.now());
    EXPECT_EQ(q.integer(1), 7);
    EXPECT_EQ(q.text(2), "Регистрация в системе оператора");
    EXPECT_EQ(q.text(3).size(), 255);
    EXPECT_EQ(q.text(4), QString(180, u'Ф'));
    EXPECT_EQ(q.text(5).size(), 25);
    EXPECT_EQ(q.text(6).size(), 255);
    EXPECT_EQ(q.text(7).size(), 50);
    EXPECT_FALSE(q.next());
}

TEST_P(Core, SetUpIsIdempotentAndKeepsWhatExists)
{
    ScratchDatabase vorta(GetParam()), tab(GetParam());
    // An empty password makes setup generate a 12-character one. The second call passes a
    // different password, which must be ignored because the administrator already exists.
    const SetupResult first = setUpDatabases(vorta.db(), tab.db(), {}, SystemClock::instance());
    EXPECT_EQ(first.accessSteps, int(access::accessMigrations().size()));
    EXPECT_TRUE(first.parametersCreated);
    EXPECT_TRUE(first.adminCreated);
    EXPECT_EQ(first.generatedPassword.size(), 12);
    const SetupResult again = setUpDatabases(vorta.db(), tab.db(), "other123", SystemClock::instance());
    EXPECT_EQ(again.accessSteps + again.timesheetSteps, 0);
    EXPECT_FALSE(again.parametersCreated || again.adminCreated);
    db::Database &db = tab.db();
    EXPECT_EQ(db::Query(db, "select count(*) from TABU_PARAMS").scalar().toInt(), 1);
    db::Query q(db, "select PASSW from TABU_TKEEPERS where CODE = 1");
    const QString stored = q.scalar().toString();
    EXPECT_TRUE(verifyPassword(stored, first.generatedPassword).ok);
    EXPECT_FALSE(verifyPassword(stored, "other123").ok);
    // The parameter row reads back with the night window 22:00 for 8 hours.
    db::Query par(db, "select FNight, NBeg, NAll, TFire from TABU_PARAMS");
    par.exec();
    ASSERT_TRUE(par.next());
    EXPECT_EQ(par.text(0), "1");
    EXPECT_EQ(par.moment(1), Moment::onZeroDate(Duration::hours(22)));
    EXPECT_EQ(par.moment(2), Moment::onZeroDate(Duration::hours(8)));
    EXPECT_EQ(par.integer(3), 4);
    par.finish();
    // A new password for the senior timekeeper.
    const Actor who{"root", "root", "tabulon-cli"};
    // With an empty password, resetAdminPassword generates a new one, stores its hash for code 1
    // and returns the plain text.
    const QString fresh = resetAdminPassword(db, {}, who, SystemClock::instance());
    EXPECT_TRUE(verifyPassword(db::Query(db, "select PASSW from TABU_TKEEPERS where CODE = 1").scalar().toString(), fresh).ok);
}

INSTANTIATE_TEST_SUITE_P(Engines, Core, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

TEST(Passwords, HashesVerifyAndTheOldFormIsAcceptedOnceForRehash)
{
    const QString h = hashPassword("Пароль-1");
    EXPECT_TRUE(isPasswordHash(h));
    EXPECT_FALSE(h.contains("Пароль"));
    EXPECT_TRUE(verifyPassword(h, "Пароль-1").ok);
    EXPECT_FALSE(verifyPassword(h, "пароль-1").ok);
    EXPECT_FALSE(verifyPassword(h, "Пароль-1").needsRehash);
    // XorEncode gives the legacy scrambled form. verifyPassword accepts it with matching text and
    // sets needsRehash, so the caller can replace it with a hash.
    const QString legacy = XorEncode("OldPass");
    const PasswordCheck c = verifyPassword(legacy, "OldPass");
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.needsRehash);
    EXPECT_FALSE(verifyPassword(legacy, "oldpass").ok);
    // An empty stored value matches only an empty password and refuses any other.
    EXPECT_FALSE(verifyPassword(QString(), "x").ok);
    EXPECT_TRUE(verifyPassword(QString(), QString()).ok); // an empty old password stays empty
    // Two generated passwords of the same length are expected to differ.
    const QString g = generatePassword(16);
    EXPECT_EQ(g.size(), 16);
    EXPECT_NE(g, generatePassword(16));
}
