// Many workstations copying errands into invoices at the same moment, each through the data
// module's copy with the console's document numbering on its own connection: every invoice
// gets a number of its own, the numbers run without a gap, and no invoice stands without all
// its lines.

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "workstations/Workstations.h"

using namespace dataset;

namespace workstations {
namespace {

constexpr int kWorkstations = 32;
// On the test hosts a copy costs some twenty round trips of 50 ms, and the copies wait for
// each other's document number: fewer each there.
constexpr int kCopiesEach = 5, kCopiesEachOnTestHosts = 2;
constexpr int kErrands = 4;
constexpr int kProductsEach = 3;

class InvoiceCopiesTest : public WorkstationsTest {
protected:
    void SetUp() override
    {
        WorkstationsTest::SetUp();
        if (!IsSkipped())
            addErrandsToCopy(kErrands, kProductsEach);
    }
};

// One workstation: its errand (in turn) with its products open, as the editor has them, and
// `count` copies of it into invoices, a quick user's pause apart.
Tally copyErrand(Connection &connection, int w, int count)
{
    Tally tally;
    ErrandCopier copier(connection, 1 + w % kErrands);
    for (int copy = 0; copy < count; ++copy) {
        try {
            const SaveClock clock(tally);
            tally.keys.push_back(copier.copy());
            ++tally.saved;
        } catch (const DatabaseError &e) {
            tally.gaveUpOn(e);
        }
        pauseBetweenSaves();
    }
    return tally;
}

TEST_P(InvoiceCopiesTest, EveryCopyIsWholeUnderANumberOfItsOwnWithoutGaps)
{
    const std::int64_t refusalsBefore = engineRefusals();
    const int each = hosts ? kCopiesEachOnTestHosts : kCopiesEach;
    const Tally t = runWorkstations(kWorkstations, [each](Connection &connection, int w) {
        return copyErrand(connection, w, each);
    });
    const std::int64_t documents = stored("SELECT COUNT(*) FROM document");
    const std::int64_t sameNumber = duplicates("document", "number");
    const std::int64_t halfWritten = halfWrittenInvoices(kProductsEach);
    // Numbers R-2024-0001 up to the count, each once: a copy that was undone gave its number back.
    const std::int64_t lastNumber =
        stored("SELECT lastnumber FROM documentcounter WHERE documenttype = 'R' "
               "AND numberyear = 2024");
    const std::int64_t lostDocuments = lost("document", t.keys);
    report("invoice copies", kWorkstations, each, t,
           {{"stored", documents},
            {"duplicates", sameNumber},
            {"refusals", engineRefusals() - refusalsBefore},
            {"last number", lastNumber},
            {"lost", lostDocuments},
            {"half-written", halfWritten}});
    EXPECT_EQ(t.saved, kWorkstations * each);
    EXPECT_EQ(documents, t.saved);
    EXPECT_EQ(sameNumber, 0);
    EXPECT_EQ(lastNumber, documents);
    EXPECT_EQ(invoiceNumbersInSequence(), documents);
    EXPECT_EQ(t.gaveUp, 0);
    EXPECT_EQ(lostDocuments, 0);
    EXPECT_EQ(halfWritten, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, InvoiceCopiesTest,
                         ::testing::ValuesIn(testing_support::allServers()),
                         testing_support::serversName);

} // namespace
} // namespace workstations
