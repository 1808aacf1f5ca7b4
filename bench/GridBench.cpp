// The data grid over the errand register (100,000 errands, 48 columns, on SQLite) next to a
// plain QTableView over a QStandardItemModel holding the same rows: time to the first painted
// screen and to a painted screen at the end, and the memory each way needs.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

#include <QApplication>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>

#include "BenchDatabases.h"
#include "data/TransportDMUnit.h"
#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "widgets/DBGrid.h"

namespace {

constexpr int kErrands = 100000;

std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}


// The loaded register in the module's own errand dataset (its fields, labels and display
// columns), shared by every benchmark of the run.
struct Register {
    Register()
    {
        bench::BenchDatabase *db = bench::benchDatabase(dataset::Dialect::SQLite, "grid");
        bench::fillErrands(*db->connection, kErrands, true);
        dm.SetZConnection(db->connection.get());
        query.setSql(transport::TTransportDM::TransportErrandSQL(""));
        const std::size_t before = heapInUse();
        query.open();
        datasetBytes = heapInUse() - before;
    }
    transport::TTransportDM dm;
    dataset::Query &query = dm.TransportErrandZQ;
    dataset::DataSource &source = dm.TransportErrandDS;
    std::size_t datasetBytes = 0;
};

Register &errands()
{
    static Register r;
    return r;
}

void showSized(QTableView &view)
{
    view.resize(1200, 800);
    view.show();
}

void BM_DBGridFirstPaint(benchmark::State &state)
{
    Register &r = errands();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto grid = std::make_unique<widgets::TDBGrid>();
        grid->setDataSource(&r.source);
        showSized(*grid);
        {
            QPixmap shot = grid->grab();
            benchmark::DoNotOptimize(shot);
        }
        bytes = heapInUse() - before; // what stays while shown, without the grabbed image
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = r.query.recordCount();
    state.counters["columns"] = r.query.fieldCount();
    state.counters["grid_bytes"] = static_cast<double>(bytes);
    state.counters["dataset_bytes"] = static_cast<double>(r.datasetBytes);
}

void BM_DBGridScrollToEnd(benchmark::State &state)
{
    Register &r = errands();
    widgets::TDBGrid grid;
    grid.setDataSource(&r.source);
    showSized(grid);
    grid.grab();
    for (auto _ : state) {
        grid.scrollToBottom();
        QPixmap shot = grid.grab();
        benchmark::DoNotOptimize(shot);
        state.PauseTiming();
        grid.scrollToTop();
        grid.grab();
        state.ResumeTiming();
    }
}

// A copy of every cell's display text in items, as an item-model grid would need.
std::unique_ptr<QStandardItemModel> copiedRows(const dataset::Query &q)
{
    auto model = std::make_unique<QStandardItemModel>(q.recordCount(), q.fieldCount());
    for (int c = 0; c < q.fieldCount(); ++c)
        model->setHeaderData(c, Qt::Horizontal, QString::fromStdString(q.field(c).displayLabel()));
    for (int row = 0; row < q.recordCount(); ++row)
        for (int c = 0; c < q.fieldCount(); ++c)
            model->setItem(row, c, new QStandardItem(QString::fromStdString(q.displayTextAt(row, c))));
    return model;
}

void BM_StandardModelFirstPaint(benchmark::State &state)
{
    Register &r = errands();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto model = copiedRows(r.query);
        auto view = std::make_unique<QTableView>();
        view->setModel(model.get());
        showSized(*view);
        {
            QPixmap shot = view->grab();
            benchmark::DoNotOptimize(shot);
        }
        bytes = heapInUse() - before; // what stays while shown, without the grabbed image
        state.PauseTiming(); // destroying 4.8 million items is not part of the first paint
        view.reset();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["model_bytes"] = static_cast<double>(bytes);
}

void BM_StandardModelScrollToEnd(benchmark::State &state)
{
    Register &r = errands();
    auto model = copiedRows(r.query);
    QTableView view;
    view.setModel(model.get());
    showSized(view);
    view.grab();
    for (auto _ : state) {
        view.scrollToBottom();
        QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot);
        state.PauseTiming();
        view.scrollToTop();
        view.grab();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_DBGridFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DBGridScrollToEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardModelFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StandardModelScrollToEnd)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
