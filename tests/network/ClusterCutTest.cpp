// The Galera cluster on three test hosts, with node 3 cut off from the other two while
// workstations on every node copy errands into invoices. The node left alone refuses, saying
// that it is not in the cluster's primary component, and its workstations try again a moment
// later; those on the other two nodes go on copying. Once the network heals the node rejoins,
// its workstations' next try succeeds, and the three nodes hold the same invoices: every copy
// reported done, each whole under a number of its own, none lost, none twice.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "dataset/Statement.h"
#include "workstations/Workstations.h"

namespace workstations {
namespace {

constexpr int kWorkstations = 9; // three on each node; w % 3 == 2 on node 3
constexpr int kErrands = 4;
constexpr int kProductsEach = 3;
// What the lone node's refusal says.
constexpr const char *kNotPrimary = "nije u primarnoj komponenti";

bool onLoneNode(int w) { return w % 3 == 2; }

// What the test tells the workstations, and they it, through files of a folder of the case's
// own. Phases: "copy" (everyone copies), "hold" (node 3's workstations finish the copy in hand
// and hold still, so that the cut crosses no commit of theirs: a commit cut off from its answer
// is the save whose answer was lost, which this case leaves out), "cut" (they copy through the
// cut), "stop" (everyone ends).
class Board {
public:
    Board()
        : folder_(std::filesystem::temp_directory_path() /
                  ("korvel-cluster-cut-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder_);
        setPhase("copy");
    }
    ~Board() { std::filesystem::remove_all(folder_); }

    void setPhase(const std::string &phase)
    {
        // Written beside and renamed, so that a reader sees one phase or the next, whole.
        std::ofstream(folder_ / "phase.new") << phase;
        std::filesystem::rename(folder_ / "phase.new", folder_ / "phase");
    }
    std::string phase() const
    {
        std::string phase;
        std::ifstream(folder_ / "phase") >> phase;
        return phase;
    }
    // A workstation's mark (held, refused, back), with a text.
    void mark(const std::string &what, int w, const std::string &text = {}) const
    {
        std::ofstream(folder_ / (what + "." + std::to_string(w))) << text;
    }
    bool marked(const std::string &what, int w) const
    {
        return std::filesystem::exists(folder_ / (what + "." + std::to_string(w)));
    }
    std::string markText(const std::string &what, int w) const
    {
        std::ifstream in(folder_ / (what + "." + std::to_string(w)));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Waits until every workstation of the lone node has the mark; false after a minute.
    bool waitForLoneNode(const std::string &what) const
    {
        for (int waits = 0; waits < 600; ++waits) {
            bool all = true;
            for (int w = 0; w < kWorkstations; ++w)
                all = all && (!onLoneNode(w) || marked(what, w));
            if (all)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    std::filesystem::path folder_;
};

class ClusterCutTest : public WorkstationsTest {
protected:
    void SetUp() override
    {
        WorkstationsTest::SetUp();
        if (IsSkipped())
            return;
        if (!hosts)
            GTEST_SKIP() << "not on the test hosts (scripts/test-hosts.sh)";
        // Without the delay: under it the copies of three nodes lose the document counter to
        // each other often enough to give up now and then (InvoiceCopiesTest), which would hide
        // what the cut does.
        hosts->undelay("ws");
        delayed = false;
        addErrandsToCopy(kErrands, kProductsEach);
    }

    void TearDown() override
    {
        if (hosts)
            hosts->heal();
        WorkstationsTest::TearDown();
    }

    // A status of the node as it reports it (a connection of its own, made each time).
    std::string status(int node, const std::string &name)
    {
        auto c = servers->connect(node);
        dataset::Statement st(*c, "SHOW STATUS LIKE '" + name + "'");
        st.open();
        return st.eof() ? std::string() : st.value(1).asText();
    }
    // Waits until the node reports the status; false after a minute.
    bool waitForStatus(int node, const std::string &name, const std::string &value)
    {
        for (int waits = 0; waits < 600; ++waits) {
            if (status(node, name) == value)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::int64_t invoicesOnNode1()
    {
        auto c = servers->connect(0);
        dataset::Statement st(*c, "SELECT COUNT(*) FROM document");
        st.open();
        return st.value(0).asInt();
    }

    Board board;
};

// What the lone node's workstations may be told while it is cut off and rejoins: that it is
// alone; that it did not answer in time (a commit already on its way when the node found itself
// alone waits for the statement's timeout); that another node's writes won (as the node catches
// up on rejoining).
bool expectedOnTheLoneNode(const std::string &message)
{
    return message.find(kNotPrimary) != std::string::npos ||
           message.find(dataset::engineCauseMessage(dataset::EngineCause::Timeout)) !=
               std::string::npos ||
           message.find(dataset::engineCauseMessage(dataset::EngineCause::LockWait)) !=
               std::string::npos;
}

// A user's pace at the desk, 0.5 to 1.5 s between two copies: copies without pause from two
// nodes would keep the third node's losing the document counter (see the README).
void pauseAtTheDesk()
{
    static std::minstd_rand random(static_cast<unsigned>(::getpid()));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 1500)(random)));
}

// One workstation: copies of its errand (in turn) until the test says stop. On the lone node a
// refused copy is tried again a moment later, as its user would; the first refusal saying that
// the node is alone is marked for the test.
Tally copyThroughTheCut(dataset::Connection &connection, int w, const Board &board)
{
    Tally tally;
    ErrandCopier copier(connection, 1 + w % kErrands);
    for (std::string phase; (phase = board.phase()) != "stop";) {
        if (onLoneNode(w) && phase == "hold") {
            board.mark("held", w);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        try {
            const SaveClock clock(tally);
            tally.keys.push_back(copier.copy());
            ++tally.saved;
            if (tally.refused > 0)
                board.mark("back", w);
        } catch (const dataset::DatabaseError &e) {
            if (!onLoneNode(w) || phase != "cut" || !expectedOnTheLoneNode(e.message())) {
                tally.gaveUpOn(e);
                return tally;
            }
            ++tally.refused;
            if (e.message().find(kNotPrimary) != std::string::npos && !board.marked("refused", w))
                board.mark("refused", w, e.message());
        }
        pauseAtTheDesk();
    }
    return tally;
}

TEST_P(ClusterCutTest, TheLoneNodeRefusesTheOthersGoOnAndAfterTheHealAllAgreeWithNothingLost)
{
    std::int64_t atCut = 0, beforeHeal = 0;
    bool held = false, alone = false, refused = false, synced = false, back = false;
    const auto cutAndHeal = [&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        board.setPhase("hold");
        held = board.waitForLoneNode("held");
        hosts->cut("node3", {"node1", "node2"});
        board.setPhase("cut");
        // Node 3 finds itself alone once it has not heard of the others for a while (Galera's
        // evs.suspect_timeout); nodes 1 and 2 go on as the primary component.
        alone = waitForStatus(2, "wsrep_cluster_status", "non-Primary") &&
                waitForStatus(0, "wsrep_cluster_size", "2");
        atCut = invoicesOnNode1();
        refused = board.waitForLoneNode("refused");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        beforeHeal = invoicesOnNode1();
        hosts->heal();
        synced = waitForStatus(2, "wsrep_local_state_comment", "Synced");
        back = board.waitForLoneNode("back");
        board.setPhase("stop");
    };
    const Tally t = runWorkstations(
        kWorkstations,
        [this](dataset::Connection &connection, int w) {
            return copyThroughTheCut(connection, w, board);
        },
        cutAndHeal);
    EXPECT_TRUE(held) << "node 3's workstations held still for the cut";
    EXPECT_TRUE(alone) << "node 3 found itself alone, nodes 1 and 2 a cluster of two";
    EXPECT_TRUE(refused) << "every workstation on node 3 was told that the node is alone";
    EXPECT_TRUE(synced) << "node 3 rejoined";
    EXPECT_TRUE(back) << "every workstation on node 3 copied again";
    EXPECT_GT(beforeHeal, atCut) << "nodes 1 and 2 went on copying while node 3 was cut off";
    if (refused)
        std::cout << "What node 3's workstations read: " << board.markText("refused", 2) << "\n";

    const std::int64_t documents = stored("SELECT COUNT(*) FROM document");
    const std::int64_t sameNumber = duplicates("document", "number");
    const std::int64_t halfWritten = halfWrittenInvoices(kProductsEach);
    const std::int64_t lostDocuments = lost("document", t.keys);
    report("copying invoices through a cut of node 3", kWorkstations, 0, t,
           {{"tried", t.saved + t.refused},
            {"refused by the lone node", t.refused},
            {"stored", documents},
            {"duplicates", sameNumber},
            {"lost", lostDocuments},
            {"half-written", halfWritten}});
    EXPECT_GT(t.refused, 0);
    EXPECT_EQ(documents, t.saved) << "every copy reported done is stored, and no other";
    EXPECT_EQ(sameNumber, 0);
    EXPECT_EQ(invoiceNumbersInSequence(), documents);
    EXPECT_EQ(t.gaveUp, 0);
    EXPECT_EQ(lostDocuments, 0);
    EXPECT_EQ(halfWritten, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ClusterCutTest,
                         ::testing::Values(testing_support::Servers::Galera),
                         testing_support::serversName);

} // namespace
} // namespace workstations
