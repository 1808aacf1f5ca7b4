#pragma once
// The statements that the layer writes itself (the write-back of a dataset's rows, the lookup
// that explains a refusal, savepoints, the update of a row whose key an insert meets), asked for
// by kind from the connection's engine, as Qt's SQL drivers give them (sqlStatement). Values are
// always '?' placeholders; names are checked.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/Connection.h"

namespace dataset {

enum class StatementKind {
    Insert,           // INSERT INTO table (columns) VALUES (?, ...); no columns: a row of defaults
    Update,           // UPDATE table SET column = ?, ... WHERE key = ?
    Delete,           // DELETE FROM table WHERE key = ?
    CountEqual,       // SELECT COUNT(*) FROM table WHERE column = ? [AND key <> ?]
    Savepoint,        // SAVEPOINT name (the name as table)
    ReleaseSavepoint, // RELEASE SAVEPOINT name
    RollbackToSavepoint, // ROLLBACK TO SAVEPOINT name
};

class DATASET_EXPORT SqlDriver {
public:
    virtual ~SqlDriver();
    // Table, column and key names must be plain identifiers (letters, digits, '_'); anything
    // else is refused with a Statement error before it reaches the engine.
    virtual std::string sqlStatement(StatementKind kind, std::string_view table,
                                     std::span<const std::string_view> columns = {},
                                     std::string_view key = {}) const;
    // Put after every LIKE pattern of a query's text; empty when the engine needs nothing.
    virtual std::string_view likeEscape() const { return {}; }
    // Put after an INSERT, so that when the row's unique key (`keyColumns`) is taken the row
    // that holds it is updated instead; the assignments ("column = ...") follow it.
    std::string onKeyTaken(std::span<const std::string_view> keyColumns) const;
    // In those assignments, the value that the INSERT would have written into `column`.
    std::string insertedValue(std::string_view column) const;

    // Where the engine sorts the whole result of an ordered statement over several tables before
    // it sends the first row, even when an index gives the order (MariaDB: any such join without
    // a LIMIT), the statement that gives the first `rows` rows alone, at once or not at all (it
    // stops after a moment); empty where the rows come as the engine finds them.
    virtual std::string firstRowsStatement(std::string_view sql, std::size_t rows) const;
    // The statements that begin a read-only transaction whose every statement reads the same
    // snapshot of the database (COMMIT ends it), for the first rows and the whole result.
    virtual std::vector<std::string_view> snapshotStatements() const { return {}; }

protected:
    // What follows the table of an insert that names no column.
    virtual std::string_view defaultRowClause() const { return " DEFAULT VALUES"; }
    // The engine's forms of the two above, for names already checked.
    virtual std::string keyTakenClause(std::string_view keyList) const;
    virtual std::string insertedValueOf(std::string_view column) const;
};

DATASET_EXPORT const SqlDriver &sqlDriver(Dialect dialect);

} // namespace dataset
