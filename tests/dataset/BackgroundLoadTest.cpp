// Reading in the background, on SQLite and on MariaDB: the first rows at once, the rest in
// order as they are taken; a second open and a cancel stop a load; rows changed and added
// meanwhile; a sort the rows do not follow; a refused statement; nothing left running.

#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dataset/DataSource.h"
#include "dataset/Error.h"
#include "dataset/Query.h"
#include "dataset/Statement.h"
#include "dataset/Wait.h"
#include "support/TestDatabases.h"

using namespace dataset;

namespace {

constexpr int kRows = 3000;

// A filter that reads the whole table for every row: slow enough that a load is still under
// way when the test acts.
constexpr const char *kSlowly =
    " WHERE (SELECT COUNT(*) FROM row_ AS other WHERE other.n + other.id <= row_.n + row_.id) > 0";

// Counts what a dataset tells its observers.
struct Events final : DataSetObserver {
    explicit Events(Query &q) : q_(q) { q_.addObserver(this); }
    ~Events() override { q_.removeObserver(this); }
    void dataSetEvent(DataEvent event, Field *) override { ++count[event]; }
    std::map<DataEvent, int> count;
    Query &q_;
};

class BackgroundLoadTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        db = testing_support::freshDatabase(GetParam());
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        const bool maria = GetParam() == Dialect::MariaDB;
        db->execute(maria ? "CREATE TABLE row_ (id BIGINT AUTO_INCREMENT PRIMARY KEY, label "
                            "VARCHAR(20), n INT)"
                          : "CREATE TABLE row_ (id INTEGER PRIMARY KEY, label VARCHAR(20) "
                            "COLLATE KORVEL, n INT)");
        Transaction t(*db);
        for (int at = 1; at <= kRows; at += 500) {
            std::string sql = "INSERT INTO row_ (id, label, n) VALUES ";
            std::vector<Value> args;
            for (int id = at; id < at + 500; ++id) {
                sql += id == at ? "(?, ?, ?)" : ", (?, ?, ?)";
                args.insert(args.end(), {Value(id), Value("r" + std::to_string(id * 7919 % 97)),
                                         Value(id % 50)});
            }
            db->execute(sql, args);
        }
        t.commit();
    }

    void TearDown() override { runPosted(); }

    // A dataset of the table's rows, read in the background.
    std::unique_ptr<Query> rows(const std::string &rest)
    {
        auto q = std::make_unique<Query>(db.get());
        q->addField(FieldDef("id", FieldType::Integer64));
        q->addField(FieldDef("label", FieldType::String, 20));
        q->addField(FieldDef("n", FieldType::Integer32));
        q->setSql({"SELECT id, label, n FROM row_" + rest});
        q->setLoadInBackground(true);
        return q;
    }

    // Takes what the loader hands over until every row is in, checking after each batch that
    // the rows so far begin the final order.
    void takeAll(Query &q, const std::vector<std::int64_t> &expected)
    {
        int taken = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (q.loading()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the load never ended";
            runPosted();
            ASSERT_LE(q.recordCount(), static_cast<int>(expected.size()));
            for (; taken < q.recordCount(); ++taken)
                ASSERT_EQ(q.valueAt(taken, 0).asInt(), expected[static_cast<std::size_t>(taken)])
                    << "row " << taken;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        runPosted();
    }

    static std::vector<std::int64_t> ids(const Query &q)
    {
        std::vector<std::int64_t> out;
        for (int r = 0; r < q.recordCount(); ++r)
            out.push_back(q.valueAt(r, 0).asInt());
        return out;
    }

    std::vector<std::int64_t> descending(int from, int to)
    {
        std::vector<std::int64_t> out;
        for (int id = to; id >= from; --id)
            out.push_back(id);
        return out;
    }

    std::unique_ptr<Connection> db;
};

