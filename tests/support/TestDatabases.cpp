#include "support/TestDatabases.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "dataset/MariaDb.h"
#include "dataset/Sqlite.h"

namespace testing_support {
namespace {

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string readFirstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Drops its database when the test releases the connection.
class ScratchMariaDb : public dataset::Connection {
public:
    ScratchMariaDb(std::unique_ptr<dataset::Connection> admin, std::unique_ptr<dataset::Connection> inner,
                   std::string name)
        : admin_(std::move(admin)), inner_(std::move(inner)), name_(std::move(name)) {}
    ~ScratchMariaDb() override
    {
        try {
            inner_->close();
            admin_->execute("DROP DATABASE IF EXISTS " + name_);
        } catch (...) {
        }
    }
    dataset::Dialect dialect() const override { return inner_->dialect(); }
    bool connected() const override { return inner_->connected(); }
    void open() override { inner_->open(); }
    void close() override { inner_->close(); }
    std::int64_t execute(std::string_view sql, std::span<const dataset::Value> args) override
    {
        return inner_->execute(sql, args);
    }
    std::unique_ptr<dataset::Cursor> query(std::string_view sql, std::span<const dataset::Value> args) override
    {
        return inner_->query(sql, args);
    }
    std::int64_t lastInsertId() override { return inner_->lastInsertId(); }
    void startTransaction() override { inner_->startTransaction(); }
    void commit() override { inner_->commit(); }
    void rollback() override { inner_->rollback(); }
    bool inTransaction() const override { return inner_->inTransaction(); }
    const std::vector<dataset::ColumnInfo> &tableColumns(std::string_view table) override
    {
        return inner_->tableColumns(table);
    }

private:
    std::unique_ptr<dataset::Connection> admin_;
    std::unique_ptr<dataset::Connection> inner_;
    std::string name_;
};

} // namespace

std::vector<dataset::Dialect> allDialects() { return {dataset::Dialect::SQLite, dataset::Dialect::MariaDB}; }

std::string dialectName(const ::testing::TestParamInfo<dataset::Dialect> &info)
{
    return info.param == dataset::Dialect::SQLite ? "SQLite" : "MariaDB";
}

std::unique_ptr<dataset::Connection> freshDatabase(dataset::Dialect dialect)
{
    if (dialect == dataset::Dialect::SQLite) {
        auto c = dataset::createSqliteConnection(":memory:");
        c->open();
        return c;
    }
    // Settings come from the test command (scripts/run-tests.sh), which starts the server.
    dataset::MariaDbSettings s;
    s.host = "127.0.0.1";
    s.port = static_cast<unsigned>(std::atoi(env("KORVEL_TEST_MARIADB_PORT").c_str()));
    s.user = env("KORVEL_TEST_MARIADB_USER");
    const std::string passwordFile = env("KORVEL_TEST_MARIADB_PASSWORD_FILE");
    if (s.port == 0 || s.user.empty() || passwordFile.empty()) {
        if (!env("KORVEL_REQUIRE_MARIADB").empty())
            ADD_FAILURE() << "MariaDB is required but KORVEL_TEST_MARIADB_* is not set";
        return nullptr;
    }
    s.password = readFirstLine(passwordFile);
    static std::atomic<int> counter{0};
    const std::string name = "korvel_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    auto admin = dataset::createMariaDbConnection(s);
    admin->open();
    admin->execute("DROP DATABASE IF EXISTS " + name);
    admin->execute("CREATE DATABASE " + name + " CHARACTER SET utf8mb4 COLLATE utf8mb4_croatian_ci");
    s.database = name;
    auto inner = dataset::createMariaDbConnection(s);
    inner->open();
    return std::make_unique<ScratchMariaDb>(std::move(admin), std::move(inner), name);
}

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
    if (statement.find_first_not_of(" \t\r\n") != std::string::npos)
        connection.execute(statement);
}

} // namespace testing_support
