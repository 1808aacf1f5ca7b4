#include "RowLoader.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "dataset/Error.h"
#include "dataset/SqlDriver.h"

namespace dataset::detail {
namespace {

// A batch is handed over when this long has passed since the last one: often enough for a list
// that grows smoothly, rarely enough to cost nothing. The first rows go at the latest when the
// statement has run so long.
constexpr auto kBatchInterval = std::chrono::milliseconds(20);
constexpr auto kFirstRowsAtMost = std::chrono::milliseconds(100);

// Where each field is read from the cursor's columns (the first of its name).
std::vector<ColumnPlan> planFor(const Cursor &cursor, const LoadRequest &request)
{
    std::vector<ColumnPlan> plan;
    for (const LoadRequest::Column &field : request.fields) {
        int column = -1;
        for (int c = 0; c < cursor.columnCount() && column < 0; ++c)
            if (sameName(cursor.columnName(c), field.name))
                column = c;
        if (column < 0)
            throw DatabaseError(ErrorCategory::Statement,
                                "Upit ne vraća kolonu \"" + field.name + "\".");
        plan.push_back(
            {column, slotKindOf(field.type), field.type == FieldType::String ? field.size : 0});
    }
    return plan;
}

// The engine's read-only snapshot that two statements share, ended when the reading ends.
class Snapshot {
public:
    Snapshot(Connection &connection, bool wanted) : connection_(connection)
    {
        if (!wanted)
            return;
        for (const std::string_view statement : connection_.driver().snapshotStatements())
            connection_.execute(statement);
        open_ = true;
    }
    ~Snapshot()
    {
        if (!open_)
            return;
        try {
            connection_.execute("COMMIT");
        } catch (const DatabaseError &) {
            // An interrupted reading's connection is cut; the server ends the snapshot itself.
        }
    }
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

private:
    Connection &connection_;
    bool open_ = false;
};

} // namespace

Load::Taken Load::take()
{
    announced_.store(false, std::memory_order_release);
    const std::lock_guard lock(mutex_);
    Taken taken = std::move(inbox_);
    inbox_ = Taken();
    inbox_.batch.rows = taken.batch.rows;
    inbox_.ended = taken.ended;
    return taken;
}

RowLoader::RowLoader(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)), thread_([this] { loop(); })
{}

RowLoader::~RowLoader()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        if (running_)
            cancel(*running_);
    }
    wake_.notify_one();
    thread_.join();
}

std::shared_ptr<Load> RowLoader::start(LoadRequest request, std::function<void()> announce)
{
    auto load = std::make_shared<Load>();
    load->firstRows = std::make_shared<PendingWork>([this, weak = std::weak_ptr<Load>(load)] {
        if (const auto l = weak.lock())
            cancel(*l);
    });
    load->allRows = std::make_shared<PendingWork>();
    load->announce_ = std::move(announce);
    {
        const std::lock_guard lock(mutex_);
        if (running_)
            cancel(*running_);
        if (next_) {
            // Never begun: it ends as it is.
            next_->cancelled_ = true;
            next_->firstRows->finish();
            next_->allRows->finish();
        }
        next_ = load;
        nextRequest_ = std::move(request);
    }
    wake_.notify_one();
    return load;
}

void RowLoader::cancel(Load &load)
{
    if (load.cancelled_.exchange(true))
        return;
    if (!load.allRows->done())
        connection_->interrupt();
}

void RowLoader::loop()
{
    pthread_setname_np(pthread_self(), "korvel-load");
    for (;;) {
        std::shared_ptr<Load> load;
        LoadRequest request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || next_; });
            if (stop_) {
                if (next_) {
                    next_->firstRows->finish();
                    next_->allRows->finish();
                }
                return;
            }
            load = std::move(next_);
            request = std::move(nextRequest_);
            running_ = load;
        }
        std::exception_ptr error;
        try {
            read(*load, request);
        } catch (...) {
            error = std::current_exception();
        }
        // Nothing stays open between two loads (an SQLite file another program protects is
        // opened for reading only, which a handle left open for writing would undo).
        try {
            connection_->close();
        } catch (const DatabaseError &) {
            // The next load connects anew all the same.
        }
        {
            const std::lock_guard lock(load->mutex_);
            load->inbox_.ended = true;
            if (error)
                load->inbox_.error = error;
        }
        // Whatever happened, both waits end and the dataset takes what there is.
        load->firstRows->finish();
        load->allRows->finish();
        if (!load->announced_.exchange(true) && load->announce_)
            load->announce_();
        const std::lock_guard lock(mutex_);
        running_.reset();
    }
}

