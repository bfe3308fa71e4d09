/*
 * Reads the day-code names and switches from TABU_PARAMS, decides from the INI whether a finished
 * report is opened, builds report file names from cleaned name parts, and writes a workbook to the
 * session's report folder with its protected files. It also checks the reporting right and formats
 * durations as hours and minutes. The functions share no state; each works from the session or the
 * arguments it is given.
 */
#include "reports/reportfile.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/helpers.h"
#include "base/settings.h"
#include "db/database.h"
#include "xlsx/reportpath.h"

namespace tabu::reports {

// Only the first row of TABU_PARAMS is used. When the table has no row, the struct's defaults
// stay: empty codes, both flags off and Russian.
FormCodes FormCodes::read(core::Session &s)
{
    FormCodes c;
    db::Query q(*s.timesheet, QStringLiteral("select NmNN, NmOver, NmOver2, NmWEnd, NmDay, NmNight, NmEv, EName, "
                                             "FNight, FEven, RULang from TABU_PARAMS"));
    q.exec();
    if (q.next()) {
        c.nn = q.text(0).trimmed();
        c.over = q.text(1).trimmed();
        c.over2 = q.text(2).trimmed();
        c.weekend = q.text(3).trimmed();
        c.day = q.text(4).trimmed();
        c.night = q.text(5).trimmed();
        c.evening = q.text(6).trimmed();
        c.eveningName = q.text(7).trimmed();
        // A flag is on only for exactly "1" after trimming, so "Y" or "01" read as off.
        c.nightOn = q.text(8).trimmed() == u"1";
        c.eveningOn = q.text(9).trimmed() == u"1";
        c.lang = xlsx::langFromParameter(q.text(10).trimmed());
    }
    return c;
}

bool openReportWhenDone(core::Session &s)
{
    // A session without an INI behaves as if the key were missing, so the report is opened.
    if (!s.ini)
        return true;
    const QString v = ini::readText(*s.ini, ini::kReports, kOpenReportKey).trimmed();
    // Any other value, such as "Нет", keeps the report closed; the comparison ignores case.
    return v.isEmpty() || v.compare(QStringLiteral("Да"), Qt::CaseInsensitive) == 0;
}

QString reportBaseName(const QString &department, const QString &brigade, const QString &employee,
                       const QString &ending)
{
    // Empty brigade and employee parts add nothing. With names that need no cleaning, ("Цех 1",
    // "", "Иванов", " Табель") gives "Цех 1 Иванов Табель".
    QString base = DelForbidSimbol(department);
    if (!brigade.isEmpty())
        base += QStringLiteral(" бригада ") + DelForbidSimbol(brigade);
    if (!employee.isEmpty())
        base += u' ' + DelForbidSimbol(employee);
    return base + ending;
}

QString saveReport(core::Session &s, const xlsx::Workbook &book, const QString &baseName, Interaction &ui, bool replace)
{
    OutputFileOptions options;
    options.protectedFiles = s.protectedFiles();
    options.replace = replace;
    // simplified() trims the name and collapses runs of whitespace inside it to single spaces.
    return xlsx::saveReportWorkbook(book, s.outputFolder(), baseName.simplified(), options, ui);
}

void requireReportRight(core::Session &s)
{
    if (!s.keeper.hasRight(u'R'))
        throw UserError(QStringLiteral("Нет права на формирование отчетов!"));
}

QString hoursMinutes(Duration d)
{
    // Hours are minutes / 60 without wrapping, and minutes are zero-padded to two digits: 125
    // minutes give "2:05", and 1500 give "25:00".
    const int64_t m = d.wholeMinutes();
    return QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tabu::reports
