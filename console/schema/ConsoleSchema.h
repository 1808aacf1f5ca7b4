#pragma once
// The console's database schema: its own tables, the transport module's tables and the
// settings store, each defined once and rendered for SQLite and for MariaDB. The console owns
// the schema; the modules only read and write rows. The first schema is version 1; each later
// change is a step of its own (SchemaUpgrade.h) at the end of consoleSchemaSteps().

#include <string>
#include <string_view>
#include <vector>

#include "dataset/Connection.h"
#include "schema/SchemaUpgrade.h"

namespace korvel {

// Every table of the first schema (version 1), in the order they are created (parents before
// children).
const std::vector<std::string_view> &consoleTableNames();

// The steps from one schema version to the next, oldest first: the one list of them. The last
// one's version is the program's.
const std::vector<SchemaStep> &consoleSchemaSteps();
int consoleSchemaVersion();

// Brings a console database to the program's schema version (runSchemaSteps over
// consoleSchemaSteps): an empty one gets the whole schema, a file of an older console the
// tables it lacks. Answers the version it had before; refuses a database of a newer program.
int upgradeConsoleSchema(dataset::Connection &connection);

// The program's schema in an empty database, made as an upgrade from nothing would make it.
// Fails on a database that holds any table.
void createConsoleSchema(dataset::Connection &connection);

// True when every table of the first schema exists in the connection's database.
bool hasConsoleSchema(dataset::Connection &connection);

// What a database holds, told without writing into it.
enum class ConsoleDatabaseKind {
    Empty,   // no tables (SQLite: a new or empty file)
    Console, // records a schema version (SQLite: marked as a console database)
    Older,   // records none, and holds the tables that every console has made
    Foreign, // anything else: another program's database
};
ConsoleDatabaseKind consoleDatabaseKind(dataset::Connection &connection);

} // namespace korvel