TEST_P(BackgroundLoadTest, TheFirstRowsComeAtOnceAndTheRestInTheirOrderAsTheyAreTaken)
{
    for (const char *where : {"", kSlowly}) {
        auto q = rows(std::string(where) + " ORDER BY id DESC");
        Events events(*q);
        q->open();
        ASSERT_TRUE(q->active());
        // A screen of rows, or those that a tenth of a second found (the slow statement).
        EXPECT_GE(q->recordCount(), *where ? 1 : static_cast<int>(Query::kFirstRows)) << where;
        EXPECT_EQ(q->recNo(), 1);
        takeAll(*q, descending(1, kRows));
        EXPECT_EQ(ids(*q), descending(1, kRows)) << where;
        EXPECT_FALSE(q->loading());
        EXPECT_FALSE(q->loadCancelled());
        EXPECT_TRUE(q->loadError().empty());
        EXPECT_EQ(events.count[DataEvent::ActiveChanged], 1);
        EXPECT_EQ(events.count[DataEvent::DataSetChanged], 0) << "the rows only came after";
    }
}

TEST_P(BackgroundLoadTest, AnOrderThatLeavesTiesGivesEveryRowOnce)
{
    // The first rows may be read by a statement of their own: among rows of equal n the whole
    // statement may order them otherwise, and none may come twice or be lost.
    auto q = rows(" ORDER BY n");
    q->open();
    q->finishLoad();
    const std::vector<std::int64_t> got = ids(*q);
    EXPECT_EQ(std::set<std::int64_t>(got.begin(), got.end()).size(), std::size_t{kRows});
    EXPECT_EQ(got.size(), std::size_t{kRows});
    for (int r = 1; r < q->recordCount(); ++r)
        ASSERT_LE(q->valueAt(r - 1, 2).asInt(), q->valueAt(r, 2).asInt()) << r;
}

TEST_P(BackgroundLoadTest, ASecondOpenStopsTheFirstAndNothingOfTheFirstComesAfter)
{
    auto q = rows(std::string(kSlowly) + " ORDER BY id DESC");
    q->open();
    ASSERT_TRUE(q->loading()) << "the first load ended too soon to be stopped";
    q->close();
    q->setSql({"SELECT id, label, n FROM row_ WHERE id <= 300 ORDER BY id DESC"});
    q->open();
    q->finishLoad();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    runPosted();
    EXPECT_EQ(ids(*q), descending(1, 300));
}

