// The errand register (the errand query with its seven outer joins, KORVEL_BENCH_ERRANDS
// errands, 100,000 unless told) through the dataset, beside what the engines and Qt do without
// it, on both engines in one run: loading (the engine's loop copying nothing, a raw C-API loop
// into variants, a raw loop into one packed byte buffer, QSqlQueryModel fetched completely),
// the client sort (beside a stable sort
// of an index permutation over typed cells), and the cached apply of an errand's 200 route
// items and 200 products (beside a bare prepared-insert loop in one transaction). Each
// benchmark keeps its fastest round; the ratios and the memory figures come at the end.

#include <benchmark/benchmark.h>

#include <mysql.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QVariant>

#include "BenchDatabases.h"
#include "BenchReport.h"
#include "data/TransportDMFields.h"
#include "data/TransportDMUnit.h"
#include "dataset/DateTime.h"
#include "dataset/Query.h"
#include "dataset/ThreadedConnection.h"
#include "dataset/Wait.h"

namespace {

// Read once per process, so the database's name, the row checks and the labels agree on one size.
// Text that atoi turns into zero or a negative number gives 100000, as does an unset variable.
int errandCount()
{
    static const int n = [] {
        const char *v = std::getenv("KORVEL_BENCH_ERRANDS");
        return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
    }();
    return n;
}

// QSqlQueryModel keeps about 100 bytes a cell: at a million errands that is more memory than
// the comparison is worth, so it is left out there.
bool withQtModel() { return errandCount() <= 200000; }
// Likewise the loops that copy every cell into variants (53 bytes a cell) or one buffer (23),
// beyond a million errands.
bool withCopies() { return errandCount() <= 1000000; }

// The default of 100000 errands gives 5 rounds, 10000 or fewer give 20, and a million or more give
// 2.
int rounds() { return errandCount() >= 1000000 ? 2 : errandCount() <= 10000 ? 20 : 5; }

// These names become the part after the slash in the benchmark names, and registerAll builds the
// names for its ratios from the same text.
const char *dialectName(dataset::Dialect d)
{
    return d == dataset::Dialect::SQLite ? "SQLite" : "MariaDB";
}

// The count is part of the name, so registers of different sizes live in different databases. The
// first benchmark to run on an engine pays for the filling here, before its timed loop starts.
bench::BenchDatabase *loaded(dataset::Dialect dialect)
{
    bench::BenchDatabase *db =
        bench::benchDatabase(dialect, "search" + std::to_string(errandCount()), true);
    // Indexed by the dialect's numeric value, so the two enumerators have to be 0 and 1. Once a
    // flag is set, later benchmarks skip even the counting query in fillErrands.
    static bool filled[2] = {false, false};
    if (db && !filled[static_cast<int>(dialect)]) {
        bench::fillErrands(*db->connection, errandCount(), true);
        filled[static_cast<int>(dialect)] = true;
    }
    return db;
}

// The register, or null with the benchmark marked skipped when there is no server.
bench::BenchDatabase *loadedOrSkipped(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loaded(dialect);
    if (!db)
        state.SkipWithError("no MariaDB server configured");
    return db;
}

std::string errandQuery()
{
    std::string sql;
    // The newline keeps the last word of one line from running into the first word of the next.
    for (const std::string &line : transport::TTransportDM::TransportErrandSQL(""))
        sql += line + "\n";
    return sql;
}

// The shared divisor of the B_per_cell counters: using one field table for the dataset, the raw
// loops and Qt's model keeps their figures comparable.
std::size_t cellsOf(std::size_t rows)
{
    return rows * std::size(transport::kTransportErrandFields);
}

// --- anchors for loading -----------------------------------------------------------------------

// CONCAT made as the driver makes it: a short text on the stack, copied by the engine.
void concat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The text stays in this array while it fits. With 200 bytes gathered and 100 more to come,
    // 300 exceeds 256, so the 200 move to onHeap and the rest is appended there.
    char onStack[256];
    std::string onHeap;
    std::size_t length = 0;
    for (int i = 0; i < argc; ++i) {
        // One null argument makes the whole result null, as MariaDB's CONCAT does, so both engines
        // give the same cells for the same query.
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        // The text is asked for before its size: reading a number as text converts it, and the
        // byte count then belongs to the converted form.
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
        const auto bytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[i]));
        if (onHeap.empty() && length + bytes <= sizeof onStack) {
            std::copy_n(p, bytes, onStack + length);
        } else {
            if (onHeap.empty())
                onHeap.assign(onStack, length);
            onHeap.append(p, bytes);
        }
        length += bytes;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy before the call returns, which is needed
    // because both buffers end with this function.
    sqlite3_result_text64(ctx, onHeap.empty() ? onStack : onHeap.data(), length, SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

// The caller owns the handle and closes it. It is a second connection to the file that the
// dataset's connection also has open.
sqlite3 *openRawSqlite(const std::string &path)
{
    sqlite3 *db = nullptr;
    // Opened as the driver opens its connections: one thread a connection, no mutex.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // An SQL function belongs to one connection, so CONCAT has to be registered on each raw
    // handle. The -1 accepts any number of arguments.
    sqlite3_create_function(db, "CONCAT", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, concat,
                            nullptr, nullptr);
    return db;
}

// Connected as the driver connects: TLS, since the server offers it.
MYSQL *openRawMariaDb(const dataset::MariaDbSettings &s)
{
    MYSQL *m = mysql_init(nullptr);
    // The character set and the TLS setting take effect while connecting, so both have to be set
    // before mysql_real_connect.
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_ssl_set(m, nullptr, nullptr, nullptr, nullptr, nullptr);
    mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(),
                       s.port, nullptr, 0);
    return m;
}

