#pragma once
// A database connection and its forward-only result cursor. Drivers (SQLite, MariaDB) implement
// these; everything above talks to them only through positional '?' parameters, never through
// values spliced into SQL text.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/Value.h"

namespace dataset {

enum class Dialect { SQLite, MariaDB };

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
};

// What a table declares for one of its columns.
struct ColumnInfo {
    std::string name;
    bool primaryKey = false;
    bool autoIncrement = false;
    bool unique = false; // a unique index covers this column alone
    Value defaultValue; // a literal default; null when none or when the default is an expression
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
    virtual std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Value> args = {}) = 0;
    // The key that the last insert on this connection produced.
    virtual std::int64_t lastInsertId() = 0;

    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // The columns of a table with their key, auto-increment and literal default; cached per name.
    virtual const std::vector<ColumnInfo> &tableColumns(std::string_view table) = 0;
};

// Rolls back in its destructor unless committed: every multi-statement write runs under one.
class DATASET_EXPORT Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &connection_;
    bool done_ = false;
};

} // namespace dataset
