#pragma once
// The databases that test cases run on: a fresh in-memory SQLite database, and a fresh
// database on the private MariaDB server that the test command starts. A suite written as
// TEST_P over `allDialects()` runs every case on both engines.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataset/Connection.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"

namespace dataset {
// Test names show the engine by name ("SQLite", "MariaDB"), not as raw bytes.
void PrintTo(Dialect dialect, std::ostream *os);
} // namespace dataset

namespace testing_support {

std::vector<dataset::Dialect> allDialects();
std::string dialectName(const ::testing::TestParamInfo<dataset::Dialect> &info);

// The private test server as the test command describes it (KORVEL_TEST_MARIADB_*), with
// no database chosen; nullopt when there is none.
std::optional<dataset::MariaDbSettings> testMariaDbSettings();

// A connection to an empty database of that engine (SQLite: a temporary file), dropped when the connection is released.
// For MariaDB the test is skipped when no server is configured, unless KORVEL_REQUIRE_MARIADB
// is set (as in CI), when it fails instead.
std::unique_ptr<dataset::Connection> freshDatabase(dataset::Dialect dialect);

// A second, independent connection to the database of a connection made by freshDatabase.
std::unique_ptr<dataset::Connection> anotherConnection(dataset::Connection &fresh);

// The error that `f` raises; none when it returns.
template <class F> std::optional<dataset::DatabaseError> errorOf(F &&f)
{
    try {
        f();
    } catch (const dataset::DatabaseError &e) {
        return e;
    }
    return std::nullopt;
}

// Runs several statements separated by ';' at line ends (no ';' inside literals).
void executeScript(dataset::Connection &connection, const std::string &script);

} // namespace testing_support
