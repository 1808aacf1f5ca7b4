// The document module's numbering: per type and year, never the same number twice, also for
// two consoles on one database.

#include <set>
#include <thread>

#include "ConsoleTestSupport.h"
#include "dataset/DateTime.h"
#include "modules/ConsoleModules.h"

namespace console_tests {
namespace {

using dataset::encodeDate;

// Checks the numbers a document module hands out, written as type, year and counter. Each test
// starts from an empty schema and asks for numbers through next, over one connection or two on the
// same database. The modules share the counter kept in the documentcounter table, so the tests
// cover how it runs in sequence, in turn, from two threads and inside a transaction that is rolled
// back.
class DocumentNumberTest : public ::testing::TestWithParam<dataset::Dialect> {
protected:
    void SetUp() override
    {
        db = testing_support::freshDatabase(GetParam());
        // A skip in SetUp also keeps the test body from running, so the tests use db without
        // checking it.
        if (!db)
            GTEST_SKIP() << "MariaDB is not configured";
        korvel::createConsoleSchema(*db);
    }

    static std::string next(korvel::IDocumentModule &module, const char *type,
                            dataset::TDateTime date)
    {
        // The other two arguments stay the same in every call, so results differ only by type,
        // date and the stored counter.
        return module.GetNewDocumentNumber(type, "n", date, 1);
    }

    std::unique_ptr<dataset::Connection> db;
};

TEST_P(DocumentNumberTest, NumbersRunPerTypeAndYear)
{
    struct Case {
        const char *type;
        dataset::TDateTime date;
        const char *expected;
    };
    // The order of the lines matters, since each expected number counts the calls above it with
    // the same type and year.
    const Case cases[] = {
        {"R", encodeDate(2026, 1, 5), "R-2026-0001"},
        {"R", encodeDate(2026, 12, 31), "R-2026-0002"},
        {"R", encodeDate(2025, 6, 1), "R-2025-0001"}, // another year starts again
        {"P", encodeDate(2026, 2, 1), "P-2026-0001"}, // another type starts again
        {"R", encodeDate(2026, 3, 1), "R-2026-0003"}, // the year goes on where it stood
        {"R", encodeDate(2025, 1, 1), "R-2025-0002"},
    };
    auto module = korvel::console::CreateDocumentModule(*db);
    for (const Case &c : cases)
        EXPECT_EQ(next(*module, c.type, c.date), c.expected);
}

TEST_P(DocumentNumberTest, TheCounterWidensPastFourDigits)
{
    // lastnumber holds the last number given, so the next is 10000. Four digits are a minimum
    // width that zeros fill up, not a limit.
    db->execute("INSERT INTO documentcounter (documenttype, numberyear, lastnumber) "
                "VALUES ('R', 2026, 9999)");
    auto module = korvel::console::CreateDocumentModule(*db);
    EXPECT_EQ(next(*module, "R", encodeDate(2026, 7, 1)), "R-2026-10000");
}

TEST_P(DocumentNumberTest, TwoConnectionsTakingInTurnNeverGetTheSameNumber)
{
    auto other = testing_support::anotherConnection(*db);
    auto first = korvel::console::CreateDocumentModule(*db);
    auto second = korvel::console::CreateDocumentModule(*other);
    std::vector<std::string> numbers;
    for (int i = 0; i < 10; ++i) {
        // The dates differ by a day but share the year, so both modules draw on one counter; a
        // module that remembered the counter itself would repeat numbers.
        numbers.push_back(next(*first, "R", encodeDate(2026, 4, 1)));
        numbers.push_back(next(*second, "R", encodeDate(2026, 4, 2)));
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::string counter = std::to_string(i + 1);
        // Pads to four digits: i = 0 gives 0001 and i = 9 gives 0010. With 20 numbers the counter
        // has at most two digits, so the subtraction cannot go below zero.
        EXPECT_EQ(numbers[i], "R-2026-" + std::string(4 - counter.size(), '0') + counter);
    }
}

// Two consoles at the same moment: the counter row's lock makes one wait for the other.
TEST_P(DocumentNumberTest, TwoConnectionsAtOnceNeverGetTheSameNumber)
{
    auto other = testing_support::anotherConnection(*db);
    auto first = korvel::console::CreateDocumentModule(*db);
    auto second = korvel::console::CreateDocumentModule(*other);
    constexpr int perConsole = 30;
    // Each thread writes only to its own slot, so the arrays need no lock; they are read after
    // both joins.
    std::vector<std::string> taken[2];
    std::string failure[2];
    const auto run = [&](int which, korvel::IDocumentModule *module) {
        try {
            for (int i = 0; i < perConsole; ++i)
                taken[which].push_back(next(*module, "R", encodeDate(2027, 1, 1)));
        } catch (const std::exception &e) {
            // An exception leaving a thread would end the whole program, so its text is kept and
            // checked in the main thread.
            failure[which] = e.what();
        }
    };
    std::thread a(run, 0, first.get());
    std::thread b(run, 1, second.get());
    a.join();
    b.join();
    EXPECT_EQ(failure[0], "");
    EXPECT_EQ(failure[1], "");
    std::set<std::string> distinct(taken[0].begin(), taken[0].end());
    distinct.insert(taken[1].begin(), taken[1].end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(2 * perConsole));
    // Equal padding makes text order the same as number order, so the last entry is the highest.
    // Sixty distinct numbers ending at 0060 also mean that none was left out.
    EXPECT_EQ(*distinct.rbegin(), "R-2027-0060");
}

// A number taken inside a transaction of the caller goes with that transaction.
TEST_P(DocumentNumberTest, ANumberTakenInARolledBackTransactionIsGivenAgain)
{
    auto module = korvel::console::CreateDocumentModule(*db);
    EXPECT_EQ(next(*module, "R", encodeDate(2026, 5, 1)), "R-2026-0001");
    {
        // Nothing commits this transaction, so leaving the block rolls it back together with the
        // counter step to 2. The module works on the same connection and is therefore part of it.
        dataset::Transaction transaction(*db);
        EXPECT_EQ(next(*module, "R", encodeDate(2026, 5, 1)), "R-2026-0002");
    }
    EXPECT_EQ(next(*module, "R", encodeDate(2026, 5, 1)), "R-2026-0002");
}

INSTANTIATE_TEST_SUITE_P(BothEngines, DocumentNumberTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace console_tests
