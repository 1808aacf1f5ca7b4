// The errand search of the module's tab over 100,000 and 1,000,000 errands, on both engines:
// Find with every cell empty (the whole register opened and sorted newest first) next to the
// bare driver loop over the same statement, the memory of the loaded result, and a prefix
// search on the number, whose query plan is printed, next to the same search by LIKE alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <QPushButton>

#include "BenchDatabases.h"
#include "BenchReport.h"
#include "QtBenchMain.h"
#include "data/TransportDMUnit.h"
#include "dataset/Statement.h"
#include "register/TransportNavigatorUnit.h"
#include "shell/TransportRegistration.h"
#include "widgets/ValueListEditor.h"

namespace {

// Numbers are "1/yy" to "N/yy": this prefix finds 1234/yy, 12340/yy to 12349/yy, and so on.
const char *const kNumberPrefix = "1234";

bench::BenchDatabase *loaded(dataset::Dialect dialect, int errands)
{
    const std::string name = "search" + std::to_string(errands);
    bench::BenchDatabase *db = bench::benchDatabase(dialect, name);
    static std::vector<std::string> filled;
    const std::string key = name + (dialect == dataset::Dialect::SQLite ? "S" : "M");
    if (db && std::find(filled.begin(), filled.end(), key) == filled.end()) {
        bench::fillErrands(*db->connection, errands, true);
        filled.push_back(key);
    }
    return db;
}

// The database of a benchmark with that many errands; null (the benchmark skipped) without one.
bench::BenchDatabase *databaseFor(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = loaded(dialect, static_cast<int>(state.range(0)));
    if (!db)
        state.SkipWithError("no MariaDB server configured");
    return db;
}

// The module's data module on the database, and its search frame.
struct Search {
    explicit Search(bench::BenchDatabase &db)
    {
        transport::TransportDM = &dm;
        dm.SetZConnection(db.connection.get());
    }
    ~Search()
    {
        dm.TransportErrandZQ.close();
        transport::TransportDM = nullptr;
    }
    void find() { frame->FindButton->click(); }

