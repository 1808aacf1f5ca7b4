// The data grid over the errand register (KORVEL_BENCH_ERRANDS errands, 100,000 unless told,
// 48 columns, on SQLite) beside a plain QTableView over a thin QAbstractTableModel that holds
// every cell's display text in one vector: time to the first painted screen and to a painted
// screen after a jump half way down, and the memory each needs. Up to 200,000 errands also a
// QStandardItemModel holding the same texts, the way not to do it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QHeaderView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>

#include "BenchDatabases.h"
#include "BenchReport.h"
#include "QtBenchMain.h"
#include "data/TransportDMUnit.h"
#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "widgets/DBGrid.h"

namespace {

int errandCount()
{
    static const int n = [] {
        const char *v = std::getenv("KORVEL_BENCH_ERRANDS");
        return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
    }();
    return n;
}

bool numeric(dataset::FieldType t)
{
    using dataset::FieldType;
    return t == FieldType::Integer16 || t == FieldType::Integer32 || t == FieldType::Integer64 ||
           t == FieldType::Float;
}

// The loaded register in the module's own errand dataset (its fields, labels and display
// columns), shared by every benchmark of the run.
struct Register {
    Register()
    {
        bench::BenchDatabase *db = bench::benchDatabase(dataset::Dialect::SQLite, "grid", true);
        bench::fillErrands(*db->connection, errandCount(), true);
        dm.SetZConnection(db->connection.get());
        query.setSql(transport::TTransportDM::TransportErrandSQL(""));
        bench::trimHeap();
        const std::size_t before = bench::residentBytes();
        query.open();
        query.finishLoad();
        // Resident memory: a large result lives in slabs of its own, not in the allocator's.
        datasetBytes = bench::residentBytes() - before;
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

// The floor for a grid: every cell's display text made once, handed out as a QString.
class ThinModel final : public QAbstractTableModel {
public:
    explicit ThinModel(const dataset::Query &q) : rows_(q.recordCount()), columns_(q.fieldCount())
    {
        cells_.reserve(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_));
        for (int row = 0; row < rows_; ++row)
            for (int c = 0; c < columns_; ++c)
                cells_.push_back(q.displayTextAt(row, c));
        for (int c = 0; c < columns_; ++c) {
            titles_.push_back(QString::fromStdString(q.field(c).displayLabel()));
            numeric_.push_back(numeric(q.field(c).dataType()));
        }
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : columns_;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QString::fromStdString(
                cells_[static_cast<std::size_t>(index.row()) * static_cast<std::size_t>(columns_) +
                       static_cast<std::size_t>(index.column())]);
        if (role == Qt::TextAlignmentRole && numeric_[static_cast<std::size_t>(index.column())])
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    // The same screen as the grid's: titles above, the current row's mark at the side.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return titles_[static_cast<std::size_t>(section)];
        return section == 0 ? QStringLiteral("▶") : QString();
    }

private:
    int rows_, columns_;
    std::vector<std::string> cells_;
    std::vector<QString> titles_;
    std::vector<bool> numeric_;
};

// The plain view laid out as the grid lays itself out: the same row height and side header.
void likeTheGrid(QTableView &view)
{
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.verticalHeader()->setFixedWidth(view.fontMetrics().height() + 4);
}

void showSized(QTableView &view)
{
    view.resize(1200, 800);
    view.show();
}

void paint(QTableView &view)
{
    QPixmap shot = view.grab();
    benchmark::DoNotOptimize(shot);
}

// A view made, shown and painted once; `bytes` what it holds while shown.
template <class Make>
void firstPaint(benchmark::State &state, Make &&make)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = bench::heapInUse();
        auto view = make();
        showSized(*view);
        paint(*view);
        bytes = bench::heapInUse() - before;
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["view_bytes"] = static_cast<double>(bytes);
}

// How many columns a view shows: both views must paint the same screen.
void countShown(benchmark::State &state, QTableView &view)
{
    state.counters["columns_shown"] = view.columnAt(view.viewport()->width() - 1) + 1;
    state.counters["rows_shown"] = view.rowAt(view.viewport()->height() - 1) - view.rowAt(0) + 1;
}

// A jump half way down the rows and the screen painted there.
void jumpAndPaint(benchmark::State &state, QTableView &view)
{
    showSized(view);
    paint(view);
    const int middle = view.model()->rowCount() / 2;
    for (auto _ : state) {
        view.scrollTo(view.model()->index(middle, 0), QAbstractItemView::PositionAtTop);
        paint(view);
        state.PauseTiming();
        view.scrollToTop();
        paint(view);
        state.ResumeTiming();
    }
    countShown(state, view);
}

void BM_DBGridFirstPaint(benchmark::State &state)
{
    Register &r = errands();
    firstPaint(state, [&r] {
        auto grid = std::make_unique<widgets::TDBGrid>();
        grid->setDataSource(&r.source);
        return grid;
    });
    state.counters["dataset_bytes"] = static_cast<double>(r.datasetBytes);
}

void BM_DBGridJump(benchmark::State &state)
{
    Register &r = errands();
    widgets::TDBGrid grid;
    grid.setDataSource(&r.source);
    jumpAndPaint(state, grid);
}

ThinModel &thinModel(std::size_t *bytes = nullptr)
{
    static std::size_t made = 0;
    static ThinModel *model = [] {
        const std::size_t before = bench::heapInUse();
        auto *m = new ThinModel(errands().query);
        made = bench::heapInUse() - before;
        return m;
    }();
    if (bytes)
        *bytes = made;
    return *model;
}

void BM_ThinModelFirstPaint(benchmark::State &state)
{
    std::size_t modelBytes = 0;
    ThinModel &model = thinModel(&modelBytes);
    firstPaint(state, [&model] {
        auto view = std::make_unique<QTableView>();
        likeTheGrid(*view); // as the grid, laid out before its rows come
        view->setModel(&model);
        view->setCurrentIndex(model.index(0, 0));
        return view;
    });
    state.counters["model_bytes"] = static_cast<double>(modelBytes);
}

void BM_ThinModelJump(benchmark::State &state)
{
    QTableView view;
    likeTheGrid(view);
    view.setModel(&thinModel());
    view.setCurrentIndex(thinModel().index(0, 0));
    jumpAndPaint(state, view);
}

// A copy of every cell's display text in items, as an item-model grid would need.
std::unique_ptr<QStandardItemModel> copiedRows(const dataset::Query &q)
{
    auto model = std::make_unique<QStandardItemModel>(q.recordCount(), q.fieldCount());
    for (int c = 0; c < q.fieldCount(); ++c)
        model->setHeaderData(c, Qt::Horizontal, QString::fromStdString(q.field(c).displayLabel()));
    for (int row = 0; row < q.recordCount(); ++row)
        for (int c = 0; c < q.fieldCount(); ++c)
            model->setItem(row, c,
                           new QStandardItem(QString::fromStdString(q.displayTextAt(row, c))));
    return model;
}

void BM_StandardModelFirstPaint(benchmark::State &state)
{
    Register &r = errands();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = bench::heapInUse();
        auto model = copiedRows(r.query);
        auto view = std::make_unique<QTableView>();
        view->setModel(model.get());
        showSized(*view);
        paint(*view);
        bytes = bench::heapInUse() - before; // what stays while shown, without the grabbed image
        state.PauseTiming(); // destroying millions of items is not part of the first paint
        view.reset();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["model_bytes"] = static_cast<double>(bytes);
}

} // namespace

