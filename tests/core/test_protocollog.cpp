// The work protocol's list: filter rules, sort order, values bound rather than spliced,
// comments, and the clean-up with its 60-day rule and its own record.
#include "corefixture.h"

#include "base/errors.h"
#include "core/protocollog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::core;
using tabu::test::CoreProgram;

namespace {

// Only UserError is caught; any other exception fails the test.
QString userErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const UserError &e) {
        return e.text();
    }
    return {};
}

} // namespace

TEST(ProtocolFilter, PeriodRules)
{
    const FixedClock clock(Moment::dateTime(2024, 5, 20, 10, 7));
    // An empty start date means the selection still counts as filtered but has no period. Its
    // bounds then run from 1900-01-01 to a year after today.
    const Moment noLimitFrom = Moment::date(1900, 1, 1);
    const Moment noLimitTo = Moment::date(2025, 5, 20); // today + 365 days
    struct Case {
        const char *name;
        QString startDate, startTime, endDate, endTime;
        QString error;                // expected refusal, empty when accepted
        bool period = false;
        Moment from = {}, to = {};
    };
    // An end time of 00:00 stretches the end to the last millisecond of that day. Any other end
    // time is taken exactly, so 08:00 to 08:00 is a single instant. Times need two digits on each
    // side and hours up to 23. Dates must be real days, written dd.MM.yyyy or yyyy-MM-dd.
    const Case cases[] = {
        {"no dates: the whole protocol", "", "00:00", "", "00:00", {}, false, noLimitFrom, noLimitTo},
        {"empty start date: no limit even with an end date", "", "08:00", "01.03.2024", "12:00", {}, false, noLimitFrom,
         noLimitTo},
        {"a period with times", "01.03.2024", "08:00", "31.03.2024", "18:30", {}, true,
         Moment::dateTime(2024, 3, 1, 8, 0), Moment::dateTime(2024, 3, 31, 18, 30)},
        {"one instant", "01.03.2024", "08:00", "01.03.2024", "08:00", {}, true, Moment::dateTime(2024, 3, 1, 8, 0),
         Moment::dateTime(2024, 3, 1, 8, 0)},
        {"an end without a time takes the whole day", "01.03.2024", "00:00", "01.03.2024", "00:00", {}, true,
         Moment::date(2024, 3, 1), Moment::date(2024, 3, 2) - Duration::ms(1)},
        {"dates also as yyyy-MM-dd", "2024-03-01", "08:00", "2024-03-31", "18:30", {}, true,
         Moment::dateTime(2024, 3, 1, 8, 0), Moment::dateTime(2024, 3, 31, 18, 30)},
        {"reversed dates", "10.03.2024", "00:00", "09.03.2024", "00:00", "Задан некорректный период!"},
        {"reversed times on one day", "10.03.2024", "12:00", "10.03.2024", "11:59", "Задан некорректный период!"},
        {"start date without an end date", "10.03.2024", "00:00", "", "00:00", "Задан некорректный период!"},
        {"hour out of range", "", "25:00", "", "00:00", "Некорректно указано время 25:00!"},
        {"minutes with one digit", "", "00:00", "", "7:5", "Некорректно указано время 7:5!"},
        {"letters in a time", "01.03.2024", "ab:cd", "02.03.2024", "00:00", "Некорректно указано время ab:cd!"},
        {"no such day", "31.02.2024", "00:00", "01.03.2024", "00:00", "Некорректно указана дата 31.02.2024!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolFilterInput in;
        in.startDate = c.startDate;
        in.startTime = c.startTime;
        in.endDate = c.endDate;
        in.endTime = c.endTime;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(userErrorOf([&] { resolveFilter(in, clock); }), c.error);
            continue;
        }
        const ProtocolSelection s = resolveFilter(in, clock);
        // Every accepted dialog input counts as filtered, even with no dates. Only the
        // command-line form below gives an unfiltered selection.
        EXPECT_TRUE(s.filtered);
        EXPECT_EQ(s.period, c.period);
        EXPECT_EQ(s.from, c.from);
        EXPECT_EQ(s.to, c.to);
    }
}

