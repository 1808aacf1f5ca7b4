#include "dataset/Sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "BindCheck.h"
#include "DriverRegistry.h"
#include "SqlText.h"
#include "StatementCache.h"
#include "dataset/Collation.h"
#include "dataset/Error.h"

namespace dataset {
namespace {

// The low byte of an extended result code is the primary code, so masking makes all variants of an
// error fall together: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
ErrorCategory categoryOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT: return ErrorCategory::Constraint;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_READONLY: return ErrorCategory::Connection;
    default: return ErrorCategory::Statement;
    }
}

// True when the folder of the database's file is on a file system mounted for reading only.
bool onReadOnlyFileSystem(const char *file)
{
    if (!file || !*file)
        return false;
    const std::string path(file);
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct statvfs fs {};
    return ::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

// file: the database's file, for the codes that come of a file that could not be made, opened
// or written, which a file system mounted for reading only refuses for the database, its
// journal and its shared memory alike.
EngineCause causeOf(int code, const char *file = nullptr)
{
    const int primary = code & 0xff;
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_READONLY) &&
        onReadOnlyFileSystem(file))
        return EngineCause::ReadOnly;
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return EngineCause::Busy;
    case SQLITE_FULL: return EngineCause::DiskFull;
    case SQLITE_READONLY: return EngineCause::ReadOnly;
    case SQLITE_PERM:
    case SQLITE_AUTH: return EngineCause::AccessDenied;
    default: return EngineCause::Other;
    }
}

std::string leadOf(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Constraint: return "Podaci krše pravilo baze podataka.";
    case ErrorCategory::Connection: return "Greška u pristupu bazi podataka.";
    default: return "Baza podataka je odbila naredbu.";
    }
}

[[noreturn]] void throwError(sqlite3 *db, int code)
{
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    const char *text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    const ErrorCategory category = categoryOf(code);
    throw engineError(category, causeOf(code, db ? sqlite3_db_filename(db, "main") : nullptr),
                      leadOf(category), extended, text);
}

