#pragma once
// How the thread that uses the datasets (the window's thread) waits for work that runs on
// another thread, and how such work hands something back to it. The dataset library knows no
// event loop: a program with one installs a seam that keeps its windows alive while it waits and
// runs handed-back work among its events (the widgets library has one). Without a seam the
// waiting thread blocks, and handed-back work waits until that thread calls runPosted().

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "dataset/dataset_export.h"

namespace dataset {

// Work under way on another thread, as the thread that waits for it sees it.
class DATASET_EXPORT PendingWork {
public:
    // `cancel` is what ends the work early (it interrupts the work's statement); it is called
    // on the waiting thread.
    explicit PendingWork(std::function<void()> cancel = {});
    PendingWork(const PendingWork &) = delete;
    PendingWork &operator=(const PendingWork &) = delete;

    // The work has come as far as the wait needs. Any thread.
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Called by the working thread when it is done; wakes the waiting thread. It touches the
    // object until it returns: the working thread keeps its share of it alive till then.
    void finish();
    // Asks the work to end as soon as it can; the wait goes on until it has.
    void cancel();
    bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }
    std::chrono::steady_clock::time_point started() const { return started_; }

    // Blocks the calling thread until done(), without running anything else.
    void block();

private:
    friend void waitFor(PendingWork &work);
    std::function<void()> cancel_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::atomic<bool> done_{false}, cancelled_{false};
    std::atomic<bool> seamWaits_{false}; // the seam's wait runs: wake its thread at the end
    std::mutex mutex_;
    std::condition_variable finished_;
};

struct ThreadSeam {
    // Runs `work` soon on the thread that uses the datasets; called from any thread.
    std::function<void(std::function<void()>)> post;
    // Returns once `work` is done, on the thread that uses the datasets, which meanwhile keeps
    // its windows painted (user input waits) and lets the user cancel a long wait.
    std::function<void(PendingWork &work)> wait;
};

// Installs the program's seam; an empty one (the default) blocks and queues.
DATASET_EXPORT void setThreadSeam(ThreadSeam seam);

// Hands `work` to the thread that uses the datasets (through the seam, else into the queue that
// runPosted() empties).
DATASET_EXPORT void postToDataThread(std::function<void()> work);
// Waits for `work` as the seam does; blocks without one.
DATASET_EXPORT void waitFor(PendingWork &work);
// Runs the work handed back so far, when no seam runs it; answers how much there was.
DATASET_EXPORT int runPosted();

} // namespace dataset
