/*
 * Implements the database backends over SQLite and libpq behind the Backend and Statement
 * interfaces. A Backend turns SQL into Statement objects; a statement binds 1-based parameters,
 * runs with exec(), walks rows with next() and reads columns as QVariant or Moment. Each backend
 * shares a cache with its statements through a shared_ptr: SQLite reuses compiled statements from
 * SqlitePool, and PostgreSQL reuses server-side prepared statements named by PgRegistry. The
 * backend's destructor closes that cache. toPositional rewrites ":name" parameters into the
 * backend's numbered placeholders.
 */
#include "db/backend.h"

#include "base/errors.h"
#include "db/database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <list>

namespace tabu::db::detail {

// The generic fallback for the engine-specific moment() overrides when their ASCII fast path does
// not apply.
std::optional<Moment> Statement::moment(int column) const
{
    // Declared in database.h; the generic reading of any value.
    return Database::fromStorage(value(column));
}

// The outer optional is empty when the fast path cannot be taken: no text, more than 48 bytes, or
// a byte above 127. That tells the caller to fall back to the generic reading. Otherwise it holds
// whatever Moment::parse made of the text.
std::optional<std::optional<Moment>> momentFromAscii(const char *text, int length)
{
    // Stored date-times are at most "YYYY-MM-DD HH:MM:SS.zzzzzz" and some blanks.
    constexpr int kLongest = 48;
    if (length <= 0 || length > kLongest)
        return std::nullopt;
    // Widening ASCII bytes one for one into a stack buffer avoids building a QString for every
    // date-time cell.
    char16_t wide[kLongest];
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
            return std::nullopt;
        wide[i] = char16_t(c);
    }
    return Moment::parse(QStringView(wide, length));
}

