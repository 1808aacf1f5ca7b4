// A connection whose statements run on a thread of their own, on SQLite and on MariaDB: it
// behaves as the connection it wraps, and a wait that the user ends interrupts the statement,
// leaves nothing half-written, and the next statement runs (on MariaDB, connected anew).

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "dataset/Statement.h"
#include "dataset/ThreadedConnection.h"
#include "dataset/Wait.h"
#include "support/TcpProxy.h"
#include "support/TestDatabases.h"

using namespace dataset;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPatience = std::chrono::milliseconds(300);

class ThreadedConnectionTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        db = testing_support::freshDatabase(GetParam());
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        db->execute(GetParam() == Dialect::SQLite
                        ? "CREATE TABLE note (noteid INTEGER PRIMARY KEY, text VARCHAR(20) UNIQUE)"
                        : "CREATE TABLE note (noteid BIGINT AUTO_INCREMENT PRIMARY KEY, text "
                          "VARCHAR(20) UNIQUE)");
        // The user of this seam ends every wait that takes longer than a moment.
        setThreadSeam({{}, [this](PendingWork &work) {
                           ++waits;
                           while (!work.done()) {
                               if (Clock::now() - work.started() > kPatience)
                                   work.cancel();
                               std::this_thread::sleep_for(std::chrono::milliseconds(2));
                           }
                       }});
    }
    void TearDown() override { setThreadSeam({}); }

    // A threaded connection to the database; on MariaDB through a proxy that can stall.
    std::unique_ptr<ThreadedConnection> threaded()
    {
        if (GetParam() == Dialect::SQLite)
            return std::make_unique<ThreadedConnection>(testing_support::anotherConnection(*db));
        MariaDbSettings settings = *testing_support::mariaDbSettingsOf(*db);
        proxy = std::make_unique<testing_support::TcpProxy>(settings.port);
        settings.port = proxy->port();
        auto c = std::make_unique<ThreadedConnection>(createMariaDbConnection(settings));
        c->open();
        return c;
    }

    // The database stops answering the threaded connection: a stalled server, or on SQLite a
    // write lock that another connection holds.
    void stall(bool on)
    {
        if (proxy) {
            proxy->hold(on);
            return;
        }
        if (on) {
            locker = testing_support::anotherConnection(*db);
            locker->startTransaction();
        } else {
            locker.reset();
        }
    }

    long long count(const std::string &sql)
    {
        auto rows = db->query(sql);
        rows->next();
        return rows->getInt(0);
    }

    std::unique_ptr<Connection> db, locker;
    std::unique_ptr<testing_support::TcpProxy> proxy;
    int waits = 0;
};

TEST_P(ThreadedConnectionTest, ItBehavesAsTheConnectionItWraps)
{
    auto c = threaded();
    EXPECT_EQ(c->dialect(), GetParam());
    EXPECT_TRUE(c->connected());
    runTransaction(*c, [&](Transaction &) {
        const Value rows[] = {Value(1), Value("prva"), Value(2), Value("druga")};
        EXPECT_EQ(c->execute("INSERT INTO note (noteid, text) VALUES (?, ?), (?, ?)", rows), 2);
        EXPECT_TRUE(c->inTransaction());
    });
    EXPECT_FALSE(c->inTransaction());
    Statement notes(*c, "SELECT text FROM note ORDER BY noteid");
    notes.open();
    ASSERT_FALSE(notes.eof());
    EXPECT_EQ(notes.value(0).asText(), "prva");
    notes.next();
    EXPECT_EQ(notes.value(0).asText(), "druga");
    notes.next();
    EXPECT_TRUE(notes.eof());
    // The engine's refusal comes through as it is.
    const auto taken = testing_support::errorOf(
        [&] { c->execute("INSERT INTO note (noteid, text) VALUES (3, 'prva')"); });
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->category(), ErrorCategory::Constraint) << taken->what();
    EXPECT_FALSE(c->tableColumns("note").empty());
    EXPECT_NE(c->another(), nullptr);
}

TEST_P(ThreadedConnectionTest, AnEndedWaitInterruptsTheStatementAndTheNextOneRuns)
{
    auto c = threaded();
    stall(true);
    waits = 0;
    // The statement waits for the database; then, while the database still does not answer,
    // the next one (on MariaDB it connects anew to a server that does not answer).
    for (const char *text : {"čeka", "još čeka"}) {
        const auto asked = Clock::now();
        const Value note[] = {Value(text)};
        const auto ended = testing_support::errorOf(
            [&] { c->execute("INSERT INTO note (noteid, text) VALUES (NULL, ?)", note); });
        const auto waited = Clock::now() - asked;
        ASSERT_TRUE(ended) << text;
        EXPECT_EQ(ended->category(), ErrorCategory::Abort) << ended->what();
        EXPECT_GE(waited, kPatience);
        EXPECT_LT(waited, kPatience + std::chrono::seconds(1)) << text << ": stopped at once";
    }
    EXPECT_EQ(waits, 2);
    stall(false);
    EXPECT_EQ(c->execute("INSERT INTO note (noteid, text) VALUES (2, 'posle')"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM note WHERE text = 'posle'"), 1);
    // A statement that reached the server before it stalled may still run once it goes on: the
    // client cannot know, as after any lost connection (inside a transaction it is undone, see
    // below); it runs once at most.
    EXPECT_LE(count("SELECT COUNT(*) FROM note WHERE text = 'čeka'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM note WHERE text = 'još čeka'"), 0);
}

TEST_P(ThreadedConnectionTest, AnEndedWaitInATransactionLeavesNothingOfItWritten)
{
    auto c = threaded();
    const bool sqlite = GetParam() == Dialect::SQLite;
    const auto ended = testing_support::errorOf([&] {
        Transaction t(*c);
        c->execute("INSERT INTO note (noteid, text) VALUES (1, 'prva')");
        if (sqlite) {
            // The transaction holds the write lock itself: a statement that writes for a long
            // while is what waits.
            c->execute("INSERT INTO note (noteid, text) WITH RECURSIVE c(x) AS (SELECT 10 UNION "
                       "ALL SELECT x + 1 FROM c WHERE x < 100000000) SELECT x, 'n' || x FROM c");
        } else {
            stall(true);
            c->execute("INSERT INTO note (noteid, text) VALUES (2, 'druga')");
        }
        t.commit();
    });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->category(), ErrorCategory::Abort) << ended->what();
    stall(false);
    EXPECT_EQ(count("SELECT COUNT(*) FROM note"), 0);
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(c->execute("INSERT INTO note (noteid, text) VALUES (3, 'treća')"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM note"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ThreadedConnectionTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
