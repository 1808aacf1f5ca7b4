// Work that the engine undoes to settle a conflict with another transaction (a deadlock; on a
// Galera cluster a commit that lost to another node's): a statement of its own runs again by
// itself, a transaction run by runTransaction runs again whole (for as long as the bound of time
// allows), and inside a transaction of the caller the refusal ends all of it, with nothing of it
// written.

#include <chrono>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "dataset/Statement.h"
#include "support/TestDatabases.h"

namespace {

using dataset::Connection;
using dataset::ErrorCategory;
using testing_support::errorOf;
using testing_support::ServerDatabase;
using testing_support::Servers;

// The victim's statement: it locks row 2, then waits for row 1 (rows in the order of `place`).
constexpr const char *kBothRowsDownwards =
    "UPDATE t FORCE INDEX (t_place) SET note = 'v' WHERE place IN (1, 2)";

std::string noteOf(Connection &c, int id)
{
    dataset::Statement st(c, "SELECT note FROM t WHERE id = " + std::to_string(id));
    st.open();
    return st.eof() ? std::string("(none)") : st.value(0).asText();
}

std::int64_t countOf(Connection &c, const std::string &where)
{
    dataset::Statement st(c, "SELECT COUNT(*) FROM t WHERE " + where);
    st.open();
    return st.value(0).asInt();
}

class ConflictRerunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        servers = ServerDatabase::fresh(Servers::MariaDB);
        if (!servers)
            GTEST_SKIP() << "no MariaDB server configured";
        db = servers->connect(0);
        db->execute("CREATE TABLE t (id BIGINT PRIMARY KEY, place INT, note VARCHAR(20), KEY "
                    "t_place (place)) "
                    "ENGINE=InnoDB");
        db->execute("INSERT INTO t (id, place, note) VALUES (1, 2, 'a'), (2, 1, 'a')");
        victim = servers->connect(0);
    }

    // Runs `work` on the victim's connection (on a thread of its own) while another
    // transaction makes it lose one deadlock: that one has written many rows and holds row 1;
    // once `work` holds row 2 and waits for row 1, it asks for row 2, and the engine undoes
    // the lighter transaction, the victim's. The other one commits afterwards.
    void loseOneDeadlock(const std::function<void()> &work)
    {
        auto holder = servers->connect(0);
        auto probe = servers->connect(0);
        holder->startTransaction();
        for (int id = 1000; id < 1050; ++id)
            holder->execute("INSERT INTO t (id, note) VALUES (" + std::to_string(id) + ", 'h')");
        holder->execute("UPDATE t SET note = 'h' WHERE id = 1");
        std::exception_ptr failure;
        std::thread thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        const auto holderRefused = errorOf([&] {
            // Row 2 is held once a look at it that will not wait is refused.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!errorOf([&] {
                probe->query("SELECT id FROM t WHERE id = 2 FOR UPDATE NOWAIT");
            }) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            holder->execute("UPDATE t SET note = 'h' WHERE id = 2");
            holder->commit();
        });
        thread.join();
        EXPECT_FALSE(holderRefused)
            << "the engine undid the heavier transaction: " << holderRefused->what();
        if (failure)
            std::rethrow_exception(failure);
    }

    std::unique_ptr<ServerDatabase> servers;
    std::unique_ptr<Connection> db, victim;
};

TEST_F(ConflictRerunTest, AStatementOfItsOwnRunsAgainByItself)
{
    std::int64_t changed = 0;
    loseOneDeadlock([&] { changed = victim->execute(kBothRowsDownwards); });
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(victim->conflictReruns(), 1);
    // The victim ran again after the other one's commit: its rows are its own, the rest theirs.
    EXPECT_EQ(noteOf(*db, 1), "v");
    EXPECT_EQ(noteOf(*db, 2), "v");
    EXPECT_EQ(countOf(*db, "id >= 1000"), 50);
}

