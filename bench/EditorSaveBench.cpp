// Saving an errand with 200 route items and 200 products through the errand editor (a new
// errand, then the same errand with every item and product changed), beside the same rows
// written by a bare prepared-statement loop of the engine's own API in one transaction. Each
// iteration times both, so the ratio printed (save / bare) compares them in one run.

#include <benchmark/benchmark.h>

#include <mysql.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabases.h"
#include "QtBenchMain.h"
#include "data/TransportDMUnit.h"
#include "dataset/Collation.h"
#include "dataset/Statement.h"
#include "editor/TransportErrandDetailUnit.h"
#include "host/ConsoleServices.h"
#include "widgets/Actions.h"
#include "widgets/MessageDialogs.h"

namespace {

// Runs one save job twice per iteration and times each side: once through the errand form's Apply,
// once through raw SQLite or MariaDB calls on a connection of their own. The database is filled
// once per dialect with the employee, vehicle and products both sides refer to. Each iteration
// builds a fresh data module and form with pending rows, and the bare side writes the same values,
// so that both do equal work. In the changed case both sides first store their errand untimed,
// because the bare update needs the row keys its insert returned. Failures travel as exceptions up
// to the benchmark function, which reports them as a skip.
constexpr int kRows = 200;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The console's modal services, none of which a save asks for.
class SilentServices final : public korvel::IConsoleServices {
public:
    // Registers itself globally for as long as it lives, so it has to outlive every editor that
    // might ask for the services; run() declares it ahead of its loop for that reason.
    SilentServices() { korvel::SetConsoleServices(this); }
    ~SilentServices() override { korvel::SetConsoleServices(nullptr); }
    bool GetDate(dataset::TDateTime &) override { return false; }
    bool GetDateTime(dataset::TDateTime &) override { return false; }
    int ChangeOptions() override { return 2; }
    void AddSortedGrid(widgets::TDBGrid *) override {}
    void ExecuteErrandReport(dataset::Query &, const std::string &, const std::string &, bool,
                             const korvel::TErrandReportLists &) override
    {}
};

// Gives the dialect's database with its master rows in place, or null when there is none to use,
// which the caller has to check. The rows go in on the first call only; later benchmarks of the
// same dialect find them there, since a second insert would repeat the same ids.
bench::BenchDatabase *prepared(dataset::Dialect dialect)
{
    bench::BenchDatabase *db = bench::benchDatabase(dialect, "editorsave");
    // Indexed by the dialect's numeric value, so this works for enumerators 0 and 1 only; a third
    // dialect needs a larger array.
    static bool filled[2] = {false, false};
    if (db && !filled[static_cast<int>(dialect)]) {
        dataset::Connection &c = *db->connection;
        c.execute(
            "INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić')");
        c.execute("INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, "
                  "employeename, "
                  "vehiclebrandtype, mass, tonnage, volume) VALUES (1, 'y', 'BG', '123-ŠĐ', "
                  "'Zoran', 'Volvo', 1, 1, 1)");
        // One transaction around the 200 inserts spares a commit per row. The ids run from 1 to
        // kRows because both sides later use the loop counter itself as productid; product 4, for
        // example, gets the price 6.0.
        dataset::Transaction t(c);
        for (int i = 1; i <= kRows; ++i) {
            const dataset::Value args[] = {i, "Proizvod " + std::to_string(i), 1.5 * i};
            c.execute("INSERT INTO product (productid, name, price) VALUES (?, ?, ?)", args);
        }
        t.commit();
        filled[static_cast<int>(dialect)] = true;
    }
    return db;
}

// Shared by the editor and the bare loops so that both write identical texts: itemPlace(3, false)
// gives "Mesto 3", itemPlace(3, true) gives "Mesto izmenjeno 3".
std::string itemPlace(int i, bool changed)
{
    return (changed ? "Mesto izmenjeno " : "Mesto ") + std::to_string(i);
}

// --- the editor ------------------------------------------------------------------------------

// The editor on a new errand of the data module, with its items and products entered (pending).
class EditorSave {
public:
    // Leaves everything unsaved: the errand is appended but not posted here, and its items and
    // products are posted into their datasets to wait for save(). For i = 3 that is an item with
    // counter 1003 at "Mesto 3" and product 3 at price 4.5, the values the bare insert binds too.
    explicit EditorSave(dataset::Connection &c)
    {
        // The module is published through the global pointer before the form is made, and
        // withdrawn only after the form is gone.
        transport::TransportDM = &dm_;
        dm_.SetZConnection(&c);
        dm_.LoadOptions();
        dm_.TransportErrandZQ.open(); // the query at rest: empty
        dm_.TransportErrandZQ.append();
        dataset::Query &e = dm_.TransportErrandZQ;
        e.fieldByName("transportrelation").setString("Beograd - Minhen");
        e.fieldByName("employeeid").setInteger(1);
        e.fieldByName("vehicleid").setInteger(1);
        e.fieldByName("vehicle").setString("BG 123-ŠĐ");
        // Made only now, when the errand is already appended and its header fields are filled, so
        // the form opens on that pending record.
        form_ = std::make_unique<transport::TTransportErrandDetailForm>();
        for (int i = 1; i <= kRows; ++i) {
            dataset::Query &items = dm_.TransportErrandItemZQ;
            items.append();
            items.fieldByName("counterstatus").setInteger(1000 + i);
            items.fieldByName("place").setString(itemPlace(i, false));
            items.fieldByName("starttime").setString("2025-06-15 08:00:00");
            items.fieldByName("endtime").setString("2025-06-15 09:30:00");
            items.post();
            dataset::Query &products = dm_.TransportErrandProductZQ;
            products.append();
            products.fieldByName("productid").setInteger(i);
            products.fieldByName("quantity").setFloat(1);
            products.fieldByName("price").setFloat(1.5 * i);
            products.fieldByName("sort").setInteger(i);
            products.fieldByName("productname").setString("Proizvod " + std::to_string(i));
            products.post();
        }
    }
    ~EditorSave()
    {
        // The form goes first, while the global pointer and the data module are still valid;
        // clearing the pointer before that would leave the form's teardown with a null module.
        form_.reset();
        transport::TransportDM = nullptr;
    }

