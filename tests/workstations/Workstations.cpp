/*
 * Runs the load of a test as forked processes and checks the database afterwards. runWorkstations
 * releases its children together, and each sends its Tally back through a pipe as one line of
 * text, which the parent parses and sums. The fixture's SetUp must have made the database first,
 * since the children and the counting methods connect through it. Those methods then query the
 * nodes for rows that are duplicated, lost or incomplete, and report prints the figures and fails
 * the test on an unexpected error.
 */
#include "workstations/Workstations.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "dataset/MariaDb.h"
#include "dataset/Statement.h"
#include "modules/ConsoleModules.h"
#include "schema/ConsoleSchema.h"
#include "shell/TransportRegistration.h"

namespace workstations {
namespace {

// The limit covers the wait at the start line too, as the alarm is set before it.
constexpr unsigned kWorkstationSeconds = 120;

// One line: the counts, the keys, and after a tab the error (its line ends folded into blanks).
std::string toLine(const Tally &t)
{
    std::ostringstream out;
    // fromLine reads these numbers in the same order, so a new field has to be added in both. The
    // key count comes before the keys to tell the reader how many follow: keys 7 and 9 end the
    // line as "2 7 9".
    out << t.saved << ' ' << t.refused << ' ' << t.conflicts << ' ' << t.gaveUp << ' ' << t.reruns
        << ' ' << t.savingMicroseconds << ' ' << t.keys.size();
    for (const std::int64_t key : t.keys)
        out << ' ' << key;
    std::string error = t.error.substr(0, 1000);
    // fromLine ends the error at the first newline, so one inside the message would cut it short.
    std::replace(error.begin(), error.end(), '\n', ' ');
    out << '\t' << error << '\n';
    return out.str();
}

// Reverses toLine. A child that died before answering leaves an empty line; the first read then
// fails and the error text set here is what makes the test fail in report.
Tally fromLine(const std::string &line)
{
    Tally t;
    std::istringstream in(line.substr(0, line.find('\t')));
    std::size_t keys = 0;
    if (!(in >> t.saved >> t.refused >> t.conflicts >> t.gaveUp >> t.reruns >>
          t.savingMicroseconds >> keys)) {
        t.error = "the workstation ended without telling what it did";
        return t;
    }
    t.keys.resize(keys);
    for (std::int64_t &key : t.keys)
        in >> key;
    // Without a newline the length comes out larger than the rest of the line, and substr takes
    // what there is.
    if (const auto tab = line.find('\t'); tab != std::string::npos)
        t.error = line.substr(tab + 1, line.find('\n', tab) - tab - 1);
    return t;
}

// A write to a pipe may take only part of the text, so it goes on from where the last one stopped.
// On an error it gives up silently, and the parent gets a shortened line.
void writeAll(int fd, const std::string &text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

// Adds the counts and appends the keys, but keeps the first error only. As the parent adds in
// workstation order, that is the error of the lowest workstation that had one, not the earliest in
// time.
Tally &Tally::operator+=(const Tally &other)
{
    saved += other.saved;
    refused += other.refused;
    conflicts += other.conflicts;
    gaveUp += other.gaveUp;
    reruns += other.reruns;
    savingMicroseconds += other.savingMicroseconds;
    keys.insert(keys.end(), other.keys.begin(), other.keys.end());
    if (error.empty())
        error = other.error;
    return *this;
}

void Tally::gaveUpOn(const std::exception &e)
{
    ++gaveUp;
    if (error.empty())
        error = e.what();
}

void pauseBetweenSaves()
{
    // Seeded at the first call, so each forked child gets a sequence from its own process id. A
    // call in the parent before the fork would hand all children the same sequence.
    static std::minstd_rand random(static_cast<unsigned>(::getpid()));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 150)(random)));
}

// Opens the errand and its products once, and every copy() works from these open queries. The
// document module and the data module share the one connection.
ErrandCopier::ErrandCopier(dataset::Connection &connection, std::int64_t errandId)
    : documents_(korvel::console::CreateDocumentModule(connection)), errandId_(errandId)
{
    dm_.SetZConnection(&connection);
    dm_.TransportErrandZQ.setSql(transport::TTransportDM::TransportErrandSQL(
        "WHERE te.transporterrandid = " + std::to_string(errandId)));
    dm_.TransportErrandZQ.open();
    dataset::Query &products = dm_.TransportErrandProductZQ;
    products.setParam("idtransporterrand", dataset::Value(errandId));
    products.open();
    products.setSortedFields("sort");
}

// The number is passed as a function, not as a value, so the data module draws it during the copy.
// The errand's own date goes with it: 2024-05-20 for the rows of addErrandsToCopy, which gives the
// R-2024 numbers that invoiceNumbersInSequence counts.
std::int64_t ErrandCopier::copy()
{
    const dataset::TDateTime date =
        dm_.TransportErrandZQ.fieldByName("transporterranddate").asDateTime();
    return dm_.CreateTransportErrandDocument(
        "Putni nalog PN-" + std::to_string(errandId_), 0, 1, "RSD",
        [&] { return documents_->GetNewDocumentNumber("R", "n", date, 1); });
}