TEST_F(ConflictRerunTest, ATransactionOfRunTransactionRunsAgainWhole)
{
    int runs = 0;
    loseOneDeadlock([&] {
        dataset::runTransaction(*victim, [&](dataset::Transaction &) {
            ++runs;
            victim->execute("INSERT INTO t (id, note) VALUES (100, 'v')");
            victim->execute(kBothRowsDownwards);
        });
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(victim->conflictReruns(), 1);
    // The first run's insert was undone with it, the second one's stands: the row is there once.
    EXPECT_EQ(countOf(*db, "id = 100"), 1);
    EXPECT_EQ(noteOf(*db, 1), "v");
    EXPECT_EQ(noteOf(*db, 2), "v");
}

TEST_F(ConflictRerunTest, InsideATransactionOfTheCallerTheRefusalEndsAllOfIt)
{
    std::optional<dataset::DatabaseError> refused, next;
    loseOneDeadlock([&] {
        dataset::Transaction transaction(*victim);
        victim->execute("INSERT INTO t (id, note) VALUES (100, 'v')");
        refused = errorOf([&] { victim->execute(kBothRowsDownwards); });
        // The engine undid the insert as well: nothing more may run as if it still stood.
        next = errorOf([&] { victim->execute("INSERT INTO t (id, note) VALUES (101, 'v')"); });
    });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->category(), ErrorCategory::Deadlock);
    EXPECT_NE(refused->message().find(dataset::engineCauseMessage(dataset::EngineCause::LockWait)),
              std::string::npos)
        << refused->message();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->category(), ErrorCategory::Deadlock);
    EXPECT_EQ(victim->conflictReruns(), 0);
    EXPECT_EQ(countOf(*db, "id BETWEEN 100 AND 101"), 0)
        << "nothing of the undone transaction is written";
    EXPECT_EQ(noteOf(*db, 1), "h");
    // Once rolled back, the connection works again.
    victim->execute("INSERT INTO t (id, note) VALUES (102, 'v')");
    EXPECT_EQ(countOf(*db, "id = 102"), 1);
}

// A transaction that the server ended by itself while one of its statements still answered (on
// a cluster, a replicated write that undid it during a read; here the transaction's COMMIT sent
// as text stands in for that) takes no further statement: none runs on its own, and the
// refusal is the conflict's, for the caller to run the whole work again.
TEST_F(ConflictRerunTest, ATransactionThatTheServerEndedTakesNoFurtherStatement)
{
    std::optional<dataset::DatabaseError> refused, next;
    {
        dataset::Transaction transaction(*victim);
        victim->execute("INSERT INTO t (id, note) VALUES (100, 'v')");
        victim->execute("COMMIT");
        refused = errorOf([&] { victim->execute("INSERT INTO t (id, note) VALUES (101, 'v')"); });
        next = errorOf([&] { victim->query("SELECT note FROM t WHERE id = 1"); });
    }
    ASSERT_TRUE(refused) << "ran on its own";
    EXPECT_EQ(refused->category(), ErrorCategory::Deadlock) << refused->what();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->category(), ErrorCategory::Deadlock);
    EXPECT_EQ(victim->conflictReruns(), 0) << "a statement of a transaction is not run again";
    EXPECT_EQ(countOf(*db, "id = 101"), 0);
    // Once rolled back, the connection works again.
    victim->execute("INSERT INTO t (id, note) VALUES (102, 'v')");
    EXPECT_EQ(countOf(*db, "id = 102"), 1);
}

// The same when the statement that answered is the read itself, as when a cluster node undoes
// the transaction during it (here a COMMIT sent as a query stands in for that): its answer is
// refused as the conflict, since the transaction's own rows are missing from it.
TEST_F(ConflictRerunTest, AReadAnsweredAfterTheServerEndedTheTransactionIsRefused)
{
    std::optional<dataset::DatabaseError> read;
    {
        dataset::Transaction transaction(*victim);
        victim->execute("INSERT INTO t (id, note) VALUES (100, 'v')");
        read = errorOf([&] { victim->query("COMMIT"); });
    }
    ASSERT_TRUE(read) << "the answer was taken";
    EXPECT_EQ(read->category(), ErrorCategory::Deadlock) << read->what();
    EXPECT_EQ(victim->conflictReruns(), 0) << "a statement of a transaction is not run again";
}

// Work that loses every time runs again and again until the bound of time has passed since it
// first began, and no longer; then the conflict's message reaches the caller. On both engines:
// the work raises the engine's refusal itself.
class ConflictRerunBoundTest : public ::testing::TestWithParam<dataset::Dialect> {};

