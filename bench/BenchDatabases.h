#pragma once
// Databases for benchmarks: a scratch SQLite file and, when the test server's environment is
// set (KORVEL_TEST_MARIADB_*), a scratch MariaDB database; both with the console's schema
// and a generated register of errands. With KORVEL_BENCH_DATA=DIR the databases of registers
// are kept (SQLite files in DIR, MariaDB databases on the server) and a register already
// generated is used again, since millions of errands take minutes to make.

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
    bool kept = false;                               // KORVEL_BENCH_DATA: not removed at the end
    ~BenchDatabase();
};

// nullptr for MariaDB when no server is configured. The same name gives the same database
// within one process, so several benchmarks share one load. A database that only a generated
// register fills (`forRegister`) is kept with KORVEL_BENCH_DATA; every other one is new.
BenchDatabase *benchDatabase(dataset::Dialect dialect, const std::string &name,
                             bool forRegister = false);

// Employees, users, partners and vehicles that errands point to, then `count` errands spread
// over 2023 to 2026 with every column filled (about one in five optional cells null) when
// `full`, or only the required columns otherwise. A database that holds `count` errands
// already (one kept from an earlier run) is left as it is.
void fillErrands(dataset::Connection &connection, int count, bool full);

} // namespace bench
