// Many workstations copying errands into invoices at the same moment, each through the data
// module's copy with the console's document numbering on its own connection: every invoice
// gets a number of its own, the numbers run without a gap, and no invoice stands without all
// its lines; a copy that loses to another on the year's counter row runs again until it is
// written, also in a burst without pauses.

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "modules/ConsoleModules.h"
#include "workstations/Workstations.h"

using namespace dataset;
using namespace transport;

namespace workstations {
namespace {

// Quick users: a pause between two copies. A burst: workstations that copy without a pause,
// all on the same year's counter row, as no desk does.
struct Load {
    int workstations;
    int copiesEach;
    bool pauses;
};
constexpr Load kQuickUsers{16, 5, true};
constexpr Load kBurst{64, 20, false};
constexpr int kErrands = 4;
constexpr int kProductsEach = 3;

class InvoiceCopiesTest : public WorkstationsTest {
protected:
    // Errands 1 to kErrands, each with kProductsEach products; a primary warehouse and currency.
    // The year's document counter does not exist yet: the first copies race to make it.
    void SetUp() override
    {
        WorkstationsTest::SetUp();
        if (IsSkipped())
            return;
        db->execute("INSERT INTO tax (taxid, name, value) VALUES (1, 'PDV', 20)");
        db->execute(
            "INSERT INTO warehouse (warehouseid, name, status) VALUES (1, 'Glavni', 'primary')");
        db->execute("INSERT INTO currency (code, name, status) VALUES ('RSD', 'Dinar', 'primary')");
        for (int p = 1; p <= kProductsEach; ++p)
            db->execute("INSERT INTO product (productid, name, price, taxid) VALUES (" +
                        std::to_string(p) + ", 'Proizvod " + std::to_string(p) + "', 10, 1)");
        for (int e = 1; e <= kErrands; ++e) {
            const std::string id = std::to_string(e);
            db->execute(
                "INSERT INTO transporterrand (transporterrandid, number, transporterranddate, "
                "transportrelation, status, employeeid, vehicleid, partnernumber) VALUES (" +
                id + ", 'PN-" + id + "', '2024-05-20', 'Beograd - Beč', 'a', 1, 1, 'P" + id + "')");
            for (int p = 1; p <= kProductsEach; ++p)
                db->execute("INSERT INTO transporterrandproduct (transporterrandid, productid, "
                            "quantity, price, sort) "
                            "VALUES (" +
                            id + ", " + std::to_string(p) + ", 2, 10, " + std::to_string(p) + ")");
        }
    }

    // Runs the load and checks what the database holds afterwards.
    void copyUnder(const Load &load);
};

// One workstation: its errand (in turn) with its products open, as the editor has them, and
// its copies of it into invoices.
Tally copyErrand(Connection &connection, int w, const Load &load)
{
    Tally tally;
    TTransportDM dm;
    dm.SetZConnection(&connection);
    const std::int64_t errandId = 1 + w % kErrands;
    dm.TransportErrandZQ.setSql(TTransportDM::TransportErrandSQL("WHERE te.transporterrandid = " +
                                                                 std::to_string(errandId)));
    dm.TransportErrandZQ.open();
    Query &products = dm.TransportErrandProductZQ;
    products.setParam("idtransporterrand", Value(errandId));
    products.open();
    products.setSortedFields("sort");
    const korvel::IRef<korvel::IDocumentModule> documents =
        korvel::console::CreateDocumentModule(connection);
    const TDateTime date = dm.TransportErrandZQ.fieldByName("transporterranddate").asDateTime();
    for (int copy = 0; copy < load.copiesEach; ++copy) {
        try {
            tally.keys.push_back(dm.CreateTransportErrandDocument(
                "Putni nalog PN-" + std::to_string(errandId), 0, 1, "RSD",
                [&] { return documents->GetNewDocumentNumber("R", "n", date, 1); }));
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
    const Tally t = runWorkstations(load.workstations,
                                    [&](Connection &c, int w) { return copyErrand(c, w, load); });
    const std::int64_t documents = stored("SELECT COUNT(*) FROM document");
    const std::int64_t sameNumber = duplicates("document", "number");
    // A document without all its lines numbered 1 to kProductsEach, or a line without document.
    const std::int64_t halfWritten =
        stored("SELECT COUNT(*) FROM document AS d WHERE (SELECT COUNT(DISTINCT i.sort) FROM "
               "documentitem AS i "
               "WHERE i.documentid = d.documentid AND i.sort BETWEEN 1 AND " +
               std::to_string(kProductsEach) + ") <> " + std::to_string(kProductsEach) +
               " OR (SELECT COUNT(*) FROM documentitem AS i "
               "WHERE i.documentid = d.documentid) <> " +
               std::to_string(kProductsEach)) +
        orphans("documentitem", "document");
    // Numbers R-2024-0001 up to the count, each once: a copy that was undone gave its number back.
    const std::int64_t lastNumber =
        stored("SELECT lastnumber FROM documentcounter WHERE documenttype = 'R' "
               "AND numberyear = 2024");
    const std::int64_t inSequence =
        stored("SELECT COUNT(DISTINCT number) FROM document WHERE number LIKE 'R-2024-%' "
               "AND CAST(SUBSTRING(number, 8, 4) AS SIGNED) BETWEEN 1 AND " +
               std::to_string(documents));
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
    EXPECT_EQ(inSequence, documents);
    EXPECT_EQ(t.gaveUp, 0);
    EXPECT_EQ(lostDocuments, 0);
    EXPECT_EQ(halfWritten, 0);
}

TEST_P(InvoiceCopiesTest, EveryCopyIsWholeUnderANumberOfItsOwnWithoutGaps)
{
    copyUnder(kQuickUsers);
}

// Every copy that loses to another on the counter row runs again until it is written.
TEST_P(InvoiceCopiesTest, ABurstWithoutPausesGivesUpNoCopy) { copyUnder(kBurst); }

INSTANTIATE_TEST_SUITE_P(Servers, InvoiceCopiesTest,
                         ::testing::ValuesIn(testing_support::allServers()),
                         testing_support::serversName);

} // namespace
} // namespace workstations