    // Changes a counter and place of every item, a quantity and price of every product.
    void changeAll()
    {
        // One walk serves both datasets; the pointer comparison inside tells which fields to set.
        // The row number i is counted along the dataset's order and restarts at 1 for the second
        // one.
        for (dataset::Query *q : {&dm_.TransportErrandItemZQ, &dm_.TransportErrandProductZQ}) {
            int i = 0;
            for (q->first(); !q->eof(); q->next()) {
                ++i;
                q->edit();
                if (q == &dm_.TransportErrandItemZQ) {
                    q->fieldByName("counterstatus").setInteger(5000 + i);
                    q->fieldByName("place").setString(itemPlace(i, true));
                } else {
                    // The new values differ from the entered ones in every row (quantity 1 to 2,
                    // price 1.5 * i to 2.5 * i, counter 1000 + i to 5000 + i), so no row can be
                    // passed over as unchanged.
                    q->fieldByName("quantity").setFloat(2);
                    q->fieldByName("price").setFloat(2.5 * i);
                }
                q->post();
            }
        }
    }

    // The editor's Apply; errors would be shown in a box, so they are counted instead.
    void save()
    {
        // Has to exist before Apply runs, as it collects the messages. The first one becomes an
        // exception, so a failed save ends the benchmark instead of being timed as a success.
        widgets::ScriptedMessageDialogs dialogs;
        form_->CustomApply->execute();
        if (!dialogs.shown.empty())
            throw std::runtime_error(dialogs.shown.front().text);
    }

