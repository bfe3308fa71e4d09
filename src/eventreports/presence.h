#pragma once

// Who is here and who is missing: the presence of a department's employees at one moment
// (head count, due by schedule, on the premises within and outside the schedule, at lunch,
// absent for a reason or without one, and four name lists), and the daily absence report
// (per department who should be present, who came, who is missing and why).

#include "eventreports/eventkernel.h"

#include <array>

namespace tabu::eventreports {

struct PresenceRequest {
    int department = 0;
    bool allOwn = false;
    bool withChildren = false;
    Moment moment; // date and time
};

struct PresenceListLine {
    QString department, fio, job, note; // note: the schedule, or the reason of an absence
};

struct PresenceRow {
    QString department;
    // head count, due, present within the schedule, present outside it, lunch, with a reason, without
    std::array<int, 7> counts{};
};

struct PresenceReport {
    xlsx::Lang lang = xlsx::Lang::Russian;
    PresenceRequest request;
    QString departmentName;
    std::vector<PresenceRow> rows;
    std::vector<PresenceListLine> absent, outside, present, excused;
    QStringList errors;
};

struct AbsenceColumn {
    int code = 0;
    QString name;
};

struct DailyAbsenceRequest {
    int department = 0;
    bool allOwn = true;
    bool withChildren = false;
    Moment date;
    bool bySchedule = true;
};

struct DailyAbsenceRow {
    QString department;
    int headCount = 0, due = 0, came = 0, absent = 0, unexplained = 0, leavePass = 0;
    std::vector<int> byType; // one per column
    struct Absentee {
        QString fio, tabn, reason;
    };
    std::vector<Absentee> absentees;
};

struct DailyAbsenceReport {
    xlsx::Lang lang = xlsx::Lang::Russian;
    DailyAbsenceRequest request;
    QString departmentName;
    std::vector<AbsenceColumn> columns;
    std::vector<DailyAbsenceRow> rows;
    QStringList errors;
};

class PresenceService {
public:
    explicit PresenceService(core::Session &s) : s_(s) {}
    bool canMake() const { return canMakeReports(s_); }

    PresenceReport presence(const PresenceRequest &r);
    static xlsx::Workbook presenceWorkbook(const PresenceReport &r);
    static QString presenceBaseName(const PresenceReport &r);

    DailyAbsenceReport dailyAbsence(const DailyAbsenceRequest &r);
    static xlsx::Workbook dailyAbsenceWorkbook(const DailyAbsenceReport &r);
    static QString dailyAbsenceBaseName(const DailyAbsenceReport &r);

private:
    std::vector<int> departments(int dep, bool allOwn, bool withChildren, QString *name);
    core::Session &s_;
};

} // namespace tabu::eventreports
