// Absences and their types on both engines: the in-force rule over months and open ends,
// the protocol records, rights, the report mapping columns, the CSV import and what the
// calculation reads.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "deviations/absence.h"
#include "deviations/absenceimport.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::deviations;
using tabu::test::CoreProgram;

namespace {

// Builds a date written day first, with the year defaulting to 2024; d(29, 2) is valid because
// 2024 is a leap year.
Moment d(int day, int month, int year = 2024)
{
    return Moment::date(year, month, day);
}

// One protocol row: event code, event text, object and comment; equality and printing let vectors
// of them be compared in EXPECT_EQ.
struct Record {
    int code;
    QString event, object, comment;
    bool operator==(const Record &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Record &r)
{
    return os << r.code << " | " << r.event.toStdString() << " | " << r.object.toStdString() << " | "
              << r.comment.toStdString();
}

// Each test gets a new core program on the engine under test, logged in as administrator, with two
// absence types saved; vacation_ and sick_ hold the codes that save returned.
class Absences : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->logInAsAdmin();
        AbsenceTypeService types(s());
        vacation_ = types.save({0, "ОТ", "Ежегодный отпуск", true, false, false, true}).code;
        sick_ = types.save({0, "Б", "Больничный лист", true, true, true, true}).code;
    }

    core::Session &s() { return p_->session; }
    db::Database &tab() { return p_->tab.db(); }

    // Fills an Absence from the arguments and saves it through AbsenceService on the current
    // session, returning the saved record with its code; a nullopt end stays open.
    Absence add(int userId, int type, Moment start, std::optional<Moment> end, const QString &comment = {})
    {
        Absence a;
        a.userId = userId;
        a.type = type;
        a.start = start;
        a.end = end;
        a.comment = comment;
        return AbsenceService(s()).save(a);
    }

    // Codes of the absences the service lists for the employee and period, in the service's own
    // order.
    std::vector<int> listed(int userId, Moment d1, Moment d2)
    {
        std::vector<int> out;
        for (const Absence &a : AbsenceService(s()).ofEmployee(userId, d1, d2))
            out.push_back(a.code);
        return out;
    }

    // Protocol entries with event codes 15 and 16, in the order they were written.
    std::vector<Record> protocol()
    {
        db::Query q(tab(),
                    "select COD_EVENT, EVENT_, OBJ, COMM from TABU_TKEEPING where COD_EVENT in (15, 16) order by CODE");
        q.exec();
        std::vector<Record> out;
        while (q.next())
            out.push_back({int(q.integer(0)), q.text(1), q.text(2), q.text(3)});
        return out;
    }

    long long absenceCount() { return db::Query(tab(), "select count(*) from TABU_ABSENCE").scalar().toLongLong(); }

    std::unique_ptr<CoreProgram> p_;
    int vacation_ = 0, sick_ = 0;
};

TEST_P(Absences, InForceAcrossMonthsAndOpenEnds)
{
    // Employee 1 gets four absences: one crossing from February into March, an open sick leave
    // from 20 March, one overlapping the first in March, and one in January.
    const int crossing = add(1, vacation_, d(25, 2), d(5, 3)).code;
    const int open = add(1, sick_, d(20, 3), std::nullopt).code;
    const int overlapping = add(1, vacation_, d(1, 3), d(10, 3)).code;
    const int before = add(1, vacation_, d(2, 1), d(20, 1)).code;

    struct Case {
        Moment from, to;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {d(1, 2), d(29, 2), {crossing}},                    // February alone
        {d(1, 3), d(31, 3), {crossing, overlapping, open}}, // March alone, ordered by start
        {d(5, 3), d(5, 3), {crossing, overlapping}},        // the last day of a closed one
        {d(6, 3), d(6, 3), {overlapping}},                  // the day after it
        {d(19, 3), d(19, 3), {}},                           // the day before the open one starts
        {d(1, 1, 2030), d(31, 1, 2030), {open}},            // an open end lasts for ever
        {d(1, 1), d(31, 1), {before}},
        {d(21, 1), d(24, 2), {}}, // between them
    };
    // Each case checks the exact codes and their order; the streamed dates name the failing
    // period.
    for (const Case &c : cases)
        EXPECT_EQ(listed(1, c.from, c.to), c.expected)
            << c.from.toShortDate().toStdString() << " - " << c.to.toShortDate().toStdString();
    EXPECT_TRUE(listed(2, d(1, 1), d(31, 12)).empty()) << "another employee's list";

    // The same rule as the calculation reads it: of two absences in force, the later start.
    const auto onFifth = FindAbs(tab(), 1, d(5, 3));
    ASSERT_TRUE(onFifth);
    EXPECT_EQ(onFifth->type, vacation_);
    EXPECT_EQ(onFifth->naimK, "ОТ");
    // In 2031 only the open sick leave is in force, and its type carries the three flags saved as
    // true.
    const auto later = FindAbs(tab(), 1, d(1, 6, 2031));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->type, sick_);
    EXPECT_TRUE(later->wDay && later->pDay && later->wTime);
    EXPECT_FALSE(FindAbs(tab(), 1, d(19, 3)));
    EXPECT_FALSE(FindAbs(tab(), 2, d(5, 3)));

    add(2, sick_, d(4, 3), d(4, 3));
    // absencesOnDay looks up entries by user id: employee 1 gets the later-starting of its two
    // absences on 4 March, and employee 2 gets the one-day sick leave.
    const auto all = absencesOnDay(tab(), d(4, 3));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.at(1).type, FindAbs(tab(), 1, d(4, 3))->type);
    EXPECT_EQ(all.at(2).type, sick_);
}

