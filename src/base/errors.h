#pragma once

#include <QString>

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

} // namespace tabu