namespace {

// Binds a text to an SQLite statement: plain ASCII (date-times, numbers, codes) is
// copied as it is, anything else converted to UTF-8 first.
int bindSqliteText(sqlite3_stmt *stmt, int position, QStringView t)
{
    constexpr qsizetype kShort = 64;
    // Texts of at most 64 code units are tried as pure ASCII in a stack buffer. The first
    // non-ASCII unit stops the loop and sends the text through toUtf8 instead; longer texts always
    // go through toUtf8.
    if (t.size() <= kShort) {
        char buf[kShort];
        bool ascii = true;
        for (qsizetype i = 0; i < t.size() && ascii; ++i) {
            const char16_t c = t[i].unicode();
            ascii = c < 0x80;
            buf[i] = char(c);
        }
        if (ascii)
            return sqlite3_bind_text64(stmt, position, buf, sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    const QByteArray u = t.toUtf8();
    return sqlite3_bind_text64(stmt, position, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Text of a value as both engines read it from a text parameter.
QByteArray textOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        // Booleans become "1" or "0", and dates get a midnight time. Both then compare as text
        // with stored date-times in the "yyyy-MM-dd HH:mm:ss.zzz" form.
        return v.toBool() ? "1" : "0";
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8() + " 00:00:00.000";
    case QMetaType::Double:
        // 17 significant digits let a double survive the trip through text unchanged.
        return QByteArray::number(v.toDouble(), 'g', 17);
    default:
        return v.toString().toUtf8();
    }
}

// ---------------------------------------------------------------- SQLite

// Prepared SQLite statements that are not in use, kept by their text for the next
// statement with the same text: a department day runs the same few dozen statements
// every time, and compiling them is a good part of the cost of a short one. Only one
// idle copy of a text is kept, and only the most recently used kInSqliteCache texts.
class SqlitePool {
public:
    explicit SqlitePool(sqlite3 *db) : db_(db) {}
    ~SqlitePool() { clear(); }

    sqlite3 *db() const { return db_; }

    // Unlinks the statement while it is in use, so two statements with the same text never share
    // one compiled statement. A nullptr result means the caller must compile it.
    sqlite3_stmt *take(const QByteArray &sql)
    {
        const auto it = index_.find(sql);
        if (it == index_.end())
            return nullptr;
        sqlite3_stmt *stmt = it.value()->second;
        order_.erase(it.value());
        index_.erase(it);
        return stmt;
    }

    // Gives a statement back (reset, no values bound); finalizes it when the pool is
    // closed or already holds that text.
    void give(const QByteArray &sql, sqlite3_stmt *stmt)
    {
        if (!db_ || index_.contains(sql)) {
            sqlite3_finalize(stmt);
            return;
        }
        // New and returned entries go to the front, so the back is the least recently given. With
        // 129 entries, the back one is finalized.
        order_.emplace_front(sql, stmt);
        index_.insert(sql, order_.begin());
        if (order_.size() > kInSqliteCache) {
            sqlite3_finalize(order_.back().second);
            index_.remove(order_.back().first);
            order_.pop_back();
        }
    }

    // Before the connection closes: every idle statement is finalized and statements
    // still in use finalize themselves.
    void close()
    {
        clear();
        // After this, db_ is null, so give() finalizes every statement handed back.
        db_ = nullptr;
    }

private:
    static constexpr size_t kInSqliteCache = 128;

    void clear()
    {
        for (auto &[sql, stmt] : order_)
            sqlite3_finalize(stmt);
        order_.clear();
        index_.clear();
    }

    sqlite3 *db_;
    std::list<std::pair<QByteArray, sqlite3_stmt *>> order_; // most recently given first
    // Maps a text to its node in order_, so take() and give() find and unlink it without walking
    // the list.
    QHash<QByteArray, std::list<std::pair<QByteArray, sqlite3_stmt *>>::iterator> index_;
};

class SqliteStatement final : public Statement {
public:
    // Holding the pool by shared_ptr keeps it alive if the statement outlives the backend. The
    // pool's db_ is then null, and the statement is finalized on return.
    SqliteStatement(const std::shared_ptr<SqlitePool> &pool, const QString &sql)
        : pool_(pool), db_(pool->db()), sql_(sql), text_(sql.toUtf8())
    {
        stmt_ = pool->take(text_);
        // A statement taken from the pool is already reset with no bindings, so only a missing one
        // is compiled. On failure the partial handle is finalized and a DbError with SQLite's
        // message and the SQL is thrown.
        if (!stmt_ && sqlite3_prepare_v2(db_, text_.constData(), int(text_.size()), &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db_)), sql_);
        }
    }
    ~SqliteStatement() override
    {
        if (!stmt_)
            return;
        // The pool expects statements to come back reset and unbound, as give() states.
        if (stepped_)
            sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        pool_->give(text_, stmt_);
    }

    void bind(int position, const QVariant &v) override
    {
        if (!stmt_)
            return;
        // SQLite refuses new bindings on a statement that was stepped and not reset, so a bind
        // after exec() rewinds it first.
        reset();
        int rc;
        // An invalid QVariant and a typed null both bind SQL NULL.
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(stmt_, position);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::UChar:
                rc = sqlite3_bind_int64(stmt_, position, v.toLongLong());
                break;
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt_, position, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt_, position, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(stmt_, position, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QString:
                // The QString is read in place from the variant, avoiding a copy before the ASCII
                // check.
                rc = bindSqliteText(stmt_, position, *static_cast<const QString *>(v.constData()));
                break;
            default: {
                const QByteArray t = textOf(v);
                rc = sqlite3_bind_text64(stmt_, position, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db_)), sql_);
    }

    void exec() override
    {
        // Running again starts from the first row; sqlite3_reset keeps the values already bound.
        reset();
        const int rc = sqlite3_step(stmt_);
        // The first step already produces the first row. It is kept pending so that next() returns
        // it without stepping again.
        if (rc == SQLITE_ROW) {
            pendingRow_ = true;
        } else if (rc == SQLITE_DONE) {
            done_ = true;
        } else {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_reset(stmt_);
            throw DbError(msg, sql_);
        }
        stepped_ = true;
        // The count is read right after the step. For a select it is the count left by the last
        // data-changing statement on the connection.
        changes_ = sqlite3_changes64(db_);
    }

    bool next() override
    {
        // Before exec() or after the last row there is nothing to return, and a finished statement
        // is not stepped again.
        if (!stepped_ || done_)
            return false;
        if (pendingRow_) {
            pendingRow_ = false;
            onRow_ = true;
            return true;
        }
        const int rc = sqlite3_step(stmt_);
        // Any step failure after the first row ends the walk and throws.
        if (rc == SQLITE_ROW)
            return onRow_ = true;
        onRow_ = false;
        done_ = true;
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db_)), sql_);
        return false;
    }

    QVariant value(int c) const override
    {
        if (!onRow_ || c < 0 || c >= columnCount())
            return {};
        switch (sqlite3_column_type(stmt_, c)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(stmt_, c)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, c));
        case SQLITE_BLOB: {
            const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt_, c));
            return QVariant(QByteArray(p, sqlite3_column_bytes(stmt_, c)));
        }
        case SQLITE_NULL:
            // A NULL cell reads as a null QVariant of type QString, whatever the column's declared
            // type.
            return QVariant(QMetaType(QMetaType::QString));
        default: {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, c));
            return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(stmt_, c)));
        }
        }
    }

    std::optional<Moment> moment(int c) const override
    {
        if (onRow_ && c >= 0 && c < columnCount()) {
            const int type = sqlite3_column_type(stmt_, c);
            if (type == SQLITE_NULL)
                return std::nullopt;
            // Only text cells take the ASCII fast path. Integers, floats, blobs and texts the fast
            // path declines go to the generic reading.
            if (type == SQLITE_TEXT) {
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, c));
                if (const auto m = momentFromAscii(p, sqlite3_column_bytes(stmt_, c)))
                    return *m;
            }
        }
        return Statement::moment(c);
    }

    bool isNull(int c) const override { return !onRow_ || sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    int columnCount() const override { return sqlite3_column_count(stmt_); }
    QString columnName(int c) const override { return QString::fromUtf8(sqlite3_column_name(stmt_, c)); }
    long long rowsAffected() const override { return changes_; }
    void finish() override { reset(); }

private:
    void reset()
    {
        if (stepped_) {
            sqlite3_reset(stmt_);
            // Flags are cleared only together with an actual reset, so a statement that was never
            // stepped is not reset.
            stepped_ = pendingRow_ = onRow_ = done_ = false;
        }
    }

    std::shared_ptr<SqlitePool> pool_;
    sqlite3 *db_;
    QString sql_;
    QByteArray text_;
    sqlite3_stmt *stmt_ = nullptr;
    bool stepped_ = false, pendingRow_ = false, onRow_ = false, done_ = false;
    long long changes_ = 0;
};