Tally WorkstationsTest::runWorkstations(
    int count, const std::function<Tally(dataset::Connection &, int)> &workstation,
    const std::function<void()> &meanwhile)
{
    // Every workstation waits at the start line until all of them are running; each answers
    // on a pipe of its own.
    int start[2];
    if (::pipe(start) != 0)
        throw std::runtime_error("no pipe");
    std::vector<int> answers;
    std::vector<pid_t> children;
    for (int w = 0; w < count; ++w) {
        int answer[2];
        if (::pipe(answer) != 0)
            throw std::runtime_error("no pipe");
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("no fork");
        // The child has to close its copy of the start pipe's write end, or its own read below
        // would never see the end of the pipe.
        if (pid == 0) {
            ::close(start[1]);
            ::close(answer[0]);
            ::alarm(kWorkstationSeconds); // a workstation that hangs dies, and tells nothing
            // Nothing is ever written to this pipe; the read returns when the last write end
            // closes.
            char go;
            (void)!::read(start[0], &go, 1);
            Tally t;
            try {
                // Connected after the fork and after the start signal, so no connection is shared
                // between processes and connecting is part of the load.
                auto connection = servers->connect(w);
                t = workstation(*connection, w);
                t.reruns = connection->conflictReruns();
            } catch (const std::exception &e) {
                // The tally is assigned only when the workstation function returns, so after an
                // exception it holds this failure alone.
                t.gaveUpOn(e);
            }
            // _exit keeps the child from carrying on with the parent's test run and from flushing
            // output buffers copied at the fork.
            writeAll(answer[1], toLine(t));
            ::_exit(0);
        }
        ::close(answer[1]);
        answers.push_back(answer[0]);
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]); // the start signal: every reader sees the end of the pipe
    if (meanwhile)
        meanwhile();
    Tally sum;
    // The answers are read before the children are reaped: a child whose line overfills the pipe
    // blocks in its write until it is read here, and waiting for it first would hang. The parent
    // closed each write end before the next fork, so the end of a pipe depends on one child only.
    for (const int fd : answers) {
        std::string line;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            line.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        sum += fromLine(line);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return sum;
}

// GTEST_SKIP returns from this method only, so a derived SetUp has to ask IsSkipped() before it
// uses db.
void WorkstationsTest::SetUp()
{
    servers = testing_support::ServerDatabase::fresh(GetParam());
    if (!servers)
        GTEST_SKIP() << "the servers of this test are not configured";
    db = servers->connect(0);
    korvel::createConsoleSchema(*db);
    db->execute(
        "INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić')");
    db->execute(
        "INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, "
        "vehiclebrandtype, mass, tonnage, volume) VALUES (1, 'y', 'BG', '123-AB', 'Z', 'Volvo', 1, "
        "1, 1)");
    transport::GlobalConsole = nullptr; // no console: new errands get no dispatcher
    // Between the workstations' host and every server: 25 ms each way, give or take 10.
    hosts = testing_support::TestHosts::here();
    // The delay comes last, so the schema and rows above are written without it.
    if (hosts) {
        hosts->delay("ws", 25, 10);
        delayed = true;
    }
}

// Runs after a skipped SetUp too, when hosts was not set.
void WorkstationsTest::TearDown()
{
    if (hosts)
        hosts->undelay("ws");
}

// Asks every node and fails the test where one differs from node 1, yet still returns node 1's
// value. A query without rows counts as 0.
std::int64_t WorkstationsTest::stored(const std::string &sql)
{
    std::vector<std::int64_t> values;
    for (int n = 0; n < servers->nodeCount(); ++n) {
        auto node = servers->connectSynced(n);
        dataset::Statement st(*node, sql);
        st.open();
        values.push_back(st.eof() ? 0 : st.value(0).asInt());
    }
    for (std::size_t n = 1; n < values.size(); ++n)
        EXPECT_EQ(values[n], values.front())
            << "node " << n + 1 << " and node 1 disagree on: " << sql;
    return values.front();
}

// Counts the surplus rows: numbers A, A, B give 3 - 2 = 1. A NULL also adds one, as
// COUNT(DISTINCT) leaves it out.
std::int64_t WorkstationsTest::duplicates(const std::string &table, const std::string &column,
                                          const std::string &where)
{
    return stored("SELECT COUNT(*) - COUNT(DISTINCT " + column + ") FROM " + table + " WHERE " +
                  where);
}

// Relies on both tables naming the key after the parent, as in documentid for document.
std::int64_t WorkstationsTest::orphans(const std::string &child, const std::string &parent)
{
    const std::string key = parent + "id";
    return stored("SELECT COUNT(*) FROM " + child + " AS c WHERE NOT EXISTS (SELECT 1 FROM " +
                  parent + " AS p WHERE p." + key + " = c." + key + ")");
}

