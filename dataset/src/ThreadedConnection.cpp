/*
 * Moves work on a wrapped connection to one dedicated thread while the calling thread waits for
 * the outcome. runWork() queues a job, spins briefly, then stays in waitFor() until the job is
 * finished, so the lambdas may write results straight into the caller's local variables.
 * Exceptions travel back in the job and are rethrown to the caller. Cursors are wrapped so that
 * stepping and closing return to the same thread, while cell reads go directly to the inner
 * cursor. Destruction closes the connection on the worker before joining it.
 */
#include "dataset/ThreadedConnection.h"

#include <pthread.h>

#include <chrono>
#include <deque>
#include <exception>
#include <thread>

#include "dataset/Error.h"
#include "dataset/Wait.h"

namespace dataset {
namespace {

// A statement of a few microseconds should cost no more than the hand-over: both threads look
// for each other's news without sleeping this long before they sleep (far less than a frame
// of the window, which waits meanwhile).
constexpr auto kCallerSpin = std::chrono::microseconds(2000);
constexpr auto kWorkerSpin = std::chrono::microseconds(1000);

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

// The thread that runs the connection's work, one piece after another.
class ThreadedConnection::Worker {
public:
    // Shared with the worker, which still touches it while it tells the caller it is done.
    struct Job {
        Job(void (*c)(void *), void *w, std::function<void()> cancel)
            : call(c), work(w), pending(std::move(cancel))
        {}
        // Neither pointer is owned: whatever work points to must live until runWork() returns.
        void (*call)(void *);
        void *work;
        PendingWork pending;
        // Written by the worker before finish() and read by the caller only after waitFor(), so it
        // needs no lock.
        std::exception_ptr error;
    };

    Worker() : thread_([this] { loop(); }) {}
    ~Worker()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    void submit(std::shared_ptr<Job> job)
    {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            waiting_.store(true, std::memory_order_release);
        }
        wake_.notify_one();
    }

private:
    void loop()
    {
        pthread_setname_np(pthread_self(), "korvel-db");
        for (;;) {
            // The spin watches only waiting_, so a stop set meanwhile is noticed when the spin
            // ends, up to about 1 ms later. Falling through early or late is harmless, because the
            // wait below checks the real state under the mutex.
            const auto until = std::chrono::steady_clock::now() + kWorkerSpin;
            while (!waiting_.load(std::memory_order_acquire) &&
                   std::chrono::steady_clock::now() < until)
                relax();
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                // Reached with an empty queue only when stop_ is set; jobs still queued at
                // shutdown are therefore run before the thread ends.
                if (jobs_.empty())
                    return;
                job = jobs_.front();
                jobs_.pop_front();
                waiting_.store(!jobs_.empty(), std::memory_order_release);
            }
            try {
                job->call(job->work);
            } catch (...) {
                // An exception leaving the thread's function would terminate the program, so it is
                // kept for the caller.
                job->error = std::current_exception();
            }
            // Must come last: once done is visible the caller may return, and the result and error
            // have to be in place by then.
            job->pending.finish();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    // Mirrors !jobs_.empty() so that the spinning worker can look without the mutex; it is changed
    // only with the mutex held.
    std::atomic<bool> waiting_{false};
    bool stop_ = false;
    // Declared last because the thread starts in the constructor and uses the members above at
    // once.
    std::thread thread_;
};

// A cursor whose steps run on the connection's thread; its cells, which the step leaves in
// memory, are read where they are asked for.
class ThreadedConnection::ForwardingCursor final : public dataset::Cursor {
public:
    ForwardingCursor(std::unique_ptr<dataset::Cursor> inner, const ThreadedConnection &owner)
        : inner_(std::move(inner)), owner_(owner)
    {}
    ~ForwardingCursor() override
    {
        // A cursor that streams reads the rest of its rows away as it closes.
        try {
            // Leaves inner_ null, so the member's own destructor has nothing left to destroy on
            // the calling thread.
            owner_.run([this] { inner_.reset(); });
        } catch (const DatabaseError &) {
            // The wait was ended; the cursor closed all the same.
        }
    }