class SqliteBackend final : public Backend {
public:
    explicit SqliteBackend(sqlite3 *db) : db_(db), pool_(std::make_shared<SqlitePool>(db)) {}
    ~SqliteBackend() override { pool_->close(); }
    std::unique_ptr<Statement> prepare(const QString &sql, int) override
    {
        return std::make_unique<SqliteStatement>(pool_, sql);
    }
    void exec(const QString &sql) override
    {
        char *err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_free(err);
            throw DbError(msg, sql);
        }
    }
    // Numbered "?N" placeholders let one parameter appear several times in the SQL and be bound
    // once.
    QString placeholder(int position) const override { return u'?' + QString::number(position); }

private:
    sqlite3 *db_;
    std::shared_ptr<SqlitePool> pool_;
};

// ---------------------------------------------------------------- PostgreSQL

QString pgError(PGconn *conn, const PGresult *res)
{
    // The result's own message comes first; when it is empty, the connection's message is used.
    QString msg = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
    if (msg.isEmpty())
        msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return msg;
}

enum class PgKind { Text, Int, Float, Bool, Bytes };

// Maps a column's type OID to how value() converts the text that libpq returns. Any type not
// listed, date-times included, is read as text.
PgKind kindOf(Oid oid)
{
    switch (oid) {
    case 20: case 21: case 23: case 26: return PgKind::Int;
    case 700: case 701: case 1700: return PgKind::Float;
    case 16: return PgKind::Bool;
    case 17: return PgKind::Bytes;
    default: return PgKind::Text; // text, varchar, timestamp, date, time...
    }
}

// Whether a statement may change the columns of a table or view: PostgreSQL refuses a
// prepared select whose result columns changed since it was prepared.
bool changesSchema(const QByteArray &sql)
{
    // Only the first 8 characters after leading blanks are checked, so "CREATE INDEX" and "drop
    // table" both count.
    const QByteArray head = sql.trimmed().left(8).toLower();
    return head.startsWith("create") || head.startsWith("alter") || head.startsWith("drop");
}

// The named prepared statements of one PostgreSQL connection, by text. A text is run
// the first time as an unnamed statement (parsed, planned and run in one round trip);
// a text run again is prepared under a name and then only bound and run, by any
// statement object with that text, for as long as the connection lives: the same few
// dozen statements of every department day are parsed once per connection. Only the
// most recently used kPrepared texts keep their names.
class PgRegistry {
public:
    explicit PgRegistry(PGconn *conn) : conn_(conn) {}

