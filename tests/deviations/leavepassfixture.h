/*
 * Parameterised fixture that starts a core program on the engine under test, logs in as
 * administrator and stores a shift, a monthly schedule and three timetable days for employee 1.
 * Tests act through session(), then inspect the outcome with records() and count(). records()
 * reads the protocol entries with event codes 17, 18, 22 and 23 in insertion order; count() counts
 * any table's rows. The tab and vorta databases and the session all belong to the CoreProgram in
 * p_, which is rebuilt for each test.
 */
#pragma once

// A main program over scratch databases (see CoreProgram) whose employee 1, "Яковлев
// Иван" (personnel number 101), has a stored schedule for March 2024:
//   11.03 a working day 08:00-17:00, 12.03 a night shift 22:00-06:00 of 13.03,
//   16.03 a day off, 20.03 no stored day at all.
#include "../core/corefixture.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <memory>

namespace tabu::test {

// Builds a moment in March 2024; hour and minute default to zero, so mar(16) is midnight at the
// start of 16 March.
inline Moment mar(int day, int h = 0, int m = 0) { return Moment::dateTime(2024, 3, day, h, m); }

class PassProgram : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->logInAsAdmin();
        db::Database &t = tab();
        // Inserted first because addDay stores every day with COD_SMEN 5.
        db::Query(t, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD) values (5, 1, 'Дневная', 1)").exec();
        // Schedule 1 belongs to employee 1 for the month starting 1 March 2024; COD_GRAF 1 in
        // addDay refers to it.
        db::Query(t, "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (1, 1, :m, 1)")
            .bind(":m", Moment::date(2024, 3, 1))
            .exec();
        addDay(mar(11), mar(11, 8), mar(11, 17), Duration::hours(8));
        // The night shift ends on the next calendar day, 13 March at 06:00.
        addDay(mar(12), mar(12, 22), mar(13, 6), Duration::hours(8));
        // A day off has start and end both at midnight and an empty length.
        addDay(mar(16), mar(16), mar(16), Duration());
    }

    // The length is stored as a time on the zero date through onZeroDate, for example eight hours
    // for the two working days above.
    void addDay(Moment day, Moment start, Moment end, Duration length)
    {
        db::Query(tab(), "insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_OUT, TIME_ALL, COD_SMEN)"
                         " values (1, :d, :s, :e, :a, 5)")
            .bind(":d", day)
            .bind(":s", start)
            .bind(":e", end)
            .bind(":a", Moment::onZeroDate(length))
            .exec();
    }

    struct Record {
        int code;
        QString event, object, comment;
        // Defaulted equality and the stream operator let EXPECT_EQ compare records field by field
        // and print them on failure.
        bool operator==(const Record &) const = default;
        friend std::ostream &operator<<(std::ostream &os, const Record &r)
        {
            return os << r.code << " | " << r.event.toStdString() << " | " << r.object.toStdString() << " | "
                      << r.comment.toStdString();
        }
    };

    std::vector<Record> records()
    {
        db::Query q(tab(), "select COD_EVENT, EVENT_, OBJ, COMM from TABU_TKEEPING where COD_EVENT in (17, 18, 22, 23)"
                           " order by CODE");
        q.exec();
        std::vector<Record> out;
        while (q.next())
            out.push_back({int(q.integer(0)), q.text(1), q.text(2), q.text(3)});
        return out;
    }

    long long count(const char *table)
    {
        // Builds the SQL from the table name and returns the single count as a 64-bit integer.
        return db::Query(tab(), QStringLiteral("select count(*) from ") + QString::fromLatin1(table)).scalar().toLongLong();
    }

    db::Database &tab() { return p_->tab.db(); }
    db::Database &vorta() { return p_->vorta.db(); }
    core::Session &session() { return p_->session; }

    std::unique_ptr<CoreProgram> p_;
};

} // namespace tabu::test