// Every row read by the engine's own loop; `cell` takes each cell (SQLite: by its type;
// MariaDB's text protocol: as text, null as a null pointer), `row` ends each row. MariaDB's
// rows are stored on the client first, or read as they arrive when `streamed`.
template <class Cell, class Row>
std::size_t rawLoop(bench::BenchDatabase &db, dataset::Dialect dialect, const std::string &sql,
                    Cell &&cell, Row &&row, bool streamed = false)
{
    std::size_t rows = 0;
    if (dialect == dataset::Dialect::SQLite) {
        // Connecting, preparing and closing happen inside this call, so a timed round of a raw
        // loop includes them as well as the reading.
        sqlite3 *h = openRawSqlite(db.sqlitePath);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c)
                cell(c, st);
            row();
            ++rows;
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        return rows;
    }
    MYSQL *m = openRawMariaDb(*db.mariadb);
    mysql_real_query(m, sql.data(), sql.size());
    // A stored result is held by the client library in addition to what `cell` keeps. A streamed
    // one leaves the connection busy until its last row is fetched, which the loop below does by
    // running until null.
    MYSQL_RES *res = streamed ? mysql_use_result(m) : mysql_store_result(m);
    const unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
        // The lengths belong to the row just fetched and have to be asked for again after each
        // fetch. They give the exact size even for a value with a zero byte inside.
        const unsigned long *len = mysql_fetch_lengths(res);
        for (unsigned c = 0; c < n; ++c)
            cell(static_cast<int>(c), r[c], len[c]);
        row();
        ++rows;
    }
    mysql_free_result(res);
    mysql_close(m);
    return rows;
}

using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

// The baseline: each cell copied into a variant with a string, a vector of them per row.
struct VariantRows {
    std::vector<std::vector<Cell>> rows;
    // The row being built. It is empty between rows, and both call operators rely on that to start
    // each row with fresh null cells.
    std::vector<Cell> current;
    // rawLoop compiles its calls for both engines whatever the dialect, so a type used as its
    // `cell` needs this overload and the text one below.
    void operator()(int c, sqlite3_stmt *st)
    {
        // endRow() leaves the row empty, so the first cell of a row sizes it for all its columns.
        // New cells start as monostate, which stands for null; that is why the SQLITE_NULL case
        // below has nothing to store.
        if (current.empty())
            current.resize(static_cast<std::size_t>(sqlite3_column_count(st)));
        Cell &cell = current[static_cast<std::size_t>(c)];
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: cell = sqlite3_column_int64(st, c); break;
        case SQLITE_FLOAT: cell = sqlite3_column_double(st, c); break;
        case SQLITE_NULL: break;
        default:
            cell = std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                               static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
        }
    }
    void operator()(int c, const char *text, unsigned long length)
    {
        // The number of columns is not passed here, so the row grows by a cell at a time: column 3
        // takes it from three cells to four. This happens for a null as well, which keeps the
        // later columns in their places.
        if (current.size() <= static_cast<std::size_t>(c))
            current.resize(static_cast<std::size_t>(c) + 1);
        if (text)
            current[static_cast<std::size_t>(c)] = std::string(text, length);
    }
    void endRow()
    {
        rows.push_back(std::move(current));
        // A vector that has been moved from is valid but its contents are unspecified. Clearing it
        // guarantees the empty state the next row starts from.
        current.clear();
    }
};

