// The console's real services: date dialogs, the choice question, the grid sorter and the
// report engine's preview, driven inside their modal loops.

#include <QCalendarWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimeEdit>

#include "ConsoleTestSupport.h"
#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "modules/ConsoleModules.h"
#include "modules/DateDialog.h"
#include "widgets/DBGrid.h"

namespace console_tests {
namespace {

using korvel::console::TDateDialog;

class ServicesTest : public ModalTest {
protected:
    // Made anew for each test, so a grid registered for sorting in one test is unknown to the
    // services of the next.
    std::unique_ptr<korvel::IConsoleServices> services = korvel::console::CreateConsoleServices();
};

TEST_F(ServicesTest, GetDateGivesTheChosenDayAtMidnight)
{
    QStringList captions;
    // GetDate does not return until its dialog closes, so the script is registered beforehand. It
    // collects the captions while the buttons exist, and a null TimeE marks the dialog that asks
    // for a date only.
    whenModal<TDateDialog>(context, [&captions](TDateDialog &dialog) {
        for (const auto *button : dialog.findChildren<QPushButton *>())
            captions << button->text();
        EXPECT_EQ(dialog.TimeE(), nullptr);
        dialog.DateCalendar()->setSelectedDate(QDate(2026, 2, 27));
        namedChild<QPushButton>(dialog, "OKButton")->click();
    });
    dataset::TDateTime date = 0;
    ASSERT_TRUE(services->GetDate(date));
    // Exact equality is meant: a time of day left in the value would make it differ from the
    // encoded date.
    EXPECT_EQ(date, dataset::encodeDate(2026, 2, 27));
    EXPECT_TRUE(captions.contains(QStringLiteral("&U redu")));
    EXPECT_TRUE(captions.contains(QStringLiteral("&Otkaži")));
}

TEST_F(ServicesTest, GetDateStartsOnTheGivenDateOrOnToday)
{
    // The first start carries 15:30, which the calendar cannot show but a cancelled dialog must
    // hand back unchanged. The second is 0, which stands for no date: the calendar opens on today,
    // yet the value stays 0 after Escape.
    const struct {
        dataset::TDateTime start;
        QDate shown;
    } cases[] = {
        {dataset::encodeDateTime({2024, 2, 29, 15, 30}), QDate(2024, 2, 29)},
        {0, QDate::currentDate()},
    };
    for (const auto &c : cases) {
        QDate shown;
        whenModal<TDateDialog>(context, [&shown](TDateDialog &dialog) {
            shown = dialog.DateCalendar()->selectedDate();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        dataset::TDateTime date = c.start;
        EXPECT_FALSE(services->GetDate(date));
        EXPECT_EQ(date, c.start) << "a cancelled dialog leaves the date";
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(ServicesTest, EnterOnTheCalendarConfirms)
{
    whenModal<TDateDialog>(context, [](TDateDialog &dialog) {
        QCalendarWidget *calendar = dialog.DateCalendar();
        calendar->setSelectedDate(QDate(2026, 3, 10));
        // The calendar passes its keys to an inner view, so they go to whichever child has the
        // focus, or to the calendar itself if none has. Right moves from 10 to 11 March, and
        // Return confirms that day.
        QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar,
                        Qt::Key_Right); // the next day
        QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar,
                        Qt::Key_Return);
    });
    dataset::TDateTime date = 0;
    ASSERT_TRUE(services->GetDate(date));
    EXPECT_EQ(dataset::toIsoDate(date), "2026-03-11");
}

TEST_F(ServicesTest, GetDateTimeAddsTheTimeOfItsTimeField)
{
    whenModal<TDateDialog>(context, [](TDateDialog &dialog) {
        ASSERT_NE(dialog.TimeE(), nullptr);
        dialog.DateCalendar()->setSelectedDate(QDate(2026, 11, 3));
        dialog.TimeE()->setTime(QTime(14, 35));
        namedChild<QPushButton>(dialog, "OKButton")->click();
    });
    // The start differs from the choice in both day and time, so the result shows that both were
    // replaced: 1 January 08:00 becomes 3 November 14:35.
    dataset::TDateTime value = dataset::encodeDateTime({2026, 1, 1, 8, 0});
    ASSERT_TRUE(services->GetDateTime(value));
    EXPECT_EQ(dataset::toIsoDateTime(value), "2026-11-03 14:35:00");
}

TEST_F(ServicesTest, ChangeOptionsAnswersByTheButtonPressed)
{
    // The answer is the button's place in the row, counted from 0. Escape gives the same 2 as
    // "O&stavi", so closing the box changes nothing.
    const struct {
        const char *button; // nullptr: Esc
        int answer;
    } cases[] = {{"&Izaberi ponovo", 0}, {"&Obriši", 1}, {"O&stavi", 2}, {nullptr, 2}};
    for (const auto &c : cases) {
        whenModal<QMessageBox>(context, [&c](QMessageBox &box) {
            if (!c.button) {
                QTest::keyClick(&box, Qt::Key_Escape);
                return;
            }
            // Texts are compared with their ampersands. The return leaves the script at the first
            // match, so the failure below is reached only when no button fits, and the reject
            // there still ends the modal loop.
            for (QAbstractButton *button : box.buttons())
                if (button->text() == QString::fromUtf8(c.button))
                    return button->click();
            ADD_FAILURE() << "no button " << c.button;
            box.reject();
        });
        EXPECT_EQ(services->ChangeOptions(), c.answer) << (c.button ? c.button : "Esc");
    }
}

TEST_F(ServicesTest, ClickOnAColumnTitleSortsAscendingThenDescendingThenBackToTheOrderRead)
{
    auto db = consoleDatabase(dataset::Dialect::SQLite);
    dataset::Query query(db.get());
    query.setSql({"SELECT productid, name, price FROM product ORDER BY productid"});
    query.open();
    dataset::DataSource source(&query);
    widgets::TDBGrid grid;
    grid.setDataSource(&source);
    grid.addColumn("name", 150);
    grid.addColumn("price", 80);
    // The two columns take 230 pixels of the 400, so both titles are in view and can be clicked.
    grid.resize(400, 200);
    grid.show();
    // Were the grid handled twice, one click would take two steps of the cycle, and the first
    // check for "price ASC" would fail.
    services->AddSortedGrid(&grid);
    services->AddSortedGrid(&grid); // a second registration adds no second handler

    QHeaderView *header = grid.horizontalHeader();
    // Clicks 10 pixels inside the title's left edge, clear of the border between two titles, where
    // the mouse would resize a column instead of sorting.
    const auto clickTitle = [header](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    // Reads field 1 of the query's first row, which is the name. Grid columns are numbered
    // differently: there 0 is the name and 1 the price.
    const auto firstName = [&query] { return query.valueAt(0, 1).asText(); };

    const std::string read = firstName();
    clickTitle(1);
    EXPECT_EQ(query.sortedFields(), "price ASC");
    EXPECT_EQ(firstName(), "Brašno T-400");
    clickTitle(1);
    EXPECT_EQ(query.sortedFields(), "price DESC");
    EXPECT_EQ(firstName(), "Ulje suncokretovo");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another title starts its own cycle at ascending, whatever the previous column's direction
    // was.
    clickTitle(0);
    EXPECT_EQ(query.sortedFields(), "name ASC");
    EXPECT_EQ(firstName(), "Brašno T-400");
    clickTitle(0);
    EXPECT_EQ(query.sortedFields(), "name DESC");
    EXPECT_EQ(firstName(), "Ulje suncokretovo");
    // The third click on the same title drops the sort: the field list is empty, the arrow is gone
    // and the first row is again the one remembered before any click.
    clickTitle(0);
    EXPECT_EQ(query.sortedFields(), "") << "back to the order read";
    EXPECT_EQ(firstName(), read);
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(ServicesTest, ErrandReportOpensAPreviewWithSavingAsPdf)
{
    auto db = consoleDatabase(dataset::Dialect::SQLite);
    dataset::Query errand(db.get());
    // One row of constants is enough of an errand here, so no table has to be filled.
    errand.setSql({"SELECT 1 AS transporterrandid, 'PN-1' AS number"});
    errand.open();
    QString title;
    bool canSave = false;
    whenModal<QPrintPreviewDialog>(context, [&](QPrintPreviewDialog &preview) {
        title = preview.windowTitle();
        // The action is looked up by its object name, which does not depend on the language of its
        // caption.
        canSave = preview.findChild<QAction *>(QStringLiteral("SavePdfAction")) != nullptr;
        preview.reject();
    });
    services->ExecuteErrandReport(errand, "Nalog za transport PN-1", "01.02.2026", false, {});
    EXPECT_EQ(title, QStringLiteral("Nalog za transport PN-1"));
    EXPECT_TRUE(canSave);
}

TEST_F(ServicesTest, SavingAndPrintingThePreviewProposeTheTitleAsOneFileName)
{
    // Errand numbers hold slashes ("0026/26"); the proposed file must not become a folder,
    // neither in "Sačuvaj PDF" nor in the print dialog's file (its name is the document's
    // name without its extension).
    auto db = consoleDatabase(dataset::Dialect::SQLite);
    dataset::Query errand(db.get());
    // The number has a slash and also a dot, so a name cut at its first dot would lose the final 1
    // and show up in the checks below.
    errand.setSql({"SELECT 1 AS transporterrandid, '0026/26.1' AS number"});
    errand.open();
    QTemporaryDir folder;
    QString proposed;
    QString printed;
    QString printDialogFile;
    bool printDialogShown = false;
    whenModal<QPrintPreviewDialog>(context, [&](QPrintPreviewDialog &preview) {
        printed = preview.printer()->docName();
        // Registered inside the preview's script and before the trigger, because saving opens the
        // file dialog in a further modal loop. The proposal is read first; then the dialog is
        // pointed at the temporary folder and Return accepts the name as proposed.
        whenModal<QFileDialog>(context, [&](QFileDialog &files) {
            proposed = namedChild<QLineEdit>(files, "fileNameEdit")->text();
            files.setDirectory(folder.path());
            QTest::keyClick(namedChild<QLineEdit>(files, "fileNameEdit"), Qt::Key_Return);
        });
        preview.findChild<QAction *>(QStringLiteral("SavePdfAction"))->trigger();
        // The print dialog's proposal, where the platform makes one from the name (X11).
        whenModal<QPrintDialog>(context, [&](QPrintDialog &dialog) {
            printDialogShown = true;
            printDialogFile = namedChild<QLineEdit>(dialog, "filename")->text();
            dialog.reject();
        });
        // The preview's own print action is found by its caption, which is English or Serbian
        // depending on the translation loaded.
        for (QAction *action : preview.findChildren<QAction *>())
            if (action->text() == QStringLiteral("Print") ||
                action->text() == QStringLiteral("Štampaj"))
                action->trigger();
        preview.reject();
    });
    services->ExecuteErrandReport(errand, "Nalog za transport 0026/26.1", "01.02.2026", false, {});
    // The slash turns into a hyphen while the dot stays: "0026/26.1" gives "0026-26.1.pdf". The
    // file must then lie directly in the temporary folder, not in a subfolder.
    const QString name = QStringLiteral("Nalog za transport 0026-26.1.pdf");
    EXPECT_EQ(proposed, name);
    EXPECT_EQ(printed, name);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(name)));
    EXPECT_TRUE(printDialogShown);
    EXPECT_FALSE(printDialogFile.contains(QStringLiteral("0026/26")))
        << printDialogFile.toStdString();
    // On X11 the dialog's file must end in the whole name right after a folder separator; on other
    // platforms only the absence of the slashed number is checked.
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        EXPECT_TRUE(printDialogFile.endsWith(QLatin1Char('/') + name))
            << printDialogFile.toStdString();
    }
}

} // namespace
} // namespace console_tests
