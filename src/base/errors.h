#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace tabu {

// An error whose text is shown to the user as it stands (the system's own messages).
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString &text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

// A database failure: the driver's message plus the statement that failed.
class DbError : public std::runtime_error {
public:
    DbError(const QString &text, const QString &statement = {})
        : std::runtime_error(text.toStdString()), text_(text), statement_(statement) {}
    const QString &text() const { return text_; }
    const QString &statement() const { return statement_; }

private:
    QString text_;
    QString statement_;
};

// Said before the engine's own text when the database is held by another program.
inline const QString kDatabaseBusy =
    QStringLiteral("База данных занята другой программой или другим пользователем. Повторите действие позже.");

// Whether an engine's message says that a lock held elsewhere stopped the statement
// (SQLite: busy or locked; PostgreSQL: lock or statement time-out, deadlock).
inline bool isBusyText(const QString &engineText)
{
    static const char *const kSigns[] = {"database is locked", "database table is locked", "database is busy",
                                         "sqlite_busy", "lock timeout", "could not obtain lock", "deadlock detected",
                                         "canceling statement due to statement timeout"};
    const QString t = engineText.toLower();
    for (const char *s : kSigns)
        if (t.contains(QLatin1String(s)))
            return true;
    return false;
}

// The one text of a failed operation, for windows and the command line alike: a
// UserError's own text; otherwise "Ошибка при " + operation + ":" + line break + the
// error, where a database held by someone else is first said to be busy.
inline QString failureText(const std::exception &e, const QString &operation)
{
    if (auto *u = dynamic_cast<const UserError *>(&e))
        return u->text();
    QString detail;
    if (auto *d = dynamic_cast<const DbError *>(&e))
        detail = d->text();
    else
        detail = QString::fromLocal8Bit(e.what());
    if (isBusyText(detail))
        detail = kDatabaseBusy + QStringLiteral("\n") + detail;
    return QStringLiteral("Ошибка при ") + operation + QStringLiteral(":\n") + detail;
}

} // namespace tabu
