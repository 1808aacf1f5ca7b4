// Many workstations of a newer program start on an older database at the same moment, spread
// over the nodes of the cluster: the database is upgraded once, by one of them, while the others
// wait for it, and every node ends at the new version.

#include <exception>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schema/ConsoleSchema.h"
#include "workstations/Workstations.h"

namespace workstations {
namespace {

constexpr int kWorkstations = 12;

class SchemaUpgradeTest : public WorkstationsTest {
protected:
    void SetUp() override
    {
        WorkstationsTest::SetUp();
        if (IsSkipped())
            return;
        db->execute("CREATE TABLE steprun (steprunid BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                    "workstation INT) ENGINE=InnoDB");
    }
};

// The program's steps and one more, which notes who ran it (the one statement of a step that is
// on purpose not safe to run again, so that a second run shows), takes a while, and adds a
// column as the next versions will.
std::vector<korvel::SchemaStep> stepsOf(int w)
{
    std::vector<korvel::SchemaStep> steps = korvel::consoleSchemaSteps();
    steps.push_back(
        {korvel::consoleSchemaVersion() + 1,
         {},
         {"INSERT INTO steprun (workstation) VALUES (" + std::to_string(w) + ")", "DO SLEEP(0.5)",
          "ALTER TABLE transporterrand ADD COLUMN IF NOT EXISTS revenue DOUBLE"}});
    return steps;
}

TEST_P(SchemaUpgradeTest, WorkstationsStartingOnAnOlderDatabaseUpgradeItOnce)
{
    const Tally t = runWorkstations(kWorkstations, [](dataset::Connection &connection, int w) {
        Tally tally;
        try {
            korvel::runSchemaSteps(connection, stepsOf(w));
            ++tally.saved;
        } catch (const std::exception &e) {
            tally.gaveUpOn(e);
        }
        return tally;
    });

    const std::int64_t runs = stored("SELECT COUNT(*) FROM steprun");
    report("schema upgrades", kWorkstations, 1, t, {{"step runs", runs}});
    EXPECT_EQ(t.saved, kWorkstations);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(stored("SELECT version FROM schemaversion"), korvel::consoleSchemaVersion() + 1);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                     "DATABASE() AND table_name = 'transporterrand' AND column_name = 'revenue'"),
              1);
}

INSTANTIATE_TEST_SUITE_P(Servers, SchemaUpgradeTest,
                         ::testing::ValuesIn(testing_support::allServers()),
                         testing_support::serversName);

} // namespace
} // namespace workstations
