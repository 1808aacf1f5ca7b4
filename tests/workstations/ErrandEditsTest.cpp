// Many workstations editing one errand at the same moment, each from the copy it read at the
// start: a post writes only the columns it changed, found by the key, so every workstation's
// column keeps its last value, the later of two writers of one column wins, and a row that
// another workstation deleted meanwhile is reported as the Conflict error, with the typed
// value kept in the row.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "dataset/Statement.h"
#include "widgets/MessageDialogs.h"
#include "workstations/Workstations.h"

using namespace dataset;
using namespace transport;

namespace workstations {
namespace {

// One column of the errand per workstation.
constexpr const char *kColumns[] = {"contactperson",
                                    "partnernumber",
                                    "transportercontactperson",
                                    "transporter2contactperson",
                                    "exportcustoms",
                                    "importcustoms",
                                    "bordercrossing",
                                    "goods",
                                    "quantity",
                                    "weight",
                                    "price",
                                    "transporterprice",
                                    "transporter2price",
                                    "payment",
                                    "comment",
                                    "transportrelation"};
constexpr int kWorkstations = static_cast<int>(std::size(kColumns));
constexpr int kEditsEach = 10;
constexpr std::int64_t kErrand = 10, kDeleted = 20;

std::string valueOf(int w, int edit)
{
    return "w" + std::to_string(w) + "-" + std::to_string(edit);
}
std::string turnOf(int w) { return w < 0 ? std::string("start") : "after " + std::to_string(w); }

class ErrandEditsTest : public WorkstationsTest {
protected:
    void SetUp() override
    {
        WorkstationsTest::SetUp();
        if (IsSkipped())
            return;
        for (const std::int64_t id : {kErrand, kDeleted}) {
            const std::string key = std::to_string(id);
            db->execute(
                "INSERT INTO transporterrand (transporterrandid, number, transporterranddate, "
                "transportrelation, status, employeeid, vehicleid, description) VALUES (" +
                key + ", 'PN-" + key + "', '2024-05-20', 'Beograd - Beč', 'a', 1, 1, 'start')");
            for (const char *place : {"Beograd", "Beč"})
                db->execute(
                    "INSERT INTO transporterranditem (counterstatus, place, starttime, endtime, "
                    "transporterrandid) VALUES (1, '" +
                    std::string(place) + "', '2024-05-20 06:00:00', '2024-05-20 12:00:00', " + key +
                    ")");
        }
    }
};

// The data module of a workstation with the one errand in its errand dataset.
void openErrand(TTransportDM &dm, Connection &connection, std::int64_t id)
{
    dm.SetZConnection(&connection);
    dm.TransportErrandZQ.setSql(
        TTransportDM::TransportErrandSQL("WHERE te.transporterrandid = " + std::to_string(id)));
    dm.TransportErrandZQ.open();
}

// Waits (a bounded time) until the one-value query answers `expected` on the connection.
bool waitUntil(Connection &connection, const std::string &sql, const std::string &expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        Statement st(connection, sql);
        st.open();
        if (!st.eof() && st.value(0).asText() == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void post(Query &errand, const char *column, const std::string &value)
{
    errand.edit();
    errand.fieldByName(column).setString(value);
    errand.post();
}

// Workstation w edits its column kEditsEach times, a quick user's pause apart, never reading
// the errand again; then, in the order of w, each writes the description once, over the copy
// it read at the start.
Tally editOneErrand(Connection &connection, int w)
{
    Tally tally;
    TTransportDM dm;
    openErrand(dm, connection, kErrand);
    Query &errand = dm.TransportErrandZQ;
    for (int edit = 0; edit < kEditsEach; ++edit) {
        try {
            post(errand, kColumns[w], valueOf(w, edit));
            ++tally.saved;
        } catch (const DatabaseError &e) {
            tally.gaveUpOn(e);
            errand.cancel();
        }
        pauseBetweenSaves();
    }
    if (!waitUntil(connection,
                   "SELECT description FROM transporterrand WHERE transporterrandid = 10",
                   turnOf(w - 1))) {
        tally.gaveUpOn(
            std::runtime_error("the turn of workstation " + std::to_string(w) + " never came"));
        return tally;
    }
    post(errand, "description", turnOf(w));
    ++tally.saved;
    return tally;
}

TEST_P(ErrandEditsTest, EachColumnKeepsItsLastWriteAndTheLaterWriterWins)
{
    const Tally t = runWorkstations(kWorkstations, editOneErrand);
    // A column whose last value is not its workstation's last write is a lost update.
    std::int64_t lostEdits = 0;
    for (int w = 0; w < kWorkstations; ++w)
        lostEdits +=
            stored("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = 10 AND " +
                   std::string(kColumns[w]) + " = '" + valueOf(w, kEditsEach - 1) + "'") != 1;
    const std::int64_t laterWon =
        stored("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = 10 AND "
               "description = '" +
               turnOf(kWorkstations - 1) + "'");
    const std::int64_t untouched =
        stored("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = 10 AND "
               "number = 'PN-10' AND status = 'a' AND vehicleid = 1");
    report("edits of one errand", kWorkstations, kEditsEach + 1, t,
           {{"columns with their last write", kWorkstations - lostEdits},
            {"lost", lostEdits},
            {"later writer won", laterWon},
            {"other columns untouched", untouched}});
    EXPECT_EQ(t.saved, kWorkstations * (kEditsEach + 1));
    EXPECT_EQ(t.gaveUp, 0);
    EXPECT_EQ(lostEdits, 0);
    EXPECT_EQ(laterWon, 1);
    EXPECT_EQ(untouched, 1);
}

// Workstation 0 deletes the errand once every other one has saved an edit of it; the others
// edit it, a quick user's pause apart, until their post finds it gone.
Tally editDeletedErrand(Connection &connection, int w)
{
    Tally tally;
    TTransportDM dm;
    openErrand(dm, connection, kDeleted);
    Query &errand = dm.TransportErrandZQ;
    if (w == 0) {
        std::string edited = "0";
        for (int other = 1; other < kWorkstations; ++other)
            edited += std::string(" + (") + kColumns[other] + " LIKE 'w%')";
        if (!waitUntil(connection,
                       "SELECT " + edited + " FROM transporterrand WHERE transporterrandid = 20",
                       std::to_string(kWorkstations - 1))) {
            tally.gaveUpOn(std::runtime_error("the others never edited the errand"));
            return tally;
        }
        widgets::ScriptedMessageDialogs dialogs;
        dialogs.answer(widgets::MsgResult::Yes); // the user confirms the deletion
        errand.deleteRecord();
        ++tally.saved;
        return tally;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int edit = 0; std::chrono::steady_clock::now() < deadline; ++edit) {
        const std::string typed = valueOf(w, edit);
        try {
            post(errand, kColumns[w], typed);
            ++tally.saved;
            pauseBetweenSaves();
        } catch (const DatabaseError &e) {
            const bool kept = errand.state() == DataSetState::Edit &&
                              errand.fieldByName(kColumns[w]).asString() == typed;
            if (e.category() != ErrorCategory::Conflict || !kept)
                tally.gaveUpOn(e);
            else
                ++tally.conflicts;
            return tally;
        }
    }
    tally.gaveUpOn(std::runtime_error("the errand was never reported deleted"));
    return tally;
}

TEST_P(ErrandEditsTest, ARowDeletedMeanwhileIsReportedAsAConflictAndKeepsTheInput)
{
    const Tally t = runWorkstations(kWorkstations, editDeletedErrand);
    const std::int64_t left =
        stored("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = 20") +
        stored("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 20");
    const std::int64_t other =
        stored("SELECT COUNT(*) FROM transporterrand WHERE transporterrandid = 10 AND "
               "description = 'start'");
    report("edits of an errand deleted meanwhile", kWorkstations, 1, t,
           {{"reported deleted", t.conflicts},
            {"rows left of it", left},
            {"other errand untouched", other}});
    EXPECT_EQ(t.conflicts, kWorkstations - 1);
    EXPECT_EQ(t.gaveUp, 0);
    EXPECT_EQ(left, 0) << "neither the errand nor its items come back";
    EXPECT_EQ(other, 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, ErrandEditsTest,
                         ::testing::ValuesIn(testing_support::allServers()),
                         testing_support::serversName);

} // namespace
} // namespace workstations