TEST_P(Absences, SavingNormalisesTheEndAndWritesProtocolRecords)
{
    AbsenceService service(s());
    // An end before the start becomes the start; times of day are dropped.
    Absence a = add(1, vacation_, Moment::dateTime(2024, 3, 10, 15, 30), d(5, 3), "заявление");
    // 15:30 is cut to midnight of 10 March, and the end of 5 March, earlier than that, is raised
    // to 10 March.
    EXPECT_EQ(a.start, d(10, 3));
    ASSERT_TRUE(a.end);
    EXPECT_EQ(*a.end, d(10, 3));
    const auto stored = service.absence(a.code);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->start, d(10, 3));
    EXPECT_EQ(stored->end, std::optional<Moment>(d(10, 3)));
    EXPECT_EQ(stored->comment, "заявление");
    // Reading back by code also returns the type's full name.
    EXPECT_EQ(stored->typeName, "Ежегодный отпуск");

    a.type = sick_;
    a.end = std::nullopt;
    a.userId = 2; // the employee of a stored absence stays
    service.save(a);
    EXPECT_EQ(service.absence(a.code)->userId, 1);

    // With no answers scripted, remove asks its question and returns false, leaving the record;
    // yes confirms once and the record goes.
    ScriptedInteraction no, yes;
    yes.confirmAnswers = {true};
    EXPECT_FALSE(service.remove(a.code, no));
    EXPECT_EQ(no.questions, QStringList{"Удалить запись?"});
    EXPECT_TRUE(service.remove(a.code, yes));
    EXPECT_FALSE(service.absence(a.code));

    // One protocol entry per action: the change shows the open end as nothing after "по", and the
    // removal carries an empty comment.
    const std::vector<Record> expected = {
        {15, "Ввод отсутствия по ув.причине", "Яковлев Иван: с 10.03.2024 по 10.03.2024", "Ежегодный отпуск"},
        {15, "Изменение отсутствия по ув.причине", "Яковлев Иван: с 10.03.2024 по ", "Больничный лист"},
        {16, "Удаление отсутствия по ув.причине", "Яковлев Иван: с 10.03.2024 по ", ""},
    };
    EXPECT_EQ(protocol(), expected);
}

