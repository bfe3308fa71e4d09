// The parameters window's data: what is read, the order in which a save writes the
// database row and the INI file, the update mode, and the session's refreshed copies.
#include "corefixture.h"

#include "base/errors.h"
#include "core/parameters.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace tabu;
using namespace tabu::core;
using tabu::test::CoreProgram;

namespace {

// Returns an empty array when the file cannot be opened. The refusal test compares these bytes
// before and after a save.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The main program with the senior timekeeper logged in and a report folder set.
std::unique_ptr<CoreProgram> programWithParameters(db::Engine engine)
{
    auto p = std::make_unique<CoreProgram>(engine);
    // The INI file holds the folder without a trailing slash, and the session holds it with one. A
    // save must keep both forms.
    p->ini.writeString("Отчеты", "Путь к отчетам", "/srv/old");
    Session &s = p->session;
    s.keeper = Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
    s.reportFolder = "/srv/old/";
    // The session's parameters start as a copy of the TABU_PARAMS row that set-up wrote.
    s.params = readParameters(p->tab.db());
    return p;
}

} // namespace

TEST(Parameters, WindowEndText)
{
    // The end wraps past midnight: 22:00 + 8 h is 30:00, shown as 06:00. Likewise 18:30 + 5:45 is
    // 24:15, shown as 00:15.
    EXPECT_EQ(windowEndText(Duration::hours(22), Duration::hours(8)), "06:00");
    // Only the all-zero pair gives the blank placeholder. A zero start with a length is a real
    // window starting at midnight, as the next line shows.
    EXPECT_EQ(windowEndText(Duration(), Duration()), "__:__");
    EXPECT_EQ(windowEndText(Duration(), Duration::hours(8)), "08:00");
    EXPECT_EQ(windowEndText(Duration::hm(18, 30), Duration::hm(5, 45)), "00:15");
}

// Runs once per database engine, and each test gets a fresh program with the senior timekeeper
// logged in.
class ParametersStore : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = programWithParameters(GetParam());
        iniPath_ = p_->ini.path();
    }

    db::Database &db() { return p_->tab.db(); }
    QString param(const QString &column)
    {
        // Returns, as text, the first value the query gives for the named column of TABU_PARAMS.
        return db::Query(db(), "select " + column + " from TABU_PARAMS").scalar().toString();
    }

    std::unique_ptr<CoreProgram> p_;
    QString iniPath_;
};

TEST_P(ParametersStore, SaveWritesTheRowAndTheIniAndRefreshesTheSession)
{
    ParametersService svc(p_->session);
    ParametersForm f = svc.load();
    // The row put in place by set-up.
    EXPECT_EQ(f.row.dismissedUserType, 4);
    EXPECT_TRUE(f.row.nightOn);
    EXPECT_EQ(f.row.nightBegin, Duration::hours(22));
    EXPECT_EQ(f.local.reportFolder, "/srv/old");
    EXPECT_EQ(f.local.viewFrom, 1);
    EXPECT_TRUE(f.local.showBrigade);
    EXPECT_FALSE(f.local.sortByName);

    f.row.dismissedUserType = 7;
    f.row.newLevel = 5;
    f.row.nightOn = false;
    f.row.eveningOn = true;
    f.row.eveningBegin = Duration::hours(18);
    f.row.eveningLength = Duration::hours(4);
    f.row.eveningName = "Вечерние";
    // NmWEnd holds 10 characters, so the 13-character name is stored as "ВЫХОДНОЙ_Д".
    f.row.codeWeekend = "ВЫХОДНОЙ_ДЕНЬ"; // longer than the column: clipped
    f.row.calcNoExit = true;
    f.row.reportLanguage = "0";
    f.local.reportFolder = "/srv/reports";
    f.local.viewFrom = 3;
    // -1 means no choice. It is saved as 1, as the check on "до" below shows.
    f.local.viewTo = -1; // no choice
    f.local.showGrade = false;
    f.local.sortByName = true;
    svc.save(f);

    EXPECT_EQ(param("TFire").toInt(), 7);
    EXPECT_EQ(param("NewLevel").toInt(), 5);
    // Flags are stored as the texts "0" and "1".
    EXPECT_EQ(param("FNight"), "0");
    EXPECT_EQ(param("FEven"), "1");
    EXPECT_EQ(param("EName"), "Вечерние");
    EXPECT_EQ(param("NmWEnd"), "ВЫХОДНОЙ_Д");
    EXPECT_EQ(param("CalcNoExit").toInt(), 1);
    EXPECT_EQ(param("RULang"), "0");

    IniFile again(iniPath_);
    EXPECT_EQ(again.readString("Отчеты", "Путь к отчетам"), "/srv/reports");
    EXPECT_EQ(again.readInteger("Интервал просмотра", "от"), 3);
    EXPECT_EQ(again.readInteger("Интервал просмотра", "до"), 1);
    // Display flags go to the INI file as "Да" or "Нет", and sort by name goes as "FIO".
    EXPECT_EQ(again.readString("Отчеты", "Отображать код бригады"), "Да");
    EXPECT_EQ(again.readString("Отчеты", "Отображать разряд"), "Нет");
    EXPECT_EQ(again.readString("Отчеты", "Сортировка"), "FIO");

    EXPECT_EQ(p_->session.params.dismissedUserType, 7);
    EXPECT_EQ(p_->session.params.newLevel, 5);
    EXPECT_EQ(p_->session.params.weekendCode, "ВЫХОДНОЙ_Д");
    EXPECT_FALSE(p_->session.params.nightOn);
    // With the night window off, the session's night start reads as zero, though the form did not
    // change that field.
    EXPECT_EQ(p_->session.params.nightBegin, Duration());
    EXPECT_TRUE(p_->session.params.eveningOn);
    EXPECT_EQ(p_->session.params.eveningBegin, Duration::hours(18));
    EXPECT_EQ(p_->session.params.eveningName, "Вечерние");
    // The session gets the saved folder with a trailing slash added.
    EXPECT_EQ(p_->session.reportFolder, "/srv/reports/");

    // An empty folder field keeps the folder.
    ParametersForm g = svc.load();
    // A folder of only blanks counts as empty. The INI file and the session keep the previous
    // folder.
    g.local.reportFolder = "  ";
    svc.save(g);
    EXPECT_EQ(IniFile(iniPath_).readString("Отчеты", "Путь к отчетам"), "/srv/reports");
    EXPECT_EQ(p_->session.reportFolder, "/srv/reports/");
}

