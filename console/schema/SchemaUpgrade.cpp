#include "schema/SchemaUpgrade.h"

#include <optional>
#include <thread>

#include "dataset/Error.h"

namespace korvel {
namespace {

using dataset::Connection;
using dataset::Dialect;
using dataset::Value;
using Clock = std::chrono::steady_clock;

// How often a workstation that waits for another's upgrade looks at the version row again.
constexpr auto kWaitBetweenLooks = std::chrono::milliseconds(100);

[[noreturn]] void refuseNewer(int found, int program)
{
    throw dataset::DatabaseError(dataset::ErrorCategory::Connection,
                                 "Baza je novije verzije (" + std::to_string(found) +
                                     ") od programa (" + std::to_string(program) +
                                     "): prvo nadogradite program, pa ga pokrenite ponovo. U "
                                     "bazi ništa nije promenjeno.");
}

std::int64_t pragma(Connection &connection, const char *name)
{
    auto cursor = connection.query(std::string("PRAGMA ") + name);
    return cursor->next() ? cursor->getInt(0) : 0;
}

// The user version counts only in a file that the console's application id marks.
int sqliteVersion(Connection &connection)
{
    return pragma(connection, "application_id") == kConsoleApplicationId
               ? static_cast<int>(pragma(connection, "user_version"))
               : 0;
}

// Each step is one transaction that takes the write lock at its begin and then reads the
// version again: of two workstations, the second waits for the first's commit and finds the
// step done.
int runOnSqlite(Connection &connection, const std::vector<SchemaStep> &steps, int found)
{
    const int program = steps.back().version;
    std::optional<int> from;
    for (const auto &step : steps) {
        if (step.version <= found)
            continue;
        dataset::Transaction transaction(connection);
        const int now = sqliteVersion(connection);
        if (now > program)
            refuseNewer(now, program);
        if (now >= step.version)
            continue;
        if (!from)
            from = now;
        for (const auto &sql : step.sqlite)
            connection.execute(sql);
        connection.execute("PRAGMA application_id = " + std::to_string(kConsoleApplicationId));
        connection.execute("PRAGMA user_version = " + std::to_string(step.version));
        transaction.commit();
    }
    return from.value_or(program);
}

// The one row of `schemaversion` (key 1): the version, and while a workstation upgrades, the
// version it upgrades to and a count that it raises to show it is still at work.
struct VersionRow {
    int version = 0;
    int upgradingTo = 0; // 0: nobody upgrades
    std::int64_t beat = 0;
};

VersionRow readVersionRow(Connection &connection)
{
    auto cursor = connection.query("SELECT version, upgradingto, upgradebeat FROM schemaversion "
                                   "WHERE schemaversionid = 1");
    VersionRow row;
    if (cursor->next()) {
        row.version = static_cast<int>(cursor->getInt(0));
        row.upgradingTo = cursor->isNull(1) ? 0 : static_cast<int>(cursor->getInt(1));
        row.beat = cursor->getInt(2);
    }
    return row;
}

// Made by the first upgrade of a database that has none: an empty one, or one of a console from
// before versions were recorded (version 0, whose first step finds its tables there).
void makeVersionRow(Connection &connection)
{
    connection.execute("CREATE TABLE IF NOT EXISTS schemaversion (\n"
                       "  schemaversionid INT NOT NULL PRIMARY KEY,\n"
                       "  version INT NOT NULL,\n"
                       "  upgradingto INT,\n"
                       "  upgradebeat BIGINT NOT NULL\n"
                       ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci");
    connection.execute("INSERT IGNORE INTO schemaversion (schemaversionid, version, upgradebeat) "
                       "VALUES (1, 0, 0)");
}

// Takes the upgrade when the row is still as `seen`: on one server the row's lock orders two
// claims and the second finds the row changed; on a cluster the second commit loses to the
// first (a conflict the driver runs again, and then finds the row changed).
bool claim(Connection &connection, const VersionRow &seen, int program)
{
    const Value args[] = {Value(program), Value(seen.version), Value(seen.beat)};
    return connection.execute("UPDATE schemaversion SET upgradingto = ?, "
                              "upgradebeat = upgradebeat + 1 WHERE schemaversionid = 1 AND "
                              "version = ? AND upgradebeat = ?",
                              args) == 1;
}

void release(Connection &connection)
{
    connection.execute("UPDATE schemaversion SET upgradingto = NULL, upgradebeat = upgradebeat + 1 "
                       "WHERE schemaversionid = 1");
}

// Runs the steps after `from` under a claim, raising the beat between statements often enough
// that the waiting workstations do not take the upgrade over. A failure gives the claim back
// so that the next start tries again at once; when the connection is lost, the claim stays and
// is taken over once it has been silent long enough.
int runClaimed(Connection &connection, const std::vector<SchemaStep> &steps, int from,
               std::chrono::milliseconds abandonedAfter)
{
    const auto beatEvery = abandonedAfter / 4;
    auto lastBeat = Clock::now();
    try {
        for (const auto &step : steps) {
            if (step.version <= from)
                continue;
            for (const auto &sql : step.mariaDb) {
                if (Clock::now() - lastBeat >= beatEvery) {
                    connection.execute("UPDATE schemaversion SET upgradebeat = upgradebeat + 1 "
                                       "WHERE schemaversionid = 1");
                    lastBeat = Clock::now();
                }
                connection.execute(sql);
            }
            // Never lower: an upgrader that was taken over may still finish after the other.
            const Value args[] = {Value(step.version), Value(step.version)};
            connection.execute("UPDATE schemaversion SET version = ?, upgradebeat = upgradebeat "
                               "+ 1 WHERE schemaversionid = 1 AND version < ?",
                               args);
            lastBeat = Clock::now();
        }
    } catch (...) {
        try {
            release(connection);
        } catch (...) {
        }
        throw;
    }
    release(connection);
    return from;
}

int runOnMariaDb(Connection &connection, const std::vector<SchemaStep> &steps,
                 std::chrono::milliseconds abandonedAfter)
{
    const int program = steps.back().version;
    makeVersionRow(connection);
    // The claim last seen and since when it has not changed, by this workstation's own clock.
    VersionRow watched;
    auto unchangedSince = Clock::now();
    for (;;) {
        const VersionRow row = readVersionRow(connection);
        if (row.version > program)
            refuseNewer(row.version, program);
        if (row.version == program)
            return program;
        if (row.upgradingTo != watched.upgradingTo || row.beat != watched.beat) {
            watched = row;
            unchangedSince = Clock::now();
        }
        const bool free = row.upgradingTo == 0 || Clock::now() - unchangedSince >= abandonedAfter;
        if (free && claim(connection, row, program))
            return runClaimed(connection, steps, row.version, abandonedAfter);
        if (!free)
            std::this_thread::sleep_for(kWaitBetweenLooks);
    }
}

} // namespace

bool tableExists(Connection &connection, std::string_view name)
{
    const char *sql = connection.dialect() == Dialect::SQLite
                          ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"
                          : "SELECT COUNT(*) FROM information_schema.tables "
                            "WHERE table_schema = DATABASE() AND table_name = ?";
    const Value args[] = {Value(name)};
    auto cursor = connection.query(sql, args);
    return cursor->next() && cursor->getInt(0) > 0;
}

int recordedSchemaVersion(Connection &connection)
{
    if (connection.dialect() == Dialect::SQLite)
        return sqliteVersion(connection);
    return tableExists(connection, kSchemaVersionTable) ? readVersionRow(connection).version : 0;
}

int runSchemaSteps(Connection &connection, const std::vector<SchemaStep> &steps,
                   std::chrono::milliseconds abandonedAfter)
{
    const int program = steps.back().version;
    const int found = recordedSchemaVersion(connection);
    if (found > program)
        refuseNewer(found, program);
    if (found == program)
        return program;
    return connection.dialect() == Dialect::SQLite
               ? runOnSqlite(connection, steps, found)
               : runOnMariaDb(connection, steps, abandonedAfter);
}

} // namespace korvel
