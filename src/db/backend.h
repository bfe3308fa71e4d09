#pragma once

// Statement execution on the native handles behind Qt's drivers. Qt opens and closes
// the connections; statements run directly on sqlite3 and libpq so that every value
// crosses unconverted: date-times stay text in both directions (Qt's PostgreSQL driver
// reads timestamps as local time, which moves or loses wall times in a daylight-saving
// gap), integers stay 64-bit, and nothing is re-parsed into literals.

#include "base/moment.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include <memory>
#include <vector>

namespace tabu::db::detail {

// A statement with positional parameters (1-based), produced from named ones.
class Statement {
public:
    virtual ~Statement() = default;
    virtual void bind(int position, const QVariant &value) = 0;
    // Throws DbError.
    virtual void exec() = 0;
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    // The column as a Moment, as Database::fromStorage reads value(column); engines
    // read their own text form without the detour through a QVariant.
    virtual std::optional<Moment> moment(int column) const;
    virtual bool isNull(int column) const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual long long rowsAffected() const = 0;
    virtual void finish() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // sql uses positional parameters in the engine's own form ($1 or ?1).
    virtual std::unique_ptr<Statement> prepare(const QString &sql, int parameterCount) = 0;
    virtual void exec(const QString &sql) = 0;
    virtual QString placeholder(int position) const = 0;
};

// A Moment from the bytes of a stored date-time text, parsed as Moment::parse parses
// the same text; nothing when the bytes are not plain ASCII of a sensible length.
std::optional<std::optional<Moment>> momentFromAscii(const char *text, int length);

std::unique_ptr<Backend> makeSqliteBackend(void *sqliteHandle);
std::unique_ptr<Backend> makePostgresBackend(void *pgconnHandle);

// Rewrites ":name" parameters into positional ones. Quoted texts, quoted identifiers,
// comments and "::" casts are left alone. names receives each distinct name
// (lower-cased, without ":") in order of first appearance; a name used twice maps to
// one position.
QString toPositional(const QString &sql, const Backend &backend, QStringList &names);

} // namespace tabu::db::detail