// Owns a prepared statement.
struct StmtDeleter {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// CONCAT as in MySQL: NULL when any argument is NULL, numbers as MySQL prints them. A short
// text is made on the stack (the engine copies the result): a large result calls this for
// every row, and a heap allocation each time cost a tenth of the load.
void concatFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    char onStack[256];
    std::string onHeap;
    std::size_t length = 0;
    const auto append = [&](std::string_view piece) {
        if (onHeap.empty() && length + piece.size() <= sizeof onStack) {
            std::copy(piece.begin(), piece.end(), onStack + length);
        } else {
            if (onHeap.empty())
                onHeap.assign(onStack, length);
            onHeap.append(piece);
        }
        length += piece.size();
    };
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL: sqlite3_result_null(ctx); return;
        case SQLITE_INTEGER: append(std::to_string(sqlite3_value_int64(argv[i]))); break;
        case SQLITE_FLOAT: append(detail::formatDouble(sqlite3_value_double(argv[i]))); break;
        default: {
            const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
            append({p, static_cast<std::size_t>(sqlite3_value_bytes(argv[i]))});
        }
        }
    }
    sqlite3_result_text64(ctx, onHeap.empty() ? onStack : onHeap.data(), length, SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

std::string_view textArg(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

// "X LIKE Y" reaches here as like(Y, X).
void likeFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL on either side gives NULL, neither true nor false, as SQL asks of LIKE. Only the
    // two-argument form is replaced: "X LIKE Y ESCAPE Z" calls a three-argument like and does not
    // come here.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string_view pattern = textArg(argv[0]);
    sqlite3_result_int(ctx, collateLike(textArg(argv[1]), pattern) ? 1 : 0);
}

// SQLite passes lengths in bytes and does not promise a terminating zero, so the views are built
// from the lengths.
int collationFunction(void *, int la, const void *a, int lb, const void *b)
{
    return collateCompare(
        std::string_view(static_cast<const char *>(a), static_cast<std::size_t>(la)),
        std::string_view(static_cast<const char *>(b), static_cast<std::size_t>(lb)));
}

class SqliteCursor final : public Cursor {
public:
    explicit SqliteCursor(StmtPtr stmt) : stmt_(std::move(stmt))
    {
        const int n = stmt_ ? sqlite3_column_count(stmt_.get()) : 0;
        // Names are copied because SQLite may drop its own strings when a step prepares the
        // statement again.
        names_.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            names_.emplace_back(sqlite3_column_name(stmt_.get(), i));
    }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    const std::string &columnName(int column) const override
    {
        return names_[static_cast<std::size_t>(column)];
    }

    bool next() override
    {
        // Stepping a finished statement would make SQLite reset it and run the query again from
        // its first row, so done_ stops that after the end and after an error alike.
        if (!stmt_ || done_)
            return false;
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW)
            return true;
        done_ = true;
        if (rc != SQLITE_DONE)
            throwError(sqlite3_db_handle(stmt_.get()), rc);
        return false;
    }

    bool isNull(int column) const override { return type(column) == SQLITE_NULL; }

    // Reals are rounded to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives
    // -3. NULL reaches textToInt as empty text and gives 0, so a caller who must tell NULL from 0
    // asks isNull first.
    std::int64_t getInt(int column) const override
    {
        if (type(column) == SQLITE_FLOAT)
            return static_cast<std::int64_t>(
                std::llround(sqlite3_column_double(stmt_.get(), column)));
        if (type(column) == SQLITE_INTEGER)
            return sqlite3_column_int64(stmt_.get(), column);
        return detail::textToInt(getText(column));
    }

    double getDouble(int column) const override
    {
        if (type(column) == SQLITE_INTEGER || type(column) == SQLITE_FLOAT)
            return sqlite3_column_double(stmt_.get(), column);
        return detail::textToDouble(getText(column));
    }

    // The view points into memory of the statement and ends with the next step or when the cursor
    // is destroyed. NULL and empty text both come back empty. The length is asked for after the
    // text, since fetching the text may convert the value.
    std::string_view getText(int column) const override
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_.get(), column));
        if (!p)
            return {};
        return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column))};
    }

    Value get(int column) const override
    {
        switch (type(column)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt_.get(), column));
        case SQLITE_FLOAT: return sqlite3_column_double(stmt_.get(), column);
        default: return getText(column);
        }
    }

    // Reads a cell in the form the caller wants. Natural keeps integers and reals as stored and
    // takes everything else as text; NULL returns the default CellRef whatever was wanted.
    CellRef cell(int column, CellWant want) const override
    {
        // The type is read once, before any getText, because SQLite leaves the reported type
        // undefined after a cell has been converted.
        const int t = type(column);
        CellRef c;
        if (t == SQLITE_NULL)
            return c;
        sqlite3_stmt *st = stmt_.get();
        switch (want) {
        case CellWant::Int:
            c.kind = CellRef::Kind::Int;
            c.i = t == SQLITE_INTEGER ? sqlite3_column_int64(st, column)
                  : t == SQLITE_FLOAT
                      ? static_cast<std::int64_t>(std::llround(sqlite3_column_double(st, column)))
                      : detail::textToInt(getText(column));
            return c;
        case CellWant::Real:
            c.kind = CellRef::Kind::Real;
            c.d = t == SQLITE_INTEGER || t == SQLITE_FLOAT ? sqlite3_column_double(st, column)
                                                           : detail::textToDouble(getText(column));
            return c;
        case CellWant::Natural:
            if (t == SQLITE_INTEGER) {
                c.kind = CellRef::Kind::Int;
                c.i = sqlite3_column_int64(st, column);
                return c;
            }
            if (t == SQLITE_FLOAT) {
                c.kind = CellRef::Kind::Real;
                c.d = sqlite3_column_double(st, column);
                return c;
            }
            break;
        case CellWant::Text: break;
        }
        c.kind = CellRef::Kind::Text;
        c.text = getText(column);
        return c;
    }

    // A row's cells through the value of each column, which SQLite gives without the checks
    // that every column call repeats; what needs converting goes through cell().
    void cells(std::span<const int> columns, std::span<const CellWant> want,
               CellRef *out) const override
    {
        sqlite3_stmt *st = stmt_.get();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            sqlite3_value *v = sqlite3_column_value(st, columns[i]);
            const int t = sqlite3_value_type(v);
            CellRef &c = out[i];
            // Only what the kind names is read: the other members stay as they were.
            c.kind = CellRef::Kind::Null;
            if (t == SQLITE_NULL)
                continue;
            const bool number = t == SQLITE_INTEGER || t == SQLITE_FLOAT;
            if (t == SQLITE_INTEGER && (want[i] == CellWant::Int || want[i] == CellWant::Natural)) {
                c.kind = CellRef::Kind::Int;
                c.i = sqlite3_value_int64(v);
            } else if (number && want[i] == CellWant::Real) {
                c.kind = CellRef::Kind::Real;
                c.d = sqlite3_value_double(v);
            } else if (!number && (want[i] == CellWant::Text || want[i] == CellWant::Natural)) {
                c.kind = CellRef::Kind::Text;
                const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
                c.text = {p, static_cast<std::size_t>(sqlite3_value_bytes(v))};
            } else {
                c = cell(columns[i], want[i]);
            }
        }
    }

