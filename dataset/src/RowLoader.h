#pragma once
// Inside the library: a dataset's reading in the background. A thread of its own, over a
// connection of its own to the same database (open while it reads), runs the dataset's statement,
// packs its rows as the store keeps them and hands them over as they come: the first ones at once,
// then a batch every few hundredths of a second, each announced to the dataset's thread
// (postToDataThread). Where the engine sorts a whole result before it sends the first row
// (SqlDriver:: firstRowsStatement), the first rows come from a statement of their own, read in one
// snapshot with the whole, whose first rows are checked against them and not packed again.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RowPacker.h"
#include "dataset/Connection.h"
#include "dataset/FieldType.h"
#include "dataset/Wait.h"

namespace dataset::detail {

// What the dataset asks to read.
struct LoadRequest {
    struct Column {
        std::string name;
        FieldType type = FieldType::String;
        int size = 0;
    };
    std::string sql; // in the driver's form
    std::vector<Value> args;
    std::vector<Column> fields; // the dataset's fields, in order
    int keyField = -1;          // the field of the base table's key; -1 when there is none
    std::size_t firstRows = 200;
};

// One reading, shared by the dataset's thread and the reading thread.
class Load {
public:
    // Done once the first rows (or all of them) are there to take, and once every row is.
    std::shared_ptr<PendingWork> firstRows, allRows;

    // What came since the last take. `removed` names stored rows that turned out not to be
    // the first ones after all (from, to), to be dropped before the batch is added.
    struct Taken {
        RowLayout layout; // with the first rows
        RowBatch batch;
        std::size_t removeFrom = 0, removeTo = 0;
        bool ended = false;
        std::exception_ptr error; // why the reading ended early
    };
    Taken take();
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    friend class RowLoader;
    std::mutex mutex_;
    RowLayout layout_;
    Taken inbox_;
    std::function<void()> announce_;
    std::atomic<bool> announced_{false}, cancelled_{false};
};

class RowLoader {
public:
    explicit RowLoader(std::unique_ptr<Connection> connection);
    ~RowLoader(); // stops what it reads and ends its thread
    RowLoader(const RowLoader &) = delete;
    RowLoader &operator=(const RowLoader &) = delete;

    // Starts reading, after the reading before (told to stop) has ended. `announce` is told on
    // the reading thread that there is something to take, once until it is taken.
    std::shared_ptr<Load> start(LoadRequest request, std::function<void()> announce);
    // Tells the reading to stop as soon as it can: its statement is interrupted.
    void cancel(Load &load);

private:
    void loop();
    void read(Load &load, const LoadRequest &request);
    void publish(Load &load, RowPacker &packer, bool ended, std::exception_ptr error = {});

    std::unique_ptr<Connection> connection_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Load> next_;
    LoadRequest nextRequest_;
    std::shared_ptr<Load> running_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace dataset::detail
