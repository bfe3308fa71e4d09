#pragma once

// A glance at a department with its sub-departments for the main window: who is planned
// today, who is in now, who came late, who is absent with or without a reason, and the
// stored totals of the last calculated day with the two weeks before it. Read with a
// handful of bulk statements whatever the size of the department.

#include "base/clock.h"
#include "base/moment.h"
#include "core/session.h"

#include <memory>
#include <optional>
#include <vector>

namespace tabu::timesheet {

// The stored timesheet rows of one day of the department.
struct GlanceDay {
    Moment day;
    int employees = 0;       // stored rows
    Duration planned;        // sum of the planned working time
    Duration worked;         // sum of the actual working time
    int absentExcused = 0;   // rows with an absence code
    int absentUnexcused = 0; // planned, nothing worked, no absence code
};

struct DepartmentGlance {
    int department = 0;
    Moment at;               // the moment the figures describe
    int staff = 0;           // employees of the department and its sub-departments today
    int planned = 0;         // of them with a working day planned today
    int present = 0;         // whose last pass today was an entry
    int late = 0;            // planned, first entry after the planned start
    int absentExcused = 0;   // planned, no entry today, an absence registered
    int absentUnexcused = 0; // planned start passed, no entry, no absence
    std::optional<GlanceDay> lastCalculated;
    std::vector<GlanceDay> history; // 14 days ending today, oldest first; empty days where nothing is stored
};

class GlanceService {
public:
    // The databases may be a connection of their own (another thread); the clock gives "now".
    GlanceService(db::Database &vorta, db::Database &timesheet, const Clock &clock,
                  const QString &scope = QStringLiteral("ALL"));
    // Over the session's connections, limited to the logged-in timekeeper's departments.
    explicit GlanceService(const core::Session &s);

    // Whether the timekeeper may look at dep (always true without a session).
    bool canView(int dep) const;
    // The figures of dep and its sub-departments now. Refuses a department outside the
    // timekeeper's departments with UserError.
    DepartmentGlance load(int dep) const;

    static constexpr int kHistoryDays = 14;

private:
    db::Database &vorta_;
    db::Database &timesheet_;
    const Clock &clock_;
    QString scope_ = QStringLiteral("ALL");
};

// What a reader on another thread needs to open connections of its own: plain values
// taken from the session on the thread that owns it.
struct GlanceSource {
    ConnectionParams vorta, timesheet;
    const Clock *clock = nullptr;
    QString scope = QStringLiteral("ALL"); // the timekeeper's departments
};

// The session's databases and the timekeeper's departments; call it on the session's thread.
GlanceSource glanceSource(const core::Session &s);

// The glance over read-only connections of its own, opened on first use by the thread
// that uses the reader and closed with it: a connection belongs to the thread that opened
// it, so the reader is made, used and destroyed on that one thread. A failed read drops
// the connections; the next read opens them again.
class GlanceReader {
public:
    explicit GlanceReader(GlanceSource source);
    ~GlanceReader();
    GlanceReader(const GlanceReader &) = delete;
    GlanceReader &operator=(const GlanceReader &) = delete;

    bool canView(int dep) const;
    DepartmentGlance load(int dep);
    bool connected() const { return vorta_ && timesheet_; }

private:
    GlanceSource source_;
    std::unique_ptr<db::Database> vorta_, timesheet_;
};

} // namespace tabu::timesheet
