#pragma once

#include "base/errors.h"
#include "base/moment.h"
#include "base/settings.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>

namespace tabu::db {

enum class Engine { SQLite, PostgreSQL, ODBC };

// What differs between the engines. SQL is written once in the subset both accept;
// DDL uses a few placeholders that the dialect expands:
//   {identity}   integer key filled by the database
//   {datetime}   a date-time (timestamp(3) / fixed-form text)
//   {varchar:N}  text of at most N characters
//   {flag}       a one-character flag ("1"/"0")
//   {blob}       raw bytes
//   {text}       unlimited text
//   {rowid}      the engine's physical row identifier (in data steps only): the
//                smallest is the row stored first
class Dialect {
public:
    explicit Dialect(Engine e) : engine_(e) {}
    Engine engine() const { return engine_; }
    QString expandDdl(const QString &ddl) const;
    // Statement that starts a transaction that will write: SQLite takes the write
    // lock at once so that two writers never deadlock on an upgrade.
    QString beginWrite() const;
    // Taken inside a transaction by schema upgrades so that two programs starting at
    // once never apply the same step twice.
    QString migrationLock() const;
    // A lock held until the end of the transaction that takes it, keyed by a number
    // of the caller's: work that must not run twice at once (setting up a database,
    // replacing the demo data) takes it first. Empty on SQLite, whose "begin
    // immediate" already lets only one writer in.
    QString exclusiveLock(int key) const;
    // The same kind of lock held by the connection across several transactions until it
    // closes: for a command made of many steps, each committed on its own, that two
    // processes must not interleave. Empty on SQLite.
    QString sessionLock(int key) const;

private:
    Engine engine_;
};

class Database;
namespace detail {
class Backend;
class Statement;
} // namespace detail

// A prepared statement with named parameters (":pID"). Every value is bound; the text
// of the statement never carries data.
class Query {
public:
    Query(Database &db, const QString &sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Query &bind(const QString &name, const QVariant &value);
    Query &bind(const QString &name, const QString &value) { return bind(name, QVariant(value)); }
    Query &bind(const QString &name, const char16_t *value) { return bind(name, QString::fromUtf16(value)); }
    Query &bind(const QString &name, int value) { return bind(name, QVariant(value)); }
    Query &bind(const QString &name, long long value) { return bind(name, QVariant(value)); }
    Query &bind(const QString &name, double value) { return bind(name, QVariant(value)); }
    Query &bind(const QString &name, Moment value);
    Query &bind(const QString &name, const std::optional<Moment> &value);
    Query &bind(const QString &name, const QByteArray &value) { return bind(name, QVariant(value)); }
    // A text clipped to its column length.
    Query &bindText(const QString &name, const QString &value, int maxLength);
    Query &bindNull(const QString &name, QMetaType::Type type = QMetaType::QString);

    // Binds by position (1-based, in order of first appearance of each name): for
    // statements with very many parameters, such as multi-row inserts.
    Query &bindAt(int position, const QVariant &value);

    // Runs the statement; throws DbError.
    Query &exec();
    bool next();
    // Runs and returns the first column of the first row (invalid when no row).
    QVariant scalar();

    QVariant value(int i) const;
    QVariant value(const QString &column) const;
    bool isNull(int i) const;
    bool isNull(const QString &column) const { return value(column).isNull(); }
    QString text(int i) const { return value(i).toString(); }
    QString text(const QString &column) const { return value(column).toString(); }
    long long integer(int i) const { return value(i).toLongLong(); }
    long long integer(const QString &column) const { return value(column).toLongLong(); }
    std::optional<Moment> moment(int i) const;
    std::optional<Moment> moment(const QString &column) const;
    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString &column) const; // case-insensitive; -1 when absent
    long long rowsAffected() const;
    // Releases the result (the statement stays prepared for the next exec).
    void finish();

private:
    Database &db_;
    QString sql_;
    QStringList names_;
    std::unique_ptr<detail::Statement> stmt_;
};

// What opening an SQLite database does when its file does not exist yet.
enum class MissingFile {
    Create,   // create it (with its folder), readable and writable by its owner only
    Refuse,   // fail with a message naming the file
};

// A connection to one database. Not shared between threads.
class Database {
public:
    // Opens the database the parameters describe; throws DbError naming the file, or
    // the server and database, and the cause when it cannot. PostgreSQL connections use
    // TCP keepalives and a user timeout, so a server that stops answering ends the
    // statement with an error instead of leaving it waiting for ever.
    static std::unique_ptr<Database> open(const ConnectionParams &params, MissingFile missing = MissingFile::Create);
    static std::unique_ptr<Database> openSqlite(const QString &filePath, MissingFile missing = MissingFile::Create);
    // A connection that only reads, for work beside the program's own connections (a
    // panel read on a thread of its own): SQLite opens the existing file read-only, a
    // server connection refuses writes for the whole session.
    static std::unique_ptr<Database> openReadOnly(const ConnectionParams &params);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Engine engine() const { return dialect_.engine(); }
    const Dialect &dialect() const { return dialect_; }
    bool isOpen() const;
    void close();
    // Reconnect after the server has gone away (PostgreSQL); true when open again.
    bool reopen();

