// The console's way of waiting for the database: a short wait shows nothing, a long one its
// window after a moment while the window's events go on, and "Otkaži" ends it; the status bar's
// panel of a load in the background counts the rows and stops the load.

#include <chrono>
#include <memory>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dataset/Query.h"
#include "dataset/Wait.h"
#include "support/ModalScript.h"
#include "support/TestDatabases.h"
#include "widgets/DatabaseWait.h"
#include "widgets/LoadStatus.h"

namespace {

using namespace std::chrono_literals;

QProgressDialog *waitWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("DatabaseWaitWindow") && w->isVisible())
            return qobject_cast<QProgressDialog *>(w);
    return nullptr;
}

// Watches the event loop while a wait runs: the longest time between two turns of a timer,
// and when the wait window first showed.
struct LoopWatch {
    LoopWatch()
    {
        since.start();
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longestGap = std::max(longestGap, since.elapsed() - last);
            last = since.elapsed();
            if (QProgressDialog *window = waitWindow(); window && shownAt < 0) {
                shownAt = since.elapsed();
                if (pressCancel)
                    window->findChild<QPushButton *>()->click();
            }
        });
        tick.start(5);
    }
    QElapsedTimer since;
    QTimer tick;
    qint64 last = 0, longestGap = 0, shownAt = -1;
    bool pressCancel = false;
};

TEST(DatabaseWait, AShortWaitShowsNothingALongOneItsWindowAndOtkaziEndsIt)
{
    widgets::TDatabaseWait::setMoment(300ms);
    {
        auto work = std::make_shared<dataset::PendingWork>();
        std::thread worker([work] {
            std::this_thread::sleep_for(50ms);
            work->finish();
        });
        LoopWatch watch;
        dataset::waitFor(*work);
        worker.join();
        EXPECT_LT(watch.shownAt, 0) << "no window for a short wait";
    }
    {
        // Nothing but its cancel ends this work, a moment after it is asked to.
        std::thread worker;
        dataset::PendingWork *pending = nullptr;
        auto work = std::make_shared<dataset::PendingWork>([&] {
            worker = std::thread([pending] {
                std::this_thread::sleep_for(20ms);
                pending->finish();
            });
        });
        pending = work.get();
        LoopWatch watch;
        watch.pressCancel = true;
        dataset::waitFor(*work);
        worker.join();
        EXPECT_TRUE(work->cancelled());
        EXPECT_GE(watch.shownAt, 290) << "the window shows after the moment";
        EXPECT_LT(watch.shownAt, 600);
        EXPECT_LT(watch.longestGap, 100) << "the window's events went on meanwhile";
        testing_support::runIdle();
        EXPECT_EQ(waitWindow(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    widgets::TDatabaseWait::setMoment(500ms);
}

TEST(LoadStatus, CountsTheRowsThatCameInOtkaziStopsTheLoadKeepingThemAndTheEndSaysWhatWasFound)
{
    auto db = testing_support::freshDatabase(dataset::Dialect::SQLite);
    db->execute("CREATE TABLE row_ (id INTEGER PRIMARY KEY, label VARCHAR(20))");
    db->execute("INSERT INTO row_ (label) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                "FROM c WHERE x < 2000) SELECT 'red ' || x FROM c");
    auto gate = std::make_shared<testing_support::RowGate>();
    dynamic_cast<testing_support::InterposedConnection &>(*db).gate = gate;
    gate->allow(300);

    dataset::Query q(db.get());
    q.addField(dataset::FieldDef("id", dataset::FieldType::Integer64));
    q.addField(dataset::FieldDef("label", dataset::FieldType::String, 20));
    q.setSql({"SELECT id, label FROM row_ ORDER BY id"});
    q.setLoadInBackground(true);
    widgets::TLoadStatus status;
    status.setDataSet(&q);
    EXPECT_EQ(status.text(), QString());

    q.open();
    ASSERT_TRUE(q.loading());
    EXPECT_EQ(status.text(), QStringLiteral("Učitano redova: %1").arg(q.recordCount()));
    EXPECT_TRUE(status.cancelButton()->isVisibleTo(&status));
    // A row that comes a while after the last batch brings those read before it.
    const int first = q.recordCount();
    std::this_thread::sleep_for(50ms);
    gate->allow(1);
    for (int i = 0; i < 200 && q.recordCount() == first; ++i)
        testing_support::runIdle(5);
    ASSERT_GT(q.recordCount(), first);
    EXPECT_EQ(status.text(),
              QStringLiteral("Učitano redova: %1").arg(QLocale().toString(q.recordCount())));

    status.cancelButton()->click();
    EXPECT_FALSE(q.loading());
    const int kept = q.recordCount();
    EXPECT_EQ(
        status.text(),
        QStringLiteral("Učitavanje prekinuto; učitano redova: %1").arg(QLocale().toString(kept)));
    EXPECT_FALSE(status.cancelButton()->isVisibleTo(&status));
    gate->open();
    testing_support::runIdle(50);
    EXPECT_EQ(q.recordCount(), kept) << "the load stopped";
    q.close();
    EXPECT_EQ(status.text(), QString());
    EXPECT_TRUE(status.isHidden());

    // A load that ends says how many rows it found, or that it found none; a row being added is
    // not one of them.
    q.open();
    gate->open();
    for (int i = 0; i < 500 && q.loading(); ++i)
        testing_support::runIdle(5);
    ASSERT_FALSE(q.loading());
    EXPECT_EQ(status.text(), QStringLiteral("Pronađeno: %1").arg(QLocale().toString(2000)));
    EXPECT_FALSE(status.cancelButton()->isVisibleTo(&status));
    q.append();
    EXPECT_EQ(status.text(), QStringLiteral("Pronađeno: %1").arg(QLocale().toString(2000)));
    q.cancel();
    q.close();
    q.setSql({"SELECT id, label FROM row_ WHERE id < 0"});
    q.open();
    q.finishLoad();
    EXPECT_EQ(status.text(), QStringLiteral("Ništa nije pronađeno."));
}

} // namespace
