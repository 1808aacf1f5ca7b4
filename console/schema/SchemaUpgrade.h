#pragma once
// Bringing a console database from the schema version it records to the program's, one step
// at a time. SQLite keeps the version in the file's user version (beside the console's
// application id); MariaDB in the one row of table `schemaversion`. A database that records
// none is at version 0: empty, or made by a console from before versions were recorded.
//
// Two workstations that start on an older database at once upgrade it once. On SQLite each
// step is one transaction begun with the write lock (BEGIN IMMEDIATE), which reads the version
// again: the second workstation waits for the lock and finds the step done. On MariaDB, whose
// DDL commits by itself, an upgrader first claims the version row (a conditional update that
// also conflicts across the nodes of a Galera cluster, where a named lock would hold on one
// node only); the others wait while the claim is kept alive, and take it over when its upgrader
// has been silent for `abandonedAfter`, as one that died leaves it. The version is written after
// each step's last statement, so a step that was interrupted runs again from its first one.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/Connection.h"

namespace korvel {

// One step: the statements that bring a database from the version before to `version`, for
// each engine. On SQLite they run in one transaction with the new version. On MariaDB each
// commits by itself, so each must be safe to run again (CREATE TABLE IF NOT EXISTS, ADD COLUMN
// IF NOT EXISTS, an INSERT that skips the rows already there, ...).
struct SchemaStep {
    int version;
    std::vector<std::string> sqlite;
    std::vector<std::string> mariaDb;
};

// "KRVC": the SQLite application id that marks a file as a console database.
inline constexpr std::int64_t kConsoleApplicationId = 0x4B525643;
// The MariaDB table that holds the version.
inline constexpr std::string_view kSchemaVersionTable = "schemaversion";
// How long a claimed upgrade may stay silent before another workstation takes it over.
inline constexpr std::chrono::milliseconds kAbandonedUpgrade = std::chrono::seconds(30);

// True when the connection's database holds a table of that name.
bool tableExists(dataset::Connection &connection, std::string_view name);

// The schema version the database records; 0 when it records none (on SQLite also a file that
// is not marked as a console database).
int recordedSchemaVersion(dataset::Connection &connection);

// On a console database (never another program's: consoleDatabaseKind tells), runs the steps
// after the database's version, in order, each recording its version when it is
// done; `steps` is ordered by version and not empty, and the last one's version is the
// program's. A database of a later version than that is refused, with nothing written: "Baza je
// novije verzije (N) od programa (M)...". A step that fails stops the upgrade with its error,
// the database at the version of the last step done (on MariaDB with what the failed step's
// statements had committed, which its next run passes over). Answers the version the database
// had before the first step this call ran; the program's version when it ran none.
int runSchemaSteps(dataset::Connection &connection, const std::vector<SchemaStep> &steps,
                   std::chrono::milliseconds abandonedAfter = kAbandonedUpgrade);

} // namespace korvel
