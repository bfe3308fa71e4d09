/*
 * Works out where updates come from, from a database row and INI keys, and carries out a single
 * update run. The run fetches the archive into the program folder, optionally checks its SHA-256,
 * tests it, installs it, and deletes it once the install succeeds. The owner fills in UpdateRun's
 * fields before calling run. run reports each step through Interaction, returns false at the first
 * failure, and leaves any extra text in detail.
 */
#include "updater/updater.h"

#include "base/errors.h"
#include "base/scramble.h"
#include "db/database.h"
#include "updater/archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace tabu::updater {

UpdateSource sourceFromSettings(const QString &doUpdate, const QString &newVersionPass)
{
    UpdateSource s;
    s.address = newVersionPass.trimmed();
    if (doUpdate.trimmed() == u"2") {
        s.mode = Mode::Http;
        if (!s.address.left(4).startsWith(QStringLiteral("http"), Qt::CaseInsensitive))
            s.address.prepend(QStringLiteral("http://"));
    }
    return s;
}

UpdateSource readUpdateSource(db::Database &timesheet)
{
    db::Query q(timesheet, QStringLiteral("select DoUpdate, NewVersionPass from TABU_SMTP_PARAM"));
    q.exec();
    // Only the first row is read. With no row, the result is file mode with an empty address.
    if (!q.next())
        return {};
    return sourceFromSettings(q.value(0).toString(), q.value(1).toString());
}

ConnectionDefaults connectionDefaults()
{
    // The server values below overwrite whatever the base defaults hold, while the SQLite file is
    // filled in only when none is set.
    ConnectionDefaults d = tabu::ini::connectionDefaults(tabu::ini::kLoginU);
    d.mssql = 2000;
    d.hostName = QStringLiteral("(local)");
    d.database = QStringLiteral("dor_ms");
    d.userName = QStringLiteral("sa");
    // The kiosk's timesheet database on SQLite is the main program's file.
    if (d.sqliteDatabase.isEmpty())
        d.sqliteDatabase = QStringLiteral("tabulon");
    return d;
}

std::unique_ptr<db::Database> openTimesheet(IniFile &ini, const db::AskConnectionParams &ask, Interaction &ui)
{
    const ConnectionDefaults d = connectionDefaults();
    const ConnectionParams p = readConnection(ini, tabu::ini::kLoginU, d);
    // The database name after INI values and defaults are applied, used in both messages.
    const QString name = p.database;
    const db::ConnectRequest r{tabu::ini::kLoginU, d, QString(),
                               QStringLiteral("Нет соединения с БД ") + name
                                   + QStringLiteral("!  Укажите параметры подключения:"),
                               QStringLiteral("Нет соединения с БД ") + name + u'!'};
    return db::ConnectDB(ini, r, ask, ui);
}

HttpOptions httpOptions(const IniFile &f, const QString &agent)
{
    HttpOptions o;
    o.userName = f.readString(ini::kUpdate, ini::kHttpUser).trimmed();
    // The stored value is XorDecode'd, and unlike the user name it is not trimmed.
    o.password = XorDecode(f.readString(ini::kUpdate, ini::kHttpPassword));
    // An empty agent keeps the default "tabupdate".
    if (!agent.isEmpty())
        o.userAgent = agent;
    return o;
}

QString expectedSha256(const IniFile &f)
{
    return f.readString(ini::kUpdate, ini::kSha256).trimmed();
}

namespace {

// The SHA-256 of a file as lowercase hex; empty when it cannot be read.
QString fileSha256(const QString &path, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return {};
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    // addData reads the device to its end, and returns false when reading fails.
    if (!h.addData(&f)) {
        error = f.errorString();
        return {};
    }
    // Lowercase hex, which run compares case-insensitively against the configured value.
    return QString::fromLatin1(h.result().toHex());
}

} // namespace

QString UpdateRun::archivePath() const
{
    // A relative programFolder is resolved against the current directory.
    return QDir(programFolder).absoluteFilePath(kArchiveName);
}

bool UpdateRun::run(Mode mode, const QString &address, Interaction &ui)
{
    // Cleared so that text from an earlier run does not survive a successful one.
    detail.clear();
    const QString archive = archivePath();
    FetchResult got;
    if (mode == Mode::File) {
        got = copyUpdateFile(address.trimmed(), archive, progress);
        if (got.notFound)
            ui.error(QStringLiteral("Файл обновления по указанному пути не найден!"));
    } else {
        got = downloadUpdate(address.trimmed(), archive, http, progress);
    }
    if (!got.ok) {
        detail = got.detail;
        ui.error(QStringLiteral("Не удалось обновить файл!"));
        return false;
    }
    ui.inform(QStringLiteral("Обновление получено."));

    const QString expected = sha256.trimmed();
    if (!expected.isEmpty()) {
        QString error;
        const QString actual = fileSha256(archive, error);
        // An empty actual means the file could not be read. In that case detail gets the read
        // error instead of the two sums.
        if (actual.isEmpty() || actual.compare(expected, Qt::CaseInsensitive) != 0) {
            detail = actual.isEmpty() ? error
                                      : QStringLiteral("SHA-256 архива: ") + actual + QStringLiteral(", ожидалась: ")
                                            + expected;
            // A mismatching archive is deleted before it is tested or opened.
            QFile::remove(archive);
            ui.error(QStringLiteral("Контрольная сумма архива ") + archive
                     + QStringLiteral(" не совпадает! Обновление не установлено."));
            return false;
        }
    }

    const ArchiveTest t = testArchive(archive);
    switch (t.kind) {
    case ArchiveTest::Ok:
        break;
    case ArchiveTest::CannotOpen:
        detail = t.detail;
        ui.error(QStringLiteral("Ошибка при открытии архива ") + archive);
        return false;
    case ArchiveTest::Damaged:
        detail = t.detail;
        ui.error(QStringLiteral("Архив ") + archive + QStringLiteral(" поврежден!"));
        return false;
    case ArchiveTest::Unsafe:
        // For a refused entry, the text shown is the test's own and detail stays empty.
        ui.error(t.detail);
        return false;
    }
    try {
        // The archive is kept when the install throws, and it is deleted only after success.
        installArchive(archive, programFolder);
    } catch (const std::exception &e) {
        ui.error(failureText(e, QStringLiteral("распаковке архива ") + archive)
                 + QStringLiteral("\nФайлы программы остались прежними."));
        return false;
    }
    ui.inform(QStringLiteral("Разархивация завершена."));
    QFile::remove(archive);
    return true;
}

} // namespace tabu::updater
