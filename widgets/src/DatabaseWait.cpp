/*
 * Keeps the application's windows alive while its main thread waits for database work. Creating
 * the object installs two callbacks in the dataset layer, one that queues work onto the
 * application's thread and one that waits; destroying it removes both. The wait runs its own event
 * loop until the work reports that it is done, and shows a cancellable window once the work has
 * run longer than the set moment.
 */
#include "widgets/DatabaseWait.h"

#include <atomic>
#include <memory>

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include "dataset/Wait.h"

namespace widgets {
namespace {

// In milliseconds, and one value for the whole process: constructing another object overwrites it.
std::atomic<long long> waitMoment{500};

} // namespace

TDatabaseWait::TDatabaseWait(std::chrono::milliseconds moment)
{
    setMoment(moment);
    dataset::setThreadSeam({[](std::function<void()> work) {
                                // Queued on the application, which lives in the window's thread.
                                if (QCoreApplication *app = QCoreApplication::instance())
                                    QMetaObject::invokeMethod(app, std::move(work),
                                                              Qt::QueuedConnection);
                            },
                            &TDatabaseWait::Wait});
}

TDatabaseWait::~TDatabaseWait() { dataset::setThreadSeam({}); }

std::chrono::milliseconds TDatabaseWait::moment()
{
    return std::chrono::milliseconds(waitMoment.load());
}

void TDatabaseWait::setMoment(std::chrono::milliseconds moment) { waitMoment = moment.count(); }

void TDatabaseWait::Wait(dataset::PendingWork &work)
{
    // Another thread has no window to keep alive.
    if (QCoreApplication::instance() == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work.block();
        return;
    }
    // Counted from the start of the work, not from this call: with a moment of 500 ms and work
    // begun 300 ms ago, the window is due in 200 ms.
    const auto shownAt = work.started() + moment();
    // Wakes the loop when the window is due; the work's end wakes it by a posted event.
    QTimer due;
    due.setSingleShot(true);
    // Clamped to zero, since the moment may have passed already and a timer takes no negative
    // interval.
    due.start(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::max(shownAt - std::chrono::steady_clock::now(),
                           std::chrono::steady_clock::duration::zero()))
                  .count());
    std::unique_ptr<QProgressDialog> window;
    while (!work.done()) {
        if (!window && std::chrono::steady_clock::now() >= shownAt) {
            // Modal: the one thing the user can do meanwhile is to end the wait.
            window = std::make_unique<QProgressDialog>(
                QStringLiteral("Baza podataka još nije odgovorila."), QStringLiteral("&Otkaži"), 0,
                0, QApplication::activeWindow());
            window->setObjectName(QStringLiteral("DatabaseWaitWindow"));
            window->setWindowTitle(QStringLiteral("Čekanje"));
            window->setWindowModality(Qt::ApplicationModal);
            window->setMinimumDuration(0);
            window->setAutoReset(false);
            window->setAutoClose(false);
            QApplication::setOverrideCursor(Qt::BusyCursor);
            window->show();
        }
        // Before the window shows, user input is held back, so no click can start something else
        // in the middle of the wait.
        QCoreApplication::processEvents(window ? QEventLoop::WaitForMoreEvents
                                               : QEventLoop::WaitForMoreEvents |
                                                     QEventLoop::ExcludeUserInputEvents);
        // Cancelling is only a request, sent once; the loop goes on until the work itself reports
        // that it is done.
        if (window && window->wasCanceled() && !work.cancelled()) {
            window->setLabelText(QStringLiteral("Čekanje se prekida..."));
            work.cancel();
        }
    }
    if (window)
        QApplication::restoreOverrideCursor();
}

} // namespace widgets