TEST(ProtocolFilter, ACommandLineGetsTheSamePeriodAndOperatorRules)
{
    const FixedClock clock(Moment::dateTime(2024, 5, 20, 10, 7));
    // With neither bound given, the command line leaves the selection unfiltered, with its end a
    // year after today at midnight.
    const ProtocolSelection none = resolveCommandPeriod(std::nullopt, std::nullopt, clock);
    EXPECT_FALSE(none.filtered || none.period);
    EXPECT_EQ(none.to, Moment::date(2025, 5, 20));

    // Both date formats are accepted. A date without a time ends at the day's last millisecond:
    // 31.03.2024 becomes 01.04.2024 minus 1 ms.
    const ProtocolSelection day = resolveCommandPeriod(QString("2024-03-01"), QString("31.03.2024"), clock);
    EXPECT_TRUE(day.filtered && day.period);
    EXPECT_EQ(day.from, Moment::date(2024, 3, 1));
    EXPECT_EQ(day.to, Moment::date(2024, 4, 1) - Duration::ms(1));
    const ProtocolSelection timed = resolveCommandPeriod(QString("01.03.2024 08:15"), QString("2024-03-31T18:30"), clock);
    EXPECT_EQ(timed.from, Moment::dateTime(2024, 3, 1, 8, 15));
    EXPECT_EQ(timed.to, Moment::dateTime(2024, 3, 31, 18, 30));
    // A missing end is taken as a year after today, 20.05.2025, and then stretched to that day's
    // end.
    const ProtocolSelection open = resolveCommandPeriod(QString("01.03.2024"), std::nullopt, clock);
    EXPECT_EQ(open.to, Moment::date(2025, 5, 21) - Duration::ms(1));
    EXPECT_EQ(userErrorOf([&] { resolveCommandPeriod(QString("02.03.2024"), QString("01.03.2024"), clock); }),
              "Задан некорректный период!");
    EXPECT_EQ(userErrorOf([&] { resolveCommandPeriod(QString("01.03.2024 25:00"), std::nullopt, clock); }),
              "Некорректно указано время 25:00!");

    // "twice" names two operators, so that nick alone cannot pick one.
    const std::vector<ProtocolOperator> ops = {{"ivanov", "Иванов И. И."}, {"twice", "Первый"}, {"twice", "Второй"}};
    ProtocolSelection s = day;
    // A unique nick yields the name, and the shown text is "nick (name) " with a trailing blank.
    selectOperator(s, "ivanov", ops);
    EXPECT_EQ(s.operatorName, QString("Иванов И. И."));
    EXPECT_EQ(s.operatorShown, "ivanov (Иванов И. И.) ");
    for (const char *nick : {"twice", "nobody"}) {
        SCOPED_TRACE(nick);
        // s still holds ivanov's name from the call above. These checks therefore also show that
        // an ambiguous or unknown nick clears it and shows only the nick.
        selectOperator(s, nick, ops);
        EXPECT_EQ(s.nick, QString(nick));
        EXPECT_FALSE(s.operatorName);
        EXPECT_EQ(s.operatorShown, nick);
    }
}

TEST(ProtocolFilter, LeavingTheStartDateFillsAnEmptyOrEarlierEndDate)
{
    // The end date is set to the start date when it is empty or earlier. A later end date stays,
    // and an empty start changes nothing.
    EXPECT_EQ(endDateAfterStart("05.03.2024", ""), "05.03.2024");
    EXPECT_EQ(endDateAfterStart("05.03.2024", "04.03.2024"), "05.03.2024");
    EXPECT_EQ(endDateAfterStart("05.03.2024", "06.03.2024"), "06.03.2024");
    EXPECT_EQ(endDateAfterStart("", "06.03.2024"), "06.03.2024");
}

TEST(ProtocolFilter, PeriodTextsAreKeptInTheIniAndClearedByClear)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tabulon.INI"));
    // A fresh ini yields empty dates and "00:00" times.
    const ProtocolFilterInput fresh = ProtocolFilterInput::fromIni(ini);
    EXPECT_EQ(fresh.startTime, "00:00");
    EXPECT_EQ(fresh.endTime, "00:00");
    EXPECT_TRUE(fresh.startDate.isEmpty());

    ProtocolFilterInput in;
    in.startDate = "01.03.2024";
    in.startTime = "08:15";
    in.endDate = "31.03.2024";
    in.endTime = "17:45";
    in.events = {7, 8};
    // Only the four period texts go to the ini, under the "Фильтр протокола работы" section.
    in.saveToIni(ini);
    IniFile again(dir.filePath("Tabulon.INI"));
    EXPECT_EQ(again.readString("Фильтр протокола работы", "Дата начала"), "01.03.2024");
    const ProtocolFilterInput back = ProtocolFilterInput::fromIni(again);
    EXPECT_EQ(back.startDate, in.startDate);
    EXPECT_EQ(back.startTime, in.startTime);
    EXPECT_EQ(back.endDate, in.endDate);
    EXPECT_EQ(back.endTime, in.endTime);
    EXPECT_TRUE(back.events.isEmpty()); // events are not kept

    in.op = ProtocolOperator{"nick", "Name"};
    // clear resets the times to "00:00", not to empty, and also drops the operator and events.
    in.clear();
    EXPECT_TRUE(in.startDate.isEmpty() && in.endDate.isEmpty() && in.events.isEmpty() && !in.op);
    EXPECT_EQ(in.startTime, "00:00");
    EXPECT_EQ(in.endTime, "00:00");
}

