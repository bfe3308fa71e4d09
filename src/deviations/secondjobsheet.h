#pragma once

// The monthly second-job timesheet ("Табель на совместительство"): for each employee with
// second-job registrations in the month, the time he actually spent inside an input
// contour during each registered interval, by day of the month, with worked days and
// total, night, evening and holiday hours. Problems met on the way (a registration that
// overlaps the main job's planned day, a day without a card) do not stop it; they are
// collected for the user.

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"
#include "timesheet/daymodel.h"
#include "xlsx/rulang.h"
#include "xlsx/workbook.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tabu::deviations {

// The time spent inside the contour during one registration.
struct SecondJobTime {
    Duration worked;
    Duration night;
    Duration evening;
    bool operator==(const SecondJobTime &) const = default;
};

// Presence inside the contour within [begin, end] on the accounting date `day`: an entry
// opens a presence and the next exit closes it (repeated entries or exits change
// nothing); an exit with no entry before it counts from `begin`, as when the entry was
// missed; a presence never closed is not counted. Night and evening parts come from the
// program's windows. upDown is the clock change in the night after `day` (-1, 0, 1):
// presence across that midnight loses or gains an hour, as in the day analysis.
SecondJobTime measureSecondJob(Moment day, Moment begin, Moment end, std::span<const timesheet::DoorEvent> events,
                               const timesheet::AddWindows &windows, int upDown = 0);

// The interval a registration is measured over on its accounting date: the start's time
// of day placed on the date, and the registration's own length after it.
struct SecondJobSpan {
    Moment begin, end;
};
SecondJobSpan secondJobSpan(Moment accountingDate, Moment datBeg, Moment datEnd);

// What the timesheet is made for.
struct SecondJobSheetRequest {
    Moment month;                  // any day of the month
    std::optional<int> department; // one of the two
    bool subtree = false;          // the department with all its descendants
    std::optional<int> userId;
    int contour = 0;       // TABU_KONTUR code
    QString selectionName; // the department's or employee's name as shown in the pick
};

// One employee's line.
struct SecondJobLine {
    int userId = 0;
    QString tabn, fullName, position;
    std::array<QString, 31> days; // the text of each day's cell
    int workedDays = 0;
    qint64 totalMinutes = 0, nightMinutes = 0, eveningMinutes = 0, holidayMinutes = 0;
};

struct SecondJobSheet {
    Moment month; // the 1st
    QString selectionName;
    xlsx::Lang lang = xlsx::Lang::Russian;
    std::vector<SecondJobLine> lines;
    QStringList messages; // "Список ошибок при составлении отчета"
};

inline const QString kSecondJobNoDepartment = QStringLiteral("Укажите подразделение!");
inline const QString kSecondJobNoEmployee = QStringLiteral("Выберите сотрудника!");
inline const QString kSecondJobNoContour = QStringLiteral("Укажите входной контур!");

// Hours as the totals show them: two decimals with the Russian decimal comma ("3,50").
QString secondJobHours(qint64 minutes);

// Gathers the lines. progress(done, total) is called once per employee when given.
SecondJobSheet makeSecondJobSheet(core::Session &s, const SecondJobSheetRequest &req,
                                  const std::function<void(int, int)> &progress = {});

// Lays the timesheet out as a workbook with the sheet "Rep"; data rows from row 5 on
// (0-based: the 6th row of the sheet would follow a template row that is not kept).
// `generated` is the line "Сформирован ..." at the foot.
xlsx::Workbook secondJobWorkbook(const SecondJobSheet &sheet, const QString &generated);

// The file name the timesheet gets in `folder`: "Табель на совместительство за " + month
// + " " + year + " " + name, sanitised and kept inside the folder.
QString secondJobSheetPath(const QString &folder, Moment month, const QString &name);

// Makes and writes the timesheet into `path` (asks before replacing an existing file).
// Returns the sheet (with its messages); an empty sheet without a month when the user declined.
SecondJobSheet writeSecondJobSheet(core::Session &s, const SecondJobSheetRequest &req, const QString &path,
                                   Interaction &ui, bool replace = false);

} // namespace tabu::deviations
