// Upgrading a console database from the schema version it records, on both engines: the
// database that the version-1 program left (a fixture) upgrades with every row kept; steps that
// the test supplies run in order and once; a step that fails leaves the last good version; a
// newer database is refused; workstations that start together upgrade once; an upgrade whose
// workstation died is taken over.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "schema/ConsoleSchema.h"
#include "schema/SchemaUpgrade.h"
#include "support/TestDatabases.h"

namespace {

using dataset::Connection;
using dataset::Dialect;
using korvel::SchemaStep;
using testing_support::errorOf;

std::string fixture(const std::string &name)
{
    return std::string(KORVEL_SCHEMA_FIXTURES) + "/" + name;
}

// A database as the version-1 program left it, with its data (tests/fixtures/schema-v1).
std::unique_ptr<Connection> versionOneDatabase(Dialect dialect)
{
    auto db = testing_support::freshDatabase(dialect);
    if (!db)
        return db;
    if (dialect == Dialect::SQLite) {
        db->close();
        std::filesystem::copy_file(fixture("console-v1.db"), testing_support::sqliteFileOf(*db),
                                   std::filesystem::copy_options::overwrite_existing);
        db->open();
    } else {
        // Loaded as the mariadb client loads a dump: its text literals escape with backslashes,
        // which the driver's session mode takes literally.
        std::ifstream dump(fixture("console-v1-mariadb.sql"));
        db->execute("SET @driver_sql_mode = @@SESSION.sql_mode");
        db->execute(
            "SET SESSION sql_mode = REPLACE(@@SESSION.sql_mode, 'NO_BACKSLASH_ESCAPES', '')");
        testing_support::executeScript(*db, std::string(std::istreambuf_iterator<char>(dump), {}));
        db->execute("SET SESSION sql_mode = @driver_sql_mode");
    }
    return db;
}

std::int64_t scalar(Connection &c, const std::string &sql)
{
    auto cursor = c.query(sql);
    EXPECT_TRUE(cursor->next()) << sql;
    return cursor->getInt(0);
}

std::vector<std::vector<std::string>> rowsOf(Connection &c, const std::string &sql)
{
    std::vector<std::vector<std::string>> rows;
    auto cursor = c.query(sql);
    while (cursor->next()) {
        std::vector<std::string> row;
        for (int i = 0; i < cursor->columnCount(); ++i)
            row.push_back(cursor->isNull(i) ? "<null>" : cursor->get(i).asText());
        rows.push_back(std::move(row));
    }
    return rows;
}

// For every table of the first schema, the statement that reads all its rows, of the columns it
// has now (a step may add more), in the order of all of them.
std::map<std::string, std::string> everyRowStatements(Connection &c)
{
    std::map<std::string, std::string> statements;
    for (const auto table : korvel::consoleTableNames()) {
        std::string columns, order;
        int position = 0;
        for (const auto &column : c.tableColumns(table)) {
            columns += (columns.empty() ? "" : ", ") + column.name;
            order += (order.empty() ? "" : ", ") + std::to_string(++position);
        }
        statements[std::string(table)] =
            "SELECT " + columns + " FROM " + std::string(table) + " ORDER BY " + order;
    }
    return statements;
}

std::map<std::string, std::vector<std::vector<std::string>>>
everyRow(Connection &c, const std::map<std::string, std::string> &statements)
{
    std::map<std::string, std::vector<std::vector<std::string>>> rows;
    for (const auto &[table, sql] : statements)
        rows[table] = rowsOf(c, sql);
    return rows;
}

// Sets the version the database records, as a program of that version would have left it.
void recordVersion(Connection &c, int version)
{
    if (c.dialect() == Dialect::SQLite)
        c.execute("PRAGMA user_version = " + std::to_string(version));
    else
        c.execute("UPDATE schemaversion SET version = " + std::to_string(version));
}

// The version `n` steps after the program's, as a number and as a query gives it.
int later(int n) { return korvel::consoleSchemaVersion() + n; }
std::string laterText(int n) { return std::to_string(later(n)); }

// The program's steps followed by `more` of the test's own.
std::vector<SchemaStep> programStepsAnd(std::vector<SchemaStep> more)
{
    std::vector<SchemaStep> steps = korvel::consoleSchemaSteps();
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Steps of the kind the next versions bring: a table of their own belonging to the errand,
// filled from the errands there are, and a column of the errand. Their MariaDB statements are
// safe to run again, as a step's must be.
const SchemaStep kCostTable = {
    later(1),
    {"CREATE TABLE errandcost (errandcostid INTEGER PRIMARY KEY AUTOINCREMENT, "
     "transporterrandid BIGINT NOT NULL REFERENCES transporterrand (transporterrandid) "
     "ON DELETE CASCADE, amount DOUBLE)",
     "CREATE INDEX errandcost_errand ON errandcost (transporterrandid)",
     "INSERT INTO errandcost (transporterrandid, amount) SELECT transporterrandid, 100 "
     "FROM transporterrand WHERE status = 'z'"},
    {"CREATE TABLE IF NOT EXISTS errandcost (errandcostid BIGINT NOT NULL AUTO_INCREMENT "
     "PRIMARY KEY, transporterrandid BIGINT NOT NULL, amount DOUBLE, KEY errandcost_errand "
     "(transporterrandid), CONSTRAINT errandcost_transporterrandid_fk FOREIGN KEY "
     "(transporterrandid) REFERENCES transporterrand (transporterrandid) ON DELETE CASCADE) "
     "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci",
     "INSERT INTO errandcost (transporterrandid, amount) SELECT e.transporterrandid, 100 FROM "
     "transporterrand AS e WHERE e.status = 'z' AND NOT EXISTS (SELECT 1 FROM errandcost AS c "
     "WHERE c.transporterrandid = e.transporterrandid)"}};
const SchemaStep kRevenueColumn = {
    later(2),
    {"ALTER TABLE transporterrand ADD COLUMN revenue DOUBLE"},
    {"ALTER TABLE transporterrand ADD COLUMN IF NOT EXISTS revenue DOUBLE"}};

class SchemaUpgradeTest : public ::testing::TestWithParam<Dialect> {
protected:
    bool sqlite() const { return GetParam() == Dialect::SQLite; }
};

TEST_P(SchemaUpgradeTest, TheFirstProgramsDatabaseUpgradesWithNothingLost)
{
    auto db = versionOneDatabase(GetParam());
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";
    // The first program marked its SQLite files with version 1 and recorded no version on
    // MariaDB, where a database that holds its tables is taken as one of a console from before
    // versions.
    EXPECT_EQ(korvel::consoleDatabaseKind(*db),
              sqlite() ? korvel::ConsoleDatabaseKind::Console : korvel::ConsoleDatabaseKind::Older);
    EXPECT_EQ(korvel::recordedSchemaVersion(*db), sqlite() ? 1 : 0);
    const auto statements = everyRowStatements(*db);
    const auto before = everyRow(*db, statements);
    for (const auto &[table, rows] : before)
        EXPECT_FALSE(rows.empty()) << table << ": the fixture holds rows in every table";

    EXPECT_EQ(korvel::runSchemaSteps(*db, programStepsAnd({kCostTable, kRevenueColumn})),
              sqlite() ? 1 : 0);

    EXPECT_EQ(korvel::recordedSchemaVersion(*db), later(2));
    EXPECT_EQ(korvel::consoleDatabaseKind(*db), korvel::ConsoleDatabaseKind::Console);
    EXPECT_EQ(everyRow(*db, statements), before);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM transporterrand"), 50);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM transporterranditem"), 118);
    EXPECT_EQ(rowsOf(*db, "SELECT number, status, partnernumber FROM transporterrand "
                          "WHERE transporterrandid = 44"),
              (std::vector<std::vector<std::string>>{{"0019/26", "z", "NAR-26-401"}}));
    EXPECT_EQ(rowsOf(*db, "SELECT number FROM document"),
              (std::vector<std::vector<std::string>>{{"R-2026-0001 NAR-26-401"}}));
    EXPECT_EQ(rowsOf(*db, "SELECT value FROM dbinifile WHERE keyname = 'TransportErrandDesc'"),
              (std::vector<std::vector<std::string>>{
                  {"Vozač preuzima CMR i fakturu pri utovaru.\r\nIstovar se najavljuje "
                   "telefonom.\r\n"}}));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM errandcost"),
              scalar(*db, "SELECT COUNT(*) FROM transporterrand WHERE status = 'z'"));
}