    int columnCount() const override { return inner_->columnCount(); }
    const std::string &columnName(int column) const override { return inner_->columnName(column); }
    bool next() override
    {
        bool more = false;
        // Returns only after the step is over, so the direct cell reads that follow on this thread
        // don't overlap it.
        owner_.run([&] { more = inner_->next(); });
        return more;
    }
    bool isNull(int column) const override { return inner_->isNull(column); }
    std::int64_t getInt(int column) const override { return inner_->getInt(column); }
    double getDouble(int column) const override { return inner_->getDouble(column); }
    std::string_view getText(int column) const override { return inner_->getText(column); }
    Value get(int column) const override { return inner_->get(column); }
    CellRef cell(int column, CellWant want) const override { return inner_->cell(column, want); }
    void cells(std::span<const int> columns, std::span<const CellWant> want,
               CellRef *out) const override
    {
        inner_->cells(columns, want, out);
    }

private:
    std::unique_ptr<dataset::Cursor> inner_;
    // The connection must outlive its cursors, since even closing one goes through it.
    const ThreadedConnection &owner_;
};

ThreadedConnection::ThreadedConnection(std::unique_ptr<Connection> inner)
    : inner_(std::move(inner)), dialect_(inner_->dialect()), worker_(std::make_unique<Worker>())
{}

ThreadedConnection::~ThreadedConnection()
{
    try {
        run([this] { inner_->close(); });
    } catch (const DatabaseError &) {
        // Closing never fails the program; the handle goes with the connection.
    }
    // Joins the thread explicitly, after the close has run and while inner_ still exists.
    worker_.reset();
}

void ThreadedConnection::runWork(void (*call)(void *), void *work) const
{
    // Work started from within a job runs in place: queued, it would wait for the very thread it
    // occupies. Its exceptions reach the outer job directly.
    if (worker_->onThread()) {
        call(work);
        return;
    }
    // The cancel function runs on whichever thread calls cancel(), not on the worker, which is
    // busy with the statement to be interrupted.
    const auto job = std::make_shared<Worker::Job>(call, work, [this] { inner_->interrupt(); });
    worker_->submit(job);
    // A 50 µs statement ends within this 2 ms spin and waitFor() returns at once; one of 10 ms
    // goes on to the seam's wait, if installed, and then block().
    const auto until = std::chrono::steady_clock::now() + kCallerSpin;
    while (!job->pending.done() && std::chrono::steady_clock::now() < until)
        relax();
    waitFor(job->pending);
    if (job->error) {
        // Any error of a cancelled job is reported as Abort, whatever the inner connection threw.
        // A job that completed despite the cancel has no error and returns normally.
        if (job->pending.cancelled())
            throw DatabaseError(ErrorCategory::Abort, "Čekanje na bazu podataka je prekinuto.");
        std::rethrow_exception(job->error);
    }
}

bool ThreadedConnection::connected() const
{
    bool yes = false;
    run([&] { yes = inner_->connected(); });
    return yes;
}

void ThreadedConnection::open()
{
    run([this] { inner_->open(); });
}

void ThreadedConnection::close()
{
    run([this] { inner_->close(); });
}

std::int64_t ThreadedConnection::execute(std::string_view sql, std::span<const Value> args)
{
    std::int64_t changed = 0;
    // The text and arguments are passed on uncopied, which works because the caller's storage
    // stays put until run() returns.
    run([&] { changed = inner_->execute(sql, args); });
    return changed;
}

std::unique_ptr<Cursor> ThreadedConnection::query(std::string_view sql, std::span<const Value> args)
{
    std::unique_ptr<dataset::Cursor> cursor;
    run([&] { cursor = inner_->query(sql, args); });
    // The wrapper is built only if the query succeeded; otherwise run() has already thrown.
    return std::make_unique<ForwardingCursor>(std::move(cursor), *this);
}

std::unique_ptr<Cursor> ThreadedConnection::stream(std::string_view sql,
                                                   std::span<const Value> args)
{
    std::unique_ptr<dataset::Cursor> cursor;
    run([&] { cursor = inner_->stream(sql, args); });
    return std::make_unique<ForwardingCursor>(std::move(cursor), *this);
}

std::int64_t ThreadedConnection::lastInsertId()
{
    std::int64_t id = 0;
    run([&] { id = inner_->lastInsertId(); });
    return id;
}

void ThreadedConnection::startTransaction()
{
    run([this] { inner_->startTransaction(); });
}

void ThreadedConnection::commit()
{
    run([this] { inner_->commit(); });
}

void ThreadedConnection::rollback()
{
    run([this] { inner_->rollback(); });
}

bool ThreadedConnection::inTransaction() const
{
    bool yes = false;
    run([&] { yes = inner_->inTransaction(); });
    return yes;
}

const std::vector<ColumnInfo> &ThreadedConnection::tableColumns(std::string_view table)
{
    // A pointer carries the reference out of the lambda without copying the vector; the caller
    // then reads the inner connection's own object.
    const std::vector<ColumnInfo> *columns = nullptr;
    run([&] { columns = &inner_->tableColumns(table); });
    return *columns;
}

} // namespace dataset