    // The errand's key as the dataset holds it; run() takes a value above zero after a save as the
    // sign that the errand was stored.
    std::int64_t key()
    {
        return dm_.TransportErrandZQ.fieldByName("transporterrandid").asLargeInt();
    }

private:
    transport::TTransportDM dm_;
    // Declared after the data module, so that it would also be destroyed before it.
    std::unique_ptr<transport::TTransportErrandDetailForm> form_;
};

// --- the bare loops ---------------------------------------------------------------------------

const char *kErrandInsert =
    "INSERT INTO transporterrand (number, transporterranddate, transportrelation, status, "
    "employeeid, vehicleid) VALUES (?, '2025-06-15', 'Beograd - Minhen', 'a', 1, 1)";
const char *kItemInsert =
    "INSERT INTO transporterranditem (counterstatus, place, starttime, endtime, "
    "transporterrandid) VALUES (?, ?, '2025-06-15 08:00:00', '2025-06-15 09:30:00', ?)";
// The parameters stand in column order, and the bare loops bind by position; reordering the
// columns here means changing both insert() methods.
const char *kProductInsert = "INSERT INTO transporterrandproduct (transporterrandid, productid, "
                             "quantity, price, sort) VALUES (?, ?, ?, ?, ?)";
// Sets just the two columns that changeAll() changes, with the row found by its key, which is the
// last parameter.
const char *kItemUpdate =
    "UPDATE transporterranditem SET counterstatus = ?, place = ? WHERE transporterranditemid = ?";
const char *kProductUpdate =
    "UPDATE transporterrandproduct SET quantity = ?, price = ? WHERE transporterrandproductid = ?";

// The rows a bare loop wrote, for the loop that changes them.
struct BareRows {
    // Both are filled in loop order, so the key of row i is at index i - 1. The update loops read
    // kRows entries from each without checking the size.
    std::vector<std::int64_t> items, products;
};

// The SQLite side of the comparison, on its own connection to the database file the editor saves
// to. Its insert() and update() have the same signatures as those of BareMariaDb, which lets run()
// take either as a template argument.
class BareSqlite {
public:
    explicit BareSqlite(const std::string &path)
    {
        // Without the create flag a wrong path fails here, rather than giving a new empty database
        // whose missing tables would show up later.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("sqlite open");
        // The editor's connection uses the same file, so a lock may be met; SQLite then retries
        // for up to 5000 ms before it reports busy.
        sqlite3_busy_timeout(db_, 5000);
        // The schema's text columns compare by the console's collation; the engine needs it
        // to write into their indexes.
        sqlite3_create_collation(
            db_, dataset::kCollationName, SQLITE_UTF8, nullptr,
            [](void *, int na, const void *a, int nb, const void *b) {
                // SQLite passes lengths in bytes and does not promise a terminating zero, so the
                // texts are handed on with their explicit sizes.
                return dataset::collateCompare(
                    {static_cast<const char *>(a), static_cast<std::size_t>(na)},
                    {static_cast<const char *>(b), static_cast<std::size_t>(nb)});
            });
    }
    ~BareSqlite() { sqlite3_close(db_); }