    transport::TTransportDM dm;
    std::unique_ptr<transport::TTransportNavigatorForm> frame =
        std::make_unique<transport::TTransportNavigatorForm>();
};

// The bare driver: every cell of every row copied into a value, nothing else.
std::size_t rawLoad(dataset::Connection &c, const std::string &sql,
                    std::span<const dataset::Value> args = {})
{
    std::vector<std::vector<dataset::Value>> rows;
    auto cursor = c.query(sql, args);
    const int columns = cursor->columnCount();
    while (cursor->next()) {
        std::vector<dataset::Value> &row = rows.emplace_back();
        row.reserve(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i)
            row.push_back(cursor->get(i));
    }
    return rows.size();
}

void printPlan(bench::BenchDatabase &db, const korvel::TSearchSQL &sql)
{
    const bool sqlite = db.connection->dialect() == dataset::Dialect::SQLite;
    dataset::Statement plan(*db.connection,
                            (sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql.Text());
    for (const auto &[name, value] : sql.Params())
        plan.bind(name, value);
    plan.open();
    std::printf("-- query plan of the number prefix search (%s):\n", sqlite ? "SQLite" : "MariaDB");
    for (; !plan.eof(); plan.next()) {
        if (sqlite)
            std::printf("   %s\n", plan.value(3).asText().c_str());
        else
            std::printf("   %s type=%s key=%s rows=%s %s\n", plan.value(2).asText().c_str(),
                        plan.value(3).asText().c_str(), plan.value(5).asText().c_str(),
                        plan.value(8).asText().c_str(), plan.value(9).asText().c_str());
    }
    std::fflush(stdout);
}

void BM_FindEveryCellEmpty(benchmark::State &state, dataset::Dialect dialect)
{
    const int errands = static_cast<int>(state.range(0));
    bench::BenchDatabase *db = databaseFor(state, dialect);
    if (!db)
        return;
    Search search(*db);
    dataset::Query &q = search.dm.TransportErrandZQ;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        q.close();
        const std::size_t before = bench::heapInUse();
        state.ResumeTiming();
        search.find();
        state.PauseTiming();
        // Large blocks are mapped by themselves, outside the heap's own count.
        bytes = bench::heapInUse() - before;
        if (q.recordCount() != errands)
            state.SkipWithError("wrong row count");
        state.ResumeTiming();
    }
    state.counters["rows"] = errands;
    state.counters["bytes_per_row"] = static_cast<double>(bytes) / errands;
    state.counters["bytes_per_cell"] = static_cast<double>(bytes) / errands / q.fieldCount();
}

void BM_RawQueryEveryRow(benchmark::State &state, dataset::Dialect dialect)
{
    const int errands = static_cast<int>(state.range(0));
    bench::BenchDatabase *db = databaseFor(state, dialect);
    if (!db)
        return;
    const std::string sql = transport::TTransportDM::TransportErrandSQLText("");
    for (auto _ : state)
        if (rawLoad(*db->connection, sql) != static_cast<std::size_t>(errands))
            state.SkipWithError("wrong row count");
    state.counters["rows"] = errands;
}

void BM_FindNumberPrefix(benchmark::State &state, dataset::Dialect dialect)
{
    const int errands = static_cast<int>(state.range(0));
    bench::BenchDatabase *db = databaseFor(state, dialect);
    if (!db)
        return;
    Search search(*db);
    search.frame->SearchVLE->setValues(QStringLiteral("number"),
                                       QString::fromLatin1(kNumberPrefix));
    static std::vector<std::string> printed;
    const std::string key =
        std::to_string(errands) + (dialect == dataset::Dialect::SQLite ? "S" : "M");
    if (std::find(printed.begin(), printed.end(), key) == printed.end()) {
        printPlan(*db, search.frame->ParseSQL());
        printed.push_back(key);
    }
    for (auto _ : state)
        search.find();
    state.counters["rows"] = search.dm.TransportErrandZQ.recordCount();
}

// The same search by LIKE alone, as the statement was before the number's range: on SQLite
// the engine cannot use the index for it.
void BM_RawNumberLikeAlone(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = databaseFor(state, dialect);
    if (!db)
        return;
    const std::string sql =
        transport::TTransportDM::TransportErrandSQLText("WHERE te.number LIKE ?");
    const dataset::Value pattern[] = {dataset::Value(std::string(kNumberPrefix) + "%")};
    std::size_t rows = 0;
    for (auto _ : state)
        rows = rawLoad(*db->connection, sql, pattern);
    state.counters["rows"] = static_cast<double>(rows);
}

void registerAll(dataset::Dialect dialect, const char *engine)
{
    for (const int errands : {100000, 1000000}) {
        // A million rows take tens of seconds to load: one round is the figure.
        const int rounds = errands > 100000 ? 1 : 3;
        const std::string suffix = std::string("/") + engine;
        benchmark::RegisterBenchmark(("BM_FindEveryCellEmpty" + suffix).c_str(),
                                     BM_FindEveryCellEmpty, dialect)
            ->Arg(errands)
            ->Iterations(rounds)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_RawQueryEveryRow" + suffix).c_str(), BM_RawQueryEveryRow,
                                     dialect)
            ->Arg(errands)
            ->Iterations(rounds)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_FindNumberPrefix" + suffix).c_str(), BM_FindNumberPrefix,
                                     dialect)
            ->Arg(errands)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_RawNumberLikeAlone" + suffix).c_str(),
                                     BM_RawNumberLikeAlone, dialect)
            ->Arg(errands)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::RunQtBenchmarks(argc, argv, [] {
        registerAll(dataset::Dialect::SQLite, "SQLite");
        registerAll(dataset::Dialect::MariaDB, "MariaDB");
    });
}
