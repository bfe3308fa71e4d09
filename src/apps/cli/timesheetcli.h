#pragma once

// What the administrators' timesheet commands (recalc, timesheet) share: the session of
// the run, the printed interaction and the exit codes of the daily workflow's refusals.
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/interaction.h"
#include "core/session.h"
#include "core/startup.h"
#include "core/timekeepers.h"
#include "timesheet/calclock.h"

#include <QDir>

namespace tabu::cli::tscli {

// Beyond the shared codes: the day is locked, the timesheet is closed, no right.
enum Exit {
    kLocked = 3,
    kClosed = 4,
    kNoRight = 5
};

inline int exitFor(timesheet::DayRefusal::Kind k)
{
    switch (k) {
    case timesheet::DayRefusal::Locked:
        return kLocked;
    case timesheet::DayRefusal::Closed:
        return kClosed;
    case timesheet::DayRefusal::NoRight:
        return kNoRight;
    case timesheet::DayRefusal::NotFound:
        return kUsage;
    }
    return kFailure;
}

// Information on the output, the rest on the error stream; questions answered by --yes.
class Printed final : public Interaction {
public:
    Printed(QTextStream &out, QTextStream &err, bool yes) : out_(out), err_(err), yes_(yes) {}
    void message(Level level, const QString &text) override
    {
        (level == Level::Information ? out_ : err_) << text << '\n';
    }
    bool confirm(const QString &question) override
    {
        err_ << question << (yes_ ? " Да (--yes)\n" : " Нет (подтвердите ключом --yes)\n");
        return yes_;
    }
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }

private:
    QTextStream &out_, &err_;
    bool yes_;
};

// The session of a run: the timekeeper with this nick (or the senior timekeeper) gives
// the rights; the records name the operating-system user who ran it. The session's work
// rows are removed when it ends.
struct RunSession {
    core::Session s;
    RunSession() = default;
    RunSession(const RunSession &) = delete;
    ~RunSession()
    {
        if (s.timesheet && s.sessionId != 0) {
            try {
                for (const char *table : {"TABU_TEMP", "TABU_TABCALC"})
                    db::Query(*s.timesheet, QStringLiteral("delete from ") + QLatin1String(table)
                                                + QStringLiteral(" where U_ID=:pUID"))
                        .bind(QStringLiteral(":pUID"), s.sessionId)
                        .exec();
            } catch (...) {
            }
        }
    }

    bool start(Databases &d, const std::optional<QString> &nick, QTextStream &err)
    {
        s = commandSession(d);
        if (!actAsTimekeeper(s, nick, err))
            return false;
        s.params = core::readParameters(*s.timesheet);
        s.sessionId = core::drawSessionNumber(*s.timesheet);
        return true;
    }
};

// A date "YYYY-MM-DD" (dateOnly) or a month "YYYY-MM"; nullopt and *bad when malformed.
inline std::optional<Moment> parseDay(const QString &text)
{
    const auto d = Moment::parse(text);
    if (!d || !d->timeOfDay().isZero())
        return std::nullopt;
    return d;
}

inline std::optional<Moment> parseMonth(const QString &text)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2 || parts[0].size() != 4 || parts[1].size() != 2)
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int y = parts[0].toInt(&ok1), m = parts[1].toInt(&ok2);
    if (!ok1 || !ok2)
        return std::nullopt;
    return Moment::fromYmd(y, m, 1);
}

} // namespace tabu::cli::tscli
