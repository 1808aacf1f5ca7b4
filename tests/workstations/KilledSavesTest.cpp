// A workstation killed (SIGKILL) at a random point of the editor's save of a new errand, again and
// again, on an SQLite file that the workstations share, on the MariaDB server and on the Galera
// cluster: every errand stored holds all its route items and products, and no item or product
// is left without its errand. Each workstation is a process of its own running the real editor
// offscreen; it saves one errand whole, then is killed during its next save, after a random
// part of the time the first one took.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <QApplication>

#include <gtest/gtest.h>

#include "data/TransportDMUnit.h"
#include "dataset/Query.h"
#include "dataset/Statement.h"
#include "editor/TransportErrandDetailUnit.h"
#include "schema/ConsoleSchema.h"
#include "shell/TransportRegistration.h"
#include "support/ScriptedConsoleServices.h"
#include "support/TestDatabases.h"
#include "widgets/Actions.h"
#include "widgets/MessageDialogs.h"

namespace workstations {
namespace {

using testing_support::Servers;

constexpr int kKills = 25;
constexpr int kRows = 20; // route items, and products, of each errand

enum class Target { SQLite, MariaDB, Galera };

const char *nameOf(Target target)
{
    switch (target) {
    case Target::SQLite: return "SQLite";
    case Target::MariaDB: return "MariaDB";
    case Target::Galera: return "Galera";
    }
    return "?";
}

void PrintTo(Target target, std::ostream *os) { *os << nameOf(target); }

// One workstation: new errands with kRows items and products, each saved through the editor's
// Apply. It writes 'b' before each save and 'e' after one that went through ('x' after one that
// did not), and runs until it is killed.
[[noreturn]] void saveUntilKilled(dataset::Connection &connection, int out)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "workstation";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    testing_support::ScriptedConsoleServices services;
    widgets::ScriptedMessageDialogs dialogs;
    transport::GlobalConsole = nullptr;
    transport::TTransportDM dm;
    transport::TransportDM = &dm;
    dm.SetZConnection(&connection);
    dm.LoadOptions();
    dataset::Query &errand = dm.TransportErrandZQ;
    errand.open(); // the query at rest: empty
    for (int serial = 0;; ++serial) {
        errand.append();
        errand.fieldByName("employeeid").setInteger(1);
        errand.fieldByName("vehicleid").setInteger(1);
        errand.fieldByName("vehicle").setString("BG 123-AB");
        errand.fieldByName("transportrelation").setString("Beograd - Beč");
        transport::TTransportErrandDetailForm form;
        dataset::Query &items = dm.TransportErrandItemZQ;
        dataset::Query &products = dm.TransportErrandProductZQ;
        for (int i = 1; i <= kRows; ++i) {
            items.append();
            items.fieldByName("counterstatus").setInteger(1000 + i);
            items.fieldByName("place").setString("Mesto " + std::to_string(i));
            items.fieldByName("starttime").setString("2024-05-20 08:00:00");
            items.fieldByName("endtime").setString("2024-05-20 09:30:00");
            items.post();
            products.append();
            products.fieldByName("productid").setInteger(i);
            products.fieldByName("quantity").setFloat(1);
            products.fieldByName("price").setFloat(2.5);
            products.fieldByName("sort").setInteger(i);
            products.fieldByName("productname").setString("Proizvod " + std::to_string(i));
            products.post();
        }
        (void)!::write(out, "b", 1);
        const bool saved = form.CustomApply->execute() && dialogs.shown.empty();
        (void)!::write(out, saved ? "e" : "x", 1);
        if (!saved)
            std::cerr << "the save failed: " << dialogs.shown.front().text << "\n";
        dialogs.shown.clear();
    }
}

class KilledSavesTest : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override
    {
        if (GetParam() == Target::SQLite) {
            file = testing_support::freshDatabase(dataset::Dialect::SQLite);
        } else {
            servers = testing_support::ServerDatabase::fresh(
                GetParam() == Target::Galera ? Servers::Galera : Servers::MariaDB);
            if (!servers)
                GTEST_SKIP() << "the servers of this test are not configured";
        }
        auto db = connect(0);
        korvel::createConsoleSchema(*db);
        db->execute(
            "INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić')");
        db->execute("INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, "
                    "employeename, vehiclebrandtype, mass, tonnage, volume) VALUES (1, 'y', 'BG', "
                    "'123-AB', 'Z', 'Volvo', 1, 1, 1)");
        for (int i = 1; i <= kRows; ++i)
            db->execute("INSERT INTO product (productid, name, price) VALUES (" +
                        std::to_string(i) + ", 'Proizvod " + std::to_string(i) + "', 2.5)");
        // No SQLite connection of this process may stay open across a fork.
        if (file)
            file->close();
    }