    PGconn *conn() const { return conn_; }
    void close() { conn_ = nullptr; }

    // The name of the prepared text, or empty when the text is new: it is remembered
    // and run unnamed this time.
    QByteArray nameFor(const QByteArray &sql, int params, const QString &text)
    {
        releasePending();
        if (changesSchema(sql)) {
            forgetAll();
            return {};
        }
        if (auto it = prepared_.find(sql); it != prepared_.end()) {
            it->lastUse = ++tick_;
            return it->name;
        }
        if (!seen_.contains(sql)) {
            // seen_ is emptied whole at 4096 texts, so texts seen once before then need two more
            // runs to get a name.
            if (seen_.size() >= kSeen)
                seen_.clear();
            seen_.insert(sql);
            return {};
        }
        const QByteArray name = "tabu_s" + QByteArray::number(++counter_);
        PGresult *r = PQprepare(conn_, name.constData(), sql.constData(), params, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString msg = ok ? QString() : pgError(conn_, r);
        PQclear(r);
        // A failed prepare throws with the QString text, so the error shows the SQL as written.
        if (!ok)
            throw DbError(msg, text);
        seen_.remove(sql);
        // At 256 named texts, the least recently used one is evicted before the new one is added.
        if (prepared_.size() >= kPrepared)
            evictOldest();
        prepared_.insert(sql, {name, ++tick_});
        return name;
    }

    // Drops the name of a text whose kept statement the server no longer accepts.
    void forget(const QByteArray &sql)
    {
        if (auto it = prepared_.find(sql); it != prepared_.end()) {
            pending_.append(it->name);
            prepared_.erase(it);
        }
        releasePending();
    }

    // Statements run outside a statement object (schema changes among them).
    void ranDirectly(const QByteArray &sql)
    {
        if (changesSchema(sql))
            forgetAll();
        releasePending();
    }

private:
    static constexpr qsizetype kPrepared = 256, kSeen = 4096;
    struct Prepared {
        QByteArray name;
        quint64 lastUse = 0;
    };

    void evictOldest()
    {
        auto oldest = prepared_.begin();
        // A linear scan over at most 256 entries finds the smallest lastUse.
        for (auto it = prepared_.begin(); it != prepared_.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        pending_.append(oldest->name);
        prepared_.erase(oldest);
        releasePending();
    }

    void forgetAll()
    {
        for (const Prepared &p : std::as_const(prepared_))
            pending_.append(p.name);
        prepared_.clear();
        seen_.clear();
        releasePending();
    }

    // Names are released when the connection is not inside a failed transaction,
    // where the server refuses every command but a rollback.
    void releasePending()
    {
        // Deallocation is postponed while the transaction has failed. The names stay in pending_
        // and go out with the next call that releases them.
        if (pending_.isEmpty() || PQtransactionStatus(conn_) == PQTRANS_INERROR)
            return;
        QByteArray sql;
        for (const QByteArray &n : std::as_const(pending_))
            sql += "deallocate " + n + ";";
        pending_.clear();
        // All pending names go out in one round trip, and its result is discarded.
        PQclear(PQexec(conn_, sql.constData()));
    }

    PGconn *conn_;
    int counter_ = 0;
    quint64 tick_ = 0;
    QHash<QByteArray, Prepared> prepared_;
    QSet<QByteArray> seen_;
    QList<QByteArray> pending_;
};

class PgStatement final : public Statement {
public:
    // Every parameter starts as NULL; values_ and nulls_ have one slot per declared parameter.
    PgStatement(const std::shared_ptr<PgRegistry> &registry, const QString &sql, int params)
        : registry_(registry), sql_(sql), text_(sql.toUtf8()), params_(params), values_(size_t(params)),
          nulls_(size_t(params), true)
    {
    }
    ~PgStatement() override { clear(); }

    void bind(int position, const QVariant &v) override
    {
        // Positions are 1-based. Position 0 wraps to a huge size_t and is ignored, like any
        // position beyond params.
        const size_t i = size_t(position - 1);
        if (i >= values_.size())
            return;
        if (v.isNull() || !v.isValid()) {
            nulls_[i] = true;
            values_[i].clear();
        } else if (v.metaType().id() == QMetaType::QByteArray) {
            nulls_[i] = false;
            // bytea is sent in PostgreSQL's hex text form: "\x" followed by two hex digits per
            // byte.
            values_[i] = "\\x" + v.toByteArray().toHex();
        } else {
            nulls_[i] = false;
            values_[i] = textOf(v);
        }
    }

    void exec() override
    {
        clear();
        PGconn *conn = registry_->conn();
        if (!conn)
            throw DbError(QStringLiteral("Нет соединения с базой данных"), sql_);
        std::vector<const char *> ptrs(values_.size());
        for (size_t i = 0; i < values_.size(); ++i)
            ptrs[i] = nulls_[i] ? nullptr : values_[i].constData();
        const QByteArray name = registry_->nameFor(text_, params_, sql_);
        // This is read before running, because a failed command inside a transaction leaves it
        // failed, and a retry there would be refused.
        const bool outsideTransaction = PQtransactionStatus(conn) == PQTRANS_IDLE;
        // An empty name runs the text unnamed with PQexecParams; otherwise only the prepared name
        // and the values go to the server. Every value is sent as text, with no types given, so
        // the server infers them.
        res_ = name.isEmpty()
                   ? PQexecParams(conn, text_.constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0)
                   : PQexecPrepared(conn, name.constData(), int(ptrs.size()), ptrs.data(), nullptr, nullptr, 0);
        auto st = PQresultStatus(res_);
        if (st == PGRES_FATAL_ERROR && !name.isEmpty()) {
            // The table changed under a kept statement (another connection altered it):
            // the name is dropped, and outside a transaction the text runs afresh.
            const char *state = PQresultErrorField(res_, PG_DIAG_SQLSTATE);
            if (state && qstrcmp(state, "0A000") == 0) {
                registry_->forget(text_);
                if (outsideTransaction) {
                    clear();
                    res_ = PQexecParams(conn, text_.constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr,
                                        nullptr, 0);
                    st = PQresultStatus(res_);
                }
            }
        }
        // Both result kinds are accepted, covering statements with and without rows.
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            const QString msg = pgError(conn, res_);
            clear();
            throw DbError(msg, sql_);
        }
        rows_ = PQntuples(res_);
        row_ = -1;
        const char *t = PQcmdTuples(res_);
        // For commands that report no count, PQcmdTuples gives an empty string, and the count is
        // 0.
        affected_ = (t && *t) ? QByteArray(t).toLongLong() : 0;
    }

    bool next() override
    {
        // row_ starts at -1, so the first next() moves to row 0; with 3 rows, next() returns true
        // three times.
        if (!res_ || row_ + 1 >= rows_)
            return false;
        ++row_;
        return true;
    }

    QVariant value(int c) const override
    {
        if (!res_ || row_ < 0 || c < 0 || c >= PQnfields(res_))
            return {};
        const PgKind k = kindOf(PQftype(res_, c));
        if (PQgetisnull(res_, row_, c))
            return QVariant(QMetaType(k == PgKind::Int ? QMetaType::LongLong : QMetaType::QString));
        const char *v = PQgetvalue(res_, row_, c);
        const int len = PQgetlength(res_, row_, c);
        switch (k) {
        case PgKind::Int:
            return QVariant(QByteArray::fromRawData(v, len).toLongLong());
        case PgKind::Float:
            return QVariant(QByteArray::fromRawData(v, len).toDouble());
        case PgKind::Bool:
            // libpq's text form of a boolean is "t" or "f".
            return QVariant(v[0] == 't');
        case PgKind::Bytes: {
            size_t n = 0;
            // bytea arrives escaped as text. It is unescaped into a copy, and the libpq buffer is
            // freed right away.
            unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
            QByteArray b(reinterpret_cast<const char *>(raw), qsizetype(n));
            PQfreemem(raw);
            return QVariant(b);
        }
        case PgKind::Text:
            break;
        }
        return QVariant(QString::fromUtf8(v, len));
    }

    std::optional<Moment> moment(int c) const override
    {
        // Only columns read as text take the fast path.
        if (res_ && row_ >= 0 && c >= 0 && c < PQnfields(res_) && kindOf(PQftype(res_, c)) == PgKind::Text) {
            if (PQgetisnull(res_, row_, c))
                return std::nullopt;
            if (const auto m = momentFromAscii(PQgetvalue(res_, row_, c), PQgetlength(res_, row_, c)))
                return *m;
        }
        return Statement::moment(c);
    }

    bool isNull(int c) const override { return !res_ || row_ < 0 || PQgetisnull(res_, row_, c); }
    int columnCount() const override { return res_ ? PQnfields(res_) : 0; }
    QString columnName(int c) const override { return res_ ? QString::fromUtf8(PQfname(res_, c)) : QString(); }
    long long rowsAffected() const override { return affected_; }
    void finish() override { clear(); }

private:
    void clear()
    {
        if (res_)
            PQclear(res_);
        res_ = nullptr;
        rows_ = 0;
        row_ = -1;
    }

    std::shared_ptr<PgRegistry> registry_;
    QString sql_;
    QByteArray text_;
    int params_;
    std::vector<QByteArray> values_;
    std::vector<bool> nulls_;
    PGresult *res_ = nullptr;
    int rows_ = 0;
    int row_ = -1;
    long long affected_ = 0;
};

class PgBackend final : public Backend {
public:
    explicit PgBackend(PGconn *conn) : conn_(conn), registry_(std::make_shared<PgRegistry>(conn))
    {
        // Server notices ("... does not exist, skipping") are not for the user's terminal.
        PQsetNoticeProcessor(conn_, [](void *, const char *) {}, nullptr);
        // Statements stay prepared across uses; each run is still planned for its own
        // values, as a statement prepared for one run is: a plan made once for any
        // department could not use what it knows of one department's lists and days.
        PQclear(PQexec(conn_, "set plan_cache_mode to force_custom_plan"));
    }
    // After close() the registry's connection is null, so a surviving statement's exec() throws
    // "Нет соединения с базой данных" instead of using the closed connection.
    ~PgBackend() override { registry_->close(); }
    std::unique_ptr<Statement> prepare(const QString &sql, int params) override
    {
        return std::make_unique<PgStatement>(registry_, sql, params);
    }
    void exec(const QString &sql) override
    {
        const QByteArray text = sql.toUtf8();
        PGresult *r = PQexec(conn_, text.constData());
        const auto st = PQresultStatus(r);
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        const QString msg = ok ? QString() : pgError(conn_, r);
        PQclear(r);
        if (!ok)
            throw DbError(msg, sql);
        // This runs only after a successful command, so a schema change made here drops every kept
        // name.
        registry_->ranDirectly(text);
    }
    QString placeholder(int position) const override { return u'$' + QString::number(position); }

private:
    PGconn *conn_;
    std::shared_ptr<PgRegistry> registry_;
};

} // namespace

