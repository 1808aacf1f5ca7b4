// What a user reads when the engine refuses: for the common causes a Serbian message that says
// what to do, with the engine's own text kept apart as details.

#include <cstdlib>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "dataset/Statement.h"
#include "support/TestDatabases.h"

namespace {

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Dialect;
using dataset::EngineCause;

using testing_support::errorOf;

// Pairs one way of provoking a refusal with the cause it must be reported as. The test takes
// whatever `refuse` throws as the refusal, so preparatory statements inside it have to succeed.
// `name` only labels failed checks.
struct CauseCase {
    const char *name;
    EngineCause cause;
    // Makes the engine refuse on `c`; `o` is a second connection to the same database.
    std::function<void(Connection &c, Connection &other)> refuse;
};

class EngineErrorTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        // A null result means the engine isn't available. Skipping here keeps the test body from
        // running with a null `db`.
        db = testing_support::freshDatabase(GetParam());
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        // In SQLite an INTEGER PRIMARY KEY fills itself in, so inserts there may omit `id`. The
        // BIGINT key has no such default, so MariaDB inserts name it.
        db->execute(GetParam() == Dialect::SQLite
                        ? "CREATE TABLE t (id INTEGER PRIMARY KEY, note TEXT)"
                        : "CREATE TABLE t (id BIGINT PRIMARY KEY, note TEXT)");
        db->execute("INSERT INTO t (id, note) VALUES (1, 'a')");
    }
    std::vector<CauseCase> cases() const
    {
        if (GetParam() == Dialect::SQLite)
            return {
                {"another connection writes", EngineCause::Busy,
                 [](Connection &c, Connection &o) {
                     // With no busy timeout SQLite refuses at once instead of waiting for the
                     // lock.
                     c.execute("PRAGMA busy_timeout = 0");
                     // The transaction is deliberately left open, because its write lock is what
                     // `c` runs into. The test rolls it back afterwards.
                     o.startTransaction();
                     o.execute("UPDATE t SET note = 'b'");
                     c.execute("UPDATE t SET note = 'c'");
                 }},
                {"read only", EngineCause::ReadOnly,
                 [](Connection &c, Connection &) {
                     c.execute("PRAGMA query_only = 1");
                     c.execute("UPDATE t SET note = 'c'");
                 }},
                {"disk full", EngineCause::DiskFull,
                 [](Connection &c, Connection &) {
                     auto pages = c.query("PRAGMA page_count");
                     pages->next();
                     // Capping the database at its present size leaves no room to grow. The
                     // 100000-character note would need about 25 more pages at 4096 bytes each, so
                     // the insert fails as if the disk were full.
                     c.execute("PRAGMA max_page_count = " + std::to_string(pages->getInt(0)));
                     c.execute("INSERT INTO t (note) VALUES (?)",
                               std::vector<dataset::Value>{std::string(100000, 'x')});
                 }},
            };
        return {
            {"another user holds the row", EngineCause::LockWait,
             [](Connection &c, Connection &o) {
                 // The timeout is in seconds, so the case waits about one second for the row lock
                 // instead of the server's longer default.
                 c.execute("SET SESSION innodb_lock_wait_timeout = 1");
                 o.startTransaction();
                 o.execute("UPDATE t SET note = 'b' WHERE id = 1");
                 c.execute("UPDATE t SET note = 'c' WHERE id = 1");
             }},
            {"read only", EngineCause::ReadOnly,
             [](Connection &c, Connection &) {
                 // This applies to the session's later transactions, including the implicit one
                 // around the following insert.
                 c.execute("SET SESSION TRANSACTION READ ONLY");
                 c.execute("INSERT INTO t (id, note) VALUES (2, 'c')");
             }},
            {"connection killed", EngineCause::LostConnection,
             [](Connection &c, Connection &o) {
                 // The id has to be read while the connection is alive, since `o` needs it to kill
                 // precisely this session.
                 auto id = c.query("SELECT CONNECTION_ID()");
                 id->next();
                 o.execute("KILL " + std::to_string(id->getInt(0)));
                 c.execute("UPDATE t SET note = 'c'");
             }},
            {"wrong password", EngineCause::AccessDenied,
             [](Connection &, Connection &) {
                 // Neither given connection is used: the refusal comes from opening a third one.
                 // The settings are copied, so the altered password stays local to this case.
                 auto s = *testing_support::testMariaDbSettings();
                 s.password += "-wrong";
                 dataset::createMariaDbConnection(s)->open();
             }},
        };
    }

    std::unique_ptr<Connection> db;
};