TEST_P(ParametersStore, RefusalsLeaveTheRowTheIniAndTheSessionAsTheyWere)
{
    // Each case starts from a form that would change the row, the INI file and the
    // session, and breaks one thing. A UserError carries its exact text; the database's
    // own refusal names the table it could not write.
    struct Case {
        const char *what;
        // Changes one thing so that save refuses. It may change the form, or the program through
        // its session or database.
        std::function<void(ParametersForm &, CoreProgram &)> breakOne;
        const char *message; // nullptr: a DbError
    };
    const Case cases[] = {
        {"no user type for the dismissed", [](ParametersForm &f, CoreProgram &) { f.row.dismissedUserType.reset(); },
         "Укажите тип пользователя для уволенных!"},
        {"no right N", [](ParametersForm &, CoreProgram &p) { p.session.keeper.rights = "TCP"; },
         "Недостаточно прав для изменения параметров!"},
        {"the database refuses the row", [](ParametersForm &, CoreProgram &p) { p.tab.db().exec("drop table TABU_PARAMS"); },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses a fresh program, so a dropped table or a changed right does not carry
        // into the next case.
        auto p = programWithParameters(GetParam());
        Session &s = p->session;
        ParametersService svc(s);
        ParametersForm f = svc.load();
        f.row.dismissedUserType = 9;
        f.row.nightOn = false;
        f.local.reportFolder = "/srv/new";
        f.local.sortByName = true;
        // Snapshots of the INI bytes and the session's parameters, taken before the save, to
        // compare against after the refusal.
        const QByteArray iniBefore = fileBytes(p->ini.path());
        const Parameters paramsBefore = s.params;
        c.breakOne(f, *p);

        if (c.message) {
            try {
                svc.save(f);
                ADD_FAILURE() << "saved";
            } catch (const UserError &e) {
                EXPECT_EQ(e.text().toStdString(), c.message);
            }
            // The row can only be re-read in the UserError cases; in the DbError case its table is
            // gone.
            db::Query row(p->tab.db(), "select TFire, FNight from TABU_PARAMS");
            row.exec();
            ASSERT_TRUE(row.next());
            EXPECT_EQ(row.integer(0), 4);
            EXPECT_EQ(row.text(1), "1");
        } else {
            try {
                svc.save(f);
                ADD_FAILURE() << "saved";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.text().contains("TABU_PARAMS", Qt::CaseInsensitive)) << e.text().toStdString();
            }
        }
        // The INI file and the session stay unchanged even when only the database write fails, so
        // save changes them only after the row is written.
        EXPECT_EQ(fileBytes(p->ini.path()), iniBefore);
        EXPECT_EQ(s.reportFolder, "/srv/old/");
        EXPECT_EQ(s.params.dismissedUserType, paramsBefore.dismissedUserType);
        EXPECT_EQ(s.params.nightOn, paramsBefore.nightOn);
    }
}