// The upgrade of the first program's database gives every errand stored there an empty save
// token, which a new errand's save fills: never the same twice.
TEST_P(SchemaUpgradeTest, TheFirstProgramsErrandsGetAnEmptySaveToken)
{
    auto db = versionOneDatabase(GetParam());
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";

    korvel::upgradeConsoleSchema(*db);

    // A connection of its own reads the columns as the upgraded table has them.
    auto upgraded = testing_support::anotherConnection(*db);
    const auto &columns = upgraded->tableColumns("transporterrand");
    const auto token = std::find_if(columns.begin(), columns.end(),
                                    [](const auto &c) { return c.name == "savetoken"; });
    ASSERT_NE(token, columns.end());
    EXPECT_TRUE(token->unique);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM transporterrand WHERE savetoken IS NULL"), 50);
    const std::string give = "UPDATE transporterrand SET savetoken = "
                             "'c0ffee00-0000-4000-8000-000000000001' WHERE transporterrandid = ";
    db->execute(give + "44");
    const auto twice = errorOf([&] {
        db->execute(give + std::to_string(
                               scalar(*db, "SELECT MIN(transporterrandid) FROM transporterrand")));
    });
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->category(), dataset::ErrorCategory::Constraint) << twice->what();
}

// On MariaDB an interrupted step runs again from its first statement: each of the program's
// steps, run again over what it made, changes nothing. (On SQLite a step is one transaction
// with its version, and never runs again.)
TEST_P(SchemaUpgradeTest, EveryStepOfTheProgramRunsAgainWithoutHarm)
{
    if (sqlite())
        GTEST_SKIP() << "a step on SQLite is never interrupted half-way";
    auto db = versionOneDatabase(GetParam());
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";
    korvel::upgradeConsoleSchema(*db);
    const auto statements = everyRowStatements(*db);
    const auto upgraded = everyRow(*db, statements);

    recordVersion(*db, 0);
    EXPECT_EQ(korvel::upgradeConsoleSchema(*db), 0);

    EXPECT_EQ(korvel::recordedSchemaVersion(*db), korvel::consoleSchemaVersion());
    EXPECT_EQ(everyRow(*db, statements), upgraded);
}

