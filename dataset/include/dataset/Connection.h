#pragma once
// A database connection and its forward-only result cursor. Drivers (SQLite, MariaDB) implement
// these; everything above talks to them only through positional '?' parameters, never through
// values spliced into SQL text.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/Value.h"

namespace dataset {

enum class Dialect { SQLite, MariaDB };

class SqlDriver;

// One cell as the driver holds it after next(): text is valid until the next call of next().
// Only the member its kind names has a meaning.
struct CellRef {
    enum class Kind : std::uint8_t { Null, Int, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string_view text;
};

// What a reader asks of a cell: converted as getInt, getDouble or getText would, or in its
// natural kind as get gives it.
enum class CellWant : std::uint8_t { Int, Real, Text, Natural };

class DATASET_EXPORT Cursor {
public:
    virtual ~Cursor();
    virtual int columnCount() const = 0;
    virtual const std::string &columnName(int column) const = 0;
    // Advances to the next row; the first call moves to the first row. False when no row is left.
    virtual bool next() = 0;
    virtual bool isNull(int column) const = 0;
    virtual std::int64_t getInt(int column) const = 0;
    virtual double getDouble(int column) const = 0;
    // Text of the cell (numbers as the engine prints them); valid until the next call of next().
    virtual std::string_view getText(int column) const = 0;
    // The cell in its natural kind: integers as int, reals as double, the rest as text.
    virtual Value get(int column) const = 0;
    // The cell in one call: null, or converted as `want` asks (Int as getInt, Real as
    // getDouble, Text as getText, Natural as get), without copying its text.
    virtual CellRef cell(int column, CellWant want) const = 0;
    // The cells of the current row that a reader of every row takes, in one call: out[i] as
    // cell(columns[i], want[i]) gives it.
    virtual void cells(std::span<const int> columns, std::span<const CellWant> want,
                       CellRef *out) const;
};

// What a table declares for one of its columns.
struct ColumnInfo {
    std::string name;
    bool primaryKey = false;
    bool autoIncrement = false;
    bool unique = false; // a unique index covers this column alone
    Value defaultValue;  // a literal default; null when none or when the default is an expression
};

class DATASET_EXPORT Connection {
public:
    virtual ~Connection();
    virtual Dialect dialect() const = 0;
    virtual bool connected() const = 0;
    virtual void open() = 0;
    virtual void close() = 0;

    // Runs a statement that returns no rows; answers the number of rows it changed.
    virtual std::int64_t execute(std::string_view sql, std::span<const Value> args = {}) = 0;
    // Runs a query; the cursor stands before its first row.
    virtual std::unique_ptr<Cursor> query(std::string_view sql,
                                          std::span<const Value> args = {}) = 0;
    // Runs a query whose rows are read once, front to back, while nothing else runs on this
    // connection: the driver may stream them instead of storing the whole result first. The
    // text is in the driver's form (driver().likeEscape() after every LIKE pattern). The
    // default is query().
    virtual std::unique_ptr<Cursor> stream(std::string_view sql, std::span<const Value> args = {});
    // The key that the last insert on this connection produced.
    virtual std::int64_t lastInsertId() = 0;

    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // The columns of a table with their key, auto-increment and literal default; cached per name.
    virtual const std::vector<ColumnInfo> &tableColumns(std::string_view table) = 0;

    // A new connection, not yet open, to the same database with the same settings, for work
    // on a thread of its own; null where there can be none (an in-memory SQLite database).
    // May be called while this connection's statement runs on another thread.
    virtual std::unique_ptr<Connection> another() const;
    // Ends the statement that runs on this connection now, called from another thread: it
    // fails as soon as the engine can end it. On MariaDB the connection is dropped: the next
    // statement connects again, and inside a transaction every statement fails until it is
    // rolled back. Nothing when no statement runs; the default does nothing at all.
    virtual void interrupt();

    // The statements the layer writes itself, in this connection's engine's words.
    const SqlDriver &driver() const;

    // How often work on this connection ran again because the engine had undone it to settle
    // a conflict (ErrorCategory::Deadlock): a statement of its own in the driver, a whole
    // transaction in runTransaction. The layer notes each re-run here; for support and tests.
    std::int64_t conflictReruns() const { return conflictReruns_; }
    void noteConflictRerun() { ++conflictReruns_; }

private:
    std::int64_t conflictReruns_ = 0;
};

// Rolls back in its destructor unless committed: every multi-statement write runs under one.
// Begun while the connection is already in a transaction, it is a savepoint inside it: its
// rollback undoes only its own work, and its commit leaves the outcome to the outer one.
class DATASET_EXPORT Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    bool nested() const { return !savepoint_.empty(); }
    // Runs `done` once this transaction's work is durable: at its commit when it is the
    // outermost, else when the outermost Transaction on the same Connection object commits;
    // never when either rolls back. Inside a transaction begun without a Transaction object
    // (or on another object over the same session), at this commit.
    void whenCommitted(std::function<void()> done);
    // Runs `undo` when this transaction's work is undone: at its rollback, or, nested and
    // committed, at the rollback of the outer one; never once the outermost has committed. The
    // newest runs first. For what follows the database outside of it (a dataset's rows), so
    // that it goes back with the work. Inside a transaction begun without a Transaction
    // object, a commit of this one drops it.
    void whenRolledBack(std::function<void()> undo);
    // A number of its own for each Transaction of the thread, never given twice.
    std::uint64_t serial() const { return serial_; }
    // The innermost Transaction alive on that Connection object; null when there is none.
    static Transaction *innermost(const Connection &connection);

private:
    Connection &connection_;
    Transaction *outer_ = nullptr; // the enclosing Transaction on the same connection
    std::string savepoint_;        // when nested
    std::vector<std::function<void()>> committed_;
    std::vector<std::function<void()>> undos_;
    std::uint64_t serial_;
    bool done_ = false;
};

// How long the layer keeps running work again that the engine undid to settle a conflict,
// counted from the start of its first run, each run after a short random pause that grows;
// a run that loses once the time is over hands its refusal to the caller.
inline constexpr std::chrono::seconds kConflictRerunTime{10};

// Runs `work` inside a Transaction and commits it. When the engine undoes it to settle a
// conflict with another transaction (ErrorCategory::Deadlock), it runs the whole work again,
// within kConflictRerunTime: `work` must take everything it writes anew on each run (and
// change nothing outside the database that its rollback does not put back; whenCommitted and
// whenRolledBack serve that, and a Query does it by itself). A refusal about the data (a
// constraint, a check, a row gone) of a transaction that the engine had undone already, as a
// cluster node does for another node's write, is that conflict too. Begun inside a transaction of
// the caller it runs once, as a savepoint: the conflict undid the caller's work as well, which the
// caller's own runTransaction runs again.
DATASET_EXPORT void runTransaction(Connection &connection,
                                   const std::function<void(Transaction &)> &work);

} // namespace dataset
