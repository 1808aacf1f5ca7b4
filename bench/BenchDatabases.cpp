/*
 * Builds the benchmarks' databases and fills them with generated rows. benchDatabase opens one
 * database per dialect and name, brings its schema up to date and keeps it in a static map, so the
 * pointers it returns stay valid until the process ends. fillErrands then writes through that
 * connection: BatchInsert gathers bound values into multi-row inserts, and one transaction spans
 * the parents and the errands that refer to them. The generator's seed is fixed, so the same count
 * and width give both engines the same rows.
 */
#include "BenchDatabases.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <unistd.h>

#include "dataset/DateTime.h"
#include "dataset/Sqlite.h"
#include "schema/ConsoleSchema.h"

namespace bench {
namespace {

// An unset variable and one set to nothing both come back empty, so callers test with empty(). The
// null check matters because a std::string must not be built from a null pointer.
std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// Inserts rows in batches of one multi-row statement, all values bound.
class BatchInsert {
public:
    BatchInsert(dataset::Connection &c, std::string head, int columns)
        : c_(c), head_(std::move(head)), columns_(columns)
    {
        std::string row = "(";
        // Three columns give "(?,?,?)". The count has to equal the columns named in the head and
        // the values passed to add(), which does not check it.
        for (int i = 0; i < columns; ++i)
            row += i ? ",?" : "?";
        rowMarks_ = row + ")";
    }
    ~BatchInsert() { flush(); }
    void add(std::vector<dataset::Value> row)
    {
        for (auto &v : row)
            args_.push_back(std::move(v));
        if (++rows_ == kBatch)
            flush();
    }
    void flush()
    {
        if (rows_ == 0)
            return;
        std::string sql = head_ + " VALUES ";
        // With two rows of three columns the statement ends in "VALUES (?,?,?),(?,?,?)", and args_
        // holds the six values in the same order.
        for (int i = 0; i < rows_; ++i)
            sql += (i ? "," : "") + rowMarks_;
        c_.execute(sql, args_);
        args_.clear();
        rows_ = 0;
    }

private:
    // The widest insert here has 40 columns, so a full batch binds 200 * 40 = 8000 values. Engines
    // limit the parameters of one statement, which bounds both this number and the width of a row.
    static constexpr int kBatch = 200;
    dataset::Connection &c_;
    std::string head_, rowMarks_;
    int columns_;
    int rows_ = 0;
    std::vector<dataset::Value> args_;
};

} // namespace

BenchDatabase::~BenchDatabase()
{
    // The connection goes first, so that SQLite has closed the file before it is removed together
    // with its write-ahead log and shared-memory companions.
    connection.reset();
    if (!sqlitePath.empty() && !kept)
        for (const char *suffix : {"", "-wal", "-shm"})
            std::remove((sqlitePath + suffix).c_str());
}

BenchDatabase *benchDatabase(dataset::Dialect dialect, const std::string &name, bool forRegister)
{
    static std::map<std::string, std::unique_ptr<BenchDatabase>> made;
    // The prefix keeps one name apart on the two engines, "s_search100000" and "m_search100000".
    // forRegister is not part of the key, so the first call for a name decides whether the
    // database is kept.
    const std::string key = (dialect == dataset::Dialect::SQLite ? "s_" : "m_") + name;
    if (auto it = made.find(key); it != made.end())
        return it->second.get();
    auto db = std::make_unique<BenchDatabase>();
    const std::string keptIn = forRegister ? env("KORVEL_BENCH_DATA") : std::string();
    db->kept = !keptIn.empty();
    if (dialect == dataset::Dialect::SQLite) {
        const std::string dir = env("TMPDIR").empty() ? "/tmp" : env("TMPDIR");
        // A kept file has a name that later runs can find again. A scratch file carries the
        // process id, so that two runs at once do not share it.
        db->sqlitePath =
            db->kept ? keptIn + "/korvel_bench_" + name + ".db"
                     : dir + "/korvel_bench_" + name + "_" + std::to_string(getpid()) + ".db";
        if (!db->kept)
            std::remove(db->sqlitePath.c_str());
        db->connection = dataset::createSqliteConnection(db->sqlitePath);
    } else {
        if (env("KORVEL_TEST_MARIADB_PORT").empty())
            return nullptr;
        dataset::MariaDbSettings s;
        s.port = static_cast<unsigned>(std::atoi(env("KORVEL_TEST_MARIADB_PORT").c_str()));
        s.user = env("KORVEL_TEST_MARIADB_USER");
        // Extraction stops at white space, so a newline at the end of the file does not become
        // part of the password.
        std::ifstream(env("KORVEL_TEST_MARIADB_PASSWORD_FILE")) >> s.password;
        // This first connection is made before a database is named, since the one wanted may not
        // exist yet.
        auto admin = dataset::createMariaDbConnection(s);
        admin->open();
        s.database = "korvel_bench_" + name;
        // The destructor removes SQLite files only, so a database of an earlier run can still be
        // on the server.
        if (!db->kept)
            admin->execute("DROP DATABASE IF EXISTS " + s.database);
        admin->execute("CREATE DATABASE IF NOT EXISTS " + s.database +
                       " CHARACTER SET utf8mb4 COLLATE utf8mb4_croatian_ci");
        db->mariadb = s;
        db->connection = dataset::createMariaDbConnection(s);
    }
    db->connection->open();
    korvel::upgradeConsoleSchema(*db->connection); // nothing to do on a kept database
    return made.emplace(key, std::move(db)).first->second.get();
}

void fillErrands(dataset::Connection &c, int count, bool full)
{
    // The result lives until the end of this if statement, so it is released before the inserts
    // begin. Only the number of rows is compared, not which columns are filled.
    if (auto held = c.query("SELECT COUNT(*) FROM transporterrand");
        held->next() && held->getInt(0) == count)
        return;
    std::mt19937 rng(2024);
    // Gives 0 to n - 1 for a positive n. A plain modulo of the generator's output does not vary
    // between standard libraries, as the results of their distributions may.
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto maybe = [&](dataset::Value v) {
        return pick(5) == 0 ? dataset::Value() : std::move(v);
    };
    dataset::Transaction t(c);
    {
        // The inserters of this block send their remaining rows when it closes, before errands
        // refer to them: of 500 vehicles, 400 go in two full batches and the last 100 from the
        // destructor.
        BatchInsert e(c, "INSERT INTO employee (employeeid, firstname, lastname)", 3);
        for (int i = 1; i <= 200; ++i)
            e.add({i, "Đorđe" + std::to_string(i), "Petrović"});
        BatchInsert u(c, "INSERT INTO user (userid, username, firstname, lastname)", 4);
        for (int i = 1; i <= 30; ++i)
            u.add({i, "korisnik" + std::to_string(i), "Milica", "Šević" + std::to_string(i)});
        BatchInsert p(c, "INSERT INTO partner (partnerid, name)", 2);
        for (int i = 1; i <= 2000; ++i)
            p.add({i, "Partner " + std::to_string(i) + " d.o.o. Čačak"});
        BatchInsert v(c,
                      "INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, "
                      "employeename, "
                      "vehiclebrandtype, mass, tonnage, volume)",
                      9);
        for (int i = 1; i <= 500; ++i)
            v.add({i, i % 3 ? "y" : "n", "BG", std::to_string(100 + i) + "-ŠĐ", "Vozač", "Volvo FH",
                   8000, 24000, 90});
    }
    const char *head =
        full
            ? "INSERT INTO transporterrand (number, transporterranddate, userid, "
              "transportrelation, "
              "status, employeeid, vehicleid, additionalvehicleid, additionalstartcounter, "
              "additionalendcounter, partnerid, contactperson, partnernumber, "
              "transporterpartnerid, "
              "transportercontactperson, contracteddate, transporter2partnerid, "
              "transporter2contactperson, loadingplace, unloadingplace, loadingstartdate, "
              "loadingenddate, unloadingstartdate, unloadingenddate, exportcustoms, importcustoms, "
              "bordercrossing, goods, quantity, weight, price, transporterprice, "
              "transporter2price, "
              "payment, comment, rloadingstartdate, rloadingenddate, runloadingstartdate, "
              "runloadingenddate, description)"
            : "INSERT INTO transporterrand (number, transporterranddate, transportrelation, "
              "status, "
              "employeeid, vehicleid)";
    BatchInsert ins(c, head, full ? 40 : 6);
    const dataset::TDateTime first = dataset::encodeDate(2023, 1, 1);
    for (int i = 0; i < count; ++i) {
        // The offset runs from 0 to 1459 days; as 2024 is a leap year, the latest date is
        // 2026-12-30.
        const std::string date = dataset::toIsoDate(first + pick(4 * 365));
        std::string number = std::to_string(i + 1);
        // Appends two characters from position 2 of the date: the first errand, dated 2024-03-05,
        // gets the number "1/24".
        number.append("/").append(date, 2, 2);
        const dataset::Value status = pick(3) ? "z" : "a";
        if (!full) {
            ins.add({number, date, "Beograd - Minhen", status, 1 + pick(200), 1 + pick(500)});
            continue;
        }
        ins.add({number,
                 date,
                 maybe(1 + pick(30)),
                 "Beograd - Minhen - Beč",
                 status,
                 1 + pick(200),
                 1 + pick(500),
                 maybe(1 + pick(500)),
                 maybe(pick(100000)),
                 maybe(100000 + pick(100000)),
                 maybe(1 + pick(2000)),
                 maybe("Jovan Jovanović"),
                 maybe("PN-" + std::to_string(i)),
                 maybe(1 + pick(2000)),
                 maybe("Ana Đurić"),
                 maybe(date),
                 maybe(1 + pick(2000)),
                 maybe("Žarko Ćirić"),
                 maybe("Beograd, Autoput 22, magacin 3"),
                 maybe("München, Industriestraße 7"),
                 maybe(date),
                 maybe(date),
                 maybe(date),
                 maybe(date),
                 maybe("Carinarnica Beograd"),
                 maybe("Zollamt München"),
                 maybe("Batrovci"),
                 maybe("Rezervni delovi"),
                 maybe("33 palete"),
                 maybe("12.400 kg"),
                 maybe("1.850 EUR"),
                 maybe("1.500 EUR"),
                 maybe("300 EUR"),
                 maybe("30 dana"),
                 maybe("Hitno, javiti se po utovaru"),
                 maybe(date),
                 maybe(date),
                 maybe(date),
                 maybe(date),
                 maybe("Prevoz robe po nalogu partnera.\r\nVozač preuzima CMR.")});
    }
    // The last partial batch has to go before the commit; left to the destructor, it would be sent
    // after it.
    ins.flush();
    t.commit();
}

} // namespace bench