int main(int argc, char **argv)
{
    const char *rounds =
        std::getenv("KORVEL_BENCH_ROUNDS"); // rounds of every benchmark, when given
    const auto add = [rounds](const char *name, void (*fn)(benchmark::State &), int repeats) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : repeats);
    };
    bench::RatioReporter report;
    const std::string at = " (" + std::to_string(errandCount()) + " errands)";
    report.addRatio("TDBGrid first paint / thin model over a vector" + at, "BM_DBGridFirstPaint",
                    "BM_ThinModelFirstPaint");
    report.addRatio("TDBGrid repaint after a jump / thin model over a vector" + at, "BM_DBGridJump",
                    "BM_ThinModelJump");
    report.addRatio("QStandardItemModel filled and painted / TDBGrid first paint" + at,
                    "BM_StandardModelFirstPaint", "BM_DBGridFirstPaint");
    report.addFigure("TDBGrid: columns shown" + at, "BM_DBGridJump", "columns_shown");
    report.addFigure("thin model's view: columns shown" + at, "BM_ThinModelJump", "columns_shown");
    report.addFigure("TDBGrid: rows shown" + at, "BM_DBGridJump", "rows_shown");
    report.addFigure("thin model's view: rows shown" + at, "BM_ThinModelJump", "rows_shown");
    report.addFigure("TDBGrid: bytes held while shown" + at, "BM_DBGridFirstPaint", "view_bytes");
    report.addFigure("dataset under the grid: bytes" + at, "BM_DBGridFirstPaint", "dataset_bytes");
    report.addFigure("thin model: bytes of its texts" + at, "BM_ThinModelFirstPaint",
                     "model_bytes");
    report.addFigure("QStandardItemModel: bytes" + at, "BM_StandardModelFirstPaint", "model_bytes");
    return bench::RunQtBenchmarks(
        argc, argv,
        [&] {
            add("BM_ThinModelFirstPaint", BM_ThinModelFirstPaint, 10);
            add("BM_DBGridFirstPaint", BM_DBGridFirstPaint, 10);
            add("BM_ThinModelJump", BM_ThinModelJump, 20);
            add("BM_DBGridJump", BM_DBGridJump, 20);
            if (errandCount() <= 200000)
                add("BM_StandardModelFirstPaint", BM_StandardModelFirstPaint, 1);
        },
        {}, &report);
}
