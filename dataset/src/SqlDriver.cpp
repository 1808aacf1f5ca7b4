/*
 * Builds the text of statements that write rows, count equal values and handle savepoints, with a
 * ? for each value, so that only names enter the text. Those names go through checked(), which
 * throws before a caller gets any text. onKeyTaken() and insertedValue() check their names, then
 * leave the wording to keyTakenClause() and insertedValueOf(). The SQLite driver is a plain
 * SqlDriver, so the wording here is the one SQLite gets.
 */
#include "dataset/SqlDriver.h"

#include <algorithm>
#include <cctype>

#include "DriverRegistry.h"
#include "dataset/Error.h"

namespace dataset {
namespace {

// Table and column names come from the program's own SQL text and the engine's catalogue;
// anything else is refused before it reaches a statement.
std::string_view checked(std::string_view name)
{
    // all_of holds for an empty range, hence the separate test; isalnum is undefined for a
    // negative char, hence the cast. A dotted name such as a.b is refused.
    const bool ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    if (!ok)
        throw DatabaseError(ErrorCategory::Statement,
                            "Neispravan naziv u upitu: \"" + std::string(name) + "\".");
    return name;
}

} // namespace

SqlDriver::~SqlDriver() = default;

std::string SqlDriver::sqlStatement(StatementKind kind, std::string_view table,
                                    std::span<const std::string_view> columns,
                                    std::string_view key) const
{
    std::string sql;
    const auto add = [&sql](std::string_view part) { sql.append(part); };
    switch (kind) {
    case StatementKind::Insert: {
        add("INSERT INTO ");
        add(checked(table));
        if (columns.empty()) {
            add(defaultRowClause());
            break;
        }
        add(" (");
        for (std::size_t i = 0; i < columns.size(); ++i) {
            add(i ? ", " : "");
            add(checked(columns[i]));
        }
        add(") VALUES (");
        // Columns a and b of table t give INSERT INTO t (a, b) VALUES (?, ?), bound in column
        // order.
        for (std::size_t i = 0; i < columns.size(); ++i)
            add(i ? ", ?" : "?");
        add(")");
        break;
    }
    case StatementKind::Update:
        add("UPDATE ");
        add(checked(table));
        add(" SET ");
        // The key's ? comes last, so its value is bound after those of the columns, of which there
        // must be at least one.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            add(i ? ", " : "");
            add(checked(columns[i]));
            add(" = ?");
        }
        add(" WHERE ");
        add(checked(key));
        add(" = ?");
        break;
    case StatementKind::Delete:
        add("DELETE FROM ");
        add(checked(table));
        add(" WHERE ");
        add(checked(key));
        add(" = ?");
        break;
    case StatementKind::CountEqual:
        add("SELECT COUNT(*) FROM ");
        add(checked(table));
        add(" WHERE ");
        // Only the first column counts; an empty list becomes an empty name, which checked()
        // refuses, since front() needs an element.
        add(checked(columns.empty() ? std::string_view() : columns.front()));
        add(" = ?");
        // With a key, a second argument leaves the row with that key out of the count.
        if (!key.empty()) {
            add(" AND ");
            add(checked(key));
            add(" <> ?");
        }
        break;
    // For the three savepoint kinds, table carries the savepoint's name.
    case StatementKind::Savepoint:
        add("SAVEPOINT ");
        add(checked(table));
        break;
    case StatementKind::ReleaseSavepoint:
        add("RELEASE SAVEPOINT ");
        add(checked(table));
        break;
    case StatementKind::RollbackToSavepoint:
        add("ROLLBACK TO SAVEPOINT ");
        add(checked(table));
        break;
    }
    return sql;
}

std::string SqlDriver::onKeyTaken(std::span<const std::string_view> keyColumns) const
{
    std::string keys;
    for (const std::string_view column : keyColumns)
        keys.append(keys.empty() ? "" : ", ").append(checked(column));
    return keyTakenClause(keys);
}

std::string SqlDriver::insertedValue(std::string_view column) const
{
    return insertedValueOf(checked(column));
}

std::string SqlDriver::firstRowsStatement(std::string_view, std::size_t) const { return {}; }

std::string SqlDriver::keyTakenClause(std::string_view keyList) const
{
    // Ends after SET, ready for the caller's assignments.
    return " ON CONFLICT (" + std::string(keyList) + ") DO UPDATE SET ";
}

std::string SqlDriver::insertedValueOf(std::string_view column) const
{
    return "excluded." + std::string(column);
}

const SqlDriver &sqlDriver(Dialect dialect)
{
    return dialect == Dialect::SQLite ? detail::sqliteSqlDriver() : detail::mariaDbSqlDriver();
}

} // namespace dataset
