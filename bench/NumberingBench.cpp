// Proposing an errand number over a register of 1,000,000 errands (yearly, monthly and daily
// patterns) next to the bare counting query it runs, on both engines. Prints the engines'
// query plans for the count once, so that the use of the date index can be seen.

#include <benchmark/benchmark.h>

#include <iostream>

#include "BenchDatabases.h"
#include "data/TransportDMUnit.h"
#include "data/TransportErrandNumber.h"
#include "dataset/Statement.h"

namespace {

// Rows handed to fillErrands for each engine's database.
constexpr int kErrands = 1000000;
// The range is half-open: a count for 2025 binds 2025-01-01 and 2026-01-01, and an errand dated on
// the second day is left out.
constexpr const char *kCount = "SELECT COUNT(*) FROM transporterrand WHERE transporterranddate >= "
                               ":datefrom AND transporterranddate < :dateto";

struct Pattern {
    const char *name;
    const char *pattern;
};
constexpr Pattern kPatterns[] = {
    {"yearly", "{g}{g}{g}{g}/yy"}, {"monthly", "{m}{m}{m}.mm.yyyy"}, {"daily", "{d}{d}/dd.mm.yy"}};

// Fills each engine's database on its first use and hands back the same one afterwards. The
// benchmark library may call a benchmark function several times while settling its iteration
// count, so the static flags, indexed by the dialect's enum value, keep the million rows from
// being inserted again. Without a database the result is null and the flag stays false.
bench::BenchDatabase *loaded(dataset::Dialect dialect)
{
    bench::BenchDatabase *db = bench::benchDatabase(dialect, "numbering");
    static bool filled[2] = {false, false};
    if (db && !filled[static_cast<int>(dialect)]) {
        bench::fillErrands(*db->connection, kErrands, false);
        filled[static_cast<int>(dialect)] = true;
        const bool sqlite = dialect == dataset::Dialect::SQLite;
        dataset::Statement plan(*db->connection,
                                std::string(sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + kCount);
        plan.bind("datefrom", "2025-01-01").bind("dateto", "2026-01-01");
        std::cout << (sqlite ? "SQLite" : "MariaDB") << " plan of the period count:\n";
        for (plan.open(); !plan.eof(); plan.next()) {
            std::cout << "  ";
            // EXPLAIN QUERY PLAN answers 4 columns on SQLite and EXPLAIN 10 on MariaDB; the last
            // one ends the line instead of adding a separator.
            for (int c = 0; c < (sqlite ? 4 : 10); ++c)
                std::cout << plan.value(c).asText() << (c + 1 < (sqlite ? 4 : 10) ? " | " : "\n");
        }
    }
    return db;
}

// Fixed rather than taken from the clock, so that runs on different days count the same period.
const dataset::TDateTime kDate = dataset::encodeDate(2025, 6, 15);

void BM_GetTransportErrandNum(benchmark::State &state, dataset::Dialect dialect, Pattern pattern)
{
    bench::BenchDatabase *db = loaded(dialect);
    if (!db) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    transport::TTransportDM dm;
    dm.SetZConnection(db->connection.get());
    dm.TranErrNumFmt = pattern.pattern;
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.GetTransportErrandNum(kDate));
    // This extra call comes after the loop and is not timed; it shows the proposed number beside
    // the result.
    state.SetLabel(dm.GetTransportErrandNum(kDate));
}

void BM_BareCountQuery(benchmark::State &state, dataset::Dialect dialect, Pattern pattern)
{
    bench::BenchDatabase *db = loaded(dialect);
    if (!db) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    // Worked out once before the loop, so the pattern's reading stays out of the measured time.
    const auto period = transport::TransportErrandNumberPeriodOf(pattern.pattern, kDate);
    std::int64_t n = 0;
    for (auto _ : state) {
        // Built anew in each iteration, so the time covers creating, binding, running and
        // releasing the statement.
        dataset::Statement count(*db->connection, kCount);
        count.bind("datefrom", period->from).bind("dateto", period->to);
        count.open();
        n = count.value(0).asInt();
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(std::to_string(n) + " errands in the period");
}

void registerAll()
{
    for (const auto dialect : {dataset::Dialect::SQLite, dataset::Dialect::MariaDB}) {
        const std::string engine = dialect == dataset::Dialect::SQLite ? "SQLite" : "MariaDB";
        for (const Pattern &p : kPatterns) {
            // The name, such as BM_GetTransportErrandNum/SQLite/yearly, is a temporary that the
            // library copies; dialect and pattern are also kept by value.
            benchmark::RegisterBenchmark(
                ("BM_GetTransportErrandNum/" + engine + "/" + p.name).c_str(),
                BM_GetTransportErrandNum, dialect, p)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_BareCountQuery/" + engine + "/" + p.name).c_str(),
                                         BM_BareCountQuery, dialect, p)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Registering opens no database. That happens when a benchmark runs, so a filter that leaves
    // out an engine also avoids filling it.
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