TEST_P(ParametersStore, UpdateModeOpensAndSavesByItsRules)
{
    ParametersService svc(p_->session);
    struct Case { const char *stored; UpdateMode opens; };
    for (const Case &c : {Case{"0", UpdateMode::None}, Case{"", UpdateMode::None}, Case{"x", UpdateMode::None},
                          Case{"1", UpdateMode::Http}, Case{"2", UpdateMode::Folder}}) {
        SCOPED_TRACE(c.stored);
        // The stored mode is free text in NullHol, and the path is in NewVersionPass.
        db::Query(db(), "update TABU_PARAMS set NullHol=:p, NewVersionPass='srv/tabulon.rar'").bind(":p", QString(c.stored)).exec();
        const ParametersForm f = svc.load();
        EXPECT_EQ(f.update, c.opens);
        // A path shows up only in the field of the mode it was read as. For None both fields are
        // empty.
        EXPECT_EQ(f.httpPath, c.opens == UpdateMode::Http ? "srv/tabulon.rar" : "");
        EXPECT_EQ(f.folderPath, c.opens == UpdateMode::Folder ? "srv/tabulon.rar" : "");
    }

    // An administrator's choice is saved with the path of that choice only.
    ParametersForm f = svc.load();
    f.update = UpdateMode::Http;
    f.httpPath = "update.example/tabulon.rar";
    // A folder path is filled in too, but with Http chosen only the HTTP path is saved.
    f.folderPath = "//srv/share/Tabulon.rar";
    svc.save(f);
    EXPECT_EQ(param("NullHol"), "1");
    EXPECT_EQ(param("NewVersionPass"), "update.example/tabulon.rar");
    f = svc.load();
    f.update = UpdateMode::None;
    svc.save(f);
    // Saving None clears the stored path as well.
    EXPECT_EQ(param("NullHol"), "0");
    EXPECT_EQ(param("NewVersionPass"), "");

    // A timekeeper who does not see the tab leaves the stored mode alone.
    db::Query(db(), "update TABU_PARAMS set NullHol='2', NewVersionPass='//srv/share/Tabulon.rar'").exec();
    // This keeper has the same rights strings as the admin, yet canEditUpdate comes out false. So
    // that permission does not come from those strings alone.
    p_->session.keeper = Timekeeper{5, "boss", "Петров П. П.", "ALL", "ALL", "ALL"};
    ASSERT_TRUE(svc.canEdit());
    ASSERT_FALSE(svc.canEditUpdate());
    f = svc.load();
    f.update = UpdateMode::None;
    svc.save(f);
    // The form asked for None, but the stored mode and path are left as they were.
    EXPECT_EQ(param("NullHol"), "2");
    EXPECT_EQ(param("NewVersionPass"), "//srv/share/Tabulon.rar");

}

TEST_P(ParametersStore, IniValuesOpenByTheirRulesAndUserTypesComeSortedOrNotAtAll)
{
    struct Case { const char *sort; bool byName; };
    // Only the exact upper-case "FIO" turns on sort by name; "fio" and an empty value do not.
    for (const Case &c : {Case{"FIO", true}, Case{"TABN", false}, Case{"fio", false}, Case{"", false}}) {
        p_->ini.writeString("Отчеты", "Сортировка", c.sort);
        EXPECT_EQ(ParametersService(p_->session).load().local.sortByName, c.byName) << c.sort;
    }
    p_->ini.writeString("Интервал просмотра", "от", "9");
    p_->ini.writeString("Отчеты", "Отображать разряд", "нет");
    const ParametersForm f = ParametersService(p_->session).load();
    // A stored "от" of 9 is out of range, so it is read as -1, no choice.
    EXPECT_EQ(f.local.viewFrom, -1);
    EXPECT_FALSE(f.local.showGrade);

    db::Database &v = p_->vorta.db();
    // Inserted in kind order 4, 1, 2. The expected order is гость, Сотрудник, Уволенный, which is
    // neither kind order nor code-point order, since code points put upper-case С and У before
    // lower-case г.
    for (const auto &[kind, name] : std::vector<std::pair<int, QString>>{{4, "Уволенный"}, {1, "Сотрудник"}, {2, "гость"}})
        db::Query(v, "insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (:k, :n, '1')").bind(":k", kind).bind(":n", name).exec();
    const auto types = ParametersService(p_->session).userTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].name, "гость");
    EXPECT_EQ(types[1].name, "Сотрудник");
    EXPECT_EQ(types[2].kind, 4);
    v.exec("drop table CLITYPES");
    // When the type table cannot be read, the list comes back empty and nothing is thrown.
    EXPECT_TRUE(ParametersService(p_->session).userTypes().empty());
}

// Each engine gets its own instance, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ParametersStore, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
