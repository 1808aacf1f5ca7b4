#pragma once
// Many workstations on one database, each a process of its own with its own connection and
// data module, started together; each tells in one line what it did. The fixture makes a fresh
// database with the console's schema on the servers of the test (the one MariaDB server, or
// the three nodes of the Galera cluster, the workstations spread over them in turn) and checks
// afterwards what every node holds. On the test hosts (scripts/test-hosts.sh) the servers are
// those of other hosts, 50 ms (give or take 20) away from the workstations' host and back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Connection.h"
#include "host/Interface.h"
#include "host/ModuleIntf.h"
#include "support/TestDatabases.h"
#include "support/TestHosts.h"

namespace workstations {

// The sanitized build runs every workstation several times slower, so that a burst of the usual
// size can meet the time bound of the conflict re-runs by the test's own slowness alone (seen on
// two processors). Its bursts are smaller: its run looks for memory errors, and the other builds
// check the counts at full size.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// What one workstation did, or all of them together.
struct Tally {
    std::int64_t saved = 0;     // operations done
    std::int64_t refused = 0;   // refusals it got past itself (its proposed number taken meanwhile)
    std::int64_t conflicts = 0; // rows it found deleted by another workstation (the Conflict error)
    std::int64_t gaveUp = 0;    // operations that ended in an error
    std::int64_t reruns = 0;    // work its connection ran again after the engine undid it
    std::int64_t savingMicroseconds = 0; // time spent in its saves (SaveClock)
    std::vector<std::int64_t> keys;      // keys of the rows it stored
    std::string error;                   // the first error it did not expect

    Tally &operator+=(const Tally &other);
    // Counts an operation that ended in an error, keeping the first error's text.
    void gaveUpOn(const std::exception &e);
};

// Adds the time from its making to its end to the tally's time spent saving: one lives for the
// length of one save.
class SaveClock {
public:
    explicit SaveClock(Tally &tally) : tally_(tally), start_(std::chrono::steady_clock::now()) {}
    ~SaveClock()
    {
        tally_.savingMicroseconds += std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - start_)
                                         .count();
    }
    SaveClock(const SaveClock &) = delete;
    SaveClock &operator=(const SaveClock &) = delete;

private:
    Tally &tally_;
    std::chrono::steady_clock::time_point start_;
};

// A quick user's pause between two saves of one row: 50 to 150 ms. Saved without pauses by
// workstations on several nodes of a cluster, one row can keep some of them losing every
// commit (see the README).
void pauseBetweenSaves();

// One workstation's copies of an errand into invoices: its data module with the errand and its
// products open, as the editor has them, and the console's document numbering on the
// workstation's connection.
class ErrandCopier {
public:
    ErrandCopier(dataset::Connection &connection, std::int64_t errandId);
    // Copies the errand into a new invoice, as "Kopiraj u Račun" does; answers its key.
    std::int64_t copy();

private:
    transport::TTransportDM dm_;
    korvel::IRef<korvel::IDocumentModule> documents_;
    std::int64_t errandId_;
};

class WorkstationsTest : public ::testing::TestWithParam<testing_support::Servers> {
protected:
    // A fresh database with the console's schema, one driver and one vehicle (id 1 each). On
    // the test hosts, the workstations' link is delayed until the case ends.
    void SetUp() override;
    void TearDown() override;

    // Runs `workstation` for w = 0 .. count-1 at once, each in a process of its own with a
    // connection of its own to node w of the servers, in turn. `meanwhile` runs here once they
    // have started. Answers what they did together, with their connections' re-runs; one that
    // died or hung (more than 120 s) tells an error.
    Tally runWorkstations(int count,
                          const std::function<Tally(dataset::Connection &, int w)> &workstation,
                          const std::function<void()> &meanwhile = {});
    // The answer of a one-value query on every node, after each has applied all commits; the
    // nodes must agree. Answers the first node's value.
    std::int64_t stored(const std::string &sql);
    // How many rows of the table share the column's value with another (those where holds).
    std::int64_t duplicates(const std::string &table, const std::string &column,
                            const std::string &where = "1 = 1");
    // How many rows of the child table name a row of the parent table (by parentid) that is not
    // there.
    std::int64_t orphans(const std::string &child, const std::string &parent);
    // The engine's count of undone transactions over all nodes: deadlocks, and on a cluster
    // commits that failed certification or were aborted by a replicated write. The servers
    // count for all their clients.
    std::int64_t engineRefusals();
    // How many of the keys have no row in the table (by its key column, tableid).
    std::int64_t lost(const std::string &table, const std::vector<std::int64_t> &keys);

    // Errands 1 to `errands` of 20.05.2024, each with `products` products (1 to `products`), a
    // primary warehouse and currency, for invoice copies. The year's document counter does not
    // exist yet: the first copies race to make it.
    void addErrandsToCopy(int errands, int products);
    // Invoices without all their lines numbered 1 to `lines`, and lines without their invoice.
    std::int64_t halfWrittenInvoices(int lines);
    // How many invoice numbers run from R-2024-0001 to the count of invoices, each once.
    std::int64_t invoiceNumbersInSequence();
    // Prints the figures of a run: "<servers>, N workstations x M <what>: saved ..., stored ...",
    // with the time per save; M = 0 leaves "x M" out.
    void report(const std::string &what, int workstations, int each, const Tally &t,
                const std::vector<std::pair<std::string, std::int64_t>> &counted);

    std::unique_ptr<testing_support::ServerDatabase> servers;
    std::unique_ptr<dataset::Connection> db;
    std::unique_ptr<testing_support::TestHosts> hosts; // null off the test hosts
    bool delayed = false;                              // the workstations' link is delayed
};

} // namespace workstations
