// The parameters window's data: what is read, the order in which a save writes the
// database row and the INI file, the update mode, and the session's refreshed copies.
#include "base/errors.h"
#include "core/parameters.h"
#include "core/setup.h"
#include "scratchdb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::core;
using tabu::test::ScratchDatabase;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Parameters, WindowEndText)
{
    EXPECT_EQ(windowEndText(Duration::hours(22), Duration::hours(8)), "06:00");
    EXPECT_EQ(windowEndText(Duration(), Duration()), "__:__");
    EXPECT_EQ(windowEndText(Duration(), Duration::hours(8)), "08:00");
    EXPECT_EQ(windowEndText(Duration::hm(18, 30), Duration::hm(5, 45)), "00:15");
}

class ParametersStore : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        vorta_ = std::make_unique<ScratchDatabase>(GetParam());
        tab_ = std::make_unique<ScratchDatabase>(GetParam());
        setUpDatabases(vorta_->db(), tab_->db(), "secret12", clock_);
        iniPath_ = dir_.filePath("Tabulon.INI");
        ini_ = std::make_unique<IniFile>(iniPath_);
        ini_->writeString("Отчеты", "Путь к отчетам", "/srv/old");
        s_.vorta = &vorta_->db();
        s_.timesheet = &tab_->db();
        s_.ini = ini_.get();
        s_.clock = &clock_;
        s_.keeper = Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
        s_.reportFolder = "/srv/old/";
        s_.params = readParameters(tab_->db());
    }

    db::Database &db() { return tab_->db(); }
    QString param(const QString &column)
    {
        return db::Query(db(), "select " + column + " from TABU_PARAMS").scalar().toString();
    }

    QTemporaryDir dir_;
    QString iniPath_;
    std::unique_ptr<ScratchDatabase> vorta_, tab_;
    std::unique_ptr<IniFile> ini_;
    FixedClock clock_{Moment::dateTime(2024, 5, 20, 10, 0)};
    Session s_;
};

TEST_P(ParametersStore, SaveWritesTheRowAndTheIniAndRefreshesTheSession)
{
    ParametersService svc(s_);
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
    f.row.codeWeekend = "ВЫХОДНОЙ_ДЕНЬ"; // longer than the column: clipped
    f.row.calcNoExit = true;
    f.row.reportLanguage = "0";
    f.local.reportFolder = "/srv/reports";
    f.local.viewFrom = 3;
    f.local.viewTo = -1; // no choice
    f.local.showGrade = false;
    f.local.sortByName = true;
    svc.save(f);

    EXPECT_EQ(param("TFire").toInt(), 7);
    EXPECT_EQ(param("NewLevel").toInt(), 5);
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
    EXPECT_EQ(again.readString("Отчеты", "Отображать код бригады"), "Да");
    EXPECT_EQ(again.readString("Отчеты", "Отображать разряд"), "Нет");
    EXPECT_EQ(again.readString("Отчеты", "Сортировка"), "FIO");

    EXPECT_EQ(s_.params.dismissedUserType, 7);
    EXPECT_EQ(s_.params.newLevel, 5);
    EXPECT_EQ(s_.params.weekendCode, "ВЫХОДНОЙ_Д");
    EXPECT_FALSE(s_.params.nightOn);
    EXPECT_EQ(s_.params.nightBegin, Duration());
    EXPECT_TRUE(s_.params.eveningOn);
    EXPECT_EQ(s_.params.eveningBegin, Duration::hours(18));
    EXPECT_EQ(s_.params.eveningName, "Вечерние");
    EXPECT_EQ(s_.reportFolder, "/srv/reports/");

    // An empty folder field keeps the folder.
    ParametersForm g = svc.load();
    g.local.reportFolder = "  ";
    svc.save(g);
    EXPECT_EQ(IniFile(iniPath_).readString("Отчеты", "Путь к отчетам"), "/srv/reports");
    EXPECT_EQ(s_.reportFolder, "/srv/reports/");
}