    // Runs a statement without parameters (DDL, fixed statements); throws DbError.
    void exec(const QString &sql);
    // Convenience: a prepared statement on this connection.
    std::unique_ptr<Query> prepare(const QString &sql) { return std::make_unique<Query>(*this, sql); }

    bool tableExists(const QString &table) const;
    // Column names of a table as the database reports them (upper-cased).
    QStringList columnNames(const QString &table) const;

    int transactionDepth() const { return depth_; }
    const QString &description() const { return description_; }

    // The SQLite file behind this connection (absolute); empty for a server.
    QString filePath() const;
    // The connection options a server connection was made with, as the client library
    // reports them (keyword to value, unset ones left out); empty for SQLite.
    std::map<QString, QString> connectionOptions() const;
    // What another connection to this database needs (the file; or host and port,
    // database, user and password): a plain value that another thread opens its own
    // connection with, since a connection belongs to the thread that opened it.
    ConnectionParams sameDatabase() const;

    // Whether this open created the SQLite file.
    bool createdFile() const { return created_; }
    // Closes a database whose file this open created and removes the file (with its
    // journal files) again: nothing is left behind when the work it was for fails.
    void removeCreatedFile();
    // Something the user should be told about the database file (an existing file
    // readable by other users); given once per file and process, empty otherwise.
    const QString &notice() const { return notice_; }

    // Moments as the engine stores them.
    QVariant toStorage(Moment m) const;
    static std::optional<Moment> fromStorage(const QVariant &v);

private:
    friend class Transaction;
    friend class Query;
    Database(Engine e, const QString &connectionName, const QString &description);
    static std::unique_ptr<Database> openSqliteFile(const QString &filePath, MissingFile missing, bool readOnly);
    void attachBackend();

    Dialect dialect_;
    std::unique_ptr<detail::Backend> backend_;
    QString connectionName_;
    QString description_;
    int depth_ = 0;
    bool created_ = false;
    QString notice_;
};

// A transaction for as long as the object lives: commit() makes it durable, leaving
// scope without commit() rolls it back. Nested transactions become savepoints, so an
// inner failure undoes only its own work and nothing that is open is ever committed
// behind its owner's back.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();

private:
    Database &db_;
    int level_;
    bool done_ = false;
};

// Inserts many rows into one table: on a server with multi-row statements (one round
// trip for up to rowsPerStatement rows), on SQLite with one reused one-row statement. Values of a row are given in column order; Moments as
// storage text. Call flush() at the end; the destructor does not write.
class BulkInsert {
public:
    BulkInsert(Database &db, const QString &table, const QStringList &columns, int rowsPerStatement = 200);
    ~BulkInsert();
    BulkInsert &add(const QVariant &v) { row_.push_back(v); return *this; }
    BulkInsert &add(Moment m);
    BulkInsert &add(const std::optional<Moment> &m);
    // Ends the current row; writes a full batch.
    void endRow();
    void flush();
    long long rowsWritten() const { return written_; }

private:
    QString statementFor(int rows) const;
    void write(int rows);

    Database &db_;
    QString table_;
    QStringList columns_;
    int batch_;
    std::vector<QVariant> row_;
    std::vector<QVariant> pending_;
    int pendingRows_ = 0;
    std::unique_ptr<Query> full_;
    long long written_ = 0;
};

// Runs one SQL text in a transaction of its own; false (rolled back, nothing shown) on
// any error.
bool DoSQL(Database &db, const QString &sql);

} // namespace tabu::db