// The packed anchor: one byte buffer for everything, an offset and a length per cell.
struct PackedRows {
    // A length of 4294967295 marks a null, which keeps it distinct from an empty text of length 0.
    static constexpr std::uint32_t kNull = ~std::uint32_t{0};
    std::vector<char> bytes;
    // Two entries for each cell, in reading order, so cell k has its offset at 2k and its length
    // at 2k + 1. Offsets are 32 bits wide, so the buffer has to stay below 4 GiB.
    std::vector<std::uint32_t> cells; // offset, length
    void put(const void *p, std::size_t n)
    {
        // The offset is the buffer's size before the bytes are added. An integer followed by "BG"
        // in an empty buffer gives the entries 0, 8, 8, 2.
        cells.push_back(static_cast<std::uint32_t>(bytes.size()));
        cells.push_back(static_cast<std::uint32_t>(n));
        bytes.insert(bytes.end(), static_cast<const char *>(p), static_cast<const char *>(p) + n);
    }
    void operator()(int c, sqlite3_stmt *st)
    {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: {
            const std::int64_t v = sqlite3_column_int64(st, c);
            // Numbers go in as their eight raw bytes with no type beside them, so a reader would
            // have to know the column's type.
            put(&v, sizeof v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st, c);
            put(&v, sizeof v);
            break;
        }
        case SQLITE_NULL:
            cells.push_back(0);
            cells.push_back(kNull);
            break;
        default:
            put(sqlite3_column_text(st, c), static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
        }
    }
    void operator()(int, const char *text, unsigned long length)
    {
        if (text) {
            put(text, length);
        } else {
            cells.push_back(0);
            cells.push_back(kNull);
        }
    }
};

template <class Rows>
void loadBench(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loadedOrSkipped(state, dialect);
    if (!db)
        return;
    const std::string sql = errandQuery();
    std::size_t held = 0;
    for (auto _ : state) {
        // rawLoop has closed its own connection by the time the second reading is taken, so the
        // difference is what the rows hold, including capacity their vectors have reserved but not
        // used.
        const std::size_t before = bench::heapInUse();
        Rows rows;
        std::size_t count;
        // The choice has to be made at compile time, because PackedRows has no endRow(). The
        // object itself serves as the `cell` callback and is filled in place through a reference.
        if constexpr (std::is_same_v<Rows, VariantRows>)
            count = rawLoop(*db, dialect, sql, rows, [&rows] { rows.endRow(); });
        else
            count = rawLoop(*db, dialect, sql, rows, [] {});
        held = bench::heapInUse() - before;
        if (count != static_cast<std::size_t>(errandCount()))
            state.SkipWithError("wrong row count");
        state.PauseTiming(); // freeing the rows is no part of loading them
        // Assigning an empty object frees the buffers now, while the clock stands; otherwise they
        // would be freed at the end of the loop body, with it running.
        rows = Rows();
        state.ResumeTiming();
    }
    state.counters["B_per_cell"] =
        static_cast<double>(held) / static_cast<double>(cellsOf(errandCount()));
}

void BM_RawVariantLoop(benchmark::State &state, dataset::Dialect dialect)
{
    loadBench<VariantRows>(state, dialect);
}
void BM_PackedBufferLoop(benchmark::State &state, dataset::Dialect dialect)
{
    loadBench<PackedRows>(state, dialect);
}

// The floor: the engine's loop touching every cell and keeping nothing (MariaDB's rows read as
// they arrive, not stored first).
void BM_DriverFloor(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loadedOrSkipped(state, dialect);
    if (!db)
        return;
    const std::string sql = errandQuery();
    for (auto _ : state) {
        std::size_t bytes = 0;
        struct Touch {
            // A reference, so the sum ends up in the loop's own variable, where DoNotOptimize can
            // see it.
            std::size_t &bytes;
            void operator()(int c, sqlite3_stmt *st)
            {
                // Asking SQLite for the byte count of a number converts it to text, so numeric
                // cells cost a conversion here and not just a look at their type.
                if (sqlite3_column_type(st, c) != SQLITE_NULL)
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
            }
            void operator()(int, const char *text, unsigned long length)
            {
                bytes += text ? length : 0;
            }
        } touch{bytes};
        const std::size_t rows = rawLoop(
            *db, dialect, sql, touch, [] {}, true);
        // Makes the sum count as used, so the compiler cannot drop the work of adding it up.
        benchmark::DoNotOptimize(bytes);
        if (rows != static_cast<std::size_t>(errandCount()))
            state.SkipWithError("wrong row count");
    }
}

