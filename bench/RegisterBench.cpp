// The errand search of the module's tab over registers of several sizes (KORVEL_BENCH_SIZES,
// "100000,1000000" unless told; MariaDB up to a million), on both engines, as the console runs
// it: the data module on a connection whose statements run on a thread of their own, the list
// shown (offscreen) beside the search. Find with every cell empty: how soon the list has painted
// its first screen; the whole load, with the longest stall of the window's event loop while the
// rows come in (a timer that should fire every millisecond) and the memory it holds; beside the
// bare driver loop over the same statement (stepping through the rows, copying nothing). A
// prefix search on the number, whose query plan is printed, beside the same search by LIKE
// alone. And the longest stall while a statement waits for a server that does not answer (a
// proxy that holds its traffic), until the wait window's "Otkaži" ends it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "BenchDatabases.h"
#include "BenchReport.h"
#include "QtBenchMain.h"
#include "data/TransportDMUnit.h"
#include "dataset/Statement.h"
#include "dataset/ThreadedConnection.h"
#include "register/TransportErrandSearch.h"
#include "register/TransportNavigatorUnit.h"
#include "register/TransportViewerUnit.h"
#include "shell/TransportRegistration.h"
#include "support/TcpProxy.h"
#include "widgets/DBGrid.h"
#include "widgets/ValueListEditor.h"

namespace {

using Clock = std::chrono::steady_clock;

// Numbers are "1/yy" to "N/yy": this prefix finds 1234/yy, 12340/yy to 12349/yy, and so on.
const char *const kNumberPrefix = "1234";

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::vector<int> sizes()
{
    std::vector<int> out;
    std::istringstream in(std::getenv("KORVEL_BENCH_SIZES") ? std::getenv("KORVEL_BENCH_SIZES")
                                                            : "100000,1000000");
    for (std::string size; std::getline(in, size, ',');)
        if (std::atoi(size.c_str()) > 0)
            out.push_back(std::atoi(size.c_str()));
    return out;
}

bench::BenchDatabase *loaded(dataset::Dialect dialect, int errands)
{
    const std::string name = "search" + std::to_string(errands);
    bench::BenchDatabase *db = bench::benchDatabase(dialect, name, true);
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

// Records the longest time between two turns of a timer that fires every millisecond: how long
// the window's event loop was kept from running.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = since_.nsecsElapsed() / 1e6;
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        since_.start();
        last_ = 0;
        timer_.start(1);
    }
    // The longest gap, counting the one still open.
    double stop()
    {
        timer_.stop();
        return std::max(longest_, since_.nsecsElapsed() / 1e6 - last_);
    }
    double longest() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double last_ = 0, longest_ = 0;
};

// The module's data module on a connection of the console's kind to the database, the list
// shown beside the search.
struct Search {
    explicit Search(bench::BenchDatabase &db)
        : connection(std::make_unique<dataset::ThreadedConnection>(db.connection->another()))
    {
        connection->open();
        transport::TransportDM = &dm;
        dm.SetZConnection(connection.get());
        list = std::make_unique<transport::TTransportViewerForm>();
        list->resize(1000, 700);
        list->show();
        frame = std::make_unique<transport::TTransportNavigatorForm>();
    }
    ~Search()
    {
        dm.TransportErrandZQ.close();
        frame.reset();
        list.reset();
        transport::TransportDM = nullptr;
    }
    void find() { frame->FindButton->click(); }
    dataset::Query &errands() { return dm.TransportErrandZQ; }

    std::unique_ptr<dataset::Connection> connection;
    transport::TTransportDM dm;
    std::unique_ptr<transport::TTransportViewerForm> list;
    std::unique_ptr<transport::TTransportNavigatorForm> frame;
};

void BM_FindFirstScreen(benchmark::State &state, dataset::Dialect dialect)
{
    bench::BenchDatabase *db = databaseFor(state, dialect);
    if (!db)
        return;
    Search search(*db);
    double fastest = 1e9;
    int shown = 0;
    for (auto _ : state) {
        const auto clicked = Clock::now();
        search.find();
        search.list->DBG->viewport()->repaint();
        const double ms = msSince(clicked);
        state.SetIterationTime(ms / 1e3);
        fastest = std::min(fastest, ms);
        shown = search.errands().recordCount();
        search.errands().close();
    }
    state.counters["first_screen_ms"] = fastest;
    state.counters["rows_then"] = shown;
}