    // A new connection: to the file, or to node n of the servers.
    std::unique_ptr<dataset::Connection> connect(int n)
    {
        return file ? testing_support::anotherConnection(*file) : servers->connect(n);
    }

    std::int64_t stored(const std::string &sql)
    {
        auto db = file ? testing_support::anotherConnection(*file)
                       : servers->connectSynced(servers->nodeCount() - 1);
        dataset::Statement st(*db, sql);
        st.open();
        return st.value(0).asInt();
    }

    std::unique_ptr<dataset::Connection> file;
    std::unique_ptr<testing_support::ServerDatabase> servers;
};

// Reads one byte of the workstation's pipe; 0 when it has closed.
char next(int in)
{
    char c = 0;
    return ::read(in, &c, 1) == 1 ? c : 0;
}

TEST_P(KilledSavesTest, EveryStoredErrandHasAllItsItemsAndProducts)
{
    std::minstd_rand random(std::random_device{}());
    int duringSave = 0;
    int failedSaves = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipe[0]);
            ::alarm(60); // a workstation that hangs dies all the same
            try {
                auto connection = connect(kill);
                saveUntilKilled(*connection, pipe[1]);
            } catch (const std::exception &e) {
                std::cerr << "the workstation stopped: " << e.what() << "\n";
            }
            ::_exit(1);
        }
        ::close(pipe[1]);
        // The first save goes through and tells how long a save takes; the second is killed
        // after a random part of that.
        const char first = next(pipe[0]);
        const auto began = std::chrono::steady_clock::now();
        const char firstEnd = next(pipe[0]);
        const auto took = std::chrono::steady_clock::now() - began;
        const char second = next(pipe[0]);
        if (first == 'b' && firstEnd == 'e' && second == 'b') {
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took);
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<std::int64_t>(0, micros.count())(random)));
        } else {
            ++failedSaves;
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // What it told after the second save began: 'b' last, it was killed in a save.
        char last = 'b';
        for (char c; (c = next(pipe[0])) != 0;) {
            last = c;
            failedSaves += c == 'x';
        }
        duringSave += last == 'b';
        ::close(pipe[0]);
    }

    const std::int64_t errands = stored("SELECT COUNT(*) FROM transporterrand");
    const std::string rows = std::to_string(kRows);
    const std::int64_t incomplete =
        stored("SELECT COUNT(*) FROM transporterrand AS te WHERE "
               "(SELECT COUNT(*) FROM transporterranditem AS i WHERE i.transporterrandid = "
               "te.transporterrandid) <> " +
               rows +
               " OR (SELECT COUNT(*) FROM transporterrandproduct AS p WHERE p.transporterrandid = "
               "te.transporterrandid) <> " +
               rows);
    const std::int64_t orphans =
        stored("SELECT COUNT(*) FROM transporterranditem AS i WHERE NOT EXISTS (SELECT 1 FROM "
               "transporterrand AS te WHERE te.transporterrandid = i.transporterrandid)") +
        stored("SELECT COUNT(*) FROM transporterrandproduct AS p WHERE NOT EXISTS (SELECT 1 FROM "
               "transporterrand AS te WHERE te.transporterrandid = p.transporterrandid)");
    std::ostringstream figures;
    figures << nameOf(GetParam()) << ", " << kKills << " workstations killed in a save of " << kRows
            << " items and " << kRows << " products: killed during a save " << duringSave
            << ", errands stored " << errands << ", without all their rows " << incomplete
            << ", rows without their errand " << orphans;
    std::cout << figures.str() << "\n";
    RecordProperty("figures", figures.str());
    EXPECT_EQ(failedSaves, 0) << "a save that no kill stopped failed";
    EXPECT_GE(errands, kKills) << "each workstation's first save is stored";
    EXPECT_EQ(incomplete, 0);
    EXPECT_EQ(orphans, 0);
}

std::string targetName(const ::testing::TestParamInfo<Target> &param)
{
    return nameOf(param.param);
}

INSTANTIATE_TEST_SUITE_P(Engines, KilledSavesTest,
                         ::testing::Values(Target::SQLite, Target::MariaDB, Target::Galera),
                         targetName);

} // namespace
} // namespace workstations