TEST_P(BackgroundLoadTest, ACancelledLoadKeepsTheRowsReadSoFarAndTheConnectionAnswers)
{
    auto q = rows(std::string(kSlowly) + " ORDER BY id DESC");
    Events events(*q);
    q->open();
    ASSERT_TRUE(q->loading()) << "the load ended too soon to be stopped";
    q->cancelLoad();
    EXPECT_FALSE(q->loading());
    EXPECT_TRUE(q->loadCancelled());
    const std::vector<std::int64_t> kept = ids(*q);
    EXPECT_GE(kept.size(), 1u);
    EXPECT_LT(kept.size(), std::size_t{kRows});
    EXPECT_GE(events.count[DataEvent::RowsLoaded], 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    runPosted();
    EXPECT_EQ(ids(*q), kept) << "nothing comes after the cancel";
    std::vector<std::int64_t> first = descending(1, kRows);
    first.resize(kept.size());
    EXPECT_EQ(kept, first) << "the first rows of the order";

    Statement count(*db, "SELECT COUNT(*) FROM row_");
    count.open();
    EXPECT_EQ(count.value(0).asInt(), kRows);
    q->close();
    q->open();
    q->finishLoad();
    EXPECT_EQ(q->recordCount(), kRows);
    EXPECT_FALSE(q->loadCancelled());
}

TEST_P(BackgroundLoadTest, RowsTheSortDoesNotFollowWaitAndAreSortedOnceAtTheEnd)
{
    auto q = rows(std::string(kSlowly) + " ORDER BY id DESC");
    q->setSortedFields("label, id");
    Events events(*q);
    q->open();
    q->finishLoad();
    ASSERT_EQ(q->recordCount(), kRows);
    for (int r = 1; r < kRows; ++r) {
        const std::string a = q->valueAt(r - 1, 1).asText(), b = q->valueAt(r, 1).asText();
        ASSERT_TRUE(a < b || (a == b && q->valueAt(r - 1, 0).asInt() < q->valueAt(r, 0).asInt()))
            << r;
    }
    EXPECT_EQ(events.count[DataEvent::DataSetChanged], 1) << "sorted once, at the end";

    // The order the statement gives, asked for as a sort: the rows come in as they are.
    q->close();
    q->setSortedFields("id DESC");
    q->open();
    takeAll(*q, descending(1, kRows));
    EXPECT_EQ(events.count[DataEvent::DataSetChanged], 1);
}

// A sort the rows do not follow, given during a load and then taken back for the order the
// statement gives: the rows read meanwhile join at once, and those still to come again come in as
// they are taken, not only at the end.
TEST_P(BackgroundLoadTest, ASortTakenBackDuringALoadLetsTheRowsComeAsTheyAreTakenAgain)
{
    auto gate = std::make_shared<testing_support::RowGate>();
    dynamic_cast<testing_support::InterposedConnection &>(*db).gate = gate;
    gate->allow(300);
    auto q = rows(" ORDER BY id DESC");
    q->setSortedFields("id DESC");
    q->open();
    ASSERT_TRUE(q->loading());
    // Lets that many rows through; a row that comes a while after them brings them over.
    const auto takeFor = [&](int rows) {
        gate->allow(rows);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->allow(1);
        for (int i = 0; i < 100; ++i) {
            runPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    q->setSortedFields("label, id");
    const int held = q->recordCount();
    takeFor(800);
    EXPECT_EQ(q->recordCount(), held) << "rows out of the sort's order wait";
    q->setSortedFields("id DESC");
    EXPECT_GT(q->recordCount(), held) << "those that waited join";
    const int shown = q->recordCount();
    takeFor(800);
    EXPECT_TRUE(q->loading());
    EXPECT_GT(q->recordCount(), shown) << "and the next come in as they are taken";
    gate->open();
    takeAll(*q, descending(1, kRows));
    EXPECT_EQ(ids(*q), descending(1, kRows));
}

TEST_P(BackgroundLoadTest, RowsChangedAndAddedDuringALoadStayAndNoRowComesTwice)
{
    auto q = rows(std::string(kSlowly) + " ORDER BY id DESC");
    q->open();
    ASSERT_TRUE(q->loading());
    const std::int64_t edited = q->valueAt(3, 0).asInt();
    q->moveTo(3);
    q->edit();
    q->fieldByName("label").setString("izmenjen");
    q->post();
    q->append();
    q->fieldByName("label").setString("novi");
    q->fieldByName("n").setInteger(7);
    q->post();
    const std::int64_t added = q->fieldByName("id").asLargeInt();
    q->finishLoad();

    const std::vector<std::int64_t> got = ids(*q);
    EXPECT_EQ(got.size(), std::size_t{kRows + 1});
    EXPECT_EQ(std::set<std::int64_t>(got.begin(), got.end()).size(), got.size());
    ASSERT_TRUE(q->locate("id", Value(edited)));
    EXPECT_EQ(q->fieldByName("label").asString(), "izmenjen");
    ASSERT_TRUE(q->locate("id", Value(added)));
    EXPECT_EQ(q->fieldByName("label").asString(), "novi");
    Statement stored(*db, "SELECT label FROM row_ WHERE id = :id");
    stored.bind("id", edited);
    stored.open();
    EXPECT_EQ(stored.value(0).asText(), "izmenjen");
}

TEST_P(BackgroundLoadTest, AStatementTheEngineRefusesEndsTheOpenWithTheDatasetClosed)
{
    auto q = rows(" ORDER BY nosuchcolumn");
    const auto error = testing_support::errorOf([&] { q->open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->category(), ErrorCategory::Statement) << error->what();
    EXPECT_FALSE(q->active());
    q->setSql({"SELECT id, label, n FROM row_ WHERE id <= 10 ORDER BY id DESC"});
    q->open();
    q->finishLoad();
    EXPECT_EQ(ids(*q), descending(1, 10));
}

TEST_P(BackgroundLoadTest, ADatasetGoneDuringALoadLeavesNothingRunning)
{
    {
        auto q = rows(std::string(kSlowly) + " ORDER BY id DESC");
        q->open();
        ASSERT_TRUE(q->loading());
        EXPECT_EQ(testing_support::threadsNamed("korvel-load", 1), 1);
    }
    EXPECT_EQ(testing_support::threadsNamed("korvel-", 0), 0);
    runPosted(); // what the loader had announced finds the dataset gone
}

INSTANTIATE_TEST_SUITE_P(Engines, BackgroundLoadTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
