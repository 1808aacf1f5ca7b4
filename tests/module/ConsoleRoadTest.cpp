// The road of one new errand through the real console window over the module library, on a
// console database with the demo data: the tab's search lists the errands, Add opens the
// editor, Apply saves, the list shows the new row; Delete asks the console's confirmation; the
// status bar counts a large search's rows as they come, and the window closed meanwhile leaves
// nothing running; the console's options dialog carries the module's page.

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ModuleTestSupport.h"
#include "app/Console.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/SnapinPage.h"
#include "dataset/Query.h"
#include "dataset/Sqlite.h"
#include "host/CommonResourceString.h"
#include "support/ModalScript.h"
#include "support/ScriptedConsoleServices.h"
#include "support/TestDatabases.h"
#include "widgets/Actions.h"
#include "widgets/DBGrid.h"
#include "widgets/LoadStatus.h"
#include "widgets/MessageDialogs.h"

namespace {

using korvel::IRef;
using korvel::console::ConsoleSettings;
using korvel::console::TConsole;
using korvel::console::TMainWindow;
using korvel::console::TSecurityModule;
using module_tests::child;
using testing_support::ModalScript;
using testing_support::runIdle;

// Drives the console's main window with clicks and typed text and checks what reaches the list,
// the module's errand dataset and the SQLite file. SetUp builds from the bottom up: a gated
// connection, the security module, the console, then the window that loads the module; TearDown
// opens the gate and releases the window before the console. Modal windows get their script or
// answer before the command that opens them, because that command returns only after they close.
// Typed text is sent character by character with an unknown key code, so letters such as Č arrive
// as text.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

class ConsoleRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database file lies in the test's own temporary folder, so no rows carry over from
        // one test to the next.
        settings.sqlitePath = folder.filePath(QStringLiteral("korvel.db")).toStdString();
        settings.modulePaths = {KORVEL_TRANSPORT_MODULE};
        auto connection = std::make_unique<testing_support::InterposedConnection>(
            dataset::createSqliteConnection(settings.sqlitePath));
        // The gate has to be attached here, since the next line moves the connection into the
        // security module and leaves this pointer empty.
        connection->gate = gate;
        IRef<TSecurityModule> security(new TSecurityModule(std::move(connection), "demo"));
        console = IRef<TConsole>(new TConsole(security, {}));
        window = std::make_unique<TMainWindow>(*console, settings);
        window->LoadModules(folder.path());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use page(0)
        // without checking.
        ASSERT_EQ(window->tabs()->count(), 1);
        window->resize(1200, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        // Rows still held back by a test are let through before the window and its load are taken
        // down.
        gate->open();
        // The window was built on a reference to the console and must go first. The load test has
        // already reset it, and a second reset does nothing.
        window.reset();
        console.reset();
    }

    // Gives the first column of the first row as an integer. Whether a row came is not checked, so
    // the statement must yield one, as COUNT(*) does even on an empty table.
    long long scalar(const std::string &sql)
    {
        auto cursor = console->security().GetConnection()->query(sql);
        cursor->next();
        return cursor->getInt(0);
    }
    widgets::TDBGrid *list()
    {
        return child<widgets::TDBGrid>(*window->page(0)->viewerPane(), "DBG");
    }
    // The row of the list that shows that number; -1 when none does.
    int rowOf(const QString &number)
    {
        // Compares the text shown in column 0, so it finds only rows already in the list; with
        // duplicates the first one wins.
        QAbstractItemModel *model = list()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == number)
                return r;
        return -1;
    }
    // A missing action makes child throw, so the dereference never meets a null pointer.
    widgets::TAction &command(const char *name)
    {
        return *child<widgets::TAction>(*window->page(0)->viewerPane(), name);
    }

    // Shared by the fixture and the connection, so a test can still control the rows after the
    // connection has been moved away.
    std::shared_ptr<testing_support::RowGate> gate = std::make_shared<testing_support::RowGate>();
    // Declared before the console and the window, so the folder is removed only after both are
    // gone.
    QTemporaryDir folder;
    ConsoleSettings settings;
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
    IRef<TConsole> console;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(ConsoleRoadTest, ANewErrandFromAddThroughTheEditorToTheListAndDeletedAgain)
{
    korvel::console::TSnapinPage *page = window->page(0);
    EXPECT_EQ(window->tabs()->tabText(0), QStringLiteral("Prevoz"));
    EXPECT_EQ(console->GetActiveGrid(), list());
    // The baseline for the later counts: one more after Apply, the same again after Delete.
    const long long stored = scalar("SELECT COUNT(*) FROM transporterrand");
    ASSERT_GT(stored, 0) << "the demo data";
    EXPECT_EQ(list()->model()->rowCount(), 0) << "the list opens empty";

    QTest::mouseClick(child<QPushButton>(*page->navigatorPane(), "FindButton"), Qt::LeftButton);
    EXPECT_EQ(list()->model()->rowCount(), stored);

    // The errand dataset that the list shows, in which the editor works; the driver and vehicle
    // are set on it as their pickers would set them.
    dataset::Query *errands = console->modules().front()->snapin()->GetDataSet();
    // Filled inside the script, because the number can be read from the editor only while it is
    // open.
    QString number;
    // Set up before the command below, which opens the editor; the script then runs while execute
    // is still waiting.
    ModalScript edit([&](QWidget &editor) {
        EXPECT_EQ(errands->state(), dataset::DataSetState::Insert);
        number = child<QLineEdit>(editor, "NumberDBE")->text();
        typeText(child(editor, "TransportRelationDBE"), QStringLiteral("Čačak - Užice"));
        errands->fieldByName("employeeid").setInteger(1);
        errands->fieldByName("driver").setString("Vozač Prvi");
        errands->fieldByName("vehicleid").setInteger(1);
        errands->fieldByName("vehicle").setString("BG 001-AA");
        QTest::mouseClick(child<QPushButton>(editor, "ApplyButton"), Qt::LeftButton);
        // Checked with the editor still open, which proves that Apply wrote the row and not the OK
        // that follows.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), stored + 1) << "Apply saved";
        QTest::mouseClick(child<QPushButton>(editor, "OKButton"), Qt::LeftButton);
    });
    command("TransportErrandAdd").execute();
    ASSERT_TRUE(edit.ran());
    runIdle();
    ASSERT_FALSE(number.isEmpty());
    const int row = rowOf(number);
    ASSERT_GE(row, 0) << "the list shows the saved errand";
    // Exactly one more row: OK after Apply must not add the errand a second time.
    EXPECT_EQ(list()->model()->rowCount(), stored + 1);
    EXPECT_EQ(list()->model()->index(row, 3).data().toString(), QStringLiteral("Čačak - Užice"));
    // The list shows the status as a word, while the table stores a one-letter code.
    EXPECT_EQ(list()->model()->index(row, 2).data().toString(), QStringLiteral("Aktivan"));

    // Delete works on the current row, so the new errand is made current first.
    list()->setCurrentIndex(list()->model()->index(row, 0));
    dialogs.answer(widgets::MsgResult::Yes);
    command("TransportErrandDelete").execute();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, korvel::_CMN_DELETE_PROMT);
    // With No as the default button, a bare Enter would keep the errand.
    EXPECT_EQ(dialogs.shown[0].defaultButton, widgets::MsgDefault::No);
    EXPECT_EQ(rowOf(number), -1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), stored);
}

