/*
 * Loads and saves the parameters window: the TABU_PARAMS row in the timesheet database and this
 * computer's INI settings. load reads the row, or keeps defaults when there is none, together with
 * the INI keys into a ParametersForm. userTypes lists the choices for the dismissed-employee type
 * from the access-control database. save checks rights, writes the row in one transaction,
 * refreshes the session's copies and only then writes the INI keys.
 */
#include "core/parameters.h"

#include "base/collator.h"
#include "base/errors.h"
#include "base/settings.h"

#include <algorithm>

namespace tabu::core {

namespace {

const QString kSort = QStringLiteral("Сортировка");
const QString kShowBrigade = QStringLiteral("Отображать код бригады");
const QString kShowGrade = QStringLiteral("Отображать разряд");
const QString kShowPayment = QStringLiteral("Отображать пр.оплаты");
const QString kFrom = QStringLiteral("от");
const QString kTo = QStringLiteral("до");
const QString kYes = QStringLiteral("Да");
const QString kNo = QStringLiteral("Нет");

// Column lengths of TABU_PARAMS.
constexpr int kCodeLen = 10, kENameLen = 40, kPathLen = 255;

// The same list drives the select in load, where values are read by position 0 to 25, and the
// insert in save, whose placeholders follow the same order. Reordering it means changing both.
const QString kColumns = QStringLiteral(
    "FNight, NBeg, NAll, FEven, EBeg, EAll, EName, NmDay, NmEv, NmNight, NmOver, NmWEnd, TFire, NewLevel,"
    " RULang, RIn, TIn, POut, TOut, MultiIO, NmOver2, NmNN, ErrState, CalcNoExit, NullHol, NewVersionPass");

// A time or a length stored on the zero date, read as start-up reads it: the whole
// span since the zero date, so that a length of 24:00 (the next day's midnight) stays
// 24:00.
Duration timeOf(const db::Query &q, int i)
{
    // A null column gives a zero Duration.
    const auto m = q.moment(i);
    return m ? *m - Moment::zero() : Duration();
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Any stored value outside 0 to 5 reads as -1, meaning no choice. A missing key gets the catalogue
// default 1.
int viewPosition(const IniFile &ini, const QString &key)
{
    const int v = ini::readInt(ini, ini::kViewInterval, key);
    return v >= 0 && v <= 5 ? v : -1;
}

} // namespace

QString windowEndText(Duration begin, Duration length)
{
    if (begin.isZero() && length.isZero())
        return QStringLiteral("__:__");
    const int64_t day = Duration::days(1).msecs();
    // The double modulo keeps the result within one day, also for negative sums. Begin 22:00 with
    // length 04:00 gives 26h, which becomes 02:00. Begin 00:00 with length -01:00 gives (-1h % 24h
    // + 24h) % 24h, which is 23:00.
    const int64_t end = ((begin + length).msecs() % day + day) % day;
    return Duration::ms(end).toHHMM();
}

ParametersForm ParametersService::load()
{
    ParametersForm f;
    ParameterRow &r = f.row;
    db::Query q(*s_.timesheet, QStringLiteral("select ") + kColumns + QStringLiteral(" from TABU_PARAMS"));
    q.exec();
    // Only the first row is read. With no row, the form keeps ParameterRow's defaults.
    if (q.next()) {
        r.nightOn = q.text(0) == u"1";
        r.nightBegin = timeOf(q, 1);
        r.nightLength = timeOf(q, 2);
        r.eveningOn = q.text(3) == u"1";
        r.eveningBegin = timeOf(q, 4);
        r.eveningLength = timeOf(q, 5);
        r.eveningName = q.text(6);
        r.codeDay = q.text(7);
        r.codeEvening = q.text(8);
        r.codeNight = q.text(9);
        r.codeOvertime = q.text(10);
        r.codeWeekend = q.text(11);
        // TFire stays unset when it is null or blank, and save refuses the form with
        // kNoDismissedUserType until a type is chosen.
        if (!q.isNull(12) && !q.text(12).trimmed().isEmpty())
            r.dismissedUserType = int(q.integer(12));
        // A null NewLevel reads as 1, the lowest value save allows.
        r.newLevel = q.isNull(13) ? 1 : int(q.integer(13));
        r.reportLanguage = q.text(14).trimmed();
        r.earlyArrival = q.text(15) == u"1";
        r.earlyMinutes = int(q.integer(16));
        r.lateDeparture = q.text(17) == u"1";
        r.lateMinutes = int(q.integer(18));
        r.multiIO = q.text(19) == u"1";
        r.codeByOrder = q.text(20);
        r.codeUnexplained = q.text(21);
        r.noPositionSettings = q.text(22) == u"1";
        r.calcNoExit = q.integer(23) == 1;
        r.updateMode = q.text(24);
        r.updatePath = q.text(25);
    }
    q.finish();
    // Values other than "1" and "2" leave update as None with both paths empty. The raw values
    // stay in row, and save writes them back for users who may not change the mode.
    if (r.updateMode == u"1") {
        f.update = UpdateMode::Http;
        f.httpPath = r.updatePath;
    } else if (r.updateMode == u"2") {
        f.update = UpdateMode::Folder;
        f.folderPath = r.updatePath;
    }

    const IniFile &ini = *s_.ini;
    LocalParameters &l = f.local;
    // This is the stored text, not the normalised form from ini::reportFolder; save writes it back
    // trimmed.
    l.reportFolder = ini::readText(ini, ini::kReports, ini::kReportPath);
    l.viewFrom = viewPosition(ini, kFrom);
    l.viewTo = viewPosition(ini, kTo);
    // Each switch is on only for the exact text "Да", which is also the catalogue default. "Нет"
    // or any other text means off.
    l.showBrigade = ini::readText(ini, ini::kReports, kShowBrigade) == kYes;
    l.showGrade = ini::readText(ini, ini::kReports, kShowGrade) == kYes;
    l.showPayment = ini::readText(ini, ini::kReports, kShowPayment) == kYes;
    // Only the exact text "FIO" sorts by name. The empty default and "TABN" both mean by personnel
    // number.
    l.sortByName = ini::readText(ini, ini::kReports, kSort) == u"FIO";
    return f;
}

std::vector<UserType> ParametersService::userTypes()
{
    std::vector<UserType> out;
    // Without an access-control connection, the list is simply empty and nothing is thrown.
    if (!s_.vorta)
        return out;
    try {
        db::Query q(*s_.vorta, QStringLiteral("select CLI_KIND, KIND_OPIS from CLITYPES\norder by KIND_OPIS"));
        q.exec();
        while (q.next())
            out.push_back({int(q.integer(0)), q.text(1)});
    } catch (const std::exception &) {
        // The window opens all the same, with an empty list.
        return {};
    }
    // The database order is replaced by Russian collation, and stable_sort keeps the query order
    // for names that collate equal.
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(), [&](const UserType &a, const UserType &b) { return c.compare(a.name, b.name) < 0; });
    return out;
}

void ParametersService::save(const ParametersForm &f)
{
    // Both checks run before anything is written.
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения параметров!"));
    const ParameterRow &r = f.row;
    if (!r.dismissedUserType)
        throw UserError(kNoDismissedUserType);

    // The update mode and its path: only an administrator sees them; for anyone else
    // the stored values stay as they are.
    QString mode = r.updateMode, path = r.updatePath;
    if (canEditUpdate()) {
        // int(f.update) gives "0", "1" or "2" for None, Http and Folder. None always pairs with an
        // empty path.
        mode = QString::number(int(f.update));
        path = f.update == UpdateMode::Http ? f.httpPath.trimmed()
               : f.update == UpdateMode::Folder ? f.folderPath.trimmed()
                                                : QString();
    }

    // 1. The database row. The INI file is written only once the row is saved, so that
    // a refused row leaves this computer's settings as they were.
    db::Database &tab = *s_.timesheet;
    {
        db::Transaction t(tab);
        // Counted inside the transaction, so the choice between update and insert matches the
        // table as the statement sees it. The update has no where clause, so it applies to every
        // row of the table.
        const bool exists = db::Query(tab, QStringLiteral("select count(*) from TABU_PARAMS")).scalar().toInt() > 0;
        const QString sql = exists
            ? QStringLiteral("update TABU_PARAMS set FNight=:pFNight, NBeg=:pNBeg, NAll=:pNAll, FEven=:pFEven,"
                             " EBeg=:pEBeg, EAll=:pEAll, EName=:pEName, NmDay=:pNmDay, NmEv=:pNmEv, NmNight=:pNmNight,"
                             " NmOver=:pNmOver, NmWEnd=:pNmWEnd, TFire=:pTFire, NewLevel=:pNewLevel, RULang=:pRULang,"
                             " RIn=:pRIn, TIn=:pTIn, POut=:pPOut, TOut=:pTOut, MultiIO=:pMultiIO, NmOver2=:pNmOver2,"
                             " NmNN=:pNmNN, ErrState=:pErrState, CalcNoExit=:pCalcNoExit, NullHol=:pUpd,"
                             " NewVersionPass=:pPass")
            : QStringLiteral("insert into TABU_PARAMS (") + kColumns
                  + QStringLiteral(") values (:pFNight, :pNBeg, :pNAll, :pFEven, :pEBeg, :pEAll, :pEName, :pNmDay,"
                                   " :pNmEv, :pNmNight, :pNmOver, :pNmWEnd, :pTFire, :pNewLevel, :pRULang, :pRIn, :pTIn,"
                                   " :pPOut, :pTOut, :pMultiIO, :pNmOver2, :pNmNN, :pErrState, :pCalcNoExit, :pUpd, :pPass)");
        db::Query q(tab, sql);
        q.bind(QStringLiteral(":pFNight"), flag(r.nightOn))
            .bind(QStringLiteral(":pNBeg"), Moment::onZeroDate(r.nightBegin))
            .bind(QStringLiteral(":pNAll"), Moment::onZeroDate(r.nightLength))
            .bind(QStringLiteral(":pFEven"), flag(r.eveningOn))
            .bind(QStringLiteral(":pEBeg"), Moment::onZeroDate(r.eveningBegin))
            .bind(QStringLiteral(":pEAll"), Moment::onZeroDate(r.eveningLength))
            .bindText(QStringLiteral(":pEName"), r.eveningName, kENameLen)
            .bindText(QStringLiteral(":pNmDay"), r.codeDay, kCodeLen)
            .bindText(QStringLiteral(":pNmEv"), r.codeEvening, kCodeLen)
            .bindText(QStringLiteral(":pNmNight"), r.codeNight, kCodeLen)
            .bindText(QStringLiteral(":pNmOver"), r.codeOvertime, kCodeLen)
            .bindText(QStringLiteral(":pNmWEnd"), r.codeWeekend, kCodeLen)
            .bind(QStringLiteral(":pTFire"), *r.dismissedUserType)
            .bind(QStringLiteral(":pNewLevel"), std::clamp(r.newLevel, 1, 32))
            .bind(QStringLiteral(":pRIn"), flag(r.earlyArrival))
            .bind(QStringLiteral(":pTIn"), r.earlyMinutes)
            .bind(QStringLiteral(":pPOut"), flag(r.lateDeparture))
            .bind(QStringLiteral(":pTOut"), r.lateMinutes)
            .bind(QStringLiteral(":pMultiIO"), flag(r.multiIO))
            .bindText(QStringLiteral(":pNmOver2"), r.codeByOrder, kCodeLen)
            .bindText(QStringLiteral(":pNmNN"), r.codeUnexplained, kCodeLen)
            .bind(QStringLiteral(":pErrState"), flag(r.noPositionSettings))
            .bind(QStringLiteral(":pCalcNoExit"), r.calcNoExit ? 1 : 0)
            .bindText(QStringLiteral(":pUpd"), mode, 1)
            .bindText(QStringLiteral(":pPass"), path, kPathLen);
        // An empty language is stored as NULL, not as empty text, so load reads it back as "not
        // chosen".
        if (r.reportLanguage.isEmpty())
            q.bindNull(QStringLiteral(":pRULang"));
        else
            q.bindText(QStringLiteral(":pRULang"), r.reportLanguage, 1);
        q.exec();
        // An exception from exec leaves commit unreached and skips the INI step below entirely.
        t.commit();
    }
    // The program-wide copies of the row.
    s_.params = readParameters(tab);
    s_.params.newLevel = std::clamp(r.newLevel, 1, 32);

    // 2. This computer's settings.
    IniFile &ini = *s_.ini;
    const LocalParameters &l = f.local;
    // Autosave is off while the keys are set, so they reach disk in the single save() that
    // follows.
    ini.setAutoSave(false);
    const QString folder = l.reportFolder.trimmed();
    // An empty report folder leaves the stored key as it was instead of erasing it.
    if (!folder.isEmpty())
        ini.writeString(ini::kReports, ini::kReportPath, folder);
    // An out-of-range position, including -1 for no choice, is written as 1.
    ini.writeInteger(ini::kViewInterval, kFrom, l.viewFrom >= 0 && l.viewFrom <= 5 ? l.viewFrom : 1);
    ini.writeInteger(ini::kViewInterval, kTo, l.viewTo >= 0 && l.viewTo <= 5 ? l.viewTo : 1);
    ini.writeString(ini::kReports, kShowBrigade, l.showBrigade ? kYes : kNo);
    ini.writeString(ini::kReports, kShowGrade, l.showGrade ? kYes : kNo);
    ini.writeString(ini::kReports, kShowPayment, l.showPayment ? kYes : kNo);
    ini.writeString(ini::kReports, kSort, l.sortByName ? QStringLiteral("FIO") : QStringLiteral("TABN"));
    ini.setAutoSave(true);
    const bool written = ini.save();
    // The session's report folder is refreshed from ini before the write result is checked, so it
    // changes even when the file could not be written.
    if (!folder.isEmpty())
        s_.reportFolder = ini::reportFolder(ini);
    // Thrown only after the database row is committed, so the row stays saved even though this
    // computer's settings were not written.
    if (!written)
        throw UserError(QStringLiteral("Не удалось записать файл настроек ") + ini.path() + QStringLiteral(":\n")
                        + ini.errorText());
}

} // namespace tabu::core