TEST_P(ParametersStore, ARefusedRowLeavesTheIniAndTheSessionAsTheyWere)
{
    ParametersService svc(s_);
    ParametersForm f = svc.load();
    f.row.dismissedUserType = 9;
    f.local.reportFolder = "/srv/new";
    f.local.sortByName = true;
    const QByteArray before = fileBytes(iniPath_);
    const Parameters paramsBefore = s_.params;

    // The database refuses the row.
    db().exec("drop table TABU_PARAMS");
    EXPECT_THROW(svc.save(f), DbError);
    EXPECT_EQ(fileBytes(iniPath_), before);
    EXPECT_EQ(s_.reportFolder, "/srv/old/");
    EXPECT_EQ(s_.params.dismissedUserType, paramsBefore.dismissedUserType);

    // So does the first check, before anything is written.
    f.row.dismissedUserType.reset();
    try {
        svc.save(f);
        ADD_FAILURE() << "saved without a user type";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Укажите тип пользователя для уволенных!");
    }
    EXPECT_EQ(fileBytes(iniPath_), before);
}

TEST_P(ParametersStore, UpdateModeOpensAndSavesByItsRules)
{
    ParametersService svc(s_);
    struct Case { const char *stored; UpdateMode opens; };
    for (const Case &c : {Case{"0", UpdateMode::None}, Case{"", UpdateMode::None}, Case{"x", UpdateMode::None},
                          Case{"1", UpdateMode::Http}, Case{"2", UpdateMode::Folder}}) {
        SCOPED_TRACE(c.stored);
        db::Query(db(), "update TABU_PARAMS set NullHol=:p, NewVersionPass='srv/tabulon.rar'").bind(":p", QString(c.stored)).exec();
        const ParametersForm f = svc.load();
        EXPECT_EQ(f.update, c.opens);
        EXPECT_EQ(f.httpPath, c.opens == UpdateMode::Http ? "srv/tabulon.rar" : "");
        EXPECT_EQ(f.folderPath, c.opens == UpdateMode::Folder ? "srv/tabulon.rar" : "");
    }

    // An administrator's choice is saved with the path of that choice only.
    ParametersForm f = svc.load();
    f.update = UpdateMode::Http;
    f.httpPath = "update.example/tabulon.rar";
    f.folderPath = "//srv/share/Tabulon.rar";
    svc.save(f);
    EXPECT_EQ(param("NullHol"), "1");
    EXPECT_EQ(param("NewVersionPass"), "update.example/tabulon.rar");
    f = svc.load();
    f.update = UpdateMode::None;
    svc.save(f);
    EXPECT_EQ(param("NullHol"), "0");
    EXPECT_EQ(param("NewVersionPass"), "");

    // A timekeeper who does not see the tab leaves the stored mode alone.
    db::Query(db(), "update TABU_PARAMS set NullHol='2', NewVersionPass='//srv/share/Tabulon.rar'").exec();
    s_.keeper = Timekeeper{5, "boss", "Петров П. П.", "ALL", "ALL", "ALL"};
    ASSERT_TRUE(svc.canEdit());
    ASSERT_FALSE(svc.canEditUpdate());
    f = svc.load();
    f.update = UpdateMode::None;
    svc.save(f);
    EXPECT_EQ(param("NullHol"), "2");
    EXPECT_EQ(param("NewVersionPass"), "//srv/share/Tabulon.rar");

    // Without right "N" nothing is saved.
    s_.keeper.rights = "TCP";
    EXPECT_THROW(svc.save(f), UserError);
}

TEST_P(ParametersStore, IniValuesOpenByTheirRulesAndUserTypesComeSortedOrNotAtAll)
{
    struct Case { const char *sort; bool byName; };
    for (const Case &c : {Case{"FIO", true}, Case{"TABN", false}, Case{"fio", false}, Case{"", false}}) {
        ini_->writeString("Отчеты", "Сортировка", c.sort);
        EXPECT_EQ(ParametersService(s_).load().local.sortByName, c.byName) << c.sort;
    }
    ini_->writeString("Интервал просмотра", "от", "9");
    ini_->writeString("Отчеты", "Отображать разряд", "нет");
    const ParametersForm f = ParametersService(s_).load();
    EXPECT_EQ(f.local.viewFrom, -1);
    EXPECT_FALSE(f.local.showGrade);

    db::Database &v = vorta_->db();
    for (const auto &[kind, name] : std::vector<std::pair<int, QString>>{{4, "Уволенный"}, {1, "Сотрудник"}, {2, "гость"}})
        db::Query(v, "insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (:k, :n, '1')").bind(":k", kind).bind(":n", name).exec();
    const auto types = ParametersService(s_).userTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].name, "гость");
    EXPECT_EQ(types[1].name, "Сотрудник");
    EXPECT_EQ(types[2].kind, 4);
    v.exec("drop table CLITYPES");
    EXPECT_TRUE(ParametersService(s_).userTypes().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ParametersStore, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
