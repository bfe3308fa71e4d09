/*
 * Loads and saves the settings window. The local part comes from the INI file, and the update
 * switch and path come from TABU_SMTP_PARAM in the timesheet database. Saving validates everything
 * first, writes the database part in one transaction, and writes the INI file only after that
 * commit.
 */
#include "kiosk/kiosksettings.h"

#include "base/errors.h"
#include "kiosk/operators.h"

namespace tabu::kiosk {

SettingsForm loadSettingsForm(KioskSession &s)
{
    SettingsForm f;
    f.local = readLocalSettings(s.ini);
    // listShown comes from the session rather than the file, because start-up always sets it to
    // hidden.
    f.local.listShown = s.local.listShown;
    db::Query q(*s.timesheet, QStringLiteral("select DoUpdate, NewVersionPass from TABU_SMTP_PARAM"));
    q.exec();
    // Without a row, the form keeps autoUpdate false and an empty path.
    if (q.next()) {
        f.autoUpdate = q.text(0).trimmed() == u"1";
        f.updatePath = q.text(1);
    }
    return f;
}

void saveSettings(KioskSession &s, const SettingsForm &f)
{
    checkNewPassword(f.password, f.confirmation);
    if (f.updatePath.size() > 255)
        throw UserError(QStringLiteral("Путь к файлу обновлений длиннее 255 символов! Сохранение невозможно."));
    {
        db::Transaction t(*s.timesheet);
        changeOperatorPassword(s, f.password, f.confirmation);
        db::Query ins(*s.timesheet,
                      QStringLiteral("insert into TABU_SMTP_PARAM (DoUpdate) values ('0') on conflict do nothing"));
        ins.exec();
        if (f.autoUpdate) {
            db::Query q(*s.timesheet,
                        QStringLiteral("update TABU_SMTP_PARAM set DoUpdate = '1', NewVersionPass = :pPath"));
            q.bind(QStringLiteral(":pPath"), f.updatePath.trimmed()).exec();
        } else {
            // "2" is the updater's HTTP mode, set up elsewhere: only the kiosk's own
            // automatic update is switched off, and the address stays.
            db::Query q(*s.timesheet, QStringLiteral("update TABU_SMTP_PARAM set DoUpdate = '0' "
                                                     "where DoUpdate is null or DoUpdate <> '2'"));
            q.exec();
        }
        t.commit();
    }
    // The INI file is written after the commit. A failure here leaves the database changes saved
    // while s.local stays as it was.
    if (!writeLocalSettings(s.ini, f.local))
        throw UserError(QStringLiteral("Не удалось записать файл настроек ") + s.ini.path() + QStringLiteral(": ")
                        + s.ini.errorText());
    s.local = f.local;
}

} // namespace tabu::kiosk
