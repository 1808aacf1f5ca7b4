// Many workstations in the vehicle register at the same moment, each on the data module's
// vehicle dataset as the register has it: each changes one column of a shared vehicle, column
// by column with the others, and adds vehicles of its own. Every column keeps its last value
// and every added vehicle is stored once.

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "workstations/Workstations.h"

using namespace dataset;
using namespace transport;

namespace workstations {
namespace {

// Eight columns of each of four shared vehicles (ids 11 to 14): one workstation each.
constexpr const char *kColumns[] = {"mass",         "tonnage",       "volume",    "enginepower",
                                    "enginevolume", "chassisnumber", "assurance", "officialowner"};
// The number of columns also sets how many workstations share one vehicle, because vehicleOf
// divides by it and columnOf takes the remainder.
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
constexpr int kVehicles = 4;
// Four vehicles times eight columns gives 32 workstations, so each pair of vehicle and column has
// exactly one writer and its final value is known beforehand.
constexpr int kWorkstations = kVehicles * kColumnCount;
constexpr int kEditsEach = 10;
// The vehicles are added inside the edit loop, in its first rounds, so this must not exceed
// kEditsEach or the expected totals are out of reach.
constexpr int kAddedEach = 2;

// Eight neighbouring workstations share a vehicle: w = 0 to 7 give id 11, w = 8 to 15 give id 12,
// and w = 31 gives id 14.
std::int64_t vehicleOf(int w) { return 11 + w / kColumnCount; }
const char *columnOf(int w) { return kColumns[w % kColumnCount]; }
// Depends on the order of kColumns: its first five names are integer columns and its last three
// are text.
bool numeric(int w) { return w % kColumnCount < 5; }
// Differs for each workstation and edit, so a stored value names its writer: w = 3 and edit = 9
// give "4009". It is also far from the 1 that SetUp puts into the number columns.
std::string valueOf(int w, int edit) { return std::to_string(1000 * (w + 1) + edit); }

class VehicleEditsTest : public WorkstationsTest {
protected:
    void SetUp() override
    {
        WorkstationsTest::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the inserts
        // would go on with db still null.
        if (IsSkipped())
            return;
        // The ids 11 to 14 keep clear of the vehicle with id 1 from the base fixture, and the area
        // 'NS' keeps these rows apart from the 'KG' rows added during the run.
        for (int v = 0; v < kVehicles; ++v)
            db->execute("INSERT INTO vehicle (vehicleid, our, registrationarea, "
                        "registrationnumber, employeename, "
                        "vehiclebrandtype, mass, tonnage, volume) VALUES (" +
                        std::to_string(11 + v) + ", 'y', 'NS', 'NS-" + std::to_string(v) +
                        "', 'Vozač', 'MAN', 1, 1, 1)");
    }
};

// One workstation: kEditsEach changes of its column, a quick user's pause apart, never
// reading the list again, and kAddedEach new vehicles along the way.
Tally editVehicles(Connection &connection, int w)
{
    Tally tally;
    TTransportDM dm;
    dm.SetZConnection(&connection);
    Query &vehicles = dm.VehicleZQ;
    vehicles.open();
    for (int edit = 0; edit < kEditsEach; ++edit) {
        try {
            // The append below leaves the cursor on the added vehicle, so each round has to find
            // the shared one again.
            if (!vehicles.locate("vehicleid", Value(vehicleOf(w))))
                throw std::runtime_error("the shared vehicle is not in the list");
            vehicles.edit();
            Field &field = vehicles.fieldByName(columnOf(w));
            if (numeric(w))
                field.setInteger(std::stoi(valueOf(w, edit)));
            else
                field.setString(valueOf(w, edit));
            vehicles.post();
            ++tally.saved;
        } catch (const std::exception &e) {
            tally.gaveUpOn(e);
            // Drops the refused change, so that the next append or locate does not start from a
            // half-edited row.
            vehicles.cancel();
        }
        pauseBetweenSaves();
        if (edit >= kAddedEach)
            continue;
        try {
            vehicles.append();
            vehicles.fieldByName("registrationarea").setString("KG");
            // Workstation 5 in round 1 writes "W5-1". No two appends share a plate, so a plate
            // found twice means one vehicle was stored twice.
            vehicles.fieldByName("registrationnumber")
                .setString("W" + std::to_string(w) + "-" + std::to_string(edit));
            vehicles.fieldByName("employeename").setString("Vozač " + std::to_string(w));
            vehicles.fieldByName("vehiclebrandtype").setString("Iveco");
            // These three are required fields, as are the four set above; the required "our" is
            // filled in by VehicleZQNewRecord.
            for (const char *column : {"mass", "tonnage", "volume"})
                vehicles.fieldByName(column).setInteger(w + 1);
            vehicles.post();
            ++tally.saved;
            // The key is not set here: it is read back from the posted row, and lost() later looks
            // for it in the table.
            tally.keys.push_back(vehicles.fieldByName("vehicleid").asLargeInt());
        } catch (const DatabaseError &e) {
            tally.gaveUpOn(e);
            vehicles.cancel();
        }
    }
    return tally;
}

TEST_P(VehicleEditsTest, EachColumnKeepsItsLastWriteAndEveryAddedVehicleIsStoredOnce)
{
    // The engine's counters run on from before this test, so only the difference over the run says
    // something.
    const std::int64_t refusalsBefore = engineRefusals();
    const Tally t = runWorkstations(kWorkstations, editVehicles);
    std::int64_t lostEdits = 0;
    // Adds 1 for a workstation whose final value is not in its column. For w = 0 that is '1009' in
    // the mass of vehicle 11.
    for (int w = 0; w < kWorkstations; ++w)
        lostEdits += stored("SELECT COUNT(*) FROM vehicle WHERE vehicleid = " +
                            std::to_string(vehicleOf(w)) + " AND " + columnOf(w) + " = '" +
                            valueOf(w, kEditsEach - 1) + "'") != 1;
    const std::int64_t added = stored("SELECT COUNT(*) FROM vehicle WHERE registrationarea = 'KG'");
    const std::int64_t samePlate =
        duplicates("vehicle", "registrationnumber", "registrationarea = 'KG'");
    // No workstation writes these columns, so all four shared rows must still match what SetUp
    // inserted.
    const std::int64_t untouched =
        stored("SELECT COUNT(*) FROM vehicle WHERE vehicleid BETWEEN 11 AND 14 AND "
               "registrationarea = 'NS' AND employeename = 'Vozač' AND our = 'y'");
    const std::int64_t lostVehicles = lost("vehicle", t.keys);
    report("vehicle edits and " + std::to_string(kAddedEach) + " new vehicles", kWorkstations,
           kEditsEach, t,
           {{"stored new", added},
            {"duplicates", samePlate},
            {"refusals", engineRefusals() - refusalsBefore},
            {"lost edits", lostEdits},
            {"lost vehicles", lostVehicles},
            {"other columns untouched", untouched}});
    // 32 workstations with 10 edits and 2 new vehicles each make 384 saves, 64 of them new
    // vehicles.
    EXPECT_EQ(t.saved, kWorkstations * (kEditsEach + kAddedEach));
    EXPECT_EQ(t.gaveUp, 0);
    EXPECT_EQ(lostEdits, 0);
    EXPECT_EQ(added, kWorkstations * kAddedEach);
    EXPECT_EQ(samePlate, 0);
    EXPECT_EQ(lostVehicles, 0);
    EXPECT_EQ(untouched, kVehicles);
}

INSTANTIATE_TEST_SUITE_P(Servers, VehicleEditsTest,
                         ::testing::ValuesIn(testing_support::allServers()),
                         testing_support::serversName);

} // namespace
} // namespace workstations
