// Many workstations saving new errands with proposed numbers into one MariaDB database at the
// same moment: one process each, every one through the data module's save of a new errand.
// Every save is stored, under a number of its own, and none gives up.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "dataset/Statement.h"
#include "schema/ConsoleSchema.h"
#include "shell/TransportRegistration.h"
#include "support/TestDatabases.h"

using namespace dataset;
using namespace transport;

namespace {

constexpr int kWorkstations = 32;
constexpr int kErrandsEach = 25;

struct Tally {
    int saved = 0, refusals = 0, gaveUp = 0;
};

// One workstation: its own connection and data module; saves `kErrandsEach` new errands of one
// date, each with the number proposed for it. Refusals are the posts refused along the way.
Tally runWorkstation(const MariaDbSettings &settings)
{
    Tally tally;
    auto connection = createMariaDbConnection(settings);
    connection->open();
    GlobalConsole = nullptr; // no console: new errands get no dispatcher
    TTransportDM dm;
    dm.SetZConnection(connection.get());
    dm.LoadOptions();
    Query &q = dm.TransportErrandZQ;
    const DataSetEvent rule = q.beforePost;
    q.beforePost = [&](Query &dataSet) {
        ++tally.refusals; // every post; the saves are taken off below
        rule(dataSet);
    };
    q.open();
    const TDateTime date = encodeDate(2024, 5, 20);
    for (int i = 0; i < kErrandsEach; ++i) {
        q.append();
        q.fieldByName("transporterranddate").setDateTime(date);
        q.fieldByName("transportrelation").setString("Beograd - Beč");
        q.fieldByName("employeeid").setInteger(1);
        q.fieldByName("vehicleid").setInteger(1);
        q.fieldByName("vehicle").setString("BG 123-AB");
        const std::string proposal = dm.GetTransportErrandNum(date);
        q.fieldByName("number").setString(proposal);
        try {
            dm.PostNewTransportErrand(proposal);
            ++tally.saved;
        } catch (const DatabaseError &) {
            ++tally.gaveUp;
            q.cancel();
        }
    }
    tally.refusals -= tally.saved;
    return tally;
}

TEST(TransportWorkstations, ThirtyTwoSavingAtOnceStoreEveryErrandUnderItsOwnNumber)
{
    auto db = testing_support::freshDatabase(Dialect::MariaDB);
    if (!db)
        GTEST_SKIP() << "no MariaDB server configured";
    korvel::createConsoleSchema(*db);
    db->execute("INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić')");
    db->execute("INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, "
                "vehiclebrandtype, mass, tonnage, volume) VALUES (1, 'y', 'BG', '123-AB', 'Z', 'Volvo', 1, 1, 1)");
    MariaDbSettings settings = *testing_support::testMariaDbSettings();
    Statement name(*db, "SELECT DATABASE()");
    name.open();
    settings.database = name.value(0).asText();

    // Every workstation waits at the start line until all of them are running.
    int start[2], results[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(results), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWorkstations; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            ::close(results[0]);
            char go;
            (void)!::read(start[0], &go, 1);
            Tally t;
            try {
                t = runWorkstation(settings);
            } catch (const std::exception &) {
                t.gaveUp = kErrandsEach;
            }
            char line[64];
            const int n = std::snprintf(line, sizeof line, "%d %d %d\n", t.saved, t.refusals, t.gaveUp);
            (void)!::write(results[1], line, static_cast<std::size_t>(n));
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(results[1]);
    ::close(start[1]); // the start signal: every reader sees the end of the pipe
    std::string reported;
    char buffer[4096];
    for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;)
        reported.append(buffer, static_cast<std::size_t>(n));
    ::close(results[0]);
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    Tally total;
    int reports = 0;
    std::istringstream in(reported);
    for (Tally t; in >> t.saved >> t.refusals >> t.gaveUp; ++reports) {
        total.saved += t.saved;
        total.refusals += t.refusals;
        total.gaveUp += t.gaveUp;
    }
    Statement stored(*db, "SELECT COUNT(*), COUNT(DISTINCT number) FROM transporterrand");
    stored.open();
    const std::int64_t rows = stored.value(0).asInt();
    const std::int64_t duplicates = rows - stored.value(1).asInt();
    std::cout << kWorkstations << " workstations x " << kErrandsEach << " new errands: saved " << total.saved
              << ", stored " << rows << ", duplicates " << duplicates << ", refusals " << total.refusals
              << ", gave up " << total.gaveUp << "\n";
    EXPECT_EQ(reports, kWorkstations);
    EXPECT_EQ(total.saved, kWorkstations * kErrandsEach);
    EXPECT_EQ(rows, total.saved);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(total.gaveUp, 0);
}

} // namespace