TEST_P(ConflictRerunBoundTest, WorkThatAlwaysLosesRunsUntilTheBoundOfTimeThenRaisesTheConflict)
{
    using Clock = std::chrono::steady_clock;
    auto db = testing_support::freshDatabase(GetParam());
    if (!db)
        GTEST_SKIP() << "no MariaDB server configured";
    const std::string lost = "Baza podataka je odbila naredbu. " +
                             dataset::engineCauseMessage(dataset::EngineCause::LockWait);
    std::vector<Clock::time_point> failures; // when each run lost
    const Clock::time_point called = Clock::now();
    const auto e = errorOf([&] {
        dataset::runTransaction(*db, [&](dataset::Transaction &) {
            failures.push_back(Clock::now());
            throw dataset::DatabaseError(ErrorCategory::Deadlock, lost, 1213);
        });
    });
    const Clock::time_point raised = Clock::now();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->category(), ErrorCategory::Deadlock);
    EXPECT_EQ(e->message(), lost);
    ASSERT_GE(failures.size(), 2u);
    EXPECT_EQ(db->conflictReruns(), static_cast<std::int64_t>(failures.size()) - 1);
    // Every run that another one followed had lost before the bound ...
    for (std::size_t run = 0; run + 1 < failures.size(); ++run)
        EXPECT_LT(failures[run] - failures.front(), dataset::kConflictRerunTime)
            << "run " << run + 1;
    // ... and the refusal came only once it had passed.
    EXPECT_GE(raised - called, dataset::kConflictRerunTime);
    EXPECT_FALSE(db->inTransaction()) << "every run was rolled back";
}

INSTANTIATE_TEST_SUITE_P(Engines, ConflictRerunBoundTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// On a cluster a transaction loses when another node commits a change of the same row first;
// runTransaction takes it again on its own node, and every node ends with the same row.
TEST(GaleraConflictRerun, ACommitThatLostToAnotherNodeRunsAgainWhole)
{
    const auto servers = ServerDatabase::fresh(Servers::Galera);
    if (!servers)
        GTEST_SKIP() << "no Galera cluster configured";
    auto first = servers->connect(0);
    first->execute("CREATE TABLE t (id BIGINT PRIMARY KEY, note VARCHAR(20)) ENGINE=InnoDB");
    first->execute("INSERT INTO t (id, note) VALUES (1, 'a')");
    auto second = servers->connectSynced(1);
    int runs = 0;
    dataset::runTransaction(*second, [&](dataset::Transaction &) {
        second->execute("UPDATE t SET note = CONCAT(note, 'b') WHERE id = 1");
        if (++runs == 1)
            first->execute("UPDATE t SET note = CONCAT(note, 'c') WHERE id = 1");
    });
    // Taken again before its node has applied the winner's change, it can lose once more.
    EXPECT_GE(runs, 2);
    EXPECT_EQ(second->conflictReruns(), runs - 1);
    for (int n = 0; n < servers->nodeCount(); ++n) {
        auto check = servers->connectSynced(n);
        EXPECT_EQ(noteOf(*check, 1), "acb") << "node " << n + 1;
    }
}

// On a cluster, a statement of a transaction that another node's write is undoing at that
// moment can be refused for what the undoing took away (a parent row gone, another node's
// value seen) rather than as the conflict. Played here by a connection whose transaction ends
// with the refusal: refused about its data while no longer open, the transaction lost a
// conflict, and runTransaction runs it again whole; refused while still open, it stays refused.
class UndoingConnection : public testing_support::InterposedConnection {
public:
    using InterposedConnection::InterposedConnection;
    bool inTransaction() const override { return !undone && inner_->inTransaction(); }
    void rollback() override
    {
        undone = false;
        InterposedConnection::rollback();
    }
    bool undone = false;
};

TEST(ConflictRerun, ARefusalOfATransactionTheEngineUndidMeanwhileRunsAgainWhole)
{
    auto fresh = testing_support::freshDatabase(dataset::Dialect::SQLite);
    UndoingConnection undoing(std::move(fresh));
    Connection &c = undoing;
    c.execute("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    const auto refusal = [] {
        throw dataset::DatabaseError(ErrorCategory::Constraint,
                                     "Podaci krše pravilo baze podataka.");
    };
    int runs = 0;
    dataset::runTransaction(c, [&](dataset::Transaction &) {
        c.execute("INSERT INTO t (id) VALUES (" + std::to_string(++runs) + ")");
        if (runs == 1) {
            undoing.undone = true;
            refusal();
        }
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(c.conflictReruns(), 1);
    EXPECT_EQ(countOf(c, "1 = 1"), 1);
    EXPECT_EQ(countOf(c, "id = 2"), 1);

    runs = 0;
    const auto refused = errorOf([&] {
        dataset::runTransaction(c, [&](dataset::Transaction &) {
            ++runs;
            refusal();
        });
    });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->category(), ErrorCategory::Constraint);
    EXPECT_EQ(runs, 1);
}

} // namespace