std::unique_ptr<Backend> makeSqliteBackend(void *handle)
{
    return std::make_unique<SqliteBackend>(static_cast<sqlite3 *>(handle));
}

std::unique_ptr<Backend> makePostgresBackend(void *handle)
{
    return std::make_unique<PgBackend>(static_cast<PGconn *>(handle));
}

// Rewrites each ":name" to the backend's numbered placeholder, lower-casing it, appending unknown
// names to names and reusing a known name's position. For example, with empty names on PostgreSQL,
// "a = :Id or b = :id and c = :x" gives "a = $1 or b = $1 and c = $2" and names ["id", "x"].
// Quoted text, "--" comments and "::" casts are copied unchanged.
QString toPositional(const QString &sql, const Backend &backend, QStringList &names)
{
    QString out;
    out.reserve(sql.size() + 16);
    QHash<QString, qsizetype> positions;
    // Names already in the list keep their positions, so a caller can fix the order of some
    // parameters beforehand.
    for (qsizetype k = 0; k < names.size(); ++k)
        positions.insert(names[k], k);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Quoted text or identifier; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // For example, 'it''s' is copied whole, because the doubled quote does not end
                    // it.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype j = sql.indexOf(u'\n', i);
            const qsizetype end = j < 0 ? n : j;
            out += sql.mid(i, end - i);
            i = end;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            out += QStringLiteral("::");
            i += 2;
        } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toLower();
            // A multi-row insert has thousands of names: look them up by hash.
            auto known = positions.constFind(name);
            if (known == positions.cend()) {
                names.append(name);
                known = positions.insert(name, names.size() - 1);
            }
            const qsizetype pos = *known;
            out += backend.placeholder(int(pos) + 1);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace tabu::db::detail
