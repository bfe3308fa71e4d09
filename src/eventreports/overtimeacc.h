#pragma once

// Overtime accounting: for a calendar year, each employee's hours above (or below) the
// typical schedule's norm, month by month, from the stored timesheet days; days on which
// he was released from work are left out of the norm.

#include "eventreports/eventkernel.h"

#include <array>

namespace tabu::eventreports {

struct OvertimeRequest {
    int year = 0;
    int department = 0;          // department mode
    std::optional<int> employee; // employee mode
};

struct OvertimeMonth {
    bool known = false;          // a timesheet covers the month
    double norm = 0, fact = 0, balance = 0;
};

struct OvertimeLine {
    QString name;
    std::array<OvertimeMonth, 12> months{};
    OvertimeMonth year;
};

struct OvertimeReport {
    xlsx::Lang lang = xlsx::Lang::Russian;
    OvertimeRequest request;
    QString title;               // department or employee name
    std::vector<OvertimeLine> lines;
    QStringList errors;
};

// One stored day as the day rule sees it.
struct OvertimeDay {
    double plan = 0, norm = 0, fact = 0;
    int absence = 0;
    bool workTime = false;       // the absence type counts as worked time (WTime)
    bool appliesOnDaysOff = false; // WDay
};
// Adds one day to a month by the day rule.
void addOvertimeDay(OvertimeMonth &m, const OvertimeDay &d);

class OvertimeService {
public:
    explicit OvertimeService(core::Session &s) : s_(s) {}
    bool canMake() const { return canMakeReports(s_); }

    // Refusals: "Укажите подразделение!", "Выберите сотрудника!", and without a typical
    // schedule for the year "Типовой график для расчета переработок на YYYY год не составлен!
    // Переработки не будут подсчитаны."
    OvertimeReport build(const OvertimeRequest &r);
    static xlsx::Workbook workbook(const OvertimeReport &r);
    static QString baseName(const OvertimeReport &r);

private:
    core::Session &s_;
};

} // namespace tabu::eventreports
