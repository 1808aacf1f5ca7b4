// The vehicle register over 10,000 vehicles on both engines: the bare vehicle query read
// through the driver, opening the register (its dataset and the grid's first paint), and
// switching the ownership filter. Every statement the register sends is counted; the filter
// switch must send none, since it works on the rows already loaded.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <QPixmap>
#include <QRadioButton>

#include "BenchDatabases.h"
#include "QtBenchMain.h"
#include "data/TransportDMUnit.h"
#include "dataset/Connection.h"
#include "modules/ConsoleModules.h"
#include "vehicles/VehicleUnit.h"
#include "widgets/DBGrid.h"

namespace {

constexpr int kVehicles = 10000;
constexpr const char *kVehicleQuery =
    "SELECT * FROM vehicle ORDER BY our, registrationarea, registrationnumber";

// The database connection as the data module sees it, counting each statement it is sent.
class CountingConnection final : public dataset::Connection {
public:
    // Keeps only a reference, so the wrapped connection must outlive this object.
    explicit CountingConnection(dataset::Connection &inner) : inner_(inner) {}
    // Never reset: a benchmark notes the value before its loop and reports the difference
    // afterwards.
    long long statements = 0;

    dataset::Dialect dialect() const override { return inner_.dialect(); }
    bool connected() const override { return inner_.connected(); }
    void open() override { inner_.open(); }
    void close() override { inner_.close(); }
    std::int64_t execute(std::string_view sql, std::span<const dataset::Value> args) override
    {
        // Counted before forwarding, so a statement that fails in the inner connection is counted
        // too.
        ++statements;
        return inner_.execute(sql, args);
    }
    std::unique_ptr<dataset::Cursor> query(std::string_view sql,
                                           std::span<const dataset::Value> args) override
    {
        ++statements;
        return inner_.query(sql, args);
    }
    std::int64_t lastInsertId() override { return inner_.lastInsertId(); }
    // Transaction control is forwarded without being counted, so the figures cover execute, query
    // and tableColumns calls alone.
    void startTransaction() override { inner_.startTransaction(); }
    void commit() override { inner_.commit(); }
    void rollback() override { inner_.rollback(); }
    bool inTransaction() const override { return inner_.inTransaction(); }
    const std::vector<dataset::ColumnInfo> &tableColumns(std::string_view table) override
    {
        // A column lookup counts as one statement whatever the inner connection does for it, so a
        // benchmark that expects zero also notices schema lookups.
        ++statements;
        return inner_.tableColumns(table);
    }

private:
    dataset::Connection &inner_;
};

// 10,000 vehicles with every column filled, two of three the firm's own.
void fillVehicles(dataset::Connection &c)
{
    // One transaction around the whole fill; otherwise each of the 10,000 inserts would be
    // committed on its own, which is far slower.
    dataset::Transaction t(c);
    for (int i = 0; i < kVehicles; ++i) {
        const std::string n = std::to_string(i);
        // Values are bound by position, so their order must follow the column list of the INSERT
        // below. The remainder by 3 is zero for i = 0, 3, ... 9999, which gives 3,334 foreign
        // vehicles and 6,666 of the firm's own.
        const dataset::Value row[] = {i % 3 ? "y" : "n",
                                      i % 7 ? "BG" : "ČA",
                                      n + "-ŠĐ",
                                      "Đorđe Petrović " + n,
                                      "Volvo FH 460",
                                      "TP-" + n,
                                      "2026-01-13",
                                      "2025-12-01",
                                      7800,
                                      10200,
                                      90,
                                      "WDB9634000" + n,
                                      338,
                                      12800,
                                      2018,
                                      "Dunav osiguranje",
                                      "2026-01-13",
                                      "Korvel prevoz d.o.o.",
                                      1975.5,
                                      250.0,
                                      "LU-" + n};
        c.execute(
            "INSERT INTO vehicle (our, registrationarea, registrationnumber, employeename, "
            "vehiclebrandtype, "
            "lastservicenumber, lastservicedate, registrationdate, mass, tonnage, volume, "
            "chassisnumber, "
            "enginepower, enginevolume, yearmanufactured, assurance, assurancedate, officialowner, "
            "monthlyrefund, duerefund, medicalcertificate) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            row);
    }
    t.commit();
}

// The data module over one engine's vehicles, shared by the benchmarks of that engine.
struct Register {
    // The rows go in through the inner connection and the data module gets the counting one, so
    // the inserts do not appear in the statement count. Each construction inserts another 10,000
    // rows, which is why registerOf keeps one object per engine.
    explicit Register(bench::BenchDatabase &db) : counting(*db.connection)
    {
        fillVehicles(*db.connection);
        dm.SetZConnection(&counting);
    }
    // Declared before the data module, so it is destroyed after it and the module's connection
    // stays valid throughout the module's life.
    CountingConnection counting;
    transport::TTransportDM dm;
};

// Per engine; freed before the databases are.
std::unique_ptr<Register> registers[2];

// Builds an engine's register on first request and reuses it afterwards. When there is no database
// it answers null and leaves the slot empty.
Register *registerOf(dataset::Dialect dialect)
{
    auto &slot = registers[static_cast<int>(dialect)];
    if (!slot) {
        bench::BenchDatabase *db = bench::benchDatabase(dialect, "vehicles");
        if (!db)
            return nullptr;
        slot = std::make_unique<Register>(*db);
    }
    // Set on every call, not just on creation, because the previous benchmark may have left the
    // global pointing at the other engine's data module.
    transport::TransportDM = &slot->dm;
    return slot.get();
}

// The baseline: the vehicle query read through the driver, each cell copied into a value.
void BM_BareVehicleQuery(benchmark::State &state, dataset::Dialect dialect)
{
    Register *r = registerOf(dialect);
    if (!r) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        // Goes through the counting wrapper as the data module's statements do, so both carry the
        // same small forwarding cost.
        auto cursor = r->counting.query(kVehicleQuery, {});
        // Local to the iteration, so allocating and freeing the whole result is part of the
        // measured time.
        std::vector<std::vector<dataset::Value>> read;
        while (cursor->next()) {
            std::vector<dataset::Value> row;
            row.reserve(static_cast<std::size_t>(cursor->columnCount()));
            for (int c = 0; c < cursor->columnCount(); ++c)
                row.push_back(cursor->get(c));
            read.push_back(std::move(row));
        }
        rows = read.size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The register as VehicleManage makes it: the form reopens the dataset, then its first paint.
void BM_VehicleRegisterOpen(benchmark::State &state, dataset::Dialect dialect)
{
    Register *r = registerOf(dialect);
    if (!r) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    // The counter also holds what earlier benchmarks and calls sent, so only the growth from here
    // on is reported.
    const long long before = r->counting.statements;
    for (auto _ : state) {
        auto form = std::make_unique<transport::TVehicleForm>();
        form->show();
        // Grabbing renders the widget at once, so the paint falls inside the timing without an
        // event loop having to run.
        QPixmap shot = form->grab();
        benchmark::DoNotOptimize(shot);
        // Destroying the form is kept out of the figure, which is for opening alone.
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    // The dataset belongs to the data module, so it can still be read after the last form is gone.
    state.counters["rows"] = r->dm.VehicleZQ.recordCount();
    // Averaged over the iterations: 30 statements in 10 rounds would be reported as 3 per opening.
    state.counters["statements"] = benchmark::Counter(
        static_cast<double>(r->counting.statements - before), benchmark::Counter::kAvgIterations);
}

// "Samo naša", "Samo tuđa" and "Sva vozila" in turn, each repainted.
void BM_OwnershipFilterSwitch(benchmark::State &state, dataset::Dialect dialect)
{
    Register *r = registerOf(dialect);
    if (!r) {
        state.SkipWithError("no MariaDB server configured");
        return;
    }
    transport::TVehicleForm form;
    form.show();
    // Paints once before the count is noted and the loop starts, so the cost and statements of
    // opening the form are not charged to the filter.
    form.grab();
    std::vector<int> shown;
    const long long before = r->counting.statements;
    for (auto _ : state) {
        // Cleared each round, so after the loop it holds exactly the three row counts of the last
        // round.
        shown.clear();
        // The order of the buttons fixes the indices 0, 1 and 2 that the counters read below.
        for (QRadioButton *choice : {form.OurRB, form.ForeignRB, form.AllRB}) {
            choice->click();
            QPixmap shot = form.VehicleDBG->grab();
            benchmark::DoNotOptimize(shot);
            shown.push_back(form.VehicleDBG->model()->rowCount());
        }
    }
    const long long statements = r->counting.statements - before;
    // Turns a stray statement into a reported error, not just a counter that someone would have to
    // notice.
    if (statements != 0)
        state.SkipWithError("the filter switch queried the database");
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["ours"] = shown.at(0);
    state.counters["foreign"] = shown.at(1);
    state.counters["all"] = shown.at(2);
}

void registerAll()
{
    for (const auto dialect : {dataset::Dialect::SQLite, dataset::Dialect::MariaDB}) {
        const std::string engine = dialect == dataset::Dialect::SQLite ? "SQLite" : "MariaDB";
        benchmark::RegisterBenchmark(("BM_BareVehicleQuery/" + engine).c_str(), BM_BareVehicleQuery,
                                     dialect)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_VehicleRegisterOpen/" + engine).c_str(),
                                     BM_VehicleRegisterOpen, dialect)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_OwnershipFilterSwitch/" + engine).c_str(),
                                     BM_OwnershipFilterSwitch, dialect)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Lives outside both hooks because the first creates it and the second destroys it;
    // SetConsoleServices is given only a raw pointer.
    std::unique_ptr<korvel::IConsoleServices> services;
    return bench::RunQtBenchmarks(
        argc, argv,
        [&] {
            // The register registers its grid with the console's sorter.
            services = korvel::console::CreateConsoleServices();
            korvel::SetConsoleServices(services.get());
            registerAll();
        },
        [&] {
            // Each pointer is cleared before its target is freed: the global data module before
            // the registers, the console services before their owner. Freeing the registers here,
            // not at static destruction, also lets the data modules go while the QApplication
            // still exists.
            transport::TransportDM = nullptr;
            for (auto &r : registers)
                r.reset();
            korvel::SetConsoleServices(nullptr);
            services.reset();
        });
}