private:
    int type(int column) const { return sqlite3_column_type(stmt_.get(), column); }

    StmtPtr stmt_;
    std::vector<std::string> names_;
    bool done_ = false;
};

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(std::string path) : path_(std::move(path)) {}
    ~SqliteConnection() override { close(); }

    Dialect dialect() const override { return Dialect::SQLite; }
    bool connected() const override { return db_ != nullptr; }

    void open() override
    {
        if (db_)
            return;
        createPrivateFile();
        sqlite3 *db = nullptr;
        // A connection is used on one thread only (the console has no others), so SQLite's
        // own lock around every call is left out.
        const int rc = sqlite3_open_v2(
            path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) {
            const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            sqlite3_close(db);
            throw engineError(ErrorCategory::Connection, causeOf(rc, path_.c_str()),
                              "Baza podataka \"" + path_ + "\" ne može da se otvori.", rc, text);
        }
        {
            const std::lock_guard lock(handleMutex_);
            db_ = db;
        }
        try {
            configure();
        } catch (...) {
            close();
            throw;
        }
    }

    void close() override
    {
        columns_.clear();
        statements_.clear();
        // A cursor still alive keeps the handle until it is finalized.
        {
            const std::lock_guard lock(handleMutex_);
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        reopen_ = false;
    }

    // Statements that write are prepared once per text and kept for the next call.
    std::int64_t execute(std::string_view sql, std::span<const Value> args) override
    {
        interrupted_ = false;
        reopenIfWritable();
        sqlite3_stmt *stmt = cached(sql);
        if (!stmt)
            return 0;
        // Done or failed, the statement is reset; the next call binds every value anew before
        // it steps, so the caller's values are never read again.
        struct Reset {
            sqlite3_stmt *s;
            ~Reset() { sqlite3_reset(s); }
        } reset{stmt};
        bind(stmt, args, SQLITE_STATIC);
        const sqlite3_int64 before = sqlite3_total_changes64(db_);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            // Opened while the file could not be written: the next statement opens it anew, and
            // writes once the file can be written again.
            if ((rc & 0xff) == SQLITE_READONLY && sqlite3_db_readonly(db_, "main") == 1)
                reopen_ = true;
            throwError(db_, rc);
        }
        return sqlite3_total_changes64(db_) != before
                   ? static_cast<std::int64_t>(sqlite3_changes64(db_))
                   : 0;
    }

    std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Value> args) override
    {
        interrupted_ = false;
        reopenIfWritable();
        // The cursor steps after the caller's values are gone: bind copies.
        StmtPtr stmt = prepare(sql);
        if (stmt)
            bind(stmt.get(), args, SQLITE_TRANSIENT);
        else if (!args.empty())
            detail::throwParameterCount(0, args.size());
        return std::make_unique<SqliteCursor>(std::move(stmt));
    }

    // The value belongs to the handle, not to a table: it is the rowid of the latest successful
    // insert on this connection, or 0 if there was none since it was opened.
    std::int64_t lastInsertId() override
    {
        requireOpen();
        return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
    }

    void startTransaction() override
    {
        if (inTransaction())
            throw DatabaseError(ErrorCategory::State, "Transakcija je već započeta.");
        // IMMEDIATE takes the write lock now, so the busy timeout applies here and not halfway.
        execute("BEGIN IMMEDIATE", {});
    }

    void commit() override
    {
        if (!inTransaction())
            throw DatabaseError(ErrorCategory::State, "Nema započete transakcije.");
        execute("COMMIT", {});
    }

    void rollback() override
    {
        // Some errors end the transaction on their own; then there is nothing to undo.
        if (inTransaction())
            execute("ROLLBACK", {});
    }

    // Asks the engine instead of keeping a flag, so it stays right when an error ends the
    // transaction. SQLite also leaves autocommit mode for a SAVEPOINT set outside BEGIN.
    bool inTransaction() const override { return db_ && !sqlite3_get_autocommit(db_); }

    std::unique_ptr<Connection> another() const override
    {
        if (path_.empty() || path_ == ":memory:")
            return nullptr;
        return std::make_unique<SqliteConnection>(path_);
    }

    // The statement that runs stops at its next step, also while it waits for another
    // program's lock (the busy handler gives up).
    void interrupt() override
    {
        const std::lock_guard lock(handleMutex_);
        interrupted_ = true;
        if (db_)
            sqlite3_interrupt(db_);
    }

    // Describes the columns of a table and keeps the answer until close(), so later changes to the
    // table are not seen on this connection. The reference lasts equally long, and
    // reopenIfWritable closes too. An unknown table gives the shared empty list and is not
    // remembered, so it is found once it has been created.
    const std::vector<ColumnInfo> &tableColumns(std::string_view table) override
    {
        if (const auto it = columns_.find(table); it != columns_.end())
            return it->second;
        const Value name{table};
        auto cursor =
            query("SELECT name, type, dflt_value, pk FROM pragma_table_info(?)", {&name, 1});
        std::vector<ColumnInfo> columns;
        int keyColumns = 0;
        // Position of the INTEGER key column plus one, with 0 for none. If it is the second
        // column, columns.size() is 1 at that moment, integerKey becomes 2 and columns[1] gets the
        // mark.
        std::size_t integerKey = 0;
        while (cursor->next()) {
            ColumnInfo c;
            c.name = std::string(cursor->getText(0));
            c.primaryKey = cursor->getInt(3) > 0;
            if (!cursor->isNull(2))
                c.defaultValue = detail::parseDefaultLiteral(cursor->getText(2), false);
            if (c.primaryKey) {
                ++keyColumns;
                const std::string_view type = cursor->getText(1);
                // The declared type has to be exactly INTEGER in any letter case; a key declared
                // INT is an ordinary column to SQLite and not the rowid.
                if (type.size() == 7 && sqlite3_strnicmp(type.data(), "INTEGER", 7) == 0)
                    integerKey = columns.size() + 1;
            }
            columns.push_back(std::move(c));
        }
        // Only a single INTEGER PRIMARY KEY is the rowid, which the engine assigns.
        if (keyColumns == 1 && integerKey > 0)
            columns[integerKey - 1].autoIncrement = true;
        if (columns.empty())
            return noColumns_;
        // Grouping by index and keeping groups of one finds the columns that are unique on their
        // own. UNIQUE(a) marks a, while UNIQUE(a, b) has two rows in its group and marks neither.
        auto unique = query(
            "SELECT MIN(ii.name) FROM pragma_index_list(?) AS il, pragma_index_info(il.name) AS ii "
            "WHERE il.\"unique\" = 1 AND il.origin <> 'pk' GROUP BY il.name HAVING COUNT(*) = 1",
            {&name, 1});
        while (unique->next())
            for (ColumnInfo &c : columns)
                if (sqlite3_stricmp(c.name.c_str(), std::string(unique->getText(0)).c_str()) == 0)
                    c.unique = true;
        return columns_.emplace(std::string(table), std::move(columns)).first->second;
    }

