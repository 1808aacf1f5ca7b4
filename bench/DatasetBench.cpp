// Loading the errand register (the errand query with its seven outer joins, 100,000 errands)
// through the dataset, next to the raw driver loop over the same result, on both engines;
// and sorting the loaded rows on the client.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <mysql.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "BenchDatabases.h"
#include "data/TransportDMUnit.h"
#include "dataset/Query.h"

namespace {

constexpr int kErrands = 100000;

bench::BenchDatabase *loaded(dataset::Dialect dialect)
{
    bench::BenchDatabase *db = bench::benchDatabase(dialect, "register");
    static bool filled[2] = {false, false};
    if (db && !filled[static_cast<int>(dialect)]) {
        bench::fillErrands(*db->connection, kErrands, true);
        filled[static_cast<int>(dialect)] = true;
    }
    return db;
}

std::string errandQuery()
{
    std::string sql;
    for (const std::string &line : transport::TTransportDM::TransportErrandSQL(""))
        sql += line + "\n";
    return sql;
}

using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

// The baseline: the engine's own loop, each cell copied into a variant with a string.
void concat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::string out;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        out.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])),
                   static_cast<std::size_t>(sqlite3_value_bytes(argv[i])));
    }
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

std::size_t rawSqlite(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_create_function(db, "CONCAT", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, concat, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    std::vector<std::vector<Cell>> rows;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<Cell> row(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row[static_cast<std::size_t>(c)] = sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: row[static_cast<std::size_t>(c)] = sqlite3_column_double(st, c); break;
            case SQLITE_NULL: break;
            default:
                row[static_cast<std::size_t>(c)] =
                    std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows.size();
}

std::size_t rawMariaDb(const dataset::MariaDbSettings &s, const std::string &sql)
{
    MYSQL *m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(), s.port, nullptr, 0);
    mysql_real_query(m, sql.data(), sql.size());
    MYSQL_RES *res = mysql_store_result(m);
    const unsigned n = mysql_num_fields(res);
    std::vector<std::vector<Cell>> rows;
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
        const unsigned long *len = mysql_fetch_lengths(res);
        std::vector<Cell> row(n);
        for (unsigned c = 0; c < n; ++c)
            if (r[c])
                row[c] = std::string(r[c], len[c]);
        rows.push_back(std::move(row));
    }
    mysql_free_result(res);
    mysql_close(m);
    return rows.size();
}

// The module's own errand dataset (its fields and display columns) over the whole register.
struct Errands {
    explicit Errands(bench::BenchDatabase &db)
    {
        dm.SetZConnection(db.connection.get());
        q.setSql(transport::TTransportDM::TransportErrandSQL(""));
    }
    transport::TTransportDM dm;
    dataset::Query &q = dm.TransportErrandZQ;
};

void BM_RawDriverLoop(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loaded(dialect);
    if (!db) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    const std::string sql = errandQuery();
    for (auto _ : state) {
        const std::size_t rows = dialect == dataset::Dialect::SQLite ? rawSqlite(db->sqlitePath, sql)
                                                                     : rawMariaDb(*db->mariadb, sql);
        if (rows != kErrands)
            state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = kErrands;
}

void BM_DatasetOpen(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loaded(dialect);
    if (!db) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    Errands errands(*db);
    dataset::Query &q = errands.q;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        q.open();
        bytes = mallinfo2().uordblks - before;
        if (q.recordCount() != kErrands)
            state.SkipWithError("wrong row count");
        q.close();
    }
    state.counters["bytes_per_row"] = static_cast<double>(bytes) / kErrands;
}

void BM_ClientSort(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loaded(dialect);
    if (!db) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    Errands errands(*db);
    dataset::Query &q = errands.q;
    q.open();
    for (auto _ : state) {
        q.setSortedFields("transporterranddate DESC, transporterrandid DESC");
        state.PauseTiming();
        q.setSortedFields("");
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_RawDriverLoop, SQLite, dataset::Dialect::SQLite)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_DatasetOpen, SQLite, dataset::Dialect::SQLite)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_ClientSort, SQLite, dataset::Dialect::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawDriverLoop, MariaDB, dataset::Dialect::MariaDB)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_DatasetOpen, MariaDB, dataset::Dialect::MariaDB)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_ClientSort, MariaDB, dataset::Dialect::MariaDB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
