// The window of a long load: it appears after the moment, counts the rows, and its Cancel stops
// the load with the dataset closed and the connection usable; a short load shows only the wait
// cursor, and the dataset's own progress handler comes back afterwards.

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "dataset/Error.h"
#include "widgets/LoadProgress.h"

namespace {

using namespace std::chrono_literals;

class LoadProgressTest : public widget_tests::VehicleTable {
protected:
    void SetUp() override
    {
        VehicleTable::SetUp();
        // Enough rows for several reports.
        db->execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
            "INSERT INTO vehicle (registrationarea, registrationnumber) SELECT 'KG', i FROM n");
        query.close();
    }

    static QProgressDialog *window()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QProgressDialog *>(w); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
};

TEST_F(LoadProgressTest, ALongLoadCountsItsRowsAndCancelStopsItWithTheDatasetClosed)
{
    int ownReports = 0;
    query.onLoadProgress = [&](dataset::Query &, std::int64_t) { ++ownReports; };
    QString label;
    bool cancelled = false;
    try {
        const widgets::TLoadProgress progress(query, QStringLiteral("Učitano vozila: %1"), 0ms);
        // Pressed while the rows come in, from the event loop that the window keeps turning.
        QTimer::singleShot(0, [&] {
            QProgressDialog *shown = window();
            ASSERT_NE(shown, nullptr)
                << "the window is up once the load takes longer than the moment";
            label = shown->labelText();
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            shown->findChild<QPushButton *>()->click();
        });
        query.open();
    } catch (const dataset::DatabaseError &e) {
        cancelled = e.category() == dataset::ErrorCategory::Abort;
    }
    EXPECT_TRUE(cancelled) << "a cancelled load raises Abort";
    EXPECT_EQ(label, QStringLiteral("Učitano vozila: ") + QLocale().toString(2000))
        << "the rows of the first report";
    EXPECT_FALSE(query.active());
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(storedCount(), 9003) << "the connection answers after the cancelled load";

    query.open();
    EXPECT_EQ(query.recordCount(), 9003);
    EXPECT_GT(ownReports, 0) << "the dataset's own handler is back";
}

TEST_F(LoadProgressTest, AShortLoadShowsOnlyTheWaitCursor)
{
    const QCursor *during = nullptr;
    query.beforeOpen = [&](dataset::Query &) { during = QApplication::overrideCursor(); };
    {
        const widgets::TLoadProgress progress(query, QStringLiteral("Učitano vozila: %1"), 1h);
        query.open();
        EXPECT_EQ(window(), nullptr);
    }
    ASSERT_NE(during, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(query.recordCount(), 9003);
    EXPECT_FALSE(query.onLoadProgress) << "no handler is left behind";
}

} // namespace