void RowLoader::publish(Load &load, RowPacker &packer, bool ended, std::exception_ptr error)
{
    RowBatch batch = packer.take();
    {
        const std::lock_guard lock(load.mutex_);
        Load::Taken &inbox = load.inbox_;
        for (Block &block : batch.blocks)
            inbox.batch.blocks.push_back(std::move(block));
        for (Chunk &chunk : batch.chunks)
            inbox.batch.chunks.push_back(std::move(chunk));
        inbox.batch.rows = batch.rows;
        inbox.ended = ended;
        inbox.error = std::move(error);
    }
    load.firstRows->finish();
    if (ended)
        load.allRows->finish();
    if (!load.announced_.exchange(true) && load.announce_)
        load.announce_();
}

void RowLoader::read(Load &load, const LoadRequest &request)
{
    Connection &c = *connection_;
    c.open();
    const std::size_t firstRows = std::max<std::size_t>(request.firstRows, 1);
    const std::string first = request.keyField >= 0
                                  ? c.driver().firstRowsStatement(request.sql, firstRows)
                                  : std::string();
    const Snapshot snapshot(c, !first.empty());
    std::unique_ptr<RowPacker> packer;
    auto last = std::chrono::steady_clock::now(); // when rows were last handed over
    const auto begin = [&](const Cursor &cursor) {
        if (packer)
            return;
        {
            const std::lock_guard lock(load.mutex_);
            load.layout_ = RowLayout(planFor(cursor, request));
            load.inbox_.layout = load.layout_;
        }
        packer = std::make_unique<RowPacker>(load.layout_);
    };
    const auto keyOf = [&](const Cursor &cursor) {
        return cursor.get(
            load.layout_.plan[static_cast<std::size_t>(request.keyField)].cursorColumn);
    };

    // The first rows by a statement of their own, where the engine would sort everything first.
    std::vector<Value> firstKeys;
    if (!first.empty()) {
        try {
            auto cursor = c.stream(first, request.args);
            begin(*cursor);
            while (!load.cancelled() && cursor->next()) {
                packer->pack(*cursor);
                firstKeys.push_back(keyOf(*cursor));
            }
            cursor.reset();
            if (load.cancelled())
                return;
            // Fewer than asked for: that is the whole result.
            const bool whole = firstKeys.size() < firstRows;
            publish(load, *packer, whole);
            last = std::chrono::steady_clock::now();
            if (whole)
                return;
        } catch (const DatabaseError &) {
            // Too slow (the engine stopped it) or refused: the whole statement gives the first
            // rows too. Nothing of it was handed over.
            if (load.cancelled() || !c.connected())
                throw;
            packer.reset();
            firstKeys.clear();
        }
    }

    // A load cancelled between two statements: the interruption reached no statement.
    if (load.cancelled())
        return;
    auto cursor = c.stream(request.sql, request.args);
    begin(*cursor);
    // The first rows again: the same ones, in the same snapshot, are not packed twice. Those
    // that differ (an order that does not decide every row) are dropped and read anew.
    std::size_t same = 0;
    bool current = false; // the cursor stands on a row that is not packed yet
    while (same < firstKeys.size() && !load.cancelled() && (current = cursor->next()) &&
           keyOf(*cursor) == firstKeys[same]) {
        ++same;
        current = false;
    }
    if (same < firstKeys.size()) {
        const std::lock_guard lock(load.mutex_);
        load.inbox_.removeFrom = same;
        load.inbox_.removeTo = firstKeys.size();
    }
    // The first rows go as soon as there are enough of them for a screen, or once a search
    // whose rows are rare has found some; then a batch whenever a row comes a while after the
    // last batch (also after a pause of the engine).
    bool shown = !firstKeys.empty();
    const auto started = std::chrono::steady_clock::now();
    while (!load.cancelled() && (current || cursor->next())) {
        current = false;
        packer->pack(*cursor);
        const auto now = std::chrono::steady_clock::now();
        if (shown ? now - last >= kBatchInterval
                  : packer->rows() >= firstRows || now - started >= kFirstRowsAtMost) {
            publish(load, *packer, false);
            shown = true;
            last = now;
        }
    }
    cursor.reset();
    if (!load.cancelled())
        publish(load, *packer, true);
}

} // namespace dataset::detail