TEST_P(EngineErrorTest, CommonCausesSaySerbianWhatToDoAndKeepTheEngineTextAsDetails)
{
    for (const CauseCase &c : cases()) {
        auto mine = testing_support::anotherConnection(*db);
        auto theirs = testing_support::anotherConnection(*db);
        const auto e = errorOf([&] { c.refuse(*mine, *theirs); });
        ASSERT_TRUE(e) << c.name;
        const std::string advice = dataset::engineCauseMessage(c.cause);
        // Searching for an empty string succeeds at position 0, so empty advice would make the
        // next check pass without proving anything.
        ASSERT_FALSE(advice.empty());
        EXPECT_NE(e->message().find(advice), std::string::npos) << c.name << ": " << e->what();
        EXPECT_FALSE(e->details().empty()) << c.name;
        EXPECT_EQ(e->message().find(e->details()), std::string::npos)
            << c.name << ": the engine text is apart";
        EXPECT_NE(std::string(e->what()).find(e->details()), std::string::npos)
            << c.name << ": and still shown";
        // The lock cases arrive here with their update uncommitted. Rolling back discards 'b' and
        // frees the lock before the next case writes.
        if (theirs->inTransaction())
            theirs->rollback();
    }
    // Nothing of a refused statement was written.
    dataset::Statement note(*db, "SELECT note FROM t WHERE id = 1");
    note.open();
    // 'a' comes from SetUp. A 'b' would mean a rollback was missed, a 'c' that a refused update
    // took effect.
    EXPECT_EQ(note.value(0).asText(), "a");
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineErrorTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// The file system's immutable flag keeps even the superuser from writing the file.
bool setImmutable(const std::string &file, bool on)
{
    // A zero status means the flag was changed. A missing command, insufficient rights or an
    // unsupporting file system all give false, which the caller turns into a skip.
    return std::system(((on ? "chattr +i '" : "chattr -i '") + file + "' 2>/dev/null").c_str()) ==
           0;
}

TEST(SqliteReadOnlyFile, OpenedWhileProtectedItWritesAgainOnceTheFileMayBeWritten)
{
    auto db = testing_support::freshDatabase(Dialect::SQLite);
    db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, note TEXT)");
    const std::string file = testing_support::sqliteFileOf(*db);
    db->close();
    if (!setImmutable(file, true))
        GTEST_SKIP() << "the file system here cannot protect a file (chattr +i)";
    // Opening is expected to succeed even now, as SQLite falls back to read-only access when it
    // can't open a file for writing. The refusal appears only at the first write.
    db->open();
    // The second attempt checks that a failed write leaves the connection usable and reporting the
    // same cause.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto e = errorOf([&] { db->execute("INSERT INTO t (note) VALUES ('a')"); });
        ASSERT_TRUE(e) << "the file is protected";
        EXPECT_NE(e->message().find(dataset::engineCauseMessage(EngineCause::ReadOnly)),
                  std::string::npos)
            << e->what();
    }
    EXPECT_TRUE(setImmutable(file, false));
    // The same connection object must write again without the caller closing and reopening it.
    db->execute("INSERT INTO t (note) VALUES ('b')");
    dataset::Statement notes(*db, "SELECT COUNT(*) FROM t");
    notes.open();
    // Only 'b' counts. A total of 2 or 3 would mean that a refused 'a' had been stored after all.
    EXPECT_EQ(notes.value(0).asInt(), 1);

    // A connection closed on purpose stays closed.
    db->close();
    // The file is writable by now, so an error here can only come from the connection being
    // closed, not reopened silently by the write.
    EXPECT_TRUE(errorOf([&] { db->execute("INSERT INTO t (note) VALUES ('c')"); }));
}

} // namespace