// Steps that note each of their runs in table steprun; the insert is on purpose not safe to run
// again, so that a second run shows.
SchemaStep notingStep(int version, std::vector<std::string> sqlite,
                      std::vector<std::string> mariaDb)
{
    const std::string note =
        "INSERT INTO steprun (version) VALUES (" + std::to_string(version) + ")";
    sqlite.insert(sqlite.begin(), note);
    mariaDb.insert(mariaDb.begin(), note);
    return {version, std::move(sqlite), std::move(mariaDb)};
}

std::vector<std::vector<std::string>> runsOf(Connection &c)
{
    return rowsOf(c, "SELECT version, COUNT(*) FROM steprun GROUP BY version ORDER BY version");
}

using Runs = std::vector<std::vector<std::string>>;

TEST_P(SchemaUpgradeTest, StepsRunInOrderEachOnce)
{
    auto db = testing_support::freshDatabase(GetParam());
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";
    korvel::createConsoleSchema(*db);
    db->execute("CREATE TABLE steprun (version INT)");
    // Step 3 fills the table that step 2 makes.
    const SchemaStep two = notingStep(later(1), {"CREATE TABLE place (name VARCHAR(50))"},
                                      {"CREATE TABLE IF NOT EXISTS place (name VARCHAR(50))"});
    const SchemaStep three = notingStep(later(2), {"INSERT INTO place (name) VALUES ('Niš')"},
                                        {"INSERT INTO place (name) SELECT 'Niš' FROM DUAL WHERE "
                                         "NOT EXISTS (SELECT 1 FROM place)"});

    EXPECT_EQ(korvel::runSchemaSteps(*db, programStepsAnd({two})), later(0));
    EXPECT_EQ(korvel::recordedSchemaVersion(*db), later(1));
    EXPECT_EQ(runsOf(*db), (Runs{{laterText(1), "1"}}));

    EXPECT_EQ(korvel::runSchemaSteps(*db, programStepsAnd({two, three})), later(1));
    EXPECT_EQ(korvel::recordedSchemaVersion(*db), later(2));
    EXPECT_EQ(runsOf(*db), (Runs{{laterText(1), "1"}, {laterText(2), "1"}}));
    EXPECT_EQ(rowsOf(*db, "SELECT name FROM place"), (Runs{{"Niš"}}));

    EXPECT_EQ(korvel::runSchemaSteps(*db, programStepsAnd({two, three})), later(2));
    EXPECT_EQ(runsOf(*db), (Runs{{laterText(1), "1"}, {laterText(2), "1"}}));
}

