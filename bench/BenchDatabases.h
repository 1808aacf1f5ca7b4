#pragma once
// Databases for benchmarks: a scratch SQLite file and, when the test server's environment is
// set (KORVEL_TEST_MARIADB_*), a scratch MariaDB database; both with the console's schema
// and a generated register of errands.

#include <memory>
#include <optional>
#include <string>

#include "dataset/Connection.h"
#include "dataset/MariaDb.h"

namespace bench {

struct BenchDatabase {
    std::unique_ptr<dataset::Connection> connection;
    std::string sqlitePath;                          // for SQLite
    std::optional<dataset::MariaDbSettings> mariadb; // for MariaDB
    ~BenchDatabase();
};

// nullptr for MariaDB when no server is configured. The same name gives the same database
// within one process, so several benchmarks share one load.
BenchDatabase *benchDatabase(dataset::Dialect dialect, const std::string &name);

// Employees, users, partners and vehicles that errands point to, then `count` errands spread
// over 2023 to 2026 with every column filled (about one in five optional cells null) when
// `full`, or only the required columns otherwise.
void fillErrands(dataset::Connection &connection, int count, bool full);

} // namespace bench
