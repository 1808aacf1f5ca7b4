/*
 * Gives tests databases of their own on SQLite, MariaDB or a Galera cluster, and connections that
 * let a test step in around a statement. freshDatabase() returns a connection that owns its
 * database and removes it on destruction; anotherConnection() and the lookups of settings and file
 * recognise it by its dynamic type. InterposedConnection announces statements to a callback before
 * passing them on, and with a gate set its another() yields a connection whose rows come only as
 * the RowGate allows. ServerDatabase owns a database on one server or a whole cluster and hands
 * out connections to its nodes.
 */
#include "support/TestDatabases.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "dataset/MariaDb.h"
#include "dataset/Sqlite.h"

// Defined in the namespace of Dialect because googletest finds it by argument-dependent lookup
// when it prints a parameter.
void dataset::PrintTo(Dialect dialect, std::ostream *os)
{
    *os << (dialect == Dialect::SQLite ? "SQLite" : "MariaDB");
}

namespace testing_support {
namespace {

// An unset variable and an empty one both give an empty string, so callers need only test empty().
std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A file that cannot be opened gives an empty string, not an error. The newline is left out, so a
// password file may end with one.
std::string readFirstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A scratch database: forwards to its connection and removes the database when released.
class ScratchDatabase : public InterposedConnection {
public:
    using InterposedConnection::InterposedConnection;
    // The connection returned is opened and does not own the database: that goes with the scratch
    // object, whoever else is still connected.
    virtual std::unique_ptr<dataset::Connection> openAnother() const = 0;
};

class ScratchSqlite : public ScratchDatabase {
public:
    ScratchSqlite(std::unique_ptr<dataset::Connection> inner, std::string path)
        : ScratchDatabase(std::move(inner)), path_(std::move(path))
    {}
    ~ScratchSqlite() override
    {
        // The connection is closed before its files go, since SQLite may still work on the journal
        // files while closing. Removing a name that does not exist merely fails, so each suffix is
        // tried whatever the journal mode.
        inner_.reset();
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            std::remove((path_ + suffix).c_str());
    }
    std::unique_ptr<dataset::Connection> openAnother() const override
    {
        auto c = dataset::createSqliteConnection(path_);
        c->open();
        return c;
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Holds two connections: inner_ works in the scratch database, and admin_, opened before that
// database existed, stays open to drop it.
class ScratchMariaDb : public ScratchDatabase {
public:
    ScratchMariaDb(std::unique_ptr<dataset::Connection> admin,
                   std::unique_ptr<dataset::Connection> inner, dataset::MariaDbSettings settings)
        : ScratchDatabase(std::move(inner)), admin_(std::move(admin)),
          settings_(std::move(settings))
    {}
    ~ScratchMariaDb() override
    {
        // An exception must not leave a destructor, so when the server is gone the database is
        // left behind. inner_ is closed first because a transaction still open in it could hold
        // locks that DROP DATABASE would wait for.
        try {
            inner_->close();
            admin_->execute("DROP DATABASE IF EXISTS " + settings_.database);
        } catch (...) {
        }
    }
    std::unique_ptr<dataset::Connection> openAnother() const override
    {
        auto c = dataset::createMariaDbConnection(settings_);
        c->open();
        return c;
    }
    const dataset::MariaDbSettings &settings() const { return settings_; }

private:
    std::unique_ptr<dataset::Connection> admin_;
    dataset::MariaDbSettings settings_;
};

} // namespace

// Sets the number of rows rather than adding to it: allow(2) and then allow(3), with no row read
// between, lets three rows through, not five. It also shuts a gate that was open.
void RowGate::allow(int rows)
{
    {
        const std::lock_guard lock(mutex_);
        open_ = false;
        allowed_ = rows;
    }
    // Notifying after the lock is released spares a woken reader from waiting for the mutex again.
    changed_.notify_all();
}

void RowGate::open()
{
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

// Only arms the gate. Nobody is notified, because nothing that a waiting reader tests has changed
// yet.
void RowGate::openAtTheNextStatement()
{
    const std::lock_guard lock(mutex_);
    openAtNextStatement_ = true;
}

// GatedConnection calls this for each query() and stream(). One arming serves one statement, but
// the gate it opens stays open until allow() shuts it.
void RowGate::statementSent()
{
    {
        const std::lock_guard lock(mutex_);
        if (!openAtNextStatement_)
            return;
        openAtNextStatement_ = false;
        open_ = true;
    }
    changed_.notify_all();
}

// Blocks the reading thread until the gate is open, a row is left or the statement is interrupted.
// After allow(1) the first call takes allowed_ from 1 to 0 and the second waits. An interruption
// wins over rows still allowed and uses none of them; an open gate leaves the count alone.
bool RowGate::pass(const std::atomic<bool> &interrupted)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_ || allowed_ > 0 || interrupted; });
    if (interrupted)
        return false;
    if (!open_)
        --allowed_;
    return true;
}

// The interrupted flag is set without this mutex. Taking the lock here means that a reader either
// has yet to test the flag or is already asleep, so the notification cannot fall between its test
// and its sleep and be lost.
void RowGate::wakeAll()
{
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
}

namespace {

// A cursor whose rows come through a gate.
class GatedCursor final : public dataset::Cursor {
public:
    GatedCursor(std::unique_ptr<dataset::Cursor> inner, RowGate &gate,
                const std::atomic<bool> &interrupted)
        : inner_(std::move(inner)), gate_(gate), interrupted_(interrupted)
    {}
    int columnCount() const override { return inner_->columnCount(); }
    const std::string &columnName(int column) const override { return inner_->columnName(column); }
    // The call that finds the end passes the gate as well: with two rows and allow(2), both rows
    // come and the third call waits.
    bool next() override
    {
        // Thrown rather than returned as false, which the reader would take for the end of the
        // rows.
        if (!gate_.pass(interrupted_))
            throw dataset::DatabaseError(dataset::ErrorCategory::Connection,
                                         "Naredba je prekinuta.");
        return inner_->next();
    }
    bool isNull(int column) const override { return inner_->isNull(column); }
    std::int64_t getInt(int column) const override { return inner_->getInt(column); }
    double getDouble(int column) const override { return inner_->getDouble(column); }
    std::string_view getText(int column) const override { return inner_->getText(column); }
    dataset::Value get(int column) const override { return inner_->get(column); }
    dataset::CellRef cell(int column, dataset::CellWant want) const override
    {
        return inner_->cell(column, want);
    }
    void cells(std::span<const int> columns, std::span<const dataset::CellWant> want,
               dataset::CellRef *out) const override
    {
        inner_->cells(columns, want, out);
    }

private:
    std::unique_ptr<dataset::Cursor> inner_;
    // The gate and the flag belong to the GatedConnection that made the cursor, so the cursor must
    // not outlive it.
    RowGate &gate_;
    const std::atomic<bool> &interrupted_;
};

// The connection of a load in the background, its rows through the gate.
class GatedConnection final : public InterposedConnection {
public:
    GatedConnection(std::unique_ptr<dataset::Connection> inner, std::shared_ptr<RowGate> rows)
        : InterposedConnection(std::move(inner)), rows_(std::move(rows))
    {}
    std::unique_ptr<dataset::Cursor> query(std::string_view sql,
                                           std::span<const dataset::Value> args) override
    {
        announce(sql);
        // Clears an interruption that was meant for an earlier statement. statementSent() comes
        // before the inner call, so an armed gate is already open when the first row is asked for.
        interrupted_ = false;
        rows_->statementSent();
        return std::make_unique<GatedCursor>(inner_->query(sql, args), *rows_, interrupted_);
    }
    std::unique_ptr<dataset::Cursor> stream(std::string_view sql,
                                            std::span<const dataset::Value> args) override
    {
        announce(sql);
        interrupted_ = false;
        rows_->statementSent();
        return std::make_unique<GatedCursor>(inner_->stream(sql, args), *rows_, interrupted_);
    }
    void interrupt() override
    {
        // The flag must be set before the wake, because a woken reader tests it again and would
        // otherwise go back to sleep. The inner interrupt is for a reader that is past the gate,
        // inside the inner connection.
        interrupted_ = true;
        rows_->wakeAll();
        inner_->interrupt();
    }

private:
    // Shared, so that the gate lives on even if the connection it was set on goes first.
    std::shared_ptr<RowGate> rows_;
    std::atomic<bool> interrupted_{false};
};

} // namespace

InterposedConnection::InterposedConnection(std::unique_ptr<dataset::Connection> inner)
    : inner_(std::move(inner))
{}

std::unique_ptr<dataset::Connection> InterposedConnection::another() const
{
    auto other = inner_->another();
    // With nothing to interpose, or no connection to wrap, the inner result goes out unchanged.
    if ((!gate && !beforeAnothersStatement) || !other)
        return other;
    std::unique_ptr<InterposedConnection> interposed;
    if (gate)
        interposed = std::make_unique<GatedConnection>(std::move(other), gate);
    else
        interposed = std::make_unique<InterposedConnection>(std::move(other));
    // The callback becomes the new connection's own beforeStatement. Neither the gate nor
    // beforeAnothersStatement is handed on, so calling another() on the result does not interpose
    // again by itself.
    interposed->beforeStatement = beforeAnothersStatement;
    return interposed;
}

InterposedConnection::~InterposedConnection() = default;

// Runs on the calling thread before the inner call, so a callback that blocks delays the
// statement, and one that throws keeps it from being sent.
void InterposedConnection::announce(std::string_view statement)
{
    if (beforeStatement)
        beforeStatement(statement);
}

std::int64_t InterposedConnection::execute(std::string_view sql,
                                           std::span<const dataset::Value> args)
{
    announce(sql);
    return inner_->execute(sql, args);
}

std::unique_ptr<dataset::Cursor> InterposedConnection::query(std::string_view sql,
                                                             std::span<const dataset::Value> args)
{
    announce(sql);
    return inner_->query(sql, args);
}

std::unique_ptr<dataset::Cursor> InterposedConnection::stream(std::string_view sql,
                                                              std::span<const dataset::Value> args)
{
    announce(sql);
    return inner_->stream(sql, args);
}

void InterposedConnection::startTransaction()
{
    // Transaction control arrives as a method call without SQL, so a fixed text stands for it; a
    // callback can match "COMMIT" to act just before the commit.
    announce("START TRANSACTION");
    inner_->startTransaction();
}

void InterposedConnection::commit()
{
    announce("COMMIT");
    inner_->commit();
}

void InterposedConnection::rollback()
{
    announce("ROLLBACK");
    inner_->rollback();
}

// Has a value only for a MariaDB connection made by freshDatabase(); the settings include the name
// of the scratch database.
std::optional<dataset::MariaDbSettings> mariaDbSettingsOf(dataset::Connection &fresh)
{
    if (const auto *scratch = dynamic_cast<const ScratchMariaDb *>(&fresh))
        return scratch->settings();
    return std::nullopt;
}

std::string sqliteFileOf(dataset::Connection &fresh)
{
    const auto *scratch = dynamic_cast<const ScratchSqlite *>(&fresh);
    return scratch ? scratch->path() : std::string();
}

// Both connections must be to the same MariaDB server, and admin must be a session other than the
// victim's, as it goes on asking after the kill.
void killConnection(dataset::Connection &victim, dataset::Connection &admin)
{
    auto own = victim.query("SELECT CONNECTION_ID()");
    own->next();
    const std::string id = std::to_string(own->getInt(0));
    // Frees the cursor while the victim's session still exists.
    own.reset();
    admin.execute("KILL CONNECTION " + id);
    // KILL may return before the session has ended, so the process list is asked up to 500 times,
    // 10 ms apart: about five seconds and the time of the queries.
    for (int i = 0; i < 500; ++i) {
        auto left =
            admin.query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id);
        if (left->next() && left->getInt(0) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the server did not end connection " + id);
}

std::optional<dataset::MariaDbSettings> testMariaDbSettings()
{
    // Settings come from the test command (scripts/run-tests.sh), which starts the server.
    const std::string port = env("KORVEL_TEST_MARIADB_PORT");
    const std::string user = env("KORVEL_TEST_MARIADB_USER");
    const std::string passwordFile = env("KORVEL_TEST_MARIADB_PASSWORD_FILE");
    // These three decide whether there is a server to test with. The host and the CA are optional;
    // without a host the default of MariaDbSettings stays.
    if (port.empty() || user.empty() || passwordFile.empty())
        return std::nullopt;
    dataset::MariaDbSettings s;
    if (const std::string host = env("KORVEL_TEST_MARIADB_HOST"); !host.empty())
        s.host = host;
    s.port = static_cast<unsigned>(std::atoi(port.c_str()));
    s.user = user;
    s.password = readFirstLine(passwordFile);
    s.sslCa = env("KORVEL_TEST_MARIADB_SSL_CA");
    return s;
}

std::vector<dataset::Dialect> allDialects()
{
    return {dataset::Dialect::SQLite, dataset::Dialect::MariaDB};
}

// Names the instances of parameterised tests; googletest accepts only letters, digits and
// underscores in such names.
std::string dialectName(const ::testing::TestParamInfo<dataset::Dialect> &info)
{
    return info.param == dataset::Dialect::SQLite ? "SQLite" : "MariaDB";
}

// Returns null when no MariaDB settings are given, so the caller must check before use.
// KORVEL_REQUIRE_MARIADB turns that case into a test failure as well, but null is still returned.
std::unique_ptr<dataset::Connection> freshDatabase(dataset::Dialect dialect)
{
    // The process id keeps parallel test processes apart and the counter the calls within one:
    // process 4711 gets korvel_test_4711_0, then korvel_test_4711_1.
    static std::atomic<int> counter{0};
    if (dialect == dataset::Dialect::SQLite) {
        const char *tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvel_test_" +
                                 std::to_string(getpid()) + "_" + std::to_string(counter++) + ".db";
        // Process ids are reused, so a file left by an earlier run could have this very name and
        // would be opened with its old tables.
        std::remove(path.c_str());
        auto c = dataset::createSqliteConnection(path);
        c->open();
        return std::make_unique<ScratchSqlite>(std::move(c), path);
    }
    auto settings = testMariaDbSettings();
    if (!settings) {
        if (!env("KORVEL_REQUIRE_MARIADB").empty())
            ADD_FAILURE() << "MariaDB is required but KORVEL_TEST_MARIADB_* is not set";
        return nullptr;
    }
    dataset::MariaDbSettings s = *settings;
    const std::string name =
        "korvel_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    auto admin = dataset::createMariaDbConnection(s);
    admin->open();
    admin->execute("DROP DATABASE IF EXISTS " + name);
    // Set on the database, so that tables created without a character set or collation of their
    // own inherit Croatian ordering.
    admin->execute("CREATE DATABASE " + name +
                   " CHARACTER SET utf8mb4 COLLATE utf8mb4_croatian_ci");
    s.database = name;
    auto inner = dataset::createMariaDbConnection(s);
    inner->open();
    return std::make_unique<ScratchMariaDb>(std::move(admin), std::move(inner), s);
}

void PrintTo(Servers servers, std::ostream *os)
{
    *os << (servers == Servers::MariaDB ? "MariaDB" : "Galera");
}

std::vector<Servers> allServers() { return {Servers::MariaDB, Servers::Galera}; }

std::string serversName(const ::testing::TestParamInfo<Servers> &info)
{
    return info.param == Servers::MariaDB ? "MariaDB" : "Galera";
}

namespace {

// The cluster's nodes as the test command describes them, with no database chosen.
std::vector<dataset::MariaDbSettings> galeraNodes()
{
    const std::string user = env("KORVEL_TEST_GALERA_USER");
    const std::string passwordFile = env("KORVEL_TEST_GALERA_PASSWORD_FILE");
    std::vector<dataset::MariaDbSettings> nodes;
    std::istringstream hosts(env("KORVEL_TEST_GALERA_HOSTS"));
    std::istringstream ports(env("KORVEL_TEST_GALERA_PORTS"));
    for (unsigned port = 0; !user.empty() && ports >> port;) {
        dataset::MariaDbSettings s;
        if (!(hosts >> s.host))
            s.host = "127.0.0.1";
        s.port = port;
        s.user = user;
        s.password = readFirstLine(passwordFile);
        s.sslCa = env("KORVEL_TEST_GALERA_SSL_CA");
        nodes.push_back(std::move(s));
    }
    return nodes;
}

} // namespace

std::unique_ptr<ServerDatabase> ServerDatabase::fresh(Servers servers)
{
    static std::atomic<int> counter{0};
    std::vector<dataset::MariaDbSettings> nodes;
    if (servers == Servers::Galera) {
        nodes = galeraNodes();
    } else if (auto one = testMariaDbSettings()) {
        nodes.push_back(*one);
    }
    if (nodes.empty()) {
        const char *required =
            servers == Servers::Galera ? "KORVEL_REQUIRE_GALERA" : "KORVEL_REQUIRE_MARIADB";
        if (!env(required).empty())
            ADD_FAILURE() << required << " is set but the servers' KORVEL_TEST_* settings are not";
        return nullptr;
    }
    const std::string name =
        "korvel_shared_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    // The database is created through the first node only; Galera replicates the statement to the
    // others.
    auto admin = dataset::createMariaDbConnection(nodes.front());
    admin->open();
    admin->execute("DROP DATABASE IF EXISTS " + name);
    admin->execute("CREATE DATABASE " + name +
                   " CHARACTER SET utf8mb4 COLLATE utf8mb4_croatian_ci");
    for (auto &node : nodes)
        node.database = name;
    // From here on the object owns the database, so it is dropped even if connecting to a node
    // below throws.
    std::unique_ptr<ServerDatabase> database(new ServerDatabase(std::move(nodes)));
    for (int n = 0; n < database->nodeCount(); ++n)
        database->connectSynced(n); // every node has the database before anyone connects to it
    return database;
}

ServerDatabase::~ServerDatabase()
{
    try {
        dataset::MariaDbSettings s = nodes_.front();
        const std::string name = s.database;
        // Connecting without a database works even when a test has already dropped it. Failures
        // are swallowed, as an exception must not leave the destructor.
        s.database.clear();
        auto admin = dataset::createMariaDbConnection(s);
        admin->open();
        admin->execute("DROP DATABASE IF EXISTS " + name);
    } catch (...) {
    }
}

// Numbers wrap around: with three nodes, 4 means node 1, and with a single server each number
// means that server, so the same test can run on both kinds.
const dataset::MariaDbSettings &ServerDatabase::node(int n) const
{
    return nodes_[static_cast<std::size_t>(n) % nodes_.size()];
}

std::unique_ptr<dataset::Connection> ServerDatabase::connect(int n) const
{
    auto c = dataset::createMariaDbConnection(node(n));
    c->open();
    return c;
}

std::unique_ptr<dataset::Connection> ServerDatabase::connectSynced(int n) const
{
    // A single server has no other node to catch up with.
    if (nodes_.size() == 1)
        return connect(n);
    dataset::MariaDbSettings s = node(n);
    const std::string name = s.database;
    // A node that has not yet applied the creation would refuse a connection naming the database,
    // so it is chosen only after the wait below.
    s.database.clear();
    auto c = dataset::createMariaDbConnection(s);
    c->open();
    // Makes reads in this session wait until the node has applied what the cluster committed
    // before them. The SCHEMATA query is the first such read, and the setting stays on for the
    // caller.
    c->execute("SET SESSION wsrep_sync_wait = 1");
    // The cursor is a temporary of the condition, so it is gone before USE runs on the same
    // connection. If the database is missing, the test fails but the connection is still returned,
    // with no database chosen.
    if (c->query("SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?",
                 std::vector<dataset::Value>{name})
            ->next())
        c->execute("USE " + name);
    else
        ADD_FAILURE() << "node " << n << " has no database " << name;
    return c;
}

// Connections from another(), from ServerDatabase or from this function itself do not qualify and
// end in the logic_error.
std::unique_ptr<dataset::Connection> anotherConnection(dataset::Connection &fresh)
{
    auto *scratch = dynamic_cast<ScratchDatabase *>(&fresh);
    if (!scratch)
        throw std::logic_error("anotherConnection needs a connection made by freshDatabase");
    return scratch->openAnother();
}

// Splits only where a line ends in a semicolon, blanks aside. Two statements on one line therefore
// go out in one execute(), and a statement must not contain a line ending in a semicolon before
// its own end, as a trigger body would.
void executeScript(dataset::Connection &connection, const std::string &script)
{
    std::istringstream in(script);
    std::string line, statement;
    while (std::getline(in, line)) {
        statement += line + "\n";
        const auto end = line.find_last_not_of(" \t\r");
        if (end != std::string::npos && line[end] == ';') {
            connection.execute(statement);
            statement.clear();
        }
    }
    // The last statement may lack its semicolon; leftover blank lines are not sent.
    if (statement.find_first_not_of(" \t\r\n") != std::string::npos)
        connection.execute(statement);
}

// Waits up to about a second (100 times 10 ms) for the count to become the expected one, since
// threads start and end with a delay. The last count is returned either way, so a failed assertion
// shows the real number. Linux keeps at most 15 characters of a thread's name, so a longer prefix
// matches nothing.
int threadsNamed(std::string_view prefix, int expected)
{
    const auto count = [prefix] {
        int named = 0;
        std::error_code error;
        for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            // A thread may end between the listing and this read; the read then fails and the
            // thread is not counted.
            if (std::getline(comm, name) && name.starts_with(prefix))
                ++named;
        }
        return named;
    };
    int named = count();
    for (int i = 0; i < 100 && named != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        named = count();
    }
    return named;
}

} // namespace testing_support
