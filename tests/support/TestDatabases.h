#pragma once
// The databases that test cases run on: a fresh in-memory SQLite database, and a fresh
// database on the private MariaDB server that the test command starts. A suite written as
// TEST_P over `allDialects()` runs every case on both engines.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

// A connection to an empty database of that engine (SQLite: a temporary file), dropped when the
// connection is released. For MariaDB the test is skipped when no server is configured, unless
// KORVEL_REQUIRE_MARIADB is set (as in CI), when it fails instead.
std::unique_ptr<dataset::Connection> freshDatabase(dataset::Dialect dialect);

// A second, independent connection to the database of a connection made by freshDatabase.
std::unique_ptr<dataset::Connection> anotherConnection(dataset::Connection &fresh);

// Holds the rows that the connections of a load in the background read, so that a test acts
// while a load is under way: a given number of rows goes through, the next wait until the test
// lets more through, opens the gate, or the reading is interrupted (which fails it, as an
// interrupted statement fails).
class RowGate {
public:
    // From now on only `rows` more rows go through until the next call.
    void allow(int rows);
    void open();
    // The gate opens once the next statement is sent, so that its rows do not wait behind
    // what an earlier one took of the allowance.
    void openAtTheNextStatement();
    // Called by the connections before each statement, and by the cursors before each row
    // (false when the reading was interrupted).
    void statementSent();
    bool pass(const std::atomic<bool> &interrupted);
    void wakeAll();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    bool openAtNextStatement_ = false;
    int allowed_ = 0;
};

// A connection that forwards to another and first hands `beforeStatement` the text of each
// statement about to run (a transaction's begin, commit and rollback as "START TRANSACTION",
// "COMMIT" and "ROLLBACK"), so that a test can break the database between two statements of an
// operation. Connections made by freshDatabase are such connections. With a `gate`, the
// connections that another() makes read their rows through it; with `beforeAnothersStatement`,
// they hand it their statements (on the thread that runs them), as this one does to
// `beforeStatement`.
class InterposedConnection : public dataset::Connection {
public:
    explicit InterposedConnection(std::unique_ptr<dataset::Connection> inner);
    ~InterposedConnection() override;

    std::function<void(std::string_view statement)> beforeStatement;
    std::function<void(std::string_view statement)> beforeAnothersStatement;
    std::shared_ptr<RowGate> gate;

    dataset::Dialect dialect() const override { return inner_->dialect(); }
    bool connected() const override { return inner_->connected(); }
    void open() override { inner_->open(); }
    void close() override { inner_->close(); }
    std::int64_t execute(std::string_view sql, std::span<const dataset::Value> args) override;
    std::unique_ptr<dataset::Cursor> query(std::string_view sql,
                                           std::span<const dataset::Value> args) override;
    std::unique_ptr<dataset::Cursor> stream(std::string_view sql,
                                            std::span<const dataset::Value> args) override;
    std::int64_t lastInsertId() override { return inner_->lastInsertId(); }
    void startTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return inner_->inTransaction(); }
    const std::vector<dataset::ColumnInfo> &tableColumns(std::string_view table) override
    {
        return inner_->tableColumns(table);
    }
    std::unique_ptr<dataset::Connection> another() const override;
    void interrupt() override { inner_->interrupt(); }

protected:
    void announce(std::string_view statement);

    std::unique_ptr<dataset::Connection> inner_;
};

// The settings of the database of a MariaDB connection made by freshDatabase (its name
// included), for a connection of a test's own making; nullopt for SQLite.
std::optional<dataset::MariaDbSettings> mariaDbSettingsOf(dataset::Connection &fresh);

// The file of an SQLite database made by freshDatabase; empty for MariaDB.
std::string sqliteFileOf(dataset::Connection &fresh);

// Ends a MariaDB connection from the server's side, as a lost network or an administrator's
// KILL does; returns once the server has closed it. The connection notices at its next statement.
void killConnection(dataset::Connection &victim, dataset::Connection &admin);

// Where the workstations of a test connect: the one private test server, or the three nodes
// of the private Galera test cluster (scripts/galera-test-cluster.sh, KORVEL_TEST_GALERA_*).
enum class Servers { MariaDB, Galera };
void PrintTo(Servers servers, std::ostream *os);
std::vector<Servers> allServers();
std::string serversName(const ::testing::TestParamInfo<Servers> &info);

// A fresh, empty database on those servers, dropped when released: made on the first node (a
// cluster replicates it to the others). Null when the servers are not configured: the test is
// skipped then, or fails when KORVEL_REQUIRE_MARIADB (KORVEL_REQUIRE_GALERA for the cluster)
// says they must be there.
class ServerDatabase {
public:
    static std::unique_ptr<ServerDatabase> fresh(Servers servers);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;
    int nodeCount() const { return static_cast<int>(nodes_.size()); }
    // The settings of node n % nodeCount(), the database chosen: workstation n connects there,
    // so that workstations are spread over the nodes in turn.
    const dataset::MariaDbSettings &node(int n) const;
    // A new connection to node n % nodeCount().
    std::unique_ptr<dataset::Connection> connect(int n) const;
    // The same, whose every read on a cluster node first waits until the node has applied
    // what any node committed before it: for checking what the workstations stored.
    std::unique_ptr<dataset::Connection> connectSynced(int n) const;

private:
    explicit ServerDatabase(std::vector<dataset::MariaDbSettings> nodes) : nodes_(std::move(nodes))
    {}
    std::vector<dataset::MariaDbSettings> nodes_;
};

// The error that `f` raises; none when it returns.
template <class F>
std::optional<dataset::DatabaseError> errorOf(F &&f)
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

// How many threads of the process carry a name beginning with `prefix` (the dataset layer's are
// "korvel-load", "korvel-db", "korvel-slabs"), once the count is `expected` or a second has
// passed: a thread just joined stays listed by the system for a moment after it ended.
int threadsNamed(std::string_view prefix, int expected);

} // namespace testing_support