TEST_P(Absences, RefusalsLeaveNothingBehind)
{
    // Each case sets the session's rights string and runs an action that must throw UserError with
    // exactly the given text.
    struct Case {
        const char *name;
        QString rights;
        std::function<void(Absences &)> action;
        QString message;
    };
    const Case cases[] = {
        {"view only may not add", "A", [](Absences &t) { t.add(1, t.vacation_, d(1, 3), d(2, 3)); },
         "Недостаточно прав для изменения отсутствий!"},
        {"no right to look", "LU", [](Absences &t) { t.listed(1, d(1, 3), d(2, 3)); },
         "Недостаточно прав для просмотра отсутствий!"},
        {"types need X", "AB",
         [](Absences &t) {
             AbsenceTypeService(t.s()).save({0, "К", "Командировка"});
         },
         "Недостаточно прав для изменения типов исключений!"},
        {"unknown type", "B", [](Absences &t) { t.add(1, 999, d(1, 3), d(2, 3)); }, "Укажите тип исключения!"},
        {"no start", "B", [](Absences &t) { t.add(1, t.vacation_, Moment(), d(2, 3)); }, "Укажите дату начала!"},
        {"unknown employee", "B", [](Absences &t) { t.add(4711, t.vacation_, d(1, 3), d(2, 3)); },
         "Сотрудник не найден!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s().keeper.rights = c.rights;
        try {
            c.action(*this);
            ADD_FAILURE() << "not refused";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), c.message);
        }
    }
    // After every refusal there is neither an absence nor a protocol entry, so each check happens
    // before anything is written.
    EXPECT_EQ(absenceCount(), 0);
    EXPECT_TRUE(protocol().empty());

    // Removing also needs "B", and a type still in use stays.
    s().keeper.rights = "B";
    // Adding under "B" succeeds; under "A" removing the same absence is refused.
    const int code = add(1, vacation_, d(1, 3), d(2, 3)).code;
    s().keeper.rights = "A";
    ScriptedInteraction yes;
    yes.confirmAnswers = {true};
    EXPECT_THROW(AbsenceService(s()).remove(code, yes), UserError);
    EXPECT_EQ(absenceCount(), 1);
    s().keeper.rights = "X";
    // Answers are scripted again for the type removal; the vacation type is still used by the
    // stored absence, so removal throws and the type remains.
    yes.confirmAnswers = {true};
    EXPECT_THROW(AbsenceTypeService(s()).remove(vacation_, yes), UserError);
    EXPECT_TRUE(AbsenceTypeService(s()).type(vacation_));
}

TEST_P(Absences, MappingColumnsComeOnlyFromTheTable)
{
    db::Database &t = tab();
    // Both helpers insert a row and return its generated CODE through the returning clause.
    auto report = [&](const QString &name, const QString &column) {
        return int(db::Query(t, "insert into TAB_REP (NAIM_K, COL_TABS) values (:n, :c) returning CODE")
                       .bind(":n", name)
                       .bind(":c", column)
                       .scalar()
                       .toLongLong());
    };
    auto reportColumn = [&](int rep, int num, const QString &title) {
        return int(
            db::Query(t, "insert into TAB_REP_COL (COD_TR, NUMCOL, TTL_COL, NN) values (:r, :n, :t, 0) returning CODE")
                .bind(":r", rep)
                .bind(":n", num)
                .bind(":t", title)
                .scalar()
                .toLongLong());
    };
    const int p5 = report("ТАБЕЛЬ П5", "colp5"); // case is not counted
    const int use = report("Использование рабочего времени", "RowRep");
    report("Чужой", "NAIM_D");                 // the type's own column
    report("Вредный", "ColP5;delete TAB_REP"); // not a column at all
    report("Старый", "ColT13");                // a column this database lacks
    const int leave = reportColumn(p5, 1, "Отпуска");
    const int ill = reportColumn(p5, 2, "Болезни");
    const int row7 = reportColumn(use, 1, "Декрет");

    AbsenceTypeService types(s());
    // Only the reports whose COL_TABS names an accepted column count, ignoring case: ColP5 and
    // RowRep; the other three are left out for the reasons noted at their inserts.
    EXPECT_EQ(types.mappingColumns().size(), 2);
    const std::vector<ReportMapping> maps = types.mappings();
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].report, p5);
    EXPECT_EQ(maps[0].column.toUpper(), "COLP5");
    EXPECT_EQ(maps[0].title(), "Итоговая колонка отчета ТАБЕЛЬ П5");
    ASSERT_EQ(maps[0].choices.size(), 2u);
    // choices pairs each report column's code with its title; the second is ill, the column with
    // NUMCOL 2.
    EXPECT_EQ(maps[0].choices[1], std::make_pair(ill, QString("Болезни")));
    EXPECT_EQ(maps[1].column.toUpper(), "ROWREP");

    types.setMapping(vacation_, maps[0].column, leave);
    // The column matches whatever its case, so "ROWREP" finds the stored "RowRep".
    types.setMapping(sick_, "ROWREP", row7);
    // Refused: a column outside the list, a summary column of another report.
    for (const QString &column : {QString("NAIM_D"), QString("ColP5;delete TAB_REP"), QString("ColT13")})
        EXPECT_THROW(types.setMapping(vacation_, column, leave), UserError) << column.toStdString();
    // row7 is a column of the other report, so it cannot fill the P5 column.
    EXPECT_THROW(types.setMapping(vacation_, maps[0].column, row7), UserError);

    // One row per type, with one optional column code per mapping in the order of maps; an unset
    // mapping is nullopt.
    const std::vector<TypeMapping> rows = types.mappingRows(maps);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values, (std::vector<std::optional<int>>{leave, std::nullopt}));
    EXPECT_EQ(rows[1].values, (std::vector<std::optional<int>>{std::nullopt, row7}));
    EXPECT_EQ(types.type(vacation_)->naimD, "Ежегодный отпуск");
    // The table is still there after the refused column text containing a delete statement.
    EXPECT_TRUE(t.tableExists("TABU_ABSENCE"));

    // Passing nullopt clears a mapping.
    types.setMapping(vacation_, maps[0].column, std::nullopt);
    EXPECT_EQ(types.mappingRows(maps)[0].values[0], std::nullopt);
}

