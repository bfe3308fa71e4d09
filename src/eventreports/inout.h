#pragma once

// The in-out timesheet: for every employee of a department (or one employee) and every
// day of a month, when he came, when he left and how long he worked, with the month's
// worked days and hours. Read from the door events, within the schedule (through the
// day analysis) or without regard to it.

#include "eventreports/eventkernel.h"

#include <array>

namespace tabu::eventreports {

struct InOutRequest {
    int department = 0;
    bool withChildren = false;
    Moment month;                  // any day of the month
    std::optional<int> employee;   // one employee of the department
    bool twoRows = false;          // "в две строки": days 1-15 and 16-31 on two rows
    bool bySchedule = true;        // "с учетом рабочего графика"
    bool sortByName = false;       // "Сортировка" = "FIO": by name, else by personnel number
};

struct InOutLine {
    int userId = 0;
    int department = 0;
    QString tabn, fio, job;
    std::array<QString, 31> days; // day cells; "-" when nothing is known
    int workedDays = 0;
    Duration worked;
};

struct InOutReport {
    xlsx::Lang lang = xlsx::Lang::Russian;
    InOutRequest request;
    QString departmentName;
    QString periodText;            // "за март 2024 года"
    std::vector<InOutLine> lines;
    QStringList errors;            // for the error list: missing contours, schedules, cards
};

class InOutService {
public:
    explicit InOutService(core::Session &s) : s_(s) {}
    bool canMake() const { return canMakeReports(s_); }

    // Refusals: no month "Не указан месяц!"; the rights and department checks.
    InOutReport build(const InOutRequest &r);
    // The sheet "Tab" as the report lays it out.
    static xlsx::Workbook workbook(const InOutReport &r);
    // The file's base name: employee or department, " Табель приход-уход за M-YYYY"
    // and " по графику" in schedule mode.
    static QString baseName(const InOutReport &r);
    // Builds and writes the report into the report folder; the path, empty when the
    // user declined to replace a file.
    QString make(const InOutRequest &r, Interaction &ui, QStringList *errors = nullptr);

private:
    core::Session &s_;
};

// The worked time of a day read without the schedule: spans from each entry to the next
// exit, an entry without exit counting up to midnight; on a clock-change day the hour is
// taken off (upDown -1, the night an hour shorter, when more than an hour was counted) or
// added (upDown 1, an hour longer); at most 23:59.
Duration unscheduledWorkedTime(std::span<const timesheet::DoorEvent> events, Moment day, int upDown);

} // namespace tabu::eventreports