private:
    // After a write refused because the file was opened for reading only, and outside a
    // transaction, which a new handle would not have.
    void reopenIfWritable()
    {
        // No loop arises from open() calling execute() through configure(), because close() has
        // already cleared reopen_. If the file still cannot be written, the next refused write
        // sets the flag again.
        if (!reopen_ || inTransaction())
            return;
        close();
        open();
    }

    void configure()
    {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_handler(db_, busyHandler, this);
        execute("PRAGMA foreign_keys = ON", {});
        // A new file gets the write-ahead log; a file made elsewhere keeps its journal, since
        // changing it writes into the file before anyone knows whose file it is.
        if (path_ != ":memory:" && !path_.empty() && scalarInt("PRAGMA page_count") == 0)
            query("PRAGMA journal_mode = WAL", {})->next();
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        check(sqlite3_create_function_v2(db_, "concat", -1, flags, nullptr, concatFunction, nullptr,
                                         nullptr, nullptr));
        check(sqlite3_create_function_v2(db_, "like", 2, flags, nullptr, likeFunction, nullptr,
                                         nullptr, nullptr));
        check(sqlite3_create_collation_v2(db_, kCollationName, SQLITE_UTF8, nullptr,
                                          collationFunction, nullptr));
    }

    std::int64_t scalarInt(std::string_view sql)
    {
        auto cursor = query(sql, {});
        return cursor->next() ? cursor->getInt(0) : 0;
    }

    // While another program holds the file: waits, a little longer each time, up to five
    // seconds, and no longer once the statement is interrupted.
    static int busyHandler(void *self, int tries)
    {
        auto &connection = *static_cast<SqliteConnection *>(self);
        const auto now = std::chrono::steady_clock::now();
        if (tries == 0)
            connection.busySince_ = now;
        if (connection.interrupted_ || now - connection.busySince_ >= kBusyTimeout)
            return 0;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(1 << std::min(tries, 5), 25)));
        return 1;
    }

    // A file that does not exist yet is made readable and writable by its owner alone; SQLite
    // gives its -wal and -shm files the rights of the database file.
    void createPrivateFile() const
    {
        if (path_.empty() || path_ == ":memory:" || path_.starts_with("file:"))
            return;
        // O_EXCL makes this fail if the file exists, which leaves its content and rights alone.
        // Failure is ignored here, because sqlite3_open_v2 then reports any real problem. The
        // empty file counts as a new database with 0 pages, so configure() gives it the
        // write-ahead log.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }

    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throwError(db_, rc);
    }

    void requireOpen() const
    {
        if (!db_)
            throw DatabaseError(ErrorCategory::Connection, "Veza sa bazom podataka nije otvorena.");
    }

    // Null for text without a statement (blanks or comments only).
    StmtPtr prepare(std::string_view sql)
    {
        requireOpen();
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
        if (rc != SQLITE_OK)
            throwError(db_, rc);
        StmtPtr stmt(raw);
        // One statement per call, as on MariaDB; whatever follows would silently not run.
        const char *end = sql.data() + sql.size();
        sqlite3_stmt *rest = nullptr;
        // Preparing the tail tells a second statement from mere blanks or comments: "COMMIT; "
        // leaves rest null and passes, "DELETE FROM a; DELETE FROM b" is refused. A tail that
        // fails to prepare is refused as well. Nothing has been run yet at this point.
        if (tail && tail < end) {
            rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &rest, nullptr);
            sqlite3_finalize(rest);
            if (rc != SQLITE_OK || rest)
                throw DatabaseError(ErrorCategory::Statement,
                                    "Baza podataka je odbila naredbu: "
                                    "tekst sadrži više od jedne naredbe.");
        }
        return stmt;
    }

    // The prepared statement of a text, from the cache or prepared now.
    sqlite3_stmt *cached(std::string_view sql)
    {
        requireOpen();
        if (sqlite3_stmt *stmt = statements_.find(sql))
            return stmt;
        StmtPtr stmt = prepare(sql);
        // Ownership moves to the cache, so callers reset the returned statement but must not
        // finalize it. Text without a statement is not stored.
        return stmt ? statements_.add(sql, std::move(stmt)) : nullptr;
    }

    // copy tells SQLite whether text may be read in place (SQLITE_STATIC) or must be copied
    // (SQLITE_TRANSIENT); it depends on whether stepping ends before args do. Parameters count
    // from 1, so args[0] goes to index 1.
    void bind(sqlite3_stmt *stmt, std::span<const Value> args, sqlite3_destructor_type copy)
    {
        const int expected = sqlite3_bind_parameter_count(stmt);
        if (expected != static_cast<int>(args.size()))
            detail::throwParameterCount(static_cast<std::size_t>(expected), args.size());
        for (int i = 0; i < expected; ++i)
            bindValue(stmt, i + 1, args[static_cast<std::size_t>(i)], copy);
    }

    void bindValue(sqlite3_stmt *stmt, int index, const Value &v, sqlite3_destructor_type copy)
    {
        detail::checkBindable(v);
        int rc;
        if (v.isNull())
            rc = sqlite3_bind_null(stmt, index);
        else if (v.isInt())
            rc = sqlite3_bind_int64(stmt, index, v.asInt());
        else if (v.isDouble())
            rc = sqlite3_bind_double(stmt, index, v.asDouble());
        else
            rc = sqlite3_bind_text64(stmt, index, v.text().data(), v.text().size(), copy,
                                     SQLITE_UTF8);
        check(rc);
    }

    static constexpr auto kBusyTimeout = std::chrono::seconds(5);

    std::string path_;
    sqlite3 *db_ = nullptr;
    std::mutex handleMutex_; // db_ as interrupt() on another thread sees it
    std::atomic<bool> interrupted_{false};
    std::chrono::steady_clock::time_point busySince_;
    bool reopen_ = false; // a write was refused on a handle opened for reading only
    std::map<std::string, std::vector<ColumnInfo>, std::less<>> columns_;
    const std::vector<ColumnInfo> noColumns_;
    detail::StatementCache<sqlite3_stmt, StmtDeleter> statements_;
};

} // namespace

namespace detail {

// SQLite uses the SqlDriver base class as it is. The object is created on first use and lives
// until the program ends.
const SqlDriver &sqliteSqlDriver()
{
    static const SqlDriver driver;
    return driver;
}

} // namespace detail

// The connection comes back closed, and the file is not touched until open().
std::unique_ptr<Connection> createSqliteConnection(const std::string &path)
{
    return std::make_unique<SqliteConnection>(path);
}

} // namespace dataset
