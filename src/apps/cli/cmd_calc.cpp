// tabulon-cli calc-day | calc-period: the calculation of department days for nightly
// jobs, through the same service, lock and protocol records as the daily timesheet.
#include "access/departments.h"
#include "apps/cli/common.h"
#include "base/clock.h"
#include "base/errors.h"
#include "core/session.h"
#include "core/startup.h"
#include "core/timekeepers.h"
#include "timesheet/departmentday.h"

#include <QDir>

#include <unistd.h>

namespace tabu::cli {
namespace {

// Exit codes beyond the shared ones: the day was locked by someone else, its timesheet
// is closed, or the operator may not calculate it.
enum CalcExit {
    kLocked = 3,
    kClosed = 4,
    kNoRight = 5
};

int exitFor(timesheet::DayRefusal::Kind k)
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

std::optional<Moment> dateOption(CommandContext &ctx, QStringList &args, const QString &name, bool *missing)
{
    const auto v = takeOption(args, name, missing);
    if (!v)
        return std::nullopt;
    const auto d = Moment::parse(*v);
    if (!d || !d->timeOfDay().isZero()) {
        ctx.err << name << ": ожидается дата в виде ГГГГ-ММ-ДД\n";
        *missing = true;
        return std::nullopt;
    }
    return d;
}

struct CalcSession {
    core::Session s;
    ~CalcSession()
    {
        // The display rows of this run are of no use once it ends.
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
};

// The session of the run: the timekeeper with this nick (or the senior timekeeper)
// gives the rights; the records name the operating-system user who ran it.
bool startSession(CalcSession &cs, Databases &d, const std::optional<QString> &nick, QTextStream &err)
{
    core::Session &s = cs.s;
    s.vorta = d.vorta.get();
    s.timesheet = d.timesheet.get();
    s.ini = &d.ini;
    s.clock = &SystemClock::instance();
    s.programFolder = QDir::currentPath() + u'/';
    s.hostName = commandLineActor().host;
    const auto k = nick ? core::findTimekeeper(s, *nick) : core::findTimekeeper(s, 1);
    if (!k) {
        if (nick)
            err << "Табельщик \"" << *nick << "\" не найден\n";
        else
            err << "Старший табельщик (код 1) не найден; выполните tabulon-cli init\n";
        return false;
    }
    const core::Actor who = commandLineActor();
    s.keeper = *k;
    s.keeper.fullName = who.fullName;
    s.keeper.nick = who.nick;
    s.params = core::readParameters(*s.timesheet);
    s.sessionId = core::drawSessionNumber(*s.timesheet);
    return true;
}

int runCalc(CommandContext &ctx, bool period)
{
    QStringList args = ctx.args;
    bool missing = false;
    std::optional<int> dep;
    if (auto v = takeOption(args, QStringLiteral("--department"), &missing)) {
        bool ok = false;
        dep = v->toInt(&ok);
        if (!ok || *dep <= 0) {
            ctx.err << "--department: ожидается код подразделения\n";
            return kUsage;
        }
    }
    const bool subtree = takeFlag(args, QStringLiteral("--subtree"));
    const auto nick = takeOption(args, QStringLiteral("--operator"), &missing);
    std::optional<Moment> from, to;
    if (period) {
        from = dateOption(ctx, args, QStringLiteral("--from"), &missing);
        to = dateOption(ctx, args, QStringLiteral("--to"), &missing);
    } else {
        from = to = dateOption(ctx, args, QStringLiteral("--date"), &missing);
    }
    if (missing) {
        ctx.err << "Ключу не хватает значения или значение неверно\n";
        return kUsage;
    }
    if (!noExtraArgs(ctx, args))
        return kUsage;
    if ((!period && !dep) || !from || !to) {
        ctx.err << (period ? "Укажите --from и --to\n" : "Укажите --department и --date\n");
        return kUsage;
    }
    if (*to < *from || to->dayNumber() - from->dayNumber() > 366) {
        ctx.err << "Период задан неверно (не больше года)\n";
        return kUsage;
    }
    if (subtree && !dep) {
        ctx.err << "--subtree относится к --department\n";
        return kUsage;
    }
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    int rc = kOk;
    try {
        CalcSession cs;
        if (!startSession(cs, *dbs, nick, ctx.err))
            return kFailure;
        std::vector<int> deps;
        if (dep && subtree) {
            for (int d : access::StructureTree::load(*dbs->vorta, true).descendants(*dep))
                deps.push_back(d);
        } else if (dep) {
            deps.push_back(*dep);
        } else {
            db::Query q(
                *dbs->vorta,
                QStringLiteral("select CODE from DEPARTMENT where DATE_END is null or DATE_END>=:pD order by CODE"));
            q.bind(QStringLiteral(":pD"), *from).exec();
            while (q.next())
                deps.push_back(int(q.integer(0)));
        }
        const bool terminal = isatty(STDERR_FILENO) == 1;
        auto progress = [&](int d, Moment day, int done, int total) {
            if (terminal && (done % 50 == 0 || done == total)) {
                ctx.err << '\r' << day.toShortDate() << ' ' << d << ": " << done << '/' << total << "   ";
                ctx.err.flush();
            }
            return true;
        };
        timesheet::calculatePeriod(
            cs.s, deps, *from, *to,
            [&](const timesheet::PeriodDay &r) {
                if (terminal)
                    ctx.err << '\r';
                const QString head = r.day.toShortDate() + QStringLiteral(" подразделение %1: ").arg(r.department);
                if (r.status) {
                    ctx.out << head << "сотрудников " << r.status->employees << ", ошибок " << r.status->errors << '\n';
                    ctx.out.flush();
                    return;
                }
                ctx.err << head << r.message << '\n';
                const int code = r.refusal ? exitFor(*r.refusal) : kFailure;
                if (rc == kOk)
                    rc = code;
            },
            progress);
    } catch (const std::exception &e) {
        ctx.err << failureText(e, QStringLiteral("формировании табеля")) << '\n';
        return kFailure;
    }
    return rc;
}

const Registrar
    regDay(QStringLiteral("calc-day"),
           QStringLiteral("calc-day --department N --date ГГГГ-ММ-ДД [--subtree] [--operator НИК]   расчет "
                          "табеля подразделения за день (коды выхода: 3 день занят, 4 табель закрыт, 5 нет прав)"),
           [](CommandContext &c) { return runCalc(c, false); });
const Registrar regPeriod(QStringLiteral("calc-period"),
                          QStringLiteral("calc-period --from ГГГГ-ММ-ДД --to ГГГГ-ММ-ДД [--department N [--subtree]] "
                                         "[--operator НИК]   расчет табелей за период"),
                          [](CommandContext &c) { return runCalc(c, true); });

} // namespace
} // namespace tabu::cli
