#pragma once

// The parallel calculation of department days over a period: N workers, each on its own
// pair of connections, take the department days one at a time from one list and
// calculate them through DepartmentDayService under the day's calculation lock.
//
// Nothing but that lock coordinates the workers, so several runs (processes on several
// machines against one server) can share one night's work: a day whose lock another
// worker or a timekeeper holds is skipped, not waited for, and a day another run has
// already calculated since the shared start moment (RunOptions::since) is found done
// once its lock is taken. A day that fails is reported and the others go on. A worker
// that dies leaves at most its lock, which ages out by the lock's rules.

#include "core/session.h"
#include "timesheet/departmentday.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tabu::timesheet {

// One worker's connections, opened in the worker's own thread.
struct WorkerConnections {
    std::unique_ptr<db::Database> vorta, timesheet;
};
using OpenWorkerConnections = std::function<WorkerConnections()>;

struct RunOptions {
    std::vector<int> departments;
    Moment from, to;
    int jobs = 1;
    // Days calculated by a period run at or after this moment count as done.
    std::optional<Moment> since;
};

// What became of one department day.
struct RunDay {
    enum Result {
        Calculated,  // calculated and stored by this worker
        AlreadyDone, // another run calculated it since RunOptions::since
        Locked,      // held by a timekeeper or another worker: skipped
        Refused,     // timesheet closed, no right, department not found
        Failed       // the calculation failed; the day stays as it was stored
    };
    int worker = 0; // 0-based
    int department = 0;
    Moment day;
    Result result = Calculated;
    int employees = 0;
    int errors = 0;
    QString message; // the refusal's or the failure's text
    DayRefusal::Kind refusal = DayRefusal::Locked; // for Locked and Refused
};

struct WorkerTally {
    int calculated = 0, alreadyDone = 0, locked = 0, refused = 0, failed = 0;
    long long employees = 0;
    QString startFailure; // the worker could not open its connections
};

struct RunSummary {
    std::vector<WorkerTally> workers;
    std::vector<RunDay> days; // in the order they finished
    int count(RunDay::Result r) const;
};

// Runs the period. session gives the rights, nick, clock and host of the run (its own
// connections are not used by the workers). onDay is called for every finished day,
// from the worker's thread but never by two workers at once.
RunSummary runPeriod(const core::Session &session, const RunOptions &options, const OpenWorkerConnections &open,
                     const std::function<void(const RunDay &)> &onDay = {});

// Connections a PostgreSQL server can still accept from ordinary users:
// max_connections minus the connections in use minus superuser_reserved_connections.
// nullopt for SQLite.
std::optional<int> freeConnectionSlots(db::Database &db);

} // namespace tabu::timesheet
