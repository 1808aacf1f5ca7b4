#include "dataset/Wait.h"

#include <deque>
#include <memory>

namespace dataset {
namespace {

// The seam is installed by the window's thread and read by every thread that hands work back.
struct SeamHolder {
    std::mutex mutex;
    std::shared_ptr<const ThreadSeam> seam = std::make_shared<ThreadSeam>();
    std::deque<std::function<void()>> queued; // without a seam's post
};

SeamHolder &holder()
{
    static SeamHolder h;
    return h;
}

std::shared_ptr<const ThreadSeam> currentSeam()
{
    SeamHolder &h = holder();
    const std::lock_guard lock(h.mutex);
    return h.seam;
}

} // namespace

PendingWork::PendingWork(std::function<void()> cancel) : cancel_(std::move(cancel)) {}

void PendingWork::finish()
{
    {
        const std::lock_guard lock(mutex_);
        done_.store(true, std::memory_order_seq_cst);
    }
    finished_.notify_all();
    // The waiting thread's event loop wakes and looks again (a caller that only looks at done()
    // needs no wake).
    if (seamWaits_.load(std::memory_order_seq_cst))
        if (const auto seam = currentSeam(); seam->post)
            seam->post([] {});
}

void PendingWork::cancel()
{
    if (cancelled_.exchange(true, std::memory_order_acq_rel) || done())
        return;
    if (cancel_)
        cancel_();
}

void PendingWork::block()
{
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done(); });
}

void setThreadSeam(ThreadSeam seam)
{
    SeamHolder &h = holder();
    const std::lock_guard lock(h.mutex);
    h.seam = std::make_shared<const ThreadSeam>(std::move(seam));
}

void postToDataThread(std::function<void()> work)
{
    const auto seam = currentSeam();
    if (seam->post) {
        seam->post(std::move(work));
        return;
    }
    SeamHolder &h = holder();
    const std::lock_guard lock(h.mutex);
    h.queued.push_back(std::move(work));
}

void waitFor(PendingWork &work)
{
    if (work.done())
        return;
    const auto seam = currentSeam();
    if (seam->wait) {
        work.seamWaits_.store(true, std::memory_order_seq_cst);
        // Done meanwhile: finish() may not have seen the flag, and nothing would wake the seam.
        if (!work.done())
            seam->wait(work);
    }
    work.block();
}

int runPosted()
{
    SeamHolder &h = holder();
    std::deque<std::function<void()>> work;
    {
        const std::lock_guard lock(h.mutex);
        work.swap(h.queued);
    }
    for (const auto &w : work)
        w();
    return static_cast<int>(work.size());
}

} // namespace dataset