void BM_FindEveryRow(benchmark::State &state, dataset::Dialect dialect)
{
    const int errands = static_cast<int>(state.range(0));
    bench::BenchDatabase *db = databaseFor(state, dialect);
    if (!db)
        return;
    Search search(*db);
    dataset::Query &q = search.errands();
    StallWatch watch;
    double stall = 0, fastest = 1e12;
    std::size_t held = 0;
    for (auto _ : state) {
        q.close();
        bench::trimHeap();
        const std::size_t before = bench::residentBytes();
        const auto clicked = Clock::now();
        watch.start();
        search.find();
        while (q.loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = msSince(clicked);
        stall = std::max(stall, watch.stop());
        state.SetIterationTime(ms / 1e3);
        fastest = std::min(fastest, ms);
        held = bench::residentBytes() - before;
        if (q.recordCount() != errands)
            state.SkipWithError("wrong row count");
    }
    state.counters["whole_ms"] = fastest;
    state.counters["longest_stall_ms"] = stall;
    state.counters["B_per_cell"] = static_cast<double>(held) / errands / q.fieldCount();
    state.counters["us_per_row"] = fastest * 1e3 / errands;
}

// The bare driver loop over the statement of the search with every cell empty: the rows
// stepped through, each cell touched, nothing copied.
void BM_BareDriverLoop(benchmark::State &state, dataset::Dialect dialect)
{
    const int errands = static_cast<int>(state.range(0));
    bench::BenchDatabase *db = databaseFor(state, dialect);
    if (!db)
        return;
    const std::string sql = transport::TransportErrandSearchSQL({}, 0, 30).Text();
    double fastest = 1e12;
    for (auto _ : state) {
        const auto began = Clock::now();
        auto cursor = db->connection->stream(sql);
        std::size_t rows = 0, bytes = 0;
        const int columns = cursor->columnCount();
        std::vector<int> all(static_cast<std::size_t>(columns));
        std::iota(all.begin(), all.end(), 0);
        const std::vector<dataset::CellWant> natural(all.size(), dataset::CellWant::Natural);
        std::vector<dataset::CellRef> cells(all.size());
        while (cursor->next()) {
            // Each cell as the engine has it, its text not copied.
            cursor->cells(all, natural, cells.data());
            for (const dataset::CellRef &cell : cells)
                bytes += cell.text.size();
            ++rows;
        }
        cursor.reset();
        benchmark::DoNotOptimize(bytes);
        const double ms = msSince(began);
        state.SetIterationTime(ms / 1e3);
        fastest = std::min(fastest, ms);
        if (rows != static_cast<std::size_t>(errands))
            state.SkipWithError("wrong row count");
    }
    state.counters["whole_ms"] = fastest;
}

void printPlan(dataset::Connection &c, const korvel::TSearchSQL &sql)
{
    const bool sqlite = c.dialect() == dataset::Dialect::SQLite;
    dataset::Statement plan(c, (sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql.Text());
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
        printPlan(*db->connection, search.frame->ParseSQL());
        printed.push_back(key);
    }
    for (auto _ : state) {
        const auto clicked = Clock::now();
        search.find();
        search.errands().finishLoad();
        state.SetIterationTime(msSince(clicked) / 1e3);
    }
    state.counters["rows"] = search.errands().recordCount();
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
    for (auto _ : state) {
        const auto began = Clock::now();
        rows = 0;
        for (auto cursor = db->connection->query(sql, pattern); cursor->next();)
            ++rows;
        state.SetIterationTime(msSince(began) / 1e3);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// A statement waits for a server that does not answer: the window's loop keeps running, the
// wait window comes after half a second, and its "Otkaži", pressed after a second and a half,
// ends the wait.
void BM_StalledServerWait(benchmark::State &state)
{
    bench::BenchDatabase *db = bench::benchDatabase(dataset::Dialect::MariaDB, "stalled");
    if (!db) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    dataset::MariaDbSettings settings = *db->mariadb;
    testing_support::TcpProxy proxy(settings.port);
    settings.port = proxy.port();
    dataset::ThreadedConnection connection(dataset::createMariaDbConnection(settings));
    connection.open();
    StallWatch watch;
    double stall = 0, shownAt = 0, ended = 0;
    for (auto _ : state) {
        proxy.hold(true);
        QElapsedTimer since;
        since.start();
        double seen = -1;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<QProgressDialog *>(w);
                if (!window || !window->isVisible())
                    continue;
                if (seen < 0)
                    seen = static_cast<double>(since.elapsed());
                if (since.elapsed() >= 1500)
                    window->findChild<QPushButton *>()->click();
            }
        });
        press.start(10);
        watch.start();
        const auto asked = Clock::now();
        try {
            dataset::Statement wait(connection, "SELECT COUNT(*) FROM transporterrand");
            wait.open();
        } catch (const dataset::DatabaseError &) {
            // Abort: the wait was ended.
        }
        const double ms = msSince(asked);
        stall = std::max(stall, watch.stop());
        press.stop();
        shownAt = seen;
        ended = ms;
        state.SetIterationTime(ms / 1e3);
        proxy.hold(false);
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["window_after_ms"] = shownAt;
    state.counters["ended_after_ms"] = ended;
}

void registerAll(bench::RatioReporter &report)
{
    for (const dataset::Dialect dialect : {dataset::Dialect::SQLite, dataset::Dialect::MariaDB}) {
        const std::string engine = dialect == dataset::Dialect::SQLite ? "SQLite" : "MariaDB";
        for (const int errands : sizes()) {
            if (dialect == dataset::Dialect::MariaDB && errands > 1000000)
                continue;
            // A large register takes seconds to load: fewer rounds the larger it is.
            const int rounds = errands >= 1000000 ? 2 : 5;
            const auto add = [&](const char *name, void (*fn)(benchmark::State &, dataset::Dialect),
                                 int iterations) {
                benchmark::RegisterBenchmark((std::string(name) + "/" + engine).c_str(), fn,
                                             dialect)
                    ->Arg(errands)
                    ->Iterations(iterations)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            };
            add("BM_BareDriverLoop", BM_BareDriverLoop, rounds);
            add("BM_FindFirstScreen", BM_FindFirstScreen, 5);
            add("BM_FindEveryRow", BM_FindEveryRow, rounds);
            add("BM_FindNumberPrefix", BM_FindNumberPrefix, 5);
            add("BM_RawNumberLikeAlone", BM_RawNumberLikeAlone, 5);
            const std::string n = "/" + std::to_string(errands);
            const std::string at = " (" + engine + ", " + std::to_string(errands) + " errands)";
            report.addFigure("Find: first screen painted, ms" + at,
                             "BM_FindFirstScreen/" + engine + n, "first_screen_ms");
            report.addFigure("Find: every row in, ms" + at, "BM_FindEveryRow/" + engine + n,
                             "whole_ms");
            report.addFigure("bare driver loop, ms" + at, "BM_BareDriverLoop/" + engine + n,
                             "whole_ms");
            report.addFigure("Find: microseconds per row" + at, "BM_FindEveryRow/" + engine + n,
                             "us_per_row");
            report.addFigure("Find: longest stall of the window, ms" + at,
                             "BM_FindEveryRow/" + engine + n, "longest_stall_ms");
            report.addFigure("Find: bytes per cell held" + at, "BM_FindEveryRow/" + engine + n,
                             "B_per_cell");
        }
    }
    benchmark::RegisterBenchmark("BM_StalledServerWait/MariaDB", BM_StalledServerWait)
        ->Iterations(2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    report.addFigure("stalled server: longest stall of the window, ms",
                     "BM_StalledServerWait/MariaDB", "longest_stall_ms");
    report.addFigure("stalled server: the wait window after, ms", "BM_StalledServerWait/MariaDB",
                     "window_after_ms");
    report.addFigure("stalled server: Otkaži at 1500 ms, the wait over after, ms",
                     "BM_StalledServerWait/MariaDB", "ended_after_ms");
}

} // namespace

int main(int argc, char **argv)
{
    bench::RatioReporter report;
    return bench::RunQtBenchmarks(
        argc, argv, [&report] { registerAll(report); }, {}, &report);
}
