/*
 * Builds the period's list of department days and lets one or more workers claim them one at a
 * time through a shared atomic counter, so each day goes to exactly one worker of this run. Each
 * worker opens its own pair of connections, copies the caller's session onto them and calculates
 * its days through DepartmentDayService. Results go into one RunSummary under a mutex: one RunDay
 * per finished day, plus each worker's tally in its own slot. The caller's own connections are
 * never used.
 */
#include "timesheet/calcrunner.h"

#include "base/errors.h"
#include "core/startup.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace tabu::timesheet {

// A linear scan over every finished day, so it costs one pass per call.
int RunSummary::count(RunDay::Result r) const
{
    int n = 0;
    for (const RunDay &d : days)
        n += d.result == r ? 1 : 0;
    return n;
}

namespace {

// work is filled before any worker starts and only read afterwards; next hands out indices into
// it; report guards both vectors of summary and the onDay callback.
struct Shared {
    std::vector<std::pair<int, Moment>> work; // department days, day by day
    std::atomic<size_t> next{0};
    std::mutex report;
    RunSummary summary;
};

void runWorker(int index, const core::Session &model, const RunOptions &options, const OpenWorkerConnections &open,
               Shared &shared, const std::function<void(const RunDay &)> &onDay)
{
    WorkerTally tally;
    // The tally is the worker's own and needs no lock; onDay and the append share one lock, so
    // callbacks never overlap and days keeps the order in which they finished.
    auto finish = [&](RunDay &&d) {
        switch (d.result) {
        case RunDay::Calculated:
            ++tally.calculated;
            tally.employees += d.employees;
            break;
        case RunDay::AlreadyDone:
            ++tally.alreadyDone;
            break;
        case RunDay::Locked:
            ++tally.locked;
            break;
        case RunDay::Refused:
            ++tally.refused;
            break;
        case RunDay::Failed:
            ++tally.failed;
            break;
        }
        const std::lock_guard<std::mutex> g(shared.report);
        if (onDay)
            onDay(d);
        shared.summary.days.push_back(std::move(d));
    };
    WorkerConnections c;
    try {
        c = open();
        if (!c.vorta || !c.timesheet)
            throw DbError(QStringLiteral("Нет соединения с БД"));
    } catch (const std::exception &e) {
        // A worker that cannot connect stores only its startFailure and takes no days; the other
        // workers still drain the shared list, so its days are not lost unless every worker fails.
        tally.startFailure = failureText(e, QStringLiteral("соединении с БД"));
        const std::lock_guard<std::mutex> g(shared.report);
        shared.summary.workers[size_t(index)] = tally;
        return;
    }
    // The copy keeps the caller's rights, keeper and parameters but points at this worker's
    // connections, and draws its own session number on them.
    core::Session s;
    s.vorta = c.vorta.get();
    s.timesheet = c.timesheet.get();
    s.clock = model.clock;
    s.programFolder = model.programFolder;
    s.hostName = model.hostName;
    s.keeper = model.keeper;
    s.params = model.params;
    try {
        s.sessionId = core::drawSessionNumber(*s.timesheet);
    } catch (const std::exception &e) {
        tally.startFailure = failureText(e, QStringLiteral("соединении с БД"));
        const std::lock_guard<std::mutex> g(shared.report);
        shared.summary.workers[size_t(index)] = tally;
        return;
    }
    DepartmentDayService service(s);
    service.setFillDisplay(false);
    service.setPeriodRun(true, options.since);
    for (;;) {
        // Indices past the end stop the worker; with 3 days and 2 workers, indices 0 to 2 are
        // calculated and 3 and 4 end the two loops.
        const size_t i = shared.next.fetch_add(1);
        if (i >= shared.work.size())
            break;
        RunDay d;
        d.worker = index;
        d.department = shared.work[i].first;
        d.day = shared.work[i].second;
        try {
            // Processed errors are kept, as the nightly job does it.
            const DayStatus st = service.recalculateDay(d.department, d.day, true);
            d.result = st.alreadyDone ? RunDay::AlreadyDone : RunDay::Calculated;
            d.employees = st.employees;
            d.errors = st.errors;
        } catch (const DayRefusal &e) {
            // Only a Locked refusal becomes a skipped day; closed, no-right and not-found refusals
            // all become Refused, with the kind kept.
            d.result = e.kind() == DayRefusal::Locked ? RunDay::Locked : RunDay::Refused;
            d.refusal = e.kind();
            d.message = e.text();
        } catch (const std::exception &e) {
            d.result = RunDay::Failed;
            d.message = failureText(e, QStringLiteral("формировании табеля"));
        }
        // A connection the server dropped is opened again for the next day.
        if (d.result == RunDay::Failed && !s.timesheet->isOpen())
            s.timesheet->reopen();
        if (d.result == RunDay::Failed && !s.vorta->isOpen())
            s.vorta->reopen();
        finish(std::move(d));
    }
    const std::lock_guard<std::mutex> g(shared.report);
    // workers was sized before any thread started, so writing one slot never reallocates the
    // vector under another thread.
    shared.summary.workers[size_t(index)] = tally;
}

} // namespace

RunSummary runPeriod(const core::Session &session, const RunOptions &options, const OpenWorkerConnections &open,
                     const std::function<void(const RunDay &)> &onDay)
{
    Shared shared;
    // Days outer, departments inner, so all departments of one day are claimed before the next
    // day; from is cut to its midnight, so from the 1st 10:00 to the 3rd 00:00 gives the 1st, 2nd
    // and 3rd.
    for (Moment day = options.from.startOfDay(); day <= options.to; day = day.addDays(1))
        for (int dep : options.departments)
            shared.work.emplace_back(dep, day);
    // A job count below 1 runs as one, and one job runs in the calling thread.
    const int jobs = std::max(1, options.jobs);
    shared.summary.workers.resize(size_t(jobs));
    if (jobs == 1) {
        runWorker(0, session, options, open, shared, onDay);
        return std::move(shared.summary);
    }
    std::vector<std::thread> threads;
    threads.reserve(size_t(jobs));
    for (int w = 0; w < jobs; ++w)
        threads.emplace_back([&, w] { runWorker(w, session, options, open, shared, onDay); });
    for (std::thread &t : threads)
        t.join();
    return std::move(shared.summary);
}

std::optional<int> freeConnectionSlots(db::Database &db)
{
    if (db.engine() != db::Engine::PostgreSQL)
        return std::nullopt;
    db::Query q(db, QStringLiteral("select cast(current_setting('max_connections') as integer) - "
                                   "(select count(*) from pg_stat_activity where backend_type='client backend') - "
                                   "cast(current_setting('superuser_reserved_connections') as integer)"));
    return q.scalar().toInt();
}

} // namespace tabu::timesheet