    // Writes 401 rows in one transaction: the errand, then 200 pairs of item and product. The
    // serial makes the errand's number, 7 giving "B-7".
    BareRows insert(int serial)
    {
        BareRows rows;
        exec("BEGIN");
        sqlite3_stmt *e = prepare(kErrandInsert);
        const std::string number = "B-" + std::to_string(serial);
        sqlite3_bind_text(e, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        step(e);
        // Read straight after the errand's insert, because every later insert on this connection
        // replaces the value; the same holds for the item and product keys below.
        const sqlite3_int64 errand = sqlite3_last_insert_rowid(db_);
        sqlite3_stmt *item = prepare(kItemInsert);
        sqlite3_stmt *product = prepare(kProductInsert);
        for (int i = 1; i <= kRows; ++i) {
            const std::string place = itemPlace(i, false);
            sqlite3_bind_int64(item, 1, 1000 + i);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on
            // this string, which dies at the end of the pass.
            sqlite3_bind_text(item, 2, place.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(item, 3, errand);
            step(item);
            rows.items.push_back(sqlite3_last_insert_rowid(db_));
            sqlite3_bind_int64(product, 1, errand);
            sqlite3_bind_int64(product, 2, i);
            sqlite3_bind_double(product, 3, 1);
            sqlite3_bind_double(product, 4, 1.5 * i);
            sqlite3_bind_int64(product, 5, i);
            step(product);
            rows.products.push_back(sqlite3_last_insert_rowid(db_));
        }
        for (sqlite3_stmt *s : {e, item, product})
            sqlite3_finalize(s);
        exec("COMMIT");
        return rows;
    }

    // Expects the keys from an earlier insert(). For i = 1 it sets counter 5001 and "Mesto
    // izmenjeno 1" on items[0], then quantity 2 and price 2.5 on products[0].
    void update(const BareRows &rows)
    {
        exec("BEGIN");
        sqlite3_stmt *item = prepare(kItemUpdate);
        sqlite3_stmt *product = prepare(kProductUpdate);
        for (int i = 1; i <= kRows; ++i) {
            const std::string place = itemPlace(i, true);
            sqlite3_bind_int64(item, 1, 5000 + i);
            sqlite3_bind_text(item, 2, place.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(item, 3, rows.items[static_cast<std::size_t>(i - 1)]);
            step(item);
            sqlite3_bind_double(product, 1, 2);
            sqlite3_bind_double(product, 2, 2.5 * i);
            sqlite3_bind_int64(product, 3, rows.products[static_cast<std::size_t>(i - 1)]);
            step(product);
        }
        sqlite3_finalize(item);
        sqlite3_finalize(product);
        exec("COMMIT");
    }

private:
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return s;
    }
    // Runs a statement that returns no rows, so anything but SQLITE_DONE is an error. The reset
    // makes it ready for the next row: SQLite refuses new bindings on a statement that has been
    // stepped and not reset.
    void step(sqlite3_stmt *s)
    {
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(s);
    }
    void exec(const char *sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3 *db_ = nullptr;
};

class BareMariaDb {
public:
    explicit BareMariaDb(const dataset::MariaDbSettings &s) : db_(mysql_init(nullptr))
    {
        // The character set is an option of the connection attempt, so it has to be set before
        // mysql_real_connect.
        mysql_options(db_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(db_, s.host.c_str(), s.user.c_str(), s.password.c_str(),
                                s.database.c_str(), s.port, nullptr, 0))
            throw std::runtime_error(mysql_error(db_));
    }
    ~BareMariaDb() { mysql_close(db_); }

    // The same rows in the same order as the SQLite loop, but with parameters counted from 0 where
    // SQLite counts from 1.
    BareRows insert(int serial)
    {
        BareRows rows;
        query("START TRANSACTION");
        const std::string number = "B-" + std::to_string(serial);
        Bound e(db_, kErrandInsert);
        e.text(0, number);
        e.run();
        // The statement's own generated key, read before the statement runs again; item and
        // product each keep theirs apart.
        const auto errand = static_cast<long long>(mysql_stmt_insert_id(e.stmt));
        Bound item(db_, kItemInsert);
        Bound product(db_, kProductInsert);
        for (int i = 1; i <= kRows; ++i) {
            item.integer(0, 1000 + i);
            item.text(1, itemPlace(i, false));
            item.integer(2, errand);
            item.run();
            rows.items.push_back(static_cast<std::int64_t>(mysql_stmt_insert_id(item.stmt)));
            product.integer(0, errand);
            product.integer(1, i);
            product.real(2, 1);
            product.real(3, 1.5 * i);
            product.integer(4, i);
            product.run();
            rows.products.push_back(static_cast<std::int64_t>(mysql_stmt_insert_id(product.stmt)));
        }
        query("COMMIT");
        return rows;
    }

    void update(const BareRows &rows)
    {
        query("START TRANSACTION");
        Bound item(db_, kItemUpdate);
        Bound product(db_, kProductUpdate);
        for (int i = 1; i <= kRows; ++i) {
            item.integer(0, 5000 + i);
            item.text(1, itemPlace(i, true));
            item.integer(2, rows.items[static_cast<std::size_t>(i - 1)]);
            item.run();
            product.real(0, 2);
            product.real(1, 2.5 * i);
            product.integer(2, rows.products[static_cast<std::size_t>(i - 1)]);
            product.run();
        }
        query("COMMIT");
    }

private:
    // A prepared statement with its parameter buffers, bound anew for every row.
    struct Bound {
        Bound(MYSQL *db, const char *sql) : stmt(mysql_stmt_init(db))
        {
            if (mysql_stmt_prepare(stmt, sql, std::strlen(sql)) != 0)
                throw std::runtime_error(mysql_stmt_error(stmt));
            const auto n = mysql_stmt_param_count(stmt);
            // All buffers get their final size here and are not resized afterwards. The binds hold
            // raw pointers into them, so growing a vector later would leave those pointers
            // dangling.
            binds.assign(n, MYSQL_BIND{});
            ints.assign(n, 0);
            reals.assign(n, 0);
            texts.assign(n, {});
            lengths.assign(n, 0);
        }
        ~Bound() { mysql_stmt_close(stmt); }
        void integer(std::size_t i, long long v)
        {
            ints[i] = v;
            // Starting from a zeroed bind means signed and not null, and clears what an earlier
            // call left in this slot.
            binds[i] = MYSQL_BIND{};
            binds[i].buffer_type = MYSQL_TYPE_LONGLONG;
            binds[i].buffer = &ints[i];
        }
        void real(std::size_t i, double v)
        {
            reals[i] = v;
            binds[i] = MYSQL_BIND{};
            binds[i].buffer_type = MYSQL_TYPE_DOUBLE;
            binds[i].buffer = &reals[i];
        }
        // Takes the text by value and keeps it in the slot, so a temporary such as itemPlace(i,
        // false) may be passed: the bytes have to last until run() sends them. The pointer and
        // length are taken after the move, from the stored string.
        void text(std::size_t i, std::string v)
        {
            texts[i] = std::move(v);
            lengths[i] = texts[i].size();
            binds[i] = MYSQL_BIND{};
            binds[i].buffer_type = MYSQL_TYPE_STRING;
            binds[i].buffer = texts[i].data();
            binds[i].buffer_length = texts[i].size();
            binds[i].length = &lengths[i];
        }
        void run()
        {
            // Bound again before every execution, since the setters rebuild the binds and a longer
            // text can move its buffer; the client library works from the copy made at the last
            // bind call.
            if (mysql_stmt_bind_param(stmt, binds.data()) != 0 || mysql_stmt_execute(stmt) != 0)
                throw std::runtime_error(mysql_stmt_error(stmt));
        }
        MYSQL_STMT *stmt;
        std::vector<MYSQL_BIND> binds;
        std::vector<long long> ints;
        std::vector<double> reals;
        std::vector<std::string> texts;
        std::vector<unsigned long> lengths;
    };

    void query(const char *sql)
    {
        if (mysql_query(db_, sql) != 0)
            throw std::runtime_error(mysql_error(db_));
    }
    MYSQL *db_;
};

// --- the benchmarks --------------------------------------------------------------------------

enum class Save { New, Changed };

// Only the two stretches between Clock::now() and seconds() are measured; building the editor and
// its 400 pending rows stays outside. The save alone is reported as iteration time, and the bare
// time appears only in the counters.
template <class Bare>
void run(benchmark::State &state, dataset::Connection &c, Bare &bare, Save kind)
{
    SilentServices services;
    double saveTotal = 0, bareTotal = 0;
    // Each Bare type has its own counter, as each template instantiation has its own static. New
    // and Changed on one engine share it: if New runs first with its 20 iterations and takes B-1
    // to B-20, Changed goes on at B-21.
    static int serial = 0; // the bare errands' numbers, unique over the run
    for (auto _ : state) {
        EditorSave editor(c);
        BareRows rows;
        if (kind == Save::Changed) {
            // The first save stores the errand, so the timed one below has existing rows to
            // change; the bare side likewise gets its rows before the clock starts.
            editor.save();
            editor.changeAll();
            rows = bare.insert(++serial);
        }
        auto from = Clock::now();
        editor.save();
        const double save = seconds(from);
        from = Clock::now();
        if (kind == Save::New)
            rows = bare.insert(++serial);
        else
            bare.update(rows);
        const double bareTime = seconds(from);
        state.SetIterationTime(save);
        saveTotal += save;
        bareTotal += bareTime;
        // Guards against a fast time that comes from writing nothing.
        if (rows.items.size() != kRows || editor.key() <= 0)
            state.SkipWithError("rows missing");
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["save_ms"] = saveTotal / n * 1e3;
    state.counters["bare_ms"] = bareTotal / n * 1e3;
    // The quotient of the totals, not the mean of the single ratios: saves of 3 and 5 ms against
    // bare times of 1 and 3 ms give 8 / 4 = 2, where the mean would be about 2.33. Long iterations
    // therefore weigh more.
    state.counters["ratio"] = saveTotal / bareTotal;
}

void BM_ErrandSave(benchmark::State &state, dataset::Dialect dialect, Save kind)
{
    bench::BenchDatabase *db = prepared(dialect);
    if (!db) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    // An exception from either side is turned into a skip of this one benchmark, so the remaining
    // ones still run. The bare connection lives inside the block and is closed on the way out.
    try {
        if (dialect == dataset::Dialect::SQLite) {
            BareSqlite bare(db->sqlitePath);
            run(state, *db->connection, bare, kind);
        } else {
            BareMariaDb bare(*db->mariadb);
            run(state, *db->connection, bare, kind);
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// The second argument is turned into text for the benchmark's name, not evaluated as a division.
// Manual time makes the library use the value run() sets, and the fixed 20 iterations keep it from
// searching for a count by repeating the costly setup.
BENCHMARK_CAPTURE(BM_ErrandSave, New / SQLite, dataset::Dialect::SQLite, Save::New)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_ErrandSave, Changed / SQLite, dataset::Dialect::SQLite, Save::Changed)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_ErrandSave, New / MariaDB, dataset::Dialect::MariaDB, Save::New)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_ErrandSave, Changed / MariaDB, dataset::Dialect::MariaDB, Save::Changed)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

} // namespace

int main(int argc, char **argv) { return bench::RunQtBenchmarks(argc, argv); }
