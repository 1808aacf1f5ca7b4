#pragma once
// The console's database schema: its own tables, the transport module's tables and the
// settings store, each defined once and rendered for SQLite and for MariaDB. The console owns
// the schema; the modules only read and write rows.

#include <string>
#include <string_view>
#include <vector>

#include "dataset/Connection.h"

namespace korvel {

// Every table of the schema, in the order they are created (parents before children).
const std::vector<std::string_view> &consoleTableNames();

// The statements that create the schema on that engine, in order.
std::vector<std::string> consoleSchemaStatements(dataset::Dialect dialect);

// Creates every table and index. On SQLite this is one transaction; MariaDB commits each
// table by itself. Fails when one of the tables exists already.
void createConsoleSchema(dataset::Connection &connection);

// Creates the tables of the schema that the database lacks (a file made by an older console),
// with their indexes; answers how many were created (all of them for an empty database).
int completeConsoleSchema(dataset::Connection &connection);

// True when every table of the schema exists in the connection's database.
bool hasConsoleSchema(dataset::Connection &connection);

// What an SQLite file holds, told without writing into it.
enum class ConsoleDatabaseKind {
    Empty,   // a new or empty file
    Console, // marked as a console database
    Older,   // unmarked, with the tables that every console has made
    Foreign, // anything else: another program's file
};
ConsoleDatabaseKind consoleDatabaseKind(dataset::Connection &connection);

// Marks an SQLite file as a console database of the current schema version (the file's
// application id and user version).
void markConsoleDatabase(dataset::Connection &connection);

} // namespace korvel
