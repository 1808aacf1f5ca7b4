// Many workstations saving new errands of one date, each with the number proposed for it, at
// the same moment, as the editor's save does: in one transaction, the errand row through the
// data module's save of a new errand, then its route items. Every save is stored under a number of
// its own, with its items, and none gives up.

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "workstations/Workstations.h"

using namespace dataset;
using namespace transport;

namespace workstations {
namespace {

constexpr int kWorkstations = 32;
// On the test hosts each save costs some ten round trips of 50 ms, and the saves of one number
// wait for each other: fewer each there.
constexpr int kErrandsEach = kSanitizedBuild ? 8 : 25, kErrandsEachOnTestHosts = 3;
constexpr int kItemsEach = 2;

using NewErrandsTest = WorkstationsTest;

// One workstation: saves `count` new errands of one date with kItemsEach items each.
// Refused are the posts of a new row that gave way to the next free number.
Tally saveNewErrands(Connection &connection, int count)
{
    Tally tally;
    TTransportDM dm;
    dm.SetZConnection(&connection);
    dm.LoadOptions();
    Query &errand = dm.TransportErrandZQ;
    Query &items = dm.TransportErrandItemZQ;
    const DataSetEvent rule = errand.beforePost;
    errand.beforePost = [&](Query &q) {
        tally.refused +=
            q.state() == DataSetState::Insert; // every insert; the saves come off below
        rule(q);
    };
    errand.open();
    const TDateTime date = encodeDate(2024, 5, 20);
    for (int i = 0; i < count; ++i) {
        errand.append();
        errand.fieldByName("transporterranddate").setDateTime(date);
        errand.fieldByName("transportrelation").setString("Beograd - Beč");
        errand.fieldByName("employeeid").setInteger(1);
        errand.fieldByName("vehicleid").setInteger(1);
        errand.fieldByName("vehicle").setString("BG 123-AB");
        const std::string proposal = dm.GetTransportErrandNum(date);
        errand.fieldByName("number").setString(proposal);
        // The editor opens the items of the new errand and they are entered before the save.
        items.close();
        items.setParam("IDTransportErrand", Value(std::int64_t{-1}));
        items.open();
        for (int n = 0; n < kItemsEach; ++n) {
            items.append();
            items.fieldByName("counterstatus").setInteger(1000 + n);
            items.fieldByName("place").setString(n == 0 ? "Beograd" : "Beč");
            items.fieldByName("starttime").setDateTime(date + 0.25);
            items.fieldByName("endtime").setDateTime(date + 0.5);
            items.post();
        }
        try {
            // The save, in one transaction: the errand row takes its key, then the unlinked
            // items get it and are written.
            const SaveClock clock(tally);
            runTransaction(connection, [&](Transaction &) {
                dm.PostNewTransportErrand(proposal);
                errand.edit();
                errand.fieldByName("transporterrandid").setInteger(dm.GetLastInsertID());
                errand.post();
                Field &link = items.fieldByName("transporterrandid");
                for (items.first(); !items.eof(); items.next()) {
                    items.edit();
                    link.setInteger(errand.fieldByName("transporterrandid").asLargeInt());
                    items.post();
                }
                items.applyUpdates();
            });
            ++tally.saved;
            tally.keys.push_back(errand.fieldByName("transporterrandid").asLargeInt());
        } catch (const DatabaseError &e) {
            tally.gaveUpOn(e);
            errand.cancel();
            items.cancelUpdates();
        }
    }
    tally.refused -= tally.saved;
    return tally;
}

TEST_P(NewErrandsTest, SavedAtOnceEveryErrandIsStoredUnderItsOwnNumberWithItsItems)
{
    const std::int64_t refusalsBefore = engineRefusals();
    const int each = hosts ? kErrandsEachOnTestHosts : kErrandsEach;
    const Tally t = runWorkstations(kWorkstations, [each](Connection &connection, int) {
        return saveNewErrands(connection, each);
    });
    const std::int64_t rows = stored("SELECT COUNT(*) FROM transporterrand");
    const std::int64_t sameNumber = duplicates("transporterrand", "number");
    // An errand without both its items, or an item without its errand.
    const std::int64_t halfWritten =
        stored("SELECT COUNT(*) FROM transporterrand AS te WHERE (SELECT COUNT(*) FROM "
               "transporterranditem AS i "
               "WHERE i.transporterrandid = te.transporterrandid) <> " +
               std::to_string(kItemsEach)) +
        orphans("transporterranditem", "transporterrand");
    const std::int64_t lostErrands = lost("transporterrand", t.keys);
    report("new errands with " + std::to_string(kItemsEach) + " items", kWorkstations, each, t,
           {{"stored", rows},
            {"duplicates", sameNumber},
            {"refusals", engineRefusals() - refusalsBefore},
            {"numbers taken meanwhile", t.refused},
            {"lost", lostErrands},
            {"half-written", halfWritten}});
    EXPECT_EQ(t.saved, kWorkstations * each);
    EXPECT_EQ(rows, t.saved);
    EXPECT_EQ(sameNumber, 0);
    EXPECT_EQ(t.gaveUp, 0);
    EXPECT_EQ(lostErrands, 0);
    EXPECT_EQ(halfWritten, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, NewErrandsTest,
                         ::testing::ValuesIn(testing_support::allServers()),
                         testing_support::serversName);

} // namespace
} // namespace workstations