TEST(ProtocolSort, ClauseComesFromTheFixedColumnsOnly)
{
    using C = ProtoSortColumn;
    // The default clause has a blank after the comma; built clauses have none. CODE always ends
    // the clause, so rows with equal sort values keep insertion order.
    EXPECT_EQ(ProtocolOrder().clause(), "order by DT, CODE");
    const ProtocolOrder eventThenDate({C::Event, C::Date});
    EXPECT_EQ(eventThenDate.clause(), "order by EVENT_,DT,CODE");
    EXPECT_EQ(ProtocolOrder({C::Nick, C::Operator, C::Object, C::Date}).clause(),
              "order by NickName,OPERATOR,OBJ,DT,CODE");
    // Repeats are dropped; there are four levels at most.
    EXPECT_EQ(ProtocolOrder({C::Event, C::Event, C::Date}).clause(), "order by EVENT_,DT,CODE");
    // Five distinct columns still give only four levels.
    EXPECT_EQ(ProtocolOrder({C::Date, C::Event, C::Object, C::Operator, C::Nick}).levels().size(), 4u);

    // Reopening the dialog reads the clause back; CODE and unknown names select nothing.
    EXPECT_EQ(ProtocolOrder::fromClause(eventThenDate.clause()).levels(), (std::vector<C>{C::Event, C::Date}));
    // Reading back the default clause yields no levels, because CODE is never a selectable column.
    EXPECT_EQ(ProtocolOrder::fromClause("order by DT, CODE"), ProtocolOrder());
    // A piece with extra text after the column name is not a known name, so nothing is selected
    // and the default clause comes back.
    EXPECT_EQ(ProtocolOrder::fromClause("order by DT; drop table TABU_TKEEPING").clause(), "order by DT, CODE");
    // Names match regardless of case ("obj" becomes OBJ), and the unknown piece is dropped.
    EXPECT_EQ(ProtocolOrder::fromClause("order by obj,(select 1),CODE").clause(), "order by OBJ,CODE");
}

class ProtocolStore : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam(), Moment::dateTime(2024, 5, 20, 10, 7));
        p_->logInAsAdmin();
    }

    qint64 add(Moment when, int code, const QString &text, const QString &obj, const QString &oper,
               const QString &nick)
    {
        // Values are bound, and the new row's CODE comes back from the insert. Comment and
        // computer are fixed at '' and 'pc'.
        db::Query q(db(), "insert into TABU_TKEEPING (DT, COD_EVENT, EVENT_, OBJ, OPERATOR, NickName, COMM, COMP) "
                          "values (:pdt, :pc, :pe, :po, :pop, :pn, '', 'pc') returning CODE");
        q.bind(":pdt", when).bind(":pc", code).bind(":pe", text).bind(":po", obj).bind(":pop", oper).bind(":pn", nick);
        return q.scalar().toLongLong();
    }

    std::vector<qint64> codes(const std::vector<ProtocolRow> &rows)
    {
        std::vector<qint64> out;
        for (const auto &r : rows)
            out.push_back(r.code);
        return out;
    }

    int count() { return db::Query(db(), "select count(*) from TABU_TKEEPING").scalar().toInt(); }
    db::Database &db() { return p_->tab.db(); }

    std::unique_ptr<CoreProgram> p_;
    Session &s() { return p_->session; }
    const FixedClock &clock() { return p_->clock; }
};