// These counters run from the server's start and belong to each node, so they are summed, and
// callers subtract a reading taken before the load.
std::int64_t WorkstationsTest::engineRefusals()
{
    std::int64_t sum = 0;
    for (int n = 0; n < servers->nodeCount(); ++n) {
        auto node = servers->connect(n);
        dataset::Statement st(
            *node, "SHOW GLOBAL STATUS WHERE Variable_name IN "
                   "('Innodb_deadlocks', 'wsrep_local_cert_failures', 'wsrep_local_bf_aborts')");
        for (st.open(); !st.eof(); st.next())
            sum += st.value(1).asInt();
    }
    return sum;
}

// Compares the keys that the workstations reported as saved with those on the last node.
std::int64_t WorkstationsTest::lost(const std::string &table, const std::vector<std::int64_t> &keys)
{
    std::set<std::int64_t> present;
    auto node = servers->connectSynced(servers->nodeCount() - 1);
    dataset::Statement st(*node, "SELECT " + table + "id FROM " + table);
    for (st.open(); !st.eof(); st.next())
        present.insert(st.value(0).asInt());
    return std::count_if(keys.begin(), keys.end(),
                         [&](std::int64_t key) { return !present.count(key); });
}

// Needs the employee and vehicle of SetUp. The ids run from 1 without gaps, as copyErrand picks
// them by 1 + w % kErrands, and sort runs from 1 as halfWrittenInvoices expects.
void WorkstationsTest::addErrandsToCopy(int errands, int products)
{
    db->execute("INSERT INTO tax (taxid, name, value) VALUES (1, 'PDV', 20)");
    db->execute(
        "INSERT INTO warehouse (warehouseid, name, status) VALUES (1, 'Glavni', 'primary')");
    db->execute("INSERT INTO currency (code, name, status) VALUES ('RSD', 'Dinar', 'primary')");
    for (int p = 1; p <= products; ++p)
        db->execute("INSERT INTO product (productid, name, price, taxid) VALUES (" +
                    std::to_string(p) + ", 'Proizvod " + std::to_string(p) + "', 10, 1)");
    for (int e = 1; e <= errands; ++e) {
        const std::string id = std::to_string(e);
        db->execute("INSERT INTO transporterrand (transporterrandid, number, transporterranddate, "
                    "transportrelation, status, employeeid, vehicleid, partnernumber) VALUES (" +
                    id + ", 'PN-" + id + "', '2024-05-20', 'Beograd - Beč', 'a', 1, 1, 'P" + id +
                    "')");
        for (int p = 1; p <= products; ++p)
            db->execute("INSERT INTO transporterrandproduct (transporterrandid, productid, "
                        "quantity, price, sort) VALUES (" +
                        id + ", " + std::to_string(p) + ", 2, 10, " + std::to_string(p) + ")");
    }
}

// Both conditions are needed. With 3 lines, sorts 1, 2, 2 have the right row count but two
// distinct values, while 1, 2, 3, 3 have all values but a row too many. Lines without an invoice
// are added to the sum.
std::int64_t WorkstationsTest::halfWrittenInvoices(int lines)
{
    const std::string n = std::to_string(lines);
    return stored("SELECT COUNT(*) FROM document AS d WHERE (SELECT COUNT(DISTINCT i.sort) FROM "
                  "documentitem AS i WHERE i.documentid = d.documentid AND i.sort BETWEEN 1 AND " +
                  n + ") <> " + n +
                  " OR (SELECT COUNT(*) FROM documentitem AS i WHERE i.documentid = d.documentid) "
                  "<> " +
                  n) +
           orphans("documentitem", "document");
}

// The digits start at the eighth character: R-2024-0007 gives 7. With 160 documents only 1 to 160
// count, so a gap or a repeated number makes the result smaller than the document count.
std::int64_t WorkstationsTest::invoiceNumbersInSequence()
{
    return stored("SELECT COUNT(DISTINCT number) FROM document WHERE number LIKE 'R-2024-%' AND "
                  "CAST(SUBSTRING(number, 8, 4) AS SIGNED) BETWEEN 1 AND (SELECT COUNT(*) FROM "
                  "document)");
}

void WorkstationsTest::report(const std::string &what, int workstations, int each, const Tally &t,
                              const std::vector<std::pair<std::string, std::int64_t>> &counted)
{
    std::ostringstream line;
    line << (GetParam() == testing_support::Servers::Galera ? "Galera (3 nodes)"
                                                            : "MariaDB (1 server)")
         << ", " << workstations << " workstations";
    if (each > 0)
        line << " x " << each;
    line << " " << what << ": saved " << t.saved;
    for (const auto &[name, value] : counted)
        line << ", " << name << " " << value;
    line << ", retries " << t.reruns << ", gave up " << t.gaveUp;
    // The first division is in whole microseconds, the second gives the milliseconds their
    // decimals.
    if (t.saved > 0 && t.savingMicroseconds > 0)
        line << ", " << t.savingMicroseconds / t.saved / 1000.0 << " ms per save";
    if (delayed)
        line << " (on the test hosts, 50 ms from the servers and back)";
    std::cout << line.str() << "\n";
    RecordProperty("figures", line.str());
    EXPECT_EQ(t.error, "") << "the first error a workstation did not expect";
}

} // namespace workstations