TEST_F(ConsoleRoadTest, TheStatusBarCountsALoadAndClosingTheWindowDuringItLeavesNothingRunning)
{
    dataset::Connection &db = *console->security().GetConnection();
    {
        // All 2000 inserts are committed together as one transaction.
        dataset::Transaction more(db);
        for (int i = 0; i < 2000; ++i)
            db.execute("INSERT INTO transporterrand (number, transporterranddate, status) VALUES "
                       "(?, '2023-05-05', 'a')",
                       std::vector<dataset::Value>{dataset::Value("V-" + std::to_string(i))});
        more.commit();
    }
    const long long stored = scalar("SELECT COUNT(*) FROM transporterrand");
    // At least 2000 rows are stored but only 400 may pass, so the load stops part way and the
    // checks below meet it still running.
    gate->allow(400);
    QTest::mouseClick(child<QPushButton>(*window->page(0)->navigatorPane(), "FindButton"),
                      Qt::LeftButton);
    dataset::Query *errands = console->modules().front()->snapin()->GetDataSet();
    ASSERT_TRUE(errands->loading());
    EXPECT_LT(list()->model()->rowCount(), stored);
    // The expected number comes from the dataset and not from the 400, so the check does not
    // depend on how many rows have arrived.
    EXPECT_EQ(window->loadStatus()->text(),
              QStringLiteral("Učitano redova: %1").arg(errands->recordCount()));
    EXPECT_EQ(testing_support::threadsNamed("korvel-load", 1), 1);

    // The window closes as the load goes on: the module goes with it, and its load.
    window.reset();
    // The gate has not been opened yet, so closing the window must end a load that is still
    // waiting for rows. The errands pointer belonged to the module and is not used from here on.
    EXPECT_EQ(testing_support::threadsNamed("korvel-load", 0), 0);
    EXPECT_EQ(testing_support::threadsNamed("korvel-slabs", 0), 0);
    runIdle(); // what the load had announced finds nothing left
}

TEST_F(ConsoleRoadTest, TheConsolesOptionsDialogCarriesTheModulesPage)
{
    korvel::console::TOptionsDialog options(*console, settings, window.get());
    QTabWidget *pages = options.pages();
    // The page is looked up by its title, since its position depends on the other pages; -1 means
    // not found.
    int prevoz = -1;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == QStringLiteral("Prevoz"))
            prevoz = i;
    ASSERT_GE(prevoz, 0);
    auto *pattern = pages->widget(prevoz)->findChild<QLineEdit *>(QStringLiteral("TranErrNumFmtE"));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->text(), QStringLiteral("{g}{g}{g}{g}/yy"));
    pattern->setText(QStringLiteral("{g}{g}{g}/yyyy"));
    // The dialog is never shown; accepting it is what stores the changed pattern.
    options.accept();
    // Reads the value back by SQL, so the check does not rely on what the dialog holds; a count of
    // 1 also rules out a duplicate row.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM dbinifile WHERE section = 'TransportErrand' AND keyname = "
               "'TranErrNumFmt' AND value = '{g}{g}{g}/yyyy'"),
        1);
}

} // namespace