TEST_P(ProtocolStore, FilterBindsItsValuesAndSelectsByPeriodEventsAndOperator)
{
    const QString maryana = "Мар'яна О'Коннор Петрівна";
    const qint64 a = add(Moment::dateTime(2024, 3, 1, 7, 59), 7, "Регистрация в системе оператора", "x", maryana, "mar'yana");
    const qint64 b = add(Moment::dateTime(2024, 3, 1, 8, 0), 10, "Изменение рабочего графика", "y", maryana, "mar'yana");
    const qint64 c = add(Moment::dateTime(2024, 3, 2, 9, 0), 10, "Изменение рабочего графика", "z", "Иванов И. И.", "ivanov");
    const qint64 d = add(Moment::dateTime(2024, 3, 31, 18, 30), 14, "Расчет табеля", "w", maryana, "mar'yana");
    const qint64 e = add(Moment::dateTime(2024, 3, 31, 18, 31), 14, "Расчет табеля", "v", "Иванов И. И.", "ivanov");

    ProtocolLog log(s());
    // Five rows yield two distinct operators, ivanov first. shown() has the same "nick (name) "
    // form as the selection text.
    const auto ops = log.operators();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].nick, "ivanov");
    EXPECT_EQ(ops[1].shown(), "mar'yana (" + maryana + ") ");

    auto select = [&](ProtocolFilterInput in) { return codes(log.load(resolveFilter(in, clock()), ProtocolOrder())); };
    ProtocolFilterInput all;
    // A default input has no dates, so every row comes back in date order.
    EXPECT_EQ(select(all), (std::vector<qint64>{a, b, c, d, e}));
    EXPECT_EQ(codes(log.load(ProtocolSelection::everything(clock()), ProtocolOrder())), (std::vector<qint64>{a, b, c, d, e}));

    ProtocolFilterInput period;
    period.startDate = "01.03.2024";
    period.startTime = "08:00";
    period.endDate = "31.03.2024";
    period.endTime = "18:30";
    EXPECT_EQ(select(period), (std::vector<qint64>{b, c, d})); // both ends included

    ProtocolFilterInput byOperator = period;
    byOperator.op = ops[1];
    // The operator filter narrows the period result: ivanov's c drops out.
    EXPECT_EQ(select(byOperator), (std::vector<qint64>{b, d}));

    ProtocolFilterInput byEvents;
    // The order of the event codes does not matter. Codes combine with the operator as "and", so e
    // (ivanov) drops out below.
    byEvents.events = {14, 7};
    EXPECT_EQ(select(byEvents), (std::vector<qint64>{a, d, e}));
    byEvents.op = ops[1];
    EXPECT_EQ(select(byEvents), (std::vector<qint64>{a, d}));

    // Text that would change a statement built by concatenation selects nothing here.
    ProtocolFilterInput injected;
    // Quotes and an always-true condition in both nick and name must be matched literally, so
    // nothing is found.
    injected.op = ProtocolOperator{"x') or ('1'='1", "x') or ('1'='1"};
    EXPECT_TRUE(select(injected).empty());
    // The table still holds all five rows after the query.
    EXPECT_EQ(count(), 5);

    // The nick is absent from the statement text, so it reaches the database only as a bound
    // value.
    const QString sql = ProtocolLog::listStatement(resolveFilter(byEvents, clock()), ProtocolOrder());
    EXPECT_FALSE(sql.contains("mar'yana"));
    EXPECT_TRUE(sql.endsWith("order by DT, CODE"));
}

TEST_P(ProtocolStore, TextColumnsSortAlphabeticallyWhateverTheEngine)
{
    const Moment t = Moment::dateTime(2024, 4, 1, 12, 0);
    const qint64 yabloko = add(t, 10, "Яблоко", "", "", "");
    // abrikos2 is inserted before abrikos1, so CODE alone would put it first. Its later time (t +
    // 5 min) puts it second instead.
    const qint64 abrikos2 = add(t + Duration::minutes(5), 10, "абрикос", "", "", "");
    const qint64 banan = add(t, 10, "Банан", "", "", "");
    const qint64 abrikos1 = add(t, 10, "Абрикос", "", "", "");
    const qint64 vishnya = add(t, 10, "вишня", "", "", "");
    ProtocolLog log(s());
    const auto rows =
        log.load(ProtocolSelection::everything(clock()), ProtocolOrder({ProtoSortColumn::Event, ProtoSortColumn::Date}));
    // Case does not count; equal texts go by date, then by row number.
    EXPECT_EQ(codes(rows), (std::vector<qint64>{abrikos1, abrikos2, banan, vishnya, yabloko}));
}

