// tabulon-cli calc-day | calc-period: the calculation of department days for nightly
// jobs, through the same service, lock and protocol records as the daily timesheet.
#include "access/departments.h"
#include "apps/cli/common.h"
#include "apps/cli/timesheetcli.h"
#include "base/clock.h"
#include "base/errors.h"
#include "core/session.h"
#include "core/startup.h"
#include "core/timekeepers.h"
#include "timesheet/calcrunner.h"
#include "timesheet/departmentday.h"
#include "base/settings.h"

#include <QDir>

#include <unistd.h>

namespace tabu::cli {
namespace {

// Exit codes beyond the shared ones: the day was locked by someone else, its timesheet
// is closed, or the operator may not calculate it.
enum CalcExit {
    // These values appear in the calc-day help text below (3 day locked, 4 timesheet closed, 5 no
    // right), so changing one changes the documented exit codes.
    kLocked = 3,
    kClosed = 4,
    kNoRight = 5
};

// Maps the kind of a refused day to this command's exit code. A department or day that is not
// found counts as a usage error, not a failure. The final return catches any enum value the switch
// does not list.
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

// Reads a date-only option through takeOption. An absent option gives nullopt. A value that does
// not parse, or that has a time of day (Moment::parse also accepts the "date time" form used by
// --since), prints its own message and sets *missing. The caller's single missing check then ends
// the command with kUsage after a second, generic message.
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

// Every per-day line starts with this prefix, which ends in ": ". The failed-day list in the
// summary chops those two characters off.
QString dayHead(int dep, Moment day)
{
    return day.toShortDate() + QStringLiteral(" подразделение %1: ").arg(dep);
}

// Refuses more workers than the server can take connections for: each worker holds
// one connection to each database on that server.
bool checkCapacity(CommandContext &ctx, Databases &d, int jobs)
{
    // An empty optional means no free-slot figure is available for that connection; the check
    // below lets it pass.
    const auto vortaFree = timesheet::freeConnectionSlots(*d.vorta);
    const auto tabFree = timesheet::freeConnectionSlots(*d.timesheet);
    const ConnectionParams pk = readConnection(d.ini, ini::kLoginK, ini::connectionDefaults(ini::kLoginK));
    const ConnectionParams pu = readConnection(d.ini, ini::kLoginU, ini::connectionDefaults(ini::kLoginU));
    // The databases count as one server only when both figures are known and both logins name the
    // same host after trimming. Then every worker's two connections come out of one pool. Example:
    // --jobs 4 on one server needs 8 slots, so 6 free slots refuse the run. On two servers each
    // side needs only 4.
    const bool oneServer = vortaFree && tabFree && pk.hostName.trimmed() == pu.hostName.trimmed();
    struct Need {
        std::optional<int> free;
        int connections;
    };
    std::vector<Need> needs;
    if (oneServer) {
        needs.push_back({tabFree, 2 * jobs});
    } else {
        needs.push_back({tabFree, jobs});
        needs.push_back({vortaFree, jobs});
    }
    for (const Need &n : needs) {
        // Skips a pool whose free count is unknown or large enough; the first pool that is short
        // ends the check.
        if (!n.free || *n.free >= n.connections)
            continue;
        // The free count is clamped to 0 in the message, because the figure can come out negative.
        ctx.err << "--jobs " << jobs << ": исполнителям нужно соединений с сервером БД: " << n.connections
                << ", а сервер примет еще только " << std::max(0, *n.free)
                << " (max_connections без занятых и superuser_reserved_connections). Уменьшите --jobs\n";
        return false;
    }
    return true;
}

// Runs calc-period through timesheet::runPeriod. Per-day results are printed as they arrive, then
// one exit code is chosen, and then a per-worker summary and the skipped and failed days are
// listed.
int runPeriodJobs(CommandContext &ctx, Databases &dbs, core::Session &s, const std::vector<int> &deps, Moment from,
                  Moment to, int jobs, std::optional<Moment> since)
{
    // SQLite takes a single writer, so jobs is lowered before the capacity check; the check then
    // counts the reduced number.
    if (jobs > 1 && dbs.timesheet->engine() == db::Engine::SQLite) {
        ctx.err << "--jobs " << jobs << ": БД SQLite пишет один исполнитель, расчет идет с --jobs 1\n";
        jobs = 1;
    }
    if (!checkCapacity(ctx, dbs, jobs))
        return kUsage;
    // The login parameters are read here so that the worker connection factory below can open
    // fresh connections with them.
    const ConnectionParams pk = readConnection(dbs.ini, ini::kLoginK, ini::connectionDefaults(ini::kLoginK));
    const ConnectionParams pu = readConnection(dbs.ini, ini::kLoginU, ini::connectionDefaults(ini::kLoginU));
    timesheet::RunOptions o;
    o.departments = deps;
    o.from = from;
    o.to = to;
    o.jobs = jobs;
    // Without --since the moment this run starts is passed on; per the help text, days that period
    // runs calculated from that moment on are not recalculated.
    o.since = since ? since : std::optional<Moment>(s.clock->now());
    int rc = kOk;
    const timesheet::RunSummary sum = timesheet::runPeriod(
        s, o,
        [&] {
            // Connection factory for runPeriod. Each call opens a new access and timesheet
            // connection from the ini logins, separate from the connections in dbs.
            timesheet::WorkerConnections c;
            c.vorta = db::Database::open(pk, db::MissingFile::Refuse);
            c.timesheet = db::Database::open(pu, db::MissingFile::Refuse);
            return c;
        },
        [&](const timesheet::RunDay &r) {
            const QString head = dayHead(r.department, r.day);
            switch (r.result) {
            case timesheet::RunDay::Calculated:
                ctx.out << head << "сотрудников " << r.employees << ", ошибок " << r.errors << '\n';
                break;
            case timesheet::RunDay::AlreadyDone:
                ctx.out << head << "уже рассчитан другим расчетом за период\n";
                break;
            case timesheet::RunDay::Locked:
            case timesheet::RunDay::Refused:
            case timesheet::RunDay::Failed:
                ctx.err << head << r.message << '\n';
                break;
            }
            ctx.out.flush();
            ctx.err.flush();
        });
    // The exit code: a failure before a locked day before a refusal.
    if (sum.count(timesheet::RunDay::Failed) > 0)
        rc = kFailure;
    else if (sum.count(timesheet::RunDay::Locked) > 0)
        rc = kLocked;
    else
        for (const timesheet::RunDay &r : sum.days)
            if (r.result == timesheet::RunDay::Refused) {
                // The first refused day in the order of sum.days decides the code through exitFor.
                rc = exitFor(r.refusal);
                break;
            }
    ctx.out << "Итог:\n";
    // Workers are numbered from 1 in the output. A worker that never started sets kFailure only if
    // no worse code was already chosen above.
    for (size_t w = 0; w < sum.workers.size(); ++w) {
        const timesheet::WorkerTally &t = sum.workers[w];
        ctx.out << "  исполнитель " << (w + 1) << ": ";
        if (!t.startFailure.isEmpty()) {
            ctx.out << "не начал работу: " << t.startFailure << '\n';
            if (rc == kOk)
                rc = kFailure;
            continue;
        }
        ctx.out << "рассчитано дней " << t.calculated << " (сотрудников " << t.employees << "), уже рассчитано "
                << t.alreadyDone << ", занято " << t.locked << ", отказано " << t.refused << ", с ошибкой " << t.failed
                << '\n';
    }
    // Locked days are named again at the end so the operator can see which days were skipped and
    // rerun them.
    for (const timesheet::RunDay &r : sum.days)
        if (r.result == timesheet::RunDay::Locked)
            ctx.out << "  пропущен (занят): " << dayHead(r.department, r.day) << r.message << '\n';
    // Failed days only get their date and department here; their messages were already printed to
    // stderr as they happened.
    for (const timesheet::RunDay &r : sum.days)
        if (r.result == timesheet::RunDay::Failed)
            ctx.out << "  не рассчитан (ошибка): " << dayHead(r.department, r.day).chopped(2) << '\n';
    return rc;
}

// Shared by calc-day (period false) and calc-period. First every option is taken and a missing or
// bad value is recorded; one check follows, then leftover arguments, required options, the period
// span and --subtree are checked, and only then are the databases opened.
int runCalc(CommandContext &ctx, bool period)
{
    QStringList args = ctx.args;
    bool missing = false;
    std::optional<int> dep;
    // The department must be a positive integer; non-numbers and 0 are refused at once.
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
    std::optional<Moment> from, to, since;
    int jobs = 1;
    if (period) {
        from = dateOption(ctx, args, QStringLiteral("--from"), &missing);
        to = dateOption(ctx, args, QStringLiteral("--to"), &missing);
        if (auto v = takeOption(args, QStringLiteral("--jobs"), &missing)) {
            bool ok = false;
            jobs = v->toInt(&ok);
            // Only 1 to 256 workers are accepted; the database capacity is checked later, in
            // runPeriodJobs.
            if (!ok || jobs < 1 || jobs > 256) {
                ctx.err << "--jobs: ожидается число исполнителей от 1 до 256\n";
                return kUsage;
            }
        }
        if (auto v = takeOption(args, QStringLiteral("--since"), &missing)) {
            // A 'T' between date and time is turned into a space, so "2024-05-01T22:00:00" parses
            // like "2024-05-01 22:00:00". Unlike --from/--to, a time of day is allowed here.
            since = Moment::parse(v->replace(u'T', u' '));
            if (!since) {
                ctx.err << "--since: ожидается ГГГГ-ММ-ДД или ГГГГ-ММ-ДД чч:мм:сс\n";
                return kUsage;
            }
        }
    } else {
        // calc-day is a period of one day: from and to hold the same date.
        from = to = dateOption(ctx, args, QStringLiteral("--date"), &missing);
    }
    if (missing) {
        ctx.err << "Ключу не хватает значения или значение неверно\n";
        return kUsage;
    }
    // Leftover positional arguments or unknown options refuse the command.
    if (!noExtraArgs(ctx, args))
        return kUsage;
    // calc-day requires --department; calc-period without it covers every current department.
    if ((!period && !dep) || !from || !to) {
        ctx.err << (period ? "Укажите --from и --to\n" : "Укажите --department и --date\n");
        return kUsage;
    }
    // The span is counted in day numbers and may be up to 366. Example: 2024-01-01 to 2025-01-01
    // differ by 366 (2024 is a leap year) and pass; 2025-01-02 gives 367 and is refused.
    if (*to < *from || to->dayNumber() - from->dayNumber() > 366) {
        ctx.err << "Период задан неверно (не больше года)\n";
        return kUsage;
    }
    // --subtree only widens a given department, so using it alone is a usage error.
    if (subtree && !dep) {
        ctx.err << "--subtree относится к --department\n";
        return kUsage;
    }
    auto dbs = openDatabases(ctx);
    if (!dbs)
        return kFailure;
    int rc = kOk;
    try {
        tscli::RunSession cs;
        // A false start ends with kFailure without a message here; any message goes to ctx.err,
        // which start is given.
        if (!cs.start(*dbs, nick, ctx.err))
            return kFailure;
        std::vector<int> deps;
        if (dep && subtree) {
            // The list of departments comes from the structure tree as StructureTree::descendants
            // returns it for the given code.
            for (int d : access::StructureTree::load(*dbs->vorta, true).descendants(*dep))
                deps.push_back(d);
        } else if (dep) {
            deps.push_back(*dep);
        } else {
            // Without --department, every department that has no end date, or ends on or after the
            // first day, is included, in code order.
            db::Query q(
                *dbs->vorta,
                QStringLiteral("select CODE from DEPARTMENT where DATE_END is null or DATE_END>=:pD order by CODE"));
            q.bind(QStringLiteral(":pD"), *from).exec();
            while (q.next())
                deps.push_back(int(q.integer(0)));
        }
        // calc-period returns here. calc-day goes on to calculatePeriod in this process, with no
        // workers and no capacity check.
        if (period)
            return runPeriodJobs(ctx, *dbs, cs.s, deps, *from, *to, jobs, since);
        // Progress is drawn only when stderr is a terminal, so redirected logs get no
        // carriage-return lines.
        const bool terminal = isatty(STDERR_FILENO) == 1;
        auto progress = [&](int d, Moment day, int done, int total) {
            // Redraws one line every 50 days and on the last one; "\r" returns to the line start
            // and the trailing spaces blank out leftover characters.
            if (terminal && (done % 50 == 0 || done == total)) {
                ctx.err << '\r' << day.toShortDate() << ' ' << d << ": " << done << '/' << total << "   ";
                ctx.err.flush();
            }
            return true;
        };
        timesheet::calculatePeriod(
            cs.s, deps, *from, *to,
            [&](const timesheet::PeriodDay &r) {
                // Returns the cursor to the line start, so the result line is printed over the
                // progress line.
                if (terminal)
                    ctx.err << '\r';
                const QString head = r.day.toShortDate() + QStringLiteral(" подразделение %1: ").arg(r.department);
                if (r.status) {
                    ctx.out << head << "сотрудников " << r.status->employees << ", ошибок " << r.status->errors << '\n';
                    ctx.out.flush();
                    return;
                }
                ctx.err << head << r.message << '\n';
                // The first day that goes wrong sets the exit code; later days are still
                // calculated and reported.
                const int code = r.refusal ? exitFor(*r.refusal) : kFailure;
                if (rc == kOk)
                    rc = code;
            },
            progress);
    } catch (const std::exception &e) {
        // Any exception ends the command with kFailure after one message built by failureText.
        ctx.err << failureText(e, QStringLiteral("формировании табеля")) << '\n';
        return kFailure;
    }
    return rc;
}

// The registered lambdas choose the mode: calc-day passes false, calc-period passes true.
const Registrar
    regDay(QStringLiteral("calc-day"),
           QStringLiteral("calc-day --department N --date ГГГГ-ММ-ДД [--subtree] [--operator НИК]   расчет "
                          "табеля подразделения за день (коды выхода: 3 день занят, 4 табель закрыт, 5 нет прав)"),
           [](CommandContext &c) { return runCalc(c, false); });
const Registrar regPeriod(
    QStringLiteral("calc-period"),
    QStringLiteral("calc-period --from ГГГГ-ММ-ДД --to ГГГГ-ММ-ДД [--department N [--subtree]] [--operator НИК] "
                   "[--jobs N] [--since МОМЕНТ]   расчет табелей за период. --jobs N: N исполнителей со своими "
                   "соединениями берут дни подразделений по одному под блокировкой расчета; день, занятый "
                   "табельщиком или другим исполнителем, пропускается и называется в итоге. PostgreSQL: N больше "
                   "свободных соединений сервера не принимается; SQLite: всегда один исполнитель (--jobs "
                   "сводится к 1 с сообщением). --since: дни, рассчитанные расчетом за период начиная с этого "
                   "момента (ГГГГ-ММ-ДД[ чч:мм:сс]), не пересчитываются; несколько запусков с одним --since "
                   "делят работу одной ночи, и каждый день считается один раз (по умолчанию: начало запуска)"),
                          [](CommandContext &c) { return runCalc(c, true); });

} // namespace
} // namespace tabu::cli