TEST_P(Absences, ImportTakesTheWholeFileOrNothing)
{
    // The header names the columns and fields split on ';' here and ',' below. A quoted field may
    // hold the separator and blank lines are skipped. The type may be its short name in any case
    // or its code. Dates may be dd.MM.yyyy or ISO, and an empty end means an open absence.
    const QByteArray good = "tabn;type;start;end;comment\r\n"
                            "101;от;01.07.2024;28.07.2024;\"отпуск; основной\"\r\n"
                            "\r\n"
                            "102;"
                            + QByteArray::number(sick_) + ";2024-03-04;;\r\n";
    // Returns the number of rows stored; personnel numbers 101 and 102 belong to employees 1 and
    // 2.
    EXPECT_EQ(importAbsences(s(), good), 2);
    ASSERT_EQ(AbsenceService(s()).ofEmployee(1, d(1, 7), d(1, 7)).size(), 1u);
    EXPECT_EQ(AbsenceService(s()).ofEmployee(1, d(1, 7), d(1, 7))[0].comment, "отпуск; основной");
    const auto open = AbsenceService(s()).ofEmployee(2, d(1, 1, 2030), d(1, 1, 2030));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_FALSE(open[0].end);
    EXPECT_EQ(protocol().size(), 2u);

    struct Case {
        QByteArray file;
        QString message;
    };
    const QByteArray head = "tabn,type,start,end\n101,ОТ,01.08.2024,02.08.2024\n";
    const Case cases[] = {
        {head + "999,ОТ,01.08.2024,02.08.2024\n", "Строка 3: сотрудник с таб.№ 999 не найден"},
        {head + "102,ОТ,31.02.2024,\n", "Строка 3: неверная дата начала \"31.02.2024\""},
        {head + "102,ОТ,05.08.2024,01.08.2024\n", "Строка 3: дата окончания раньше даты начала"},
        {head + "102,Прогул,01.08.2024,\n", "Строка 3: неизвестный тип исключения \"Прогул\""},
        {head + "102,ОТ,01.08.2024\n", "Строка 3: ожидалось полей: 4, в строке: 3"},
        {head + "102,\"ОТ,01.08.2024,\n", "Строка 3: незакрытые кавычки"},
        {"tabn;kind;start\n", "Строка 1: неизвестная колонка \"kind\""},
        {"tabn;start\n", "Строка 1: нет колонки \"type\""},
    };
    for (const Case &c : cases) {
        try {
            importAbsences(s(), c.file);
            ADD_FAILURE() << "accepted: " << c.file.toStdString();
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), c.message);
        }
    }
    // The good first row of each bad file was not kept.
    EXPECT_EQ(absenceCount(), 2);
    EXPECT_EQ(protocol().size(), 2u);

    // A refusal inside the store (the right) stops the file before its first row.
    s().keeper.rights = "A";
    // Rights "A" make the first save refuse, so the otherwise valid file stores nothing.
    EXPECT_THROW(importAbsences(s(), head), UserError);
    EXPECT_EQ(absenceCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, Absences, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