TEST_P(ProtocolStore, CommentsAreClippedAndNeedTheViewingRight)
{
    const qint64 a = add(Moment::dateTime(2024, 4, 1, 12, 0), 10, "x", "", "", "");
    const qint64 b = add(Moment::dateTime(2024, 4, 1, 12, 1), 10, "y", "", "", "");
    ProtocolLog log(s());
    // 300 characters are stored as the first 255.
    log.setComment(a, QString(300, u'к'));
    const auto rows = log.load(ProtocolSelection::everything(clock()), ProtocolOrder());
    // Rows come back in date order, so rows[0] is a and rows[1] is b.
    EXPECT_EQ(rows[0].comment, QString(255, u'к'));
    EXPECT_TRUE(rows[1].comment.isEmpty());

    // Without the viewing letter, both changing a comment and loading the list are refused.
    s().keeper.rights = "TC"; // no "P"
    EXPECT_EQ(userErrorOf([&] { log.setComment(b, "c"); }), "Недостаточно прав для изменения протокола!");
    EXPECT_EQ(userErrorOf([&] { log.load(ProtocolSelection::everything(clock()), ProtocolOrder()); }),
              "Недостаточно прав для просмотра протокола!");
}

TEST_P(ProtocolStore, CleanupKeepsTheLastSixtyDaysAndLeavesItsOwnRecord)
{
    // Today is 20 May 2024: 60 days back is 21 March, 61 days back 20 March.
    const Moment day61 = Moment::date(2024, 3, 20), day60 = Moment::date(2024, 3, 21);
    // Today minus 61 days is 20.03.2024, the earliest date a clean-up accepts.
    EXPECT_EQ(ProtocolLog::defaultCleanupDate(clock()), day61);
    add(Moment::dateTime(2024, 1, 5, 10, 0), 7, "a", "", "", "");
    // This row ends one millisecond before 20 March, so it goes. kept1, at 20 March midnight
    // exactly, stays.
    add(Moment::dateTime(2024, 3, 19, 23, 59, 59, 999), 8, "b", "", "", "");
    const qint64 kept1 = add(day61, 10, "c", "", "", "");
    const qint64 kept2 = add(Moment::dateTime(2024, 5, 1, 9, 0), 10, "d", "", "", "");
    ProtocolLog log(s());

    // Refusals, each from the administrator cleaning before today - 61 days: nothing is deleted.
    const Timekeeper admin = s().keeper;
    // Each refusal must leave all four rows in place. The first is the admin with a date only 60
    // days back. The second is code 5 with ALL rights, which lacks administration.
    const struct {
        const char *name;
        Timekeeper keeper;
        Moment before;
        QString says;
    } refusals[] = {
        {"today - 60 days", admin, day60, "Невозможно очистить протокол за последние 60 дней!"},
        {"every right but administration", Timekeeper{5, "boss", "Петров П. П.", "ALL", "ALL", "ALL"}, day61,
         "Недостаточно прав для очистки протокола!"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        s().keeper = r.keeper;
        EXPECT_EQ(userErrorOf([&] { log.clean(r.before); }), r.says);
        EXPECT_EQ(count(), 4);
    }

    // Today - 61 days goes through: rows before that day's midnight leave.
    s().keeper = Timekeeper{7, "Мар'яна", "Мар'яна О'Коннор", "1P", "ALL", "ALL"};
    // Adding 15 hours does not move the limit: rows before 20.03.2024 00:00 go, so the two oldest
    // leave and the count is 2.
    EXPECT_EQ(log.clean(day61.addDays(0) + Duration::hours(15)), 2);
    db::Query q(db(), "select CODE, DT, COD_EVENT, EVENT_, OBJ, OPERATOR, NickName, COMM, COMP from TABU_TKEEPING "
                      "order by CODE");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), kept1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), kept2);
    ASSERT_TRUE(q.next());
    // The third row is the clean-up's own record. It is stamped with the fixed clock's now, names
    // the limit date in OBJ, and puts the deleted count in COMM.
    EXPECT_EQ(q.moment(1), clock().now());
    EXPECT_EQ(q.integer(2), kProtocolCleanupEvent);
    EXPECT_EQ(q.text(3), "Очистка протокола");
    EXPECT_EQ(q.text(4), "Записи до 20.03.2024");
    EXPECT_EQ(q.text(5), "Мар'яна О'Коннор");
    EXPECT_EQ(q.text(6), "Мар'яна");
    EXPECT_EQ(q.text(7), "Удалено записей: 2");
    EXPECT_EQ(q.text(8), "ws-01");
    // Exactly three rows remain: the two kept rows and the record.
    EXPECT_FALSE(q.next());
    q.finish();

    // The filter offers the clean-up's own event.
    const auto kinds = protocolFilterEvents();
    EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [](const EventKind &k) {
        return k.code == kProtocolCleanupEvent && k.filterCaption == "Очистка протокола";
    }));
}

// Each engine from testEngines() gets its own instance, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ProtocolStore, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
