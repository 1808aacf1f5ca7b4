// Many workstations copying errands into invoices at the same moment, each through the data
// module's copy with the console's document numbering on its own connection: every invoice
// gets a number of its own, the numbers run without a gap, and no invoice stands without all
// its lines; a copy that loses to another on the year's counter row runs again until it is
// written, also in a burst without pauses.

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "workstations/Workstations.h"

using namespace dataset;

namespace workstations {
namespace {

// Quick users: a pause between two copies. A burst: workstations that copy without a pause,
// all on the same year's counter row, as no desk does.
struct Load {
    int workstations;
    int copiesEach;
    bool pauses;
};
constexpr Load kQuickUsers{32, 5, true};
// On the test hosts a copy costs some twenty round trips of 50 ms, and the copies wait for
// each other's document number: fewer each there.
constexpr Load kQuickUsersOnTestHosts{32, 2, true};
constexpr Load kBurst{64, kSanitizedBuild ? 6 : 20, false};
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

    // Runs the load and checks what the database holds afterwards.
    void copyUnder(const Load &load);
};

// One workstation: its errand (in turn) with its products open, as the editor has them, and
// its copies of it into invoices.
Tally copyErrand(Connection &connection, int w, const Load &load)
{
    Tally tally;
    ErrandCopier copier(connection, 1 + w % kErrands);
    for (int copy = 0; copy < load.copiesEach; ++copy) {
        try {
            const SaveClock clock(tally);
            tally.keys.push_back(copier.copy());
            ++tally.saved;
        } catch (const DatabaseError &e) {
            tally.gaveUpOn(e);
        }
        if (load.pauses)
            pauseBetweenSaves();
    }
    return tally;
}

void InvoiceCopiesTest::copyUnder(const Load &load)
{
    const std::int64_t refusalsBefore = engineRefusals();
    const Tally t = runWorkstations(load.workstations, [&load](Connection &connection, int w) {
        return copyErrand(connection, w, load);
    });
    const std::int64_t documents = stored("SELECT COUNT(*) FROM document");
    const std::int64_t sameNumber = duplicates("document", "number");
    const std::int64_t halfWritten = halfWrittenInvoices(kProductsEach);
    // Numbers R-2024-0001 up to the count, each once: a copy that was undone gave its number back.
    const std::int64_t lastNumber =
        stored("SELECT lastnumber FROM documentcounter WHERE documenttype = 'R' "
               "AND numberyear = 2024");
    const std::int64_t lostDocuments = lost("document", t.keys);
    report(load.pauses ? "invoice copies" : "invoice copies without pauses", load.workstations,
           load.copiesEach, t,
           {{"stored", documents},
            {"duplicates", sameNumber},
            {"refusals", engineRefusals() - refusalsBefore},
            {"last number", lastNumber},
            {"lost", lostDocuments},
            {"half-written", halfWritten}});
    EXPECT_EQ(t.saved, load.workstations * load.copiesEach);
    EXPECT_EQ(documents, t.saved);
    EXPECT_EQ(sameNumber, 0);
    EXPECT_EQ(lastNumber, documents);
    EXPECT_EQ(invoiceNumbersInSequence(), documents);
    EXPECT_EQ(t.gaveUp, 0);
    EXPECT_EQ(lostDocuments, 0);
    EXPECT_EQ(halfWritten, 0);
}

TEST_P(InvoiceCopiesTest, EveryCopyIsWholeUnderANumberOfItsOwnWithoutGaps)
{
    copyUnder(hosts ? kQuickUsersOnTestHosts : kQuickUsers);
}

// Every copy that loses to another on the counter row runs again until it is written.
TEST_P(InvoiceCopiesTest, ABurstWithoutPausesGivesUpNoCopy)
{
    if (hosts)
        GTEST_SKIP() << "a burst across the test hosts' delay is the quick users' test there";
    copyUnder(kBurst);
}

INSTANTIATE_TEST_SUITE_P(Servers, InvoiceCopiesTest,
                         ::testing::ValuesIn(testing_support::allServers()),
                         testing_support::serversName);

} // namespace
} // namespace workstations