TEST_P(SchemaUpgradeTest, AFailingStepLeavesTheLastGoodVersion)
{
    auto db = testing_support::freshDatabase(GetParam());
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";
    korvel::createConsoleSchema(*db);
    db->execute("CREATE TABLE steprun (version INT)");
    const SchemaStep two = notingStep(later(1), {}, {});
    const auto three = [](const char *last) {
        return notingStep(later(2), {"CREATE TABLE halfdone (id INT)", last},
                          {"CREATE TABLE IF NOT EXISTS halfdone (id INT)", last});
    };

    const auto error = errorOf([&] {
        korvel::runSchemaSteps(*db,
                               programStepsAnd({two, three("INSERT INTO nosuchtable VALUES (1)")}));
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->category(), dataset::ErrorCategory::Statement) << error->what();
    EXPECT_EQ(korvel::recordedSchemaVersion(*db), later(1));
    if (sqlite()) {
        // The failed step was one transaction: nothing of it is left.
        EXPECT_FALSE(korvel::tableExists(*db, "halfdone"));
        EXPECT_EQ(runsOf(*db), (Runs{{laterText(1), "1"}}));
    } else {
        // MariaDB commits each statement: what the failed step did before the failure stays, and
        // its next run passes over it.
        EXPECT_TRUE(korvel::tableExists(*db, "halfdone"));
        EXPECT_EQ(runsOf(*db), (Runs{{laterText(1), "1"}, {laterText(2), "1"}}));
        EXPECT_EQ(rowsOf(*db, "SELECT upgradingto FROM schemaversion"), (Runs{{"<null>"}}))
            << "the failed upgrade gave its claim back";
    }

    EXPECT_EQ(korvel::runSchemaSteps(
                  *db, programStepsAnd({two, three("INSERT INTO halfdone VALUES (1)")})),
              later(1));
    EXPECT_EQ(korvel::recordedSchemaVersion(*db), later(2));
    EXPECT_EQ(rowsOf(*db, "SELECT id FROM halfdone"), (Runs{{"1"}}));
}

TEST_P(SchemaUpgradeTest, ANewerDatabaseIsRefusedWithNothingWritten)
{
    auto db = testing_support::freshDatabase(GetParam());
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";
    korvel::createConsoleSchema(*db);
    const int program = korvel::consoleSchemaVersion();
    recordVersion(*db, program + 1);
    const std::string tables =
        sqlite() ? "SELECT name FROM sqlite_master ORDER BY name"
                 : "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                   "DATABASE() ORDER BY table_name";
    const auto before = rowsOf(*db, tables);
    const std::string versionRow = sqlite() ? "PRAGMA user_version" : "SELECT * FROM schemaversion";
    const auto recorded = rowsOf(*db, versionRow);

    const auto error = errorOf([&] { korvel::upgradeConsoleSchema(*db); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->category(), dataset::ErrorCategory::Connection);
    EXPECT_EQ(error->message().rfind("Baza je novije verzije (" + std::to_string(program + 1) +
                                         ") od programa (" + std::to_string(program) + "): ",
                                     0),
              0u)
        << error->message();
    EXPECT_EQ(rowsOf(*db, tables), before);
    EXPECT_EQ(rowsOf(*db, versionRow), recorded);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, SchemaUpgradeTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// Workstations, each a connection of its own in a thread, start on one older SQLite file at the
// same moment: each step runs once, the others wait for the file's write lock and find it done.
// (On MariaDB and the cluster, processes: tests/workstations.)
TEST(SchemaUpgradeSqlite, WorkstationsStartingTogetherUpgradeOnce)
{
    auto db = testing_support::freshDatabase(Dialect::SQLite);
    korvel::createConsoleSchema(*db);
    db->execute("CREATE TABLE steprun (version INT)");
    // The first step takes a while, so that the others arrive while it runs; a second run would
    // fail at its CREATE TABLE.
    const auto steps = programStepsAnd(
        {notingStep(later(1),
                    {"CREATE TABLE filler AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                     "i + 1 FROM n WHERE i < 200000) SELECT i FROM n"},
                    {}),
         notingStep(later(2), {}, {})});
    constexpr int kWorkstations = 8;
    std::latch start(kWorkstations);
    std::mutex lock;
    std::vector<std::string> errors;
    std::vector<std::thread> workstations;
    for (int w = 0; w < kWorkstations; ++w)
        workstations.emplace_back([&] {
            auto connection = testing_support::anotherConnection(*db);
            start.arrive_and_wait();
            try {
                korvel::runSchemaSteps(*connection, steps);
            } catch (const std::exception &e) {
                const std::lock_guard guard(lock);
                errors.push_back(e.what());
            }
        });
    for (auto &w : workstations)
        w.join();

    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(korvel::recordedSchemaVersion(*db), later(2));
    EXPECT_EQ(runsOf(*db), (Runs{{laterText(1), "1"}, {laterText(2), "1"}}));
}

// Of two workstations that both read the old version, the one that claims the upgrade second
// finds it claimed, even while the first is still in its step: it waits and runs nothing. (On
// one server the two rarely meet by chance; here the second is held just before its claim.)
TEST(SchemaUpgradeMariaDb, TwoWorkstationsThatReadTheOldVersionTogetherUpgradeOnce)
{
    auto db = testing_support::freshDatabase(Dialect::MariaDB);
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";
    korvel::createConsoleSchema(*db);
    db->execute("CREATE TABLE steprun (version INT)");
    const auto steps = programStepsAnd({notingStep(later(1), {}, {"DO 0"})});
    auto &late = dynamic_cast<testing_support::InterposedConnection &>(*db);
    testing_support::InterposedConnection early(testing_support::anotherConnection(*db));
    std::promise<void> earlyInStep, lateClaimed;
    std::thread other;
    std::string otherError;
    bool held = false, claimed = false;
    late.beforeStatement = [&](std::string_view sql) {
        if (!held && sql.starts_with("UPDATE schemaversion")) {
            held = true;
            other = std::thread([&] {
                try {
                    korvel::runSchemaSteps(early, steps);
                } catch (const std::exception &e) {
                    otherError = e.what();
                }
            });
            earlyInStep.get_future().wait_for(std::chrono::seconds(10));
        } else if (held && !claimed) {
            claimed = true;
            lateClaimed.set_value();
        }
    };
    early.beforeStatement = [&](std::string_view sql) {
        if (sql == "DO 0") {
            earlyInStep.set_value();
            lateClaimed.get_future().wait_for(std::chrono::seconds(10));
        }
    };

    korvel::runSchemaSteps(*db, steps);
    other.join();
    late.beforeStatement = nullptr;

    EXPECT_TRUE(held && claimed) << "the two did not meet";
    EXPECT_EQ(otherError, "");
    EXPECT_EQ(korvel::recordedSchemaVersion(*db), later(1));
    EXPECT_EQ(runsOf(*db), (Runs{{laterText(1), "1"}}));
}

// A workstation that dies in the middle of a step leaves its claim on the upgrade; the next
// one waits until the claim has been silent for the abandonment time, then takes it over and
// runs the step again from its start.
TEST(SchemaUpgradeMariaDb, AnUpgradeWhoseWorkstationDiedIsTakenOver)
{
    auto db = testing_support::freshDatabase(Dialect::MariaDB);
    if (!db)
        GTEST_SKIP() << "MariaDB is not configured";
    korvel::createConsoleSchema(*db);
    const auto settings = *testing_support::mariaDbSettingsOf(*db);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            auto connection = dataset::createMariaDbConnection(settings);
            connection->open();
            korvel::runSchemaSteps(*connection, programStepsAnd({{later(1), {}, {"DO SLEEP(5)"}}}));
        } catch (...) {
        }
        ::_exit(0);
    }
    // Its step is running: it holds the claim.
    bool running = false;
    for (int i = 0; i < 500 && !running; ++i) {
        running = scalar(*db, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = "
                              "DATABASE() AND INFO = 'DO SLEEP(5)'") == 1;
        if (!running)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(running) << "the dying workstation never started its step";

    const SchemaStep next = {later(1), {}, {"CREATE TABLE IF NOT EXISTS place (name VARCHAR(50))"}};
    EXPECT_EQ(korvel::runSchemaSteps(*db, programStepsAnd({next}), std::chrono::milliseconds(500)),
              later(0));
    EXPECT_EQ(korvel::recordedSchemaVersion(*db), later(1));
    EXPECT_TRUE(korvel::tableExists(*db, "place"));
}

} // namespace
