#pragma once
// Many workstations on one database, each a process of its own with its own connection and
// data module, started together; each tells in one line what it did. The fixture makes a fresh
// database with the console's schema on the servers of the test (the one MariaDB server, or
// the three nodes of the Galera cluster, the workstations spread over them in turn) and checks
// afterwards what every node holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataset/Connection.h"
#include "support/TestDatabases.h"

namespace workstations {

// What one workstation did, or all of them together.
struct Tally {
    std::int64_t saved = 0;     // operations done
    std::int64_t refused = 0;   // refusals it got past itself (its proposed number taken meanwhile)
    std::int64_t conflicts = 0; // rows it found deleted by another workstation (the Conflict error)
    std::int64_t gaveUp = 0;    // operations that ended in an error
    std::int64_t reruns = 0;    // work its connection ran again after the engine undid it
    std::vector<std::int64_t> keys; // keys of the rows it stored
    std::string error;              // the first error it did not expect

    Tally &operator+=(const Tally &other);
    // Counts an operation that ended in an error, keeping the first error's text.
    void gaveUpOn(const std::exception &e);
};

// A quick user's pause between two saves of one row: 50 to 150 ms. Saved without pauses by
// workstations on several nodes of a cluster, one row can keep some of them losing every
// commit (see the README).
void pauseBetweenSaves();

class WorkstationsTest : public ::testing::TestWithParam<testing_support::Servers> {
protected:
    // A fresh database with the console's schema, one driver and one vehicle (id 1 each).
    void SetUp() override;

    // Runs `workstation` for w = 0 .. count-1 at once, each in a process of its own with a
    // connection of its own to node w of the servers, in turn. Answers what they did together,
    // with their connections' re-runs; one that died or hung (more than 120 s) tells an error.
    Tally runWorkstations(int count,
                          const std::function<Tally(dataset::Connection &, int w)> &workstation);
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
    // Prints the figures of a run: "<servers>, N workstations x M <what>: saved ..., stored ...".
    void report(const std::string &what, int workstations, int each, const Tally &t,
                const std::vector<std::pair<std::string, std::int64_t>> &counted);

    std::unique_ptr<testing_support::ServerDatabase> servers;
    std::unique_ptr<dataset::Connection> db;
};

} // namespace workstations