void BM_QSqlQueryModel(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loadedOrSkipped(state, dialect);
    if (!db)
        return;
    const QString name = QStringLiteral("bench_") + QString::fromLatin1(dialectName(dialect));
    {
        // This handle and the queries made from it have to be gone before removeDatabase() below,
        // since Qt warns about a connection still in use. The enclosing block sees to that.
        QSqlDatabase qdb = QSqlDatabase::addDatabase(
            dialect == dataset::Dialect::SQLite ? "QSQLITE" : "QMYSQL", name);
        if (dialect == dataset::Dialect::SQLite) {
            qdb.setDatabaseName(QString::fromStdString(db->sqlitePath));
        } else {
            qdb.setHostName(QString::fromStdString(db->mariadb->host));
            qdb.setPort(static_cast<int>(db->mariadb->port));
            qdb.setUserName(QString::fromStdString(db->mariadb->user));
            qdb.setPassword(QString::fromStdString(db->mariadb->password));
            qdb.setDatabaseName(QString::fromStdString(db->mariadb->database));
        }
        if (!qdb.open()) {
            state.SkipWithError("Qt could not open the database");
        } else {
            if (dialect == dataset::Dialect::SQLite) {
                // Qt hands out the native handle inside a QVariant, and constData() points at the
                // stored pointer, hence the extra dereference. The handle exists only after
                // open(), so CONCAT cannot be registered sooner.
                sqlite3 *handle =
                    *static_cast<sqlite3 *const *>(qdb.driver()->handle().constData());
                sqlite3_create_function(handle, "CONCAT", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                        nullptr, concat, nullptr, nullptr);
            }
            const QString sql = QString::fromStdString(errandQuery());
            std::size_t held = 0;
            for (auto _ : state) {
                const std::size_t before = bench::heapInUse();
                auto model = std::make_unique<QSqlQueryModel>();
                model->setQuery(QSqlQuery(sql, qdb));
                // The model reads a result in portions when the driver cannot tell its size, so
                // one setQuery() need not bring in every row.
                while (model->canFetchMore())
                    model->fetchMore();
                // Reading each cell puts the making of its QVariant into the measured time, as the
                // raw variant loop also makes a value for each cell.
                for (int r = 0; r < model->rowCount(); ++r)
                    for (int c = 0; c < model->columnCount(); ++c)
                        benchmark::DoNotOptimize(model->data(model->index(r, c)));
                held = bench::heapInUse() - before;
                if (model->rowCount() != errandCount())
                    state.SkipWithError("wrong row count");
                state.PauseTiming();
                // The model is destroyed while the clock stands, and after the heap was read, so
                // neither figure includes the freeing.
                model.reset();
                state.ResumeTiming();
            }
            state.counters["B_per_cell"] =
                static_cast<double>(held) / static_cast<double>(cellsOf(errandCount()));
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// --- the dataset ---------------------------------------------------------------------------

// The module's own errand dataset (its fields and display columns) over the whole register.
struct Errands {
    explicit Errands(bench::BenchDatabase &db)
    {
        // The connection is set before a benchmark opens the query. It stays owned by the
        // BenchDatabase, which has to outlive this object.
        dm.SetZConnection(db.connection.get());
        q.setSql(transport::TTransportDM::TransportErrandSQL(""));
        q.setLoadInBackground(false); // every row read by open(), unless a benchmark says
    }
    transport::TTransportDM dm;
    // Refers into dm, so it has to be declared after it: members are initialized in the order of
    // their declaration.
    dataset::Query &q = dm.TransportErrandZQ;
};

// The dataset's open: on the caller's thread, or (as the errand list reads) in the background,
// to the last row.
void datasetOpen(benchmark::State &state, dataset::Dialect dialect, bool inBackground)
{
    bench::BenchDatabase *db = loadedOrSkipped(state, dialect);
    if (!db)
        return;
    Errands errands(*db);
    dataset::Query &q = errands.q;
    q.setLoadInBackground(inBackground);
    std::size_t held = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Free memory left by an earlier benchmark could take in new rows without the resident
        // size growing, and the figure would come out too low.
        bench::trimHeap();
        // The baseline for both figures below. The peak is reset right after it, so an earlier
        // benchmark's higher peak does not count.
        const std::size_t resident = bench::residentBytes();
        bench::resetPeak();
        state.ResumeTiming();
        q.open();
        // A load in the background can still be running when open() returns. Waiting for it inside
        // the timed stretch makes both modes measure the time to the last row.
        q.finishLoad();
        state.PauseTiming();
        // What the load has posted to this thread is run before memory is read, and outside the
        // timed stretch.
        dataset::runPosted();
        // Resident memory, not the allocator's count: a large result lives in slabs of its own.
        held = bench::residentBytes() - resident;
        peak = bench::peakResidentBytes() - resident;
        if (q.recordCount() != errandCount())
            state.SkipWithError("wrong row count");
        // The close comes after both memory readings and before the clock resumes, so its cost is
        // not measured.
        q.close();
        state.ResumeTiming();
    }
    state.counters["B_per_cell"] =
        static_cast<double>(held) / static_cast<double>(cellsOf(errandCount()));
    state.counters["held_MB"] = static_cast<double>(held) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    // The lower bound of 1 avoids a division by zero when the resident size did not grow. A held
    // size of 200 MB with a peak of 300 MB gives 1.5.
    state.counters["peak_over_held"] =
        static_cast<double>(peak) / static_cast<double>(std::max<std::size_t>(held, 1));
}

void BM_DatasetOpen(benchmark::State &state, dataset::Dialect dialect)
{
    datasetOpen(state, dialect, false);
}
void BM_DatasetOpenInBackground(benchmark::State &state, dataset::Dialect dialect)
{
    datasetOpen(state, dialect, true);
}

// --- sorting -------------------------------------------------------------------------------

void BM_DatasetSort(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loadedOrSkipped(state, dialect);
    if (!db)
        return;
    Errands errands(*db);
    dataset::Query &q = errands.q;
    // The rows are read before the loop, so the timing covers the sort and not the load.
    q.open();
    for (auto _ : state) {
        // The id settles equal dates, so the order is fully determined and equals that of the
        // comparator in BM_IndexPermutationSort.
        q.setSortedFields("transporterranddate DESC, transporterrandid DESC");
        state.PauseTiming();
        // The sort order is taken back while the clock stands, so a further iteration would not
        // start from rows already sorted.
        q.setSortedFields("");
        state.ResumeTiming();
    }
}

// The anchor: the same order as a stable sort of an index permutation over typed cells.
void BM_IndexPermutationSort(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loadedOrSkipped(state, dialect);
    if (!db)
        return;
    Errands errands(*db);
    dataset::Query &q = errands.q;
    q.open();
    const int dateField = q.fieldByName("transporterranddate").index();
    // The two keys are copied into flat arrays before timing, so the measured comparisons touch
    // plain integers and no dataset cells.
    std::vector<std::int32_t> day(static_cast<std::size_t>(q.recordCount()));
    std::vector<std::int64_t> id(day.size());
    for (int r = 0; r < q.recordCount(); ++r) {
        // A date that cannot be parsed counts as day 0, which puts it at the end of the descending
        // order.
        day[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(
            dataset::parseIsoDate(q.valueAt(r, dateField).asText()).value_or(0));
        // Column 0 is taken to be the errand's id; a change to the query's first column would
        // change this key.
        id[static_cast<std::size_t>(r)] = q.valueAt(r, 0).asInt();
    }
    q.close();
    std::vector<std::uint32_t> order(day.size());
    for (auto _ : state) {
        // The permutation is reset to 0, 1, 2 and so on inside the loop, since a second iteration
        // would otherwise sort an order already sorted.
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            // Later days come first, and within a day the higher id: on the same day, errand 7
            // precedes errand 3.
            if (day[a] != day[b])
                return day[a] > day[b];
            return id[a] > id[b];
        });
        benchmark::DoNotOptimize(order.data());
    }
}

// --- writing -------------------------------------------------------------------------------

constexpr int kApplied = 200; // route items, and as many products

// An errand's route items and products as the editor leaves them: cached, appended, posted.
struct ErrandLists {
    // On the benchmark's connection, or (`threaded`) on another one whose statements run on a
    // thread of their own, as the console's do.
    ErrandLists(bench::BenchDatabase &db, bool threaded)
        : own(threaded ? std::make_unique<dataset::ThreadedConnection>(db.connection->another())
                       : nullptr),
          connection(own ? *own : *db.connection)
    {
        connection.open();
        dm.SetZConnection(&connection);
        dm.TransportErrandZQ.setSql(
            transport::TTransportDM::TransportErrandSQL("WHERE te.transporterrandid = 1"));
        // Errand 1 is the parent of both lists. The same id appears in the two parameters below
        // and in removeWritten(), and they have to agree for the deletes to find the rows written.
        dm.TransportErrandZQ.open();
        dm.TransportErrandItemZQ.setParam("IDTransportErrand", 1);
        dm.TransportErrandProductZQ.setParam("idtransporterrand", 1);
    }
    void fill()
    {
        dataset::Query &items = dm.TransportErrandItemZQ;
        dataset::Query &products = dm.TransportErrandProductZQ;
        // Both lists are opened anew, so a round starts from what the tables hold after
        // removeWritten() and not from the rows of the round before.
        items.close();
        products.close();
        items.open();
        products.open();
        for (int i = 0; i < kApplied; ++i) {
            items.append();
            // The values match those that BM_PreparedInsertLoop writes, from 100000 to 100199
            // here. Changing one side alone would make the ratio compare different work.
            items.fieldByName("counterstatus").setInteger(100000 + i);
            items.fieldByName("place").setString("Beograd, Autoput 22");
            items.fieldByName("starttime").setString("2024-03-05 10:20:00");
            items.fieldByName("endtime").setString("2024-03-05 18:45:00");
            items.post();
            products.append();
            // Runs from 1 to 50 and starts over, so 200 products use each id four times.
            products.fieldByName("productid").setInteger(1 + i % 50);
            products.fieldByName("quantity").setFloat(12.5);
            products.fieldByName("price").setFloat(1850.25);
            products.fieldByName("sort").setInteger(i + 1);
            products.fieldByName("productname").setString("Rezervni delovi");
            products.post();
        }
    }
    void removeWritten()
    {
        connection.execute("DELETE FROM transporterranditem WHERE transporterrandid = 1");
        connection.execute("DELETE FROM transporterrandproduct WHERE transporterrandid = 1");
    }
    // Declared before `connection`, which may refer to it, and before dm, which uses that
    // connection. Destruction runs the other way, so dm goes while its connection still exists. It
    // is null when the benchmark's own connection is used.
    std::unique_ptr<dataset::Connection> own;
    dataset::Connection &connection;
    transport::TTransportDM dm;
};

void cachedApply(benchmark::State &state, dataset::Dialect dialect, bool threaded)
{
    bench::BenchDatabase *db = loadedOrSkipped(state, dialect);
    if (!db)
        return;
    ErrandLists lists(*db, threaded);
    for (auto _ : state) {
        state.PauseTiming();
        // Appending and posting to the cache happens while the clock stands; what is timed is the
        // writing of the cached rows.
        lists.fill();
        state.ResumeTiming();
        {
            // One transaction covers both lists, as in the bare loop, so each side pays for one
            // commit. The inner block ends the Transaction object before the clock stops.
            dataset::Transaction save(lists.connection);
            lists.dm.TransportErrandItemZQ.applyUpdates();
            lists.dm.TransportErrandProductZQ.applyUpdates();
            save.commit();
        }
        state.PauseTiming();
        // Guards against a fast figure for work not done: if the items were still cached, the
        // apply would not have written them.
        if (lists.dm.TransportErrandItemZQ.updatesPending())
            state.SkipWithError("the items stayed pending");
        // The rows are taken out again, so later rounds meet tables of the same size and a kept
        // register is left without them.
        lists.removeWritten();
        state.ResumeTiming();
    }
}

void BM_CachedApply(benchmark::State &state, dataset::Dialect dialect)
{
    cachedApply(state, dialect, false);
}
void BM_CachedApplyThreaded(benchmark::State &state, dataset::Dialect dialect)
{
    cachedApply(state, dialect, true);
}

// The anchor: the same rows by two prepared inserts in a loop, in one transaction.
void BM_PreparedInsertLoop(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loadedOrSkipped(state, dialect);
    if (!db)
        return;
    const char *itemSql =
        "INSERT INTO transporterranditem (counterstatus, place, starttime, endtime, "
        "transporterrandid) VALUES (?, ?, ?, ?, ?)";
    const char *productSql =
        "INSERT INTO transporterrandproduct (transporterrandid, productid, quantity, price, sort) "
        "VALUES (?, ?, ?, ?, ?)";
    // These strings are bound by address on both engines, so they have to outlive the loops below.
    const std::string place = "Beograd, Autoput 22", start = "2024-03-05 10:20:00",
                      end = "2024-03-05 18:45:00";
    if (dialect == dataset::Dialect::SQLite) {
        sqlite3 *h = openRawSqlite(db->sqlitePath);
        sqlite3_stmt *item = nullptr, *product = nullptr;
        // The statements are prepared once, outside the timed loop, so a round pays for binding
        // and executing only.
        sqlite3_prepare_v2(h, itemSql, -1, &item, nullptr);
        sqlite3_prepare_v2(h, productSql, -1, &product, nullptr);
        for (auto _ : state) {
            // IMMEDIATE takes the write lock at the start, so the first insert does not have to
            // upgrade a read lock.
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (int i = 0; i < kApplied; ++i) {
                sqlite3_bind_int64(item, 1, 100000 + i);
                // SQLITE_STATIC tells SQLite to use the bytes where they are, without a copy. That
                // holds here because the string stays alive and unchanged until the statement is
                // finalized.
                sqlite3_bind_text(item, 2, place.data(), static_cast<int>(place.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_text(item, 3, start.data(), static_cast<int>(start.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_text(item, 4, end.data(), static_cast<int>(end.size()), SQLITE_STATIC);
                sqlite3_bind_int64(item, 5, 1);
                sqlite3_step(item);
                // A statement that has been stepped must be reset before new values can be bound
                // to it. The reset keeps the old bindings, and the next pass overwrites them.
                sqlite3_reset(item);
                sqlite3_bind_int64(product, 1, 1);
                sqlite3_bind_int64(product, 2, 1 + i % 50);
                sqlite3_bind_double(product, 3, 12.5);
                sqlite3_bind_double(product, 4, 1850.25);
                sqlite3_bind_int64(product, 5, i + 1);
                sqlite3_step(product);
                sqlite3_reset(product);
            }
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            state.PauseTiming();
            // sqlite3_exec runs both statements of this text in turn. With no transaction open at
            // this point, each commits by itself.
            sqlite3_exec(h,
                         "DELETE FROM transporterranditem WHERE transporterrandid = 1; "
                         "DELETE FROM transporterrandproduct WHERE transporterrandid = 1",
                         nullptr, nullptr, nullptr);
            state.ResumeTiming();
        }
        sqlite3_finalize(item);
        sqlite3_finalize(product);
        sqlite3_close(h);
        return;
    }
    MYSQL *m = openRawMariaDb(*db->mariadb);
    MYSQL_STMT *item = mysql_stmt_init(m), *product = mysql_stmt_init(m);
    mysql_stmt_prepare(item, itemSql, std::strlen(itemSql));
    mysql_stmt_prepare(product, productSql, std::strlen(productSql));
    // The bind structures hold the addresses of these variables, and their values are read when a
    // statement executes. The loop therefore changes just counter, productId and sort; the others
    // stay as set here.
    std::int64_t counter = 0, errand = 1, productId = 0, sort = 0;
    double quantity = 12.5, price = 1850.25;
    MYSQL_BIND ib[5] = {}, pb[5] = {};
    // Zeroed binds have no null indicator set, so the parameters count as not null. The array
    // follows the order of the question marks in itemSql, as pb does for productSql.
    ib[0].buffer_type = MYSQL_TYPE_LONGLONG, ib[0].buffer = &counter;
    const std::pair<MYSQL_BIND *, const std::string *> texts[] = {
        {&ib[1], &place}, {&ib[2], &start}, {&ib[3], &end}};
    for (const auto &[b, text] : texts) {
        b->buffer_type = MYSQL_TYPE_STRING;
        // The cast is needed because the bind structure serves results too and takes a pointer to
        // writable memory; for a parameter the library only reads it.
        b->buffer = const_cast<char *>(text->data());
        // No separate length pointer is set, so this is taken as the length of the text.
        b->buffer_length = text->size();
    }
    ib[4].buffer_type = MYSQL_TYPE_LONGLONG, ib[4].buffer = &errand;
    pb[0].buffer_type = MYSQL_TYPE_LONGLONG, pb[0].buffer = &errand;
    pb[1].buffer_type = MYSQL_TYPE_LONGLONG, pb[1].buffer = &productId;
    pb[2].buffer_type = MYSQL_TYPE_DOUBLE, pb[2].buffer = &quantity;
    pb[3].buffer_type = MYSQL_TYPE_DOUBLE, pb[3].buffer = &price;
    pb[4].buffer_type = MYSQL_TYPE_LONGLONG, pb[4].buffer = &sort;
    for (auto _ : state) {
        // Without a transaction, autocommit would commit each of the 400 inserts by itself, and
        // the loop would mostly measure commits.
        mysql_query(m, "START TRANSACTION");
        for (int i = 0; i < kApplied; ++i) {
            counter = 100000 + i;
            mysql_stmt_bind_param(item, ib);
            mysql_stmt_execute(item);
            productId = 1 + i % 50;
            sort = i + 1;
            mysql_stmt_bind_param(product, pb);
            mysql_stmt_execute(product);
        }
        mysql_query(m, "COMMIT");
        state.PauseTiming();
        mysql_query(m, "DELETE FROM transporterranditem WHERE transporterrandid = 1");
        mysql_query(m, "DELETE FROM transporterrandproduct WHERE transporterrandid = 1");
        state.ResumeTiming();
    }
    mysql_stmt_close(item);
    mysql_stmt_close(product);
    mysql_close(m);
}

// Registers the same benchmarks for both engines and tells the reporter which results to compare.
// With no server configured the MariaDB ones are still registered, and mark themselves skipped
// when they run.
void registerAll(bench::RatioReporter &report)
{
    for (const dataset::Dialect d : {dataset::Dialect::SQLite, dataset::Dialect::MariaDB}) {
        const std::string e = dialectName(d);
        const char *given =
            std::getenv("KORVEL_BENCH_ROUNDS"); // rounds of every benchmark, when given
        const auto add = [&](const char *name, void (*fn)(benchmark::State &, dataset::Dialect),
                             int repeats) {
            // The name becomes, for example, "BM_DatasetOpen/SQLite", the exact text the ratios
            // and figures below use. One iteration per repetition makes each repetition a whole
            // round with its own setup, from which the reporter can pick the fastest.
            benchmark::RegisterBenchmark((std::string(name) + "/" + e).c_str(), fn, d)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(given && std::atoi(given) > 0 ? std::atoi(given) : repeats);
        };
        add("BM_DriverFloor", BM_DriverFloor, rounds());
        if (withCopies()) {
            add("BM_RawVariantLoop", BM_RawVariantLoop, rounds());
            add("BM_PackedBufferLoop", BM_PackedBufferLoop, rounds());
        }
        // At most three rounds for Qt's model: 20 and 5 are cut to 3, while 2 stays 2.
        if (withQtModel())
            add("BM_QSqlQueryModel", BM_QSqlQueryModel, std::min(rounds(), 3));
        add("BM_DatasetOpen", BM_DatasetOpen, rounds());
        add("BM_DatasetOpenInBackground", BM_DatasetOpenInBackground, rounds());
        add("BM_IndexPermutationSort", BM_IndexPermutationSort, 10);
        add("BM_DatasetSort", BM_DatasetSort, 10);
        add("BM_PreparedInsertLoop", BM_PreparedInsertLoop, 20);
        add("BM_CachedApply", BM_CachedApply, 20);
        add("BM_CachedApplyThreaded", BM_CachedApplyThreaded, 20);

        // Ends each label with its engine and size, such as " (SQLite, 100000 errands)", since
        // both engines report in one run.
        const std::string at = " (" + e + ", " + std::to_string(errandCount()) + " errands)";
        report.addRatio("dataset open / raw C-API loop into vector<variant>" + at,
                        "BM_DatasetOpen/" + e, "BM_RawVariantLoop/" + e);
        report.addRatio("dataset open / packed row buffer" + at, "BM_DatasetOpen/" + e,
                        "BM_PackedBufferLoop/" + e);
        report.addRatio("dataset open / the driver alone, copying nothing" + at,
                        "BM_DatasetOpen/" + e, "BM_DriverFloor/" + e);
        report.addRatio("dataset open in the background, to the last row / the driver alone" + at,
                        "BM_DatasetOpenInBackground/" + e, "BM_DriverFloor/" + e);
        if (withQtModel())
            report.addRatio("dataset open / QSqlQueryModel fetched completely" + at,
                            "BM_DatasetOpen/" + e, "BM_QSqlQueryModel/" + e);
        report.addRatio("client sort date DESC, id DESC / stable_sort of an index permutation" + at,
                        "BM_DatasetSort/" + e, "BM_IndexPermutationSort/" + e);
        // Both sides write 200 items and 200 products in one transaction, so the ratio shows what
        // the dataset's cache adds to the bare statements.
        report.addRatio("cached apply of 200 items + 200 products / bare prepared-insert loop" + at,
                        "BM_CachedApply/" + e, "BM_PreparedInsertLoop/" + e);
        report.addRatio("the same, statements on the connection's own thread / bare loop" + at,
                        "BM_CachedApplyThreaded/" + e, "BM_PreparedInsertLoop/" + e);
        report.addFigure("dataset: bytes per cell held" + at, "BM_DatasetOpen/" + e, "B_per_cell");
        report.addFigure("dataset read in the background: bytes per cell held" + at,
                         "BM_DatasetOpenInBackground/" + e, "B_per_cell");
        report.addFigure("dataset: peak during open / held after it" + at, "BM_DatasetOpen/" + e,
                         "peak_over_held");
        report.addFigure("dataset: held MB" + at, "BM_DatasetOpen/" + e, "held_MB");
        report.addFigure("dataset: peak MB" + at, "BM_DatasetOpen/" + e, "peak_MB");
        report.addFigure("raw variant loop: bytes per cell" + at, "BM_RawVariantLoop/" + e,
                         "B_per_cell");
        report.addFigure("packed buffer: bytes per cell" + at, "BM_PackedBufferLoop/" + e,
                         "B_per_cell");
        if (withQtModel())
            report.addFigure("QSqlQueryModel: bytes per cell" + at, "BM_QSqlQueryModel/" + e,
                             "B_per_cell");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // Qt's SQL drivers load as plugins
    // The console runs threads beside its window's (its connection's, a load's): from the first
    // one on, the C library's and the atomics' quick ways for a lone thread are gone. Every
    // measure runs so, the bare loops too.
    std::thread([] {}).join();
    benchmark::Initialize(&argc, argv);
    // Initialize() has taken the library's own options out of argv, so what remains is unknown.
    // The program stops here, before a database is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioReporter report;
    // Registration reads the errand count and the number of rounds, and has to come before the
    // run, which covers only what is registered by then.
    registerAll(report);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
