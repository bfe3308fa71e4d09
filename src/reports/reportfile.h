#pragma once

// What the printed timesheet forms share: the names of the day codes, the report folder,
// the file name and writing the workbook.

#include "base/interaction.h"
#include "core/session.h"
#include "xlsx/rulang.h"
#include "xlsx/workbook.h"

#include <QString>

namespace tabu::reports {

// The names of codes from TABU_PARAMS, with the fixed ones beside them.
struct FormCodes {
    QString nn;        // NmNN: unexplained absence
    QString over;      // NmOver: a day with overtime
    QString over2;     // NmOver2: a day with overtime by order
    QString weekend;   // NmWEnd, trimmed
    QString day;       // NmDay
    QString night;     // NmNight
    QString evening;   // NmEv
    QString eveningName; // EName
    bool nightOn = false, eveningOn = false;
    xlsx::Lang lang = xlsx::Lang::Russian;

    static FormCodes read(core::Session &s);
};

inline const QString kPresence = QStringLiteral("Я");
inline const QString kLeavePassAbsence = QStringLiteral("нУв");
inline const QString kEmptyTimesheet =
    QStringLiteral("Табель пуст! Выполните расчет в режиме \"Работа с табелем за прошедший день\".");

// The INI switch (section "Отчеты") that opens a finished report with the desktop's
// program; "Да" unless set otherwise.
inline const QString kOpenReportKey = QStringLiteral("Открывать отчет");
bool openReportWhenDone(core::Session &s);

// department [+ " бригада " + brigade] [+ " " + employee] + ending: each name cleaned of
// the characters a file name cannot have.
QString reportBaseName(const QString &department, const QString &brigade, const QString &employee,
                       const QString &ending);

// Writes the workbook to the report folder under baseName + ".xlsx" (the name kept inside
// the folder). An existing file is replaced when `replace` or when the user confirms;
// returns the path written, empty when the user declined.
QString saveReport(core::Session &s, const xlsx::Workbook &book, const QString &baseName, Interaction &ui,
                   bool replace = false);

// The printed timesheet forms need right "R"; refuses with UserError otherwise.
void requireReportRight(core::Session &s);

// "h:mm" of a duration from its whole minutes, hours not wrapping at 24.
QString hoursMinutes(Duration d);

} // namespace tabu::reports
