// A dispatcher's day on the real console window over the real module library, on a fresh demo
// database: a search, a new errand with route items and products entered through the editor's
// pickers, the date dialogs and the grids, closed from the status menu, reopened, printed into
// a PDF from the print preview and copied into an invoice in a warehouse of the user's choice;
// then the vehicle register and the module's options. Every window is the console's own and
// every input a click or a key where a user makes it; after each step the test checks what the
// user sees and what the database holds, and saves a picture of the screen.
//
// The pictures go to KORVEL_ACCEPTANCE_SHOTS (else acceptance-shots in the build tree), one
// folder per engine. scripts/acceptance.sh runs the walk on an X server, slowly enough to watch.

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ScreenUser.h"
#include "app/Console.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/SerbianLanguage.h"
#include "app/SnapinPage.h"
#include "consolemodules/ConsoleTestSupport.h"
#include "dataset/Query.h"
#include "host/CustomDetailForm.h"
#include "host/TransportIntf.h"
#include "modules/ChooserDialog.h"
#include "modules/ConsoleModules.h"
#include "modules/DateDialog.h"
#include "schema/ConsoleSchema.h"
#include "schema/DemoData.h"
#include "support/TestDatabases.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/StatusBar.h"
#include "widgets/ValueListEditor.h"

// Failures show texts and days as a user reads them.
void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
// googletest finds these printers by argument-dependent lookup, so they stand in the global
// namespace, where the Qt types are. Inside the anonymous namespace below, that lookup would not
// find them.
void PrintTo(const QDate &day, std::ostream *os) { *os << day.toString(Qt::ISODate).toStdString(); }

namespace {

using acceptance::control;
using acceptance::TScreenUser;
using korvel::IRef;
using korvel::console::TChooserDialog;
using korvel::console::TConsole;
using korvel::console::TDateDialog;
using korvel::console::TMainWindow;
using korvel::console::TSecurityModule;
// The module's windows live in the loaded library; the test knows them by their bases.
using Editor = korvel::TCustomDetailForm;
// These types cannot be named in the test's code, so their class names are handed to inWindow as
// text. Renaming one in the module breaks the walk at run time, not at compile time.
constexpr const char *kEditorClass = "transport::TTransportErrandDetailForm";
constexpr const char *kVehicleFormClass = "transport::TVehicleForm";
constexpr const char *kOptionsFormClass = "transport::TTransportOptionsForm";

// The rows of the search pane, as the pane lists them.
constexpr int kStatusKey = 3;
// Rows count from 0, so a key added above one of these in the search pane shifts its number.
constexpr int kPartnerKey = 9;
// The columns of the errand list, the route-item grid, the product grid and the vehicle grid.
enum ListColumn { Number, Date, Status, Relation, Vehicle, Driver, Partner, Transporter };
// The enumerators are the column indexes themselves, counted from 0: StartTime is 2. The enums are
// unscoped so that they pass as int, which is why no name may appear in two of them (Driver above,
// DriverName below).
enum ItemColumn { Counter, Place, StartTime, EndTime };
enum ProductColumn { ProductName, Quantity, Price };
enum VehicleColumn { Our, Area, Registration, DriverName, BrandType };

QString shotsFolder(dataset::Dialect dialect)
{
    // The quoted name is an environment variable, the bare one a macro from the build that must be
    // a string literal for QStringLiteral. A variable that is set but empty counts as unset.
    const QString root = qEnvironmentVariableIsEmpty("KORVEL_ACCEPTANCE_SHOTS")
                             ? QStringLiteral(KORVEL_ACCEPTANCE_SHOTS)
                             : qEnvironmentVariable("KORVEL_ACCEPTANCE_SHOTS");
    return root + (dialect == dataset::Dialect::SQLite ? QStringLiteral("/SQLite")
                                                       : QStringLiteral("/MariaDB"));
}

// A day as the console shows it.
QString shown(const QDate &day) { return day.toString(QStringLiteral("dd.MM.yyyy")); }

// The ISO form, such as 2026-02-05, orders the same as text and as a date, so one bound value
// serves the comparisons on both engines.
dataset::Value isoDay(const QDate &day)
{
    return dataset::Value(day.toString(Qt::ISODate).toStdString());
}

// Reads the display text, which is what the user sees, not the stored value: a status gives
// "Aktivan" here while the database holds "a".
QString cell(const QAbstractItemView *view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

// The first row of the view that shows `text` in the column; -1 when none does.
int rowShowing(const QAbstractItemView *view, int column, const QString &text)
{
    // The whole cell text must be equal, blanks included: a cell that ends in a blank is not found
    // by the text without it.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (cell(view, row, column) == text)
            return row;
    return -1;
}

// The text of an edit field or memo of a window.
QString field(const QWidget &window, const char *name)
{
    // findChild gives null when the named child is not a memo, and the name is then looked up as a
    // line edit. A caller need not know which of the two a field is.
    if (const auto *memo = window.findChild<QPlainTextEdit *>(QString::fromLatin1(name)))
        return memo->toPlainText();
    return control<QLineEdit>(window, name)->text();
}

// Sets up one console with its own database for each test and engine. The walk's steps are methods
// that share the fixture's state: fillTheHeader works out errandNumber and addTheProducts reads
// errandId, and later steps find the errand by them. The steps therefore depend on their order,
// and each one continues from the windows and rows that the step before it left.
class ConsoleWalk : public ::testing::TestWithParam<dataset::Dialect> {
protected:
    static void SetUpTestSuite()
    {
        // This runs once for each test suite, and the derived fixture's suites run it too. The
        // static local keeps the language from being installed a second time in the same process.
        static const bool installed = korvel::console::InstallSerbianLanguage(*qApp);
        ASSERT_TRUE(installed);
    }

    void SetUp() override
    {
        // Stays null when no MariaDB server is configured; otherwise it is handed to the security
        // module below.
        std::unique_ptr<dataset::Connection> connection;
        if (GetParam() == dataset::Dialect::SQLite) {
            // No file yet: the console makes it, with the demo data, on the first connection,
            // as on a user's first start.
            settings.sqlitePath = folder.filePath(QStringLiteral("korvel.db")).toStdString();
            // The path lies in this test's own temporary folder, so each test starts without a
            // database file.
            connection = korvel::console::CreateConnection(settings);
        } else {
            // A MariaDB database gets the demo data as scripts/start-demo-mariadb.sh gives it.
            connection = testing_support::freshDatabase(dataset::Dialect::MariaDB);
            // GTEST_SKIP leaves SetUp here, but googletest still calls TearDown, with window,
            // console and services unset. The null checks there are for this case.
            if (!connection)
                GTEST_SKIP() << "no MariaDB server configured";
            korvel::createConsoleSchema(*connection);
            korvel::installDemoData(*connection);
            settings.mariaDb = testing_support::testMariaDbSettings();
            // The settings get the name of the database that the connection is really in, as the
            // server itself reports it.
            settings.mariaDb->database = text(*connection, "SELECT DATABASE()").toStdString();
            settings.mariaDb->password.clear();
        }
        // Read here and not in the constructor, so that a derived fixture's constructor can still
        // change the name and the picture subfolder.
        settings.userName = signInName;
        settings.modulePaths = {KORVEL_TRANSPORT_MODULE};
        user = std::make_unique<TScreenUser>(shotsFolder(GetParam()) + shotsSubfolder);
        services = korvel::console::CreateConsoleServices();
        // The former services are kept, because TearDown has to put them back before the test's
        // own are destroyed with the fixture.
        previousServices = korvel::SetConsoleServices(services.get());
        // The security module takes over the connection, and the local pointer is null from here
        // on. The test reaches the database through console->security().GetConnection(), the same
        // connection that the console works on.
        IRef<TSecurityModule> security(
            new TSecurityModule(std::move(connection), settings.userName));
        console = IRef<TConsole>(new TConsole(security, settings.withoutModules));
        window = std::make_unique<TMainWindow>(*console, settings);
        window->LoadModules(folder.path());
    }

    void TearDown() override
    {
        // The order matters: the window was built on a reference to the console, so it is shut
        // down and destroyed first, then the console is released. The services come last, while
        // the object that the test installed still exists.
        if (window)
            window->ShutDown();
        window.reset();
        console.reset();
        if (services)
            korvel::SetConsoleServices(previousServices);
    }

    // Reads one value as text. The two marker texts keep a missing row and a null apart from an
    // empty text, so a failed comparison tells which it was. Further rows are ignored, which lets
    // a caller order the rows and read the first one without a LIMIT.
    static QString text(dataset::Connection &connection, const std::string &sql,
                        std::initializer_list<dataset::Value> args = {})
    {
        auto cursor = connection.query(sql, std::vector<dataset::Value>(args));
        if (!cursor->next())
            return QStringLiteral("<no row>");
        return cursor->isNull(0) ? QStringLiteral("<null>")
                                 : QString::fromStdString(std::string(cursor->getText(0)));
    }
    // The first column of the first row of a query on the console's connection, as text.
    QString stored(const std::string &sql, std::initializer_list<dataset::Value> args = {})
    {
        // The query goes through the console's connection, so it sees what the console has written
        // so far. What is still pending in an editor does not show, and the checks that nothing is
        // saved yet build on that.
        return text(*console->security().GetConnection(), sql, args);
    }
    long long count(const std::string &sql, std::initializer_list<dataset::Value> args = {})
    {
        // Text that is no number becomes 0, and so do the markers for no row and for null. A
        // lookup of a key through this method therefore gives 0 when the row is missing.
        return stored(sql, args).toLongLong();
    }
    // The errands dated on or after `from` and before `to`.
    long long errandsBetween(const QDate &from, const QDate &to)
    {
        // The end day is left out, so a whole year runs from 2026-01-01 up to but not including
        // 2027-01-01, and a month ends at the first of the next one without its length being
        // known.
        return count("SELECT COUNT(*) FROM transporterrand "
                     "WHERE transporterranddate >= ? AND transporterranddate < ?",
                     {isoDay(from), isoDay(to)});
    }
    // What the new errand's rows hold: " FROM table WHERE transporterrandid = <its key>".
    std::string ofTheErrand(const char *table) const
    {
        // errandId is 0 until addTheProducts has read it, so this is of use only after that step.
        // The text begins with a blank and ends with the condition, so a caller can put a select
        // list before it and " AND sort = 1" after it.
        return std::string(" FROM ") + table +
               " WHERE transporterrandid = " + std::to_string(errandId);
    }

    // The walk loads one module library, and its page is the first tab. The helpers below look
    // their controls up at each call instead of keeping pointers to them.
    korvel::console::TSnapinPage &tab() { return *window->page(0); }
    widgets::TDBGrid *list() { return control<widgets::TDBGrid>(*tab().viewerPane(), "DBG"); }
    QPushButton *findButton() { return control<QPushButton>(*tab().navigatorPane(), "FindButton"); }

    // Types into the search box of the chooser that `open` opens and takes the first row that
    // the box leaves, with Enter.
    void chooseIn(const std::function<void()> &open, const QString &search, const QString &shot)
    {
        // The first function opens the window and the second works in it while it is up. The
        // search text must leave the wanted entry in the first row, as "čelik" does for "Čelik
        // Smederevo d.o.o.".
        user->inWindow<TChooserDialog>(open, [&](TChooserDialog &chooser) {
            user->click(chooser.SearchE());
            user->type(search);
            // Enter would search at once; the pause lets the picture show the narrowed list.
            QTest::qWait(TChooserDialog::SearchPauseMs + 50);
            user->step(shot);
            user->press(Qt::Key_Return);
        });
    }
    // In the date dialog that `open` opens: it starts on the field's day `start` (today for an
    // empty field); the day `day`, and the time of day where it has a time field.
    void chooseDate(const std::function<void()> &open, const QDate &start, const QDate &day,
                    const QString &time = {}, const QString &shot = {})
    {
        // Walks the calendar by keys as a user would: from today to the day after tomorrow is two
        // presses of Right. The loop does not run for a day before `start`, so `day` must be the
        // same day or a later one.
        user->inWindow<TDateDialog>(open, [&](TDateDialog &dialog) {
            // The key presses are counted from `start`, so a dialog that opened on another day
            // would end on a wrong one. This check names the cause before the wrong date shows up
            // in a field.
            EXPECT_EQ(dialog.DateCalendar()->selectedDate(), start);
            for (qint64 step = 0; step < start.daysTo(day); ++step)
                user->press(Qt::Key_Right);
            if (!time.isEmpty()) {
                // Tab goes on to the time field with its hours selected.
                user->press(Qt::Key_Tab);
                // The typed time must land in the time field; with the focus still on the calendar
                // the digits would go astray.
                EXPECT_EQ(QApplication::focusWidget(), dialog.TimeE());
                user->type(time);
            }
            if (!shot.isEmpty())
                user->step(shot);
            user->press(Qt::Key_Return);
        });
    }
    // Chooses in the status menu of the editor's "&Status" button.
    void chooseStatus(Editor &editor, const QString &status, const QString &shot)
    {
        // The click opens the menu, and the choice is made while it is open. The picture is taken
        // first, because choosing closes the menu.
        user->inWindow<QMenu>([&] { user->click(control(editor, "StatusButton")); },
                              [&](QMenu &menu) {
                                  user->step(shot);
                                  user->chooseInMenu(menu, status);
                              });
        // Lets the chosen command finish before the caller checks the window and the database.
        user->idle();
    }

    // The steps in their order. fillTheHeader, enterTheRouteItems, addTheProducts and
    // closeTheErrand run inside the editor that addAnErrand opens; printTheErrand and
    // copyIntoAnInvoice run inside the one that reopenTheErrand opens.
    void startOnAFreshDemoDatabase();
    void search();
    void addAnErrand();
    void fillTheHeader(Editor &editor);
    void enterTheRouteItems(Editor &editor);
    void addTheProducts(Editor &editor);
    void closeTheErrand(Editor &editor);
    void reopenTheErrand();
    void printTheErrand(Editor &editor);
    void copyIntoAnInvoice(Editor &editor);
    void openTheVehicleRegister();
    void changeTheOptions();

    // Who signs in (--user), and where the walk's pictures go below the engine's folder.
    std::string signInName = "demo";
    QString shotsSubfolder;
    // Holds the SQLite file and deletes itself with its contents when the fixture is destroyed,
    // after TearDown has released the console.
    QTemporaryDir folder;
    korvel::console::ConsoleSettings settings;
    std::unique_ptr<TScreenUser> user;
    std::unique_ptr<korvel::IConsoleServices> services;
    // What SetConsoleServices gave back in SetUp; null is a possible value, so TearDown tests
    // `services` and not this pointer.
    korvel::IConsoleServices *previousServices = nullptr;
    IRef<TConsole> console;
    std::unique_ptr<TMainWindow> window;

    // The number of errands before the walk adds its own, the base for the checks that nothing has
    // been saved yet.
    long long demoErrands = 0;
    // The new errand, once the walk knows them.
    QString errandNumber;
    std::int64_t errandId = 0;
};

void ConsoleWalk::startOnAFreshDemoDatabase()
{
    window->show();
    window->activateWindow();
    // Keys go to the active window's focus widget, so the walk cannot go on when the window does
    // not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->tabs()->tabText(0), QStringLiteral("Prevoz"));
    EXPECT_TRUE(tab().active());
    // With SQLite no file existed in SetUp, so its presence shows that showing the console made
    // the database.
    if (GetParam() == dataset::Dialect::SQLite) {
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(settings.sqlitePath)));
    }
    // Counted once the console is up, because on SQLite the demo data arrives with the first
    // connection.
    demoErrands = count("SELECT COUNT(*) FROM transporterrand");
    EXPECT_EQ(demoErrands, 50) << "the demo data";
    EXPECT_EQ(list()->model()->rowCount(), 0) << "the list opens empty";
    EXPECT_EQ(control<QLabel>(*window, "UserLabel")->text(),
              QStringLiteral("Korisnik: Jelena Đorđević (demo)"));
    user->step(QStringLiteral("start"));
}

void ConsoleWalk::search()
{
    // Find with no key filled: every errand, newest first.
    user->click(findButton());
    // Fatal, because the next check reads row 0 of the list.
    ASSERT_EQ(list()->model()->rowCount(), demoErrands);
    // The query returns all errands, and `stored` reads only the first. The id decides between
    // errands of the same day, as it must in the list for this check to hold.
    EXPECT_EQ(cell(list(), 0, Number),
              stored("SELECT number FROM transporterrand "
                     "ORDER BY transporterranddate DESC, transporterrandid DESC"));
    user->step(QStringLiteral("search-all"));

    // The partner from the partner chooser, the status from its drop-down list.
    auto *keys = control<widgets::TValueListEditor>(*tab().navigatorPane(), "SearchVLE");
    // Column 1 of the search pane holds the values and column 0 the captions, so the button is the
    // one in the partner's value cell.
    chooseIn([&] { user->clickCellButton(keys, kPartnerKey, 1); }, QStringLiteral("čelik"),
             QStringLiteral("search-partner-chooser"));
    EXPECT_EQ(keys->value(kPartnerKey), QStringLiteral("Čelik Smederevo d.o.o."));
    user->clickCell(keys, kStatusKey, 1);
    // F2 opens the cell's editor, a combo box, and Alt+Down then drops its list. The list is a
    // window of Qt's own with a private class, so it is awaited as a plain QWidget by its class
    // name.
    user->press(Qt::Key_F2);
    user->inWindow<QWidget>([&] { user->press(Qt::Key_Down, Qt::AltModifier); },
                            [&](QWidget &dropDown) {
                                user->step(QStringLiteral("search-status-list"));
                                auto *captions = dropDown.findChild<QAbstractItemView *>();
                                // A fatal failure in a callback leaves only the callback. The test
                                // body wraps each step in ASSERT_NO_FATAL_FAILURE, which ends the
                                // walk when the step returns.
                                ASSERT_NE(captions, nullptr);
                                user->clickCell(captions, 0, 0);
                            },
                            "QComboBoxPrivateContainer");
    // The base form's FindButtonClick commits and closes a cell editor that is still open, so the
    // status value is checked after this click and not before it.
    user->click(findButton());
    EXPECT_EQ(keys->value(kStatusKey), QStringLiteral("Aktivan"));
    // The expected count comes from a statement of the test's own, with the status as the stored
    // letter, so it does not lean on the statement that the search builds.
    const long long found = count("SELECT COUNT(*) FROM transporterrand te "
                                  "JOIN partner p ON p.partnerid = te.partnerid "
                                  "WHERE p.name = ? AND te.status = 'a'",
                                  {dataset::Value("Čelik Smederevo d.o.o.")});
    // Without this an empty result would match an empty list, and the loop below would pass
    // without checking a row.
    ASSERT_GT(found, 0);
    EXPECT_EQ(list()->model()->rowCount(), found);
    for (int row = 0; row < list()->model()->rowCount(); ++row) {
        // The errand query follows the partner's name with a blank.
        EXPECT_EQ(cell(list(), row, Partner), QStringLiteral("Čelik Smederevo d.o.o. "));
        EXPECT_EQ(cell(list(), row, Status), QStringLiteral("Aktivan"));
    }
    user->step(QStringLiteral("search-found"));
}

void ConsoleWalk::addAnErrand()
{
    // Clicking a row gives the list the focus, so that the shortcut that follows reaches the
    // module's command.
    user->clickCell(list(), 0, Number);
    // All four entry steps run inside this one callback, while the editor is open; the code after
    // it runs once OK has closed the window.
    user->inWindow<Editor>([&] { user->press(Qt::Key_Insert, Qt::ControlModifier); },
                           [&](Editor &editor) {
                               fillTheHeader(editor);
                               enterTheRouteItems(editor);
                               addTheProducts(editor);
                               closeTheErrand(editor);
                               user->click(editor.OKButton);
                           },
                           kEditorClass);
    user->idle();
    // The list shows the saved errand at its place in the newest-first order: today's, first.
    const int row = rowShowing(list(), Number, errandNumber);
    // The errand carries today's date and the newest key, which puts it in front of the demo
    // errands under date and id descending.
    ASSERT_EQ(row, 0) << "the list shows the new errand";
    EXPECT_EQ(list()->currentIndex().row(), row);
    // The search pane still asks for active errands, yet this closed one is in the list: a saved
    // errand is shown without being tested against the last search.
    EXPECT_EQ(cell(list(), row, Status), QStringLiteral("Zatvoren"));
    EXPECT_EQ(cell(list(), row, Relation), QStringLiteral("Smederevo - Temišvar"));
    EXPECT_EQ(cell(list(), row, Vehicle), QStringLiteral("KG 311-EF"));
    EXPECT_EQ(cell(list(), row, Driver), QStringLiteral("Goran Živković"));
    // No trailing blank here, unlike the rows that the search query returned in search().
    EXPECT_EQ(cell(list(), row, Partner), QStringLiteral("Čelik Smederevo d.o.o."));
    user->step(QStringLiteral("list-with-the-new-errand"));
}

void ConsoleWalk::fillTheHeader(Editor &editor)
{
    // The default pattern {g}{g}{g}{g}/yy: the count of the year's errands, then the year.
    const QDate today = QDate::currentDate();
    // Must be counted before the errand is saved, since the saved errand would be one of the
    // year's own.
    const long long ofTheYear =
        errandsBetween(QDate(today.year(), 1, 1), QDate(today.year() + 1, 1, 1));
    // With 37 errands dated in 2026 the result is 0038/26: the next count padded to four digits,
    // then the year modulo 100 in two. The member is kept, because later steps find the errand's
    // row, its key and its printed title by this number.
    errandNumber = QStringLiteral("%1/%2")
                       .arg(ofTheYear + 1, 4, 10, QLatin1Char('0'))
                       .arg(today.year() % 100, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Putni nalog"));
    EXPECT_EQ(field(editor, "NumberDBE"), errandNumber) << "the proposed number";
    // Typing can start in the number field at once, without a click.
    EXPECT_EQ(QApplication::focusWidget(), control(editor, "NumberDBE"));
    EXPECT_EQ(field(editor, "DateDBE"), shown(today));
    EXPECT_EQ(field(editor, "PublisherDBE"), QStringLiteral("Jelena Đorđević"));
    // Panels count from 0, so the status stands in the second one.
    EXPECT_EQ(control<widgets::TStatusBar>(editor, "StatusBar")->panelText(1),
              QStringLiteral("Aktivan"));
    user->step(QStringLiteral("editor-new-errand"));

    user->click(control(editor, "TransportRelationDBE"));
    user->type(QStringLiteral("Smederevo - Temišvar"));
    chooseIn([&] { user->click(control(editor, "DriverButton")); }, QStringLiteral("živk"),
             QStringLiteral("editor-driver-chooser"));
    EXPECT_EQ(field(editor, "DriverDBE"), QStringLiteral("Goran Živković"));

    // The vehicle picker lists the firm's own vehicles first; OK takes the clicked one.
    user->inWindow<QDialog>([&] { user->click(control(editor, "VehicleButton")); },
                            [&](QDialog &picker) {
                                // As a picker the form starts on the firm's own vehicles, hides
                                // Print and offers OK. openTheVehicleRegister expects the reverse
                                // of each from the same form opened as the register.
                                EXPECT_TRUE(control<QRadioButton>(picker, "OurRB")->isChecked());
                                EXPECT_FALSE(control(picker, "PrintButton")->isVisible());
                                auto *grid = control<widgets::TDBGrid>(picker, "VehicleDBG");
                                EXPECT_EQ(grid->model()->rowCount(),
                                          count("SELECT COUNT(*) FROM vehicle WHERE our = 'y'"));
                                // The grid keeps area and number in separate columns, so the
                                // search uses the number alone, without "KG".
                                const int row =
                                    rowShowing(grid, Registration, QStringLiteral("311-EF"));
                                // Fatal, because -1 is no row to click. The callback ends here and
                                // the step fails.
                                ASSERT_GE(row, 0);
                                user->clickCell(grid, row, Registration);
                                user->step(QStringLiteral("editor-vehicle-picker"));
                                user->click(control(picker, "OKButton"));
                            },
                            kVehicleFormClass);
    // The vehicle's text is area first, the trailer's below is number first. These are the two
    // orders that TVehicleDesc carries as AreaNumber and NumberArea.
    EXPECT_EQ(field(editor, "VehicleDBE"), QStringLiteral("KG 311-EF"));
    // The trailer by a double click on its row; its texts come number first.
    user->inWindow<QDialog>([&] { user->click(control(editor, "AdditionalVehicleButton")); },
                            [&](QDialog &picker) {
                                auto *grid = control<widgets::TDBGrid>(picker, "VehicleDBG");
                                const int row =
                                    rowShowing(grid, Registration, QStringLiteral("1004-AP"));
                                ASSERT_GE(row, 0);
                                // The double click accepts the row and closes the picker by
                                // itself, so no OK follows.
                                user->doubleClickCell(grid, row, Registration);
                            },
                            kVehicleFormClass);
    EXPECT_EQ(field(editor, "AdditionalVehicleDBE"), QStringLiteral("1004-AP KG"));
    // A vehicle record can name a regular driver of its own. This guards that picking vehicles
    // does not replace the driver who was chosen before them.
    EXPECT_EQ(field(editor, "DriverDBE"), QStringLiteral("Goran Živković"))
        << "a vehicle leaves the driver";

    chooseIn([&] { user->click(control(editor, "PartnerButton")); }, QStringLiteral("smederevo"),
             QStringLiteral("editor-partner-chooser"));
    EXPECT_EQ(field(editor, "PartnerDBE"), QStringLiteral("Čelik Smederevo d.o.o."));
    // Nobody typed the contact person: it comes with the chosen partner's record.
    EXPECT_EQ(field(editor, "ContactPersonDBE"), QStringLiteral("Ivan Ristić"));
    user->click(control(editor, "PartnerNumberDBE"));
    user->type(QStringLiteral("ČS-2026/118"));

    // "Datum utovara od" sets "do" to the same day; "Datum istovara do" only itself.
    chooseDate([&] { user->click(control(editor, "LSDateButton")); }, today, today.addDays(2), {},
               QStringLiteral("editor-date-dialog"));
    // One dialog, two fields: both hold today plus two, and addTheProducts later finds the end day
    // in the database although it was never entered on its own.
    EXPECT_EQ(field(editor, "LSDateDBE"), shown(today.addDays(2)));
    EXPECT_EQ(field(editor, "LEDateDBE"), shown(today.addDays(2)));
    chooseDate([&] { user->click(control(editor, "USDateButton")); }, today, today.addDays(3));
    // The "do" dialog starts on the day that "od" gave it.
    chooseDate([&] { user->click(control(editor, "UEDateButton")); }, today.addDays(3),
               today.addDays(4));
    EXPECT_EQ(field(editor, "USDateDBE"), shown(today.addDays(3)));
    EXPECT_EQ(field(editor, "UEDateDBE"), shown(today.addDays(4)));
    user->click(control(editor, "LDBMemo"));
    user->type(QStringLiteral("Smederevo, Industrijska zona bb"));
    // In a memo Return begins a new line instead of accepting the window. addTheProducts checks
    // that the break is stored as a single line feed.
    user->press(Qt::Key_Return);
    user->type(QStringLiteral("rampa 3"));
    user->click(control(editor, "UDBMemo"));
    user->type(QStringLiteral("Timișoara, Calea Șagului 200"));
    user->click(control(editor, "GoodsDBE"));
    user->type(QStringLiteral("Čelični profili"));
    user->click(control(editor, "WeightDBE"));
    user->type(QStringLiteral("23.700 kg"));
    user->click(control(editor, "PriceDBE"));
    user->type(QStringLiteral("1.450 EUR"));
    // Everything so far lives in the editor alone; the errand's row appears only when the first
    // product is added.
    EXPECT_EQ(count("SELECT COUNT(*) FROM transporterrand"), demoErrands) << "nothing is saved yet";
    user->step(QStringLiteral("editor-header-filled"));
}

void ConsoleWalk::enterTheRouteItems(Editor &editor)
{
    const QDate today = QDate::currentDate();
    const QDate loading = today.addDays(2);
    // The demo errands have route items too, so the check at the end compares with this count and
    // not with zero.
    const long long itemsBefore = count("SELECT COUNT(*) FROM transporterranditem");
    auto *navigator = control<widgets::TDBNavigator>(editor, "TransportErrandItemDBN");
    auto *grid = control<widgets::TDBGrid>(editor, "TransportErrandItemDBG");
    // The two legs as a user would type them, the times as hours and minutes of the loading day.
    // Place is read as UTF-8, the others as Latin-1, which is enough for digits and colons.
    const struct {
        const char *counter;
        const char *place;
        const char *start;
        const char *end;
    } route[] = {{"311200", "Smederevo", "06:30", "09:15"}, {"311290", "Vatin", "09:40", "13:05"}};
    int row = 0;
    for (const auto &leg : route) {
        // The first leg from the navigator's insert button, the next by Down on the last row.
        if (row == 0) {
            user->click(navigator->button(widgets::NavButton::Insert));
        } else {
            // The click leaves the focus on the last row, where Down appends a row instead of
            // moving.
            user->clickCell(grid, row - 1, Place);
            user->press(Qt::Key_Down);
        }
        // Fatal, because the clicks below address the new row by its index.
        ASSERT_EQ(grid->model()->rowCount(), row + 1);
        user->clickCell(grid, row, Counter);
        user->type(QString::fromLatin1(leg.counter));
        user->clickCell(grid, row, Place);
        user->type(QString::fromUtf8(leg.place));
        // The times of the day of loading, from the date-and-time dialog.
        chooseDate([&] { user->clickCellButton(grid, row, StartTime); }, today, loading,
                   QString::fromLatin1(leg.start),
                   row == 0 ? QStringLiteral("editor-date-time-dialog") : QString());
        // This dialog starts on today as well, although the start time is already set: the start
        // does not carry over to the end field, unlike the date pairs in the header.
        chooseDate([&] { user->clickCellButton(grid, row, EndTime); }, today, loading,
                   QString::fromLatin1(leg.end));
        // Post ends the editing of the row and leaves it in the editor. It does not write to the
        // database, as the count after the loop shows.
        user->click(navigator->button(widgets::NavButton::Post));
        ++row;
    }
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(cell(grid, 1, Place), QStringLiteral("Vatin"));
    // The explicit QString gives the comparison a finished text even when Qt is built to make +
    // yield a string builder.
    EXPECT_EQ(cell(grid, 0, StartTime), QString(shown(loading) + QStringLiteral(" 06:30")));
    EXPECT_EQ(cell(grid, 1, EndTime), QString(shown(loading) + QStringLiteral(" 13:05")));
    // The posted items count as a pending change of the errand, so Apply is open.
    EXPECT_TRUE(editor.ApplyButton->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM transporterranditem"), itemsBefore)
        << "items wait for the save";
    user->step(QStringLiteral("editor-route-items"));
}

void ConsoleWalk::addTheProducts(Editor &editor)
{
    // "Dodaj" saves the new errand first, with its route items.
    chooseIn([&] { user->click(control(editor, "AddProductButton")); }, QStringLiteral("čelični"),
             QStringLiteral("editor-product-chooser"));
    // The key did not exist before this save, so it is found by the number that fillTheHeader
    // worked out. The result is 0 when no errand has that number.
    errandId = count("SELECT transporterrandid FROM transporterrand WHERE number = ?",
                     {dataset::Value(errandNumber.toStdString())});
    // Fatal, because every later statement built by ofTheErrand uses this key.
    ASSERT_GT(errandId, 0) << "the errand is saved before its first product";
    EXPECT_EQ(count("SELECT COUNT(*)" + ofTheErrand("transporterranditem")), 2);
    chooseIn([&] { user->click(control(editor, "AddProductButton")); }, QStringLiteral("pretovar"),
             QStringLiteral("editor-second-product-chooser"));

    auto *grid = control<widgets::TDBGrid>(editor, "TransportErrandProductDBG");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(cell(grid, 0, ProductName), QStringLiteral("Čelični profil HEA 200"));
    EXPECT_EQ(cell(grid, 1, ProductName), QStringLiteral("Pretovar robe"));
    // The grid shows a decimal comma and no thousands separator; the printed page shows the same
    // price as 3.500,00.
    EXPECT_EQ(cell(grid, 1, Price), QStringLiteral("3500,00")) << "the product module's price";
    // Quantities typed as a user of the Serbian locale types them.
    user->clickCell(grid, 0, Quantity);
    user->type(QStringLiteral("14"));
    user->clickCell(grid, 1, Quantity);
    user->type(QStringLiteral("2,5"));
    // Clicking another cell leaves the one being typed into, so that 2,5 is taken over before the
    // context menu moves the row.
    user->clickCell(grid, 0, Price);
    // "Pretovar robe" goes first, from the grid's context menu.
    user->inWindow<QMenu>([&] { user->rightClickCell(grid, 1, ProductName); },
                          [&](QMenu &menu) {
                              user->step(QStringLiteral("editor-product-menu"));
                              user->chooseInMenu(menu, QStringLiteral("Na gore"));
                          });
    // The quantity moves with its product: the row that was second with 2,5 is now first.
    EXPECT_EQ(cell(grid, 0, ProductName), QStringLiteral("Pretovar robe"));
    EXPECT_EQ(cell(grid, 0, Quantity), QStringLiteral("2,5"));

    // Saves the quantities and the new order; adding the products had saved only the errand as it
    // stood then.
    user->click(editor.ApplyButton);
    user->idle();
    EXPECT_FALSE(editor.ApplyButton->isEnabled()) << "nothing is pending after Apply";
    const std::string products = ofTheErrand("transporterrandproduct");
    EXPECT_EQ(count("SELECT COUNT(*)" + products), 2);
    // The stored order counts from 1, the grid's rows from 0. Comparing as numbers ignores how an
    // engine writes the text, and 2.5 and 14 are exact in a double, so plain equality holds.
    EXPECT_EQ(stored("SELECT quantity" + products + " AND sort = 1").toDouble(), 2.5);
    EXPECT_EQ(stored("SELECT quantity" + products + " AND sort = 2").toDouble(), 14.0);
    // The inner select is put together around the shared ending: "SELECT productid FROM
    // transporterrandproduct WHERE transporterrandid = N AND sort = 1".
    EXPECT_EQ(stored("SELECT p.name FROM product p WHERE p.productid = (SELECT productid" +
                     products + " AND sort = 1)"),
              QStringLiteral("Pretovar robe"));
    const std::string errand = ofTheErrand("transporterrand");
    EXPECT_EQ(stored("SELECT transportrelation" + errand), QStringLiteral("Smederevo - Temišvar"));
    EXPECT_EQ(stored("SELECT partnernumber" + errand), QStringLiteral("ČS-2026/118"));
    EXPECT_EQ(stored("SELECT loadingplace" + errand),
              QStringLiteral("Smederevo, Industrijska zona bb\nrampa 3"));
    // The first ten characters are the day in the form yyyy-MM-dd; a time of day after it, if the
    // engine gives one, does not matter here.
    EXPECT_EQ(stored("SELECT loadingenddate" + errand).left(10),
              QDate::currentDate().addDays(2).toString(Qt::ISODate));
    EXPECT_EQ(stored("SELECT status" + errand), QStringLiteral("a"));
    user->step(QStringLiteral("editor-saved"));
}

void ConsoleWalk::closeTheErrand(Editor &editor)
{
    chooseStatus(editor, QStringLiteral("Zatvoren"), QStringLiteral("editor-status-menu"));
    // The choice in the menu writes to the database by itself, with neither Apply nor OK.
    EXPECT_EQ(stored("SELECT status" + ofTheErrand("transporterrand")), QStringLiteral("z"))
        << "the status is saved at once";
    EXPECT_EQ(control<widgets::TStatusBar>(editor, "StatusBar")->panelText(1),
              QStringLiteral("Zatvoren"));
    // The planned data is locked; what is filled in after the trip is not.
    EXPECT_TRUE(control<QLineEdit>(editor, "NumberDBE")->isReadOnly());
    EXPECT_FALSE(control(editor, "DriverButton")->isEnabled());
    EXPECT_FALSE(control(editor, "LSDateButton")->isEnabled());
    EXPECT_FALSE(control(editor, "AddProductButton")->isEnabled());
    EXPECT_FALSE(control(editor, "TransportErrandItemDBN")->isEnabled());
    EXPECT_TRUE(control(editor, "RLSDateButton")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(editor, "CommentDBE")->isReadOnly());
    // Stays off, because the status was saved on its own and left nothing pending.
    EXPECT_FALSE(editor.ApplyButton->isEnabled());
    user->step(QStringLiteral("editor-closed-errand"));
}

void ConsoleWalk::reopenTheErrand()
{
    const int row = rowShowing(list(), Number, errandNumber);
    ASSERT_GE(row, 0);
    // The double click on a row opens that errand, so the row must be found by number first; the
    // list may hold others.
    user->inWindow<Editor>([&] { user->doubleClickCell(list(), row, Relation); },
                           [&](Editor &editor) {
                               EXPECT_EQ(field(editor, "NumberDBE"), errandNumber);
                               EXPECT_TRUE(control<QLineEdit>(editor, "NumberDBE")->isReadOnly())
                                   << "a closed errand opens locked";
                               EXPECT_FALSE(editor.ApplyButton->isEnabled());
                               user->step(QStringLiteral("editor-reopened-locked"));
                               // Setting the errand active again unlocks it, which printing and
                               // copying below need: both go on to write into it.
                               chooseStatus(editor, QStringLiteral("Aktivan"),
                                            QStringLiteral("editor-status-menu-closed"));
                               EXPECT_EQ(stored("SELECT status" + ofTheErrand("transporterrand")),
                                         QStringLiteral("a"));
                               EXPECT_FALSE(control<QLineEdit>(editor, "NumberDBE")->isReadOnly());
                               EXPECT_TRUE(control(editor, "AddProductButton")->isEnabled());
                               user->step(QStringLiteral("editor-active-again"));
                               printTheErrand(editor);
                               copyIntoAnInvoice(editor);
                               // Copying saved the errand before it made the invoice, so OK has
                               // nothing left to write and just closes the editor.
                               user->click(editor.OKButton);
                           },
                           kEditorClass);
}

void ConsoleWalk::printTheErrand(Editor &editor)
{
    // The preview proposes the report's title as the file name; it goes into the walk's folder.
    const QString proposed =
        QStringLiteral("Nalog za transport %1.pdf")
            .arg(QString(errandNumber).replace(QLatin1Char('/'), QLatin1Char('-')));
    const QString pdf = user->file(proposed);
    user->inWindow<QPrintPreviewDialog>(
        [&] { user->click(control(editor, "PrintButton")); },
        [&](QPrintPreviewDialog &preview) {
            user->step(QStringLiteral("print-preview"));
            auto *toolBar = preview.findChild<QToolBar *>();
            auto *save = preview.findChild<QAction *>(QStringLiteral("SavePdfAction"));
            ASSERT_TRUE(toolBar != nullptr && save != nullptr);
            // The save action has no window of its own to click, so the tool bar is asked for the
            // button that stands for it. The file dialog opens on top of the preview, and its
            // callback runs inside the preview's.
            user->inWindow<QFileDialog>([&] { user->click(toolBar->widgetForAction(save)); },
                                        [&](QFileDialog &files) {
                                            auto *name = control<QLineEdit>(files, "fileNameEdit");
                                            // The dialog proposes a bare name; the full path typed
                                            // over it below sends the file to the walk's folder.
                                            EXPECT_EQ(name->text(), proposed);
                                            user->click(name);
                                            user->retype(pdf);
                                            user->step(QStringLiteral("print-save-pdf"));
                                            user->press(Qt::Key_Return);
                                        });
            // The preview stays open after saving, and Escape closes it so that the outer inWindow
            // can return.
            user->press(Qt::Key_Escape);
        });
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // simplified() turns line breaks and runs of blanks into single blanks, so the pieces below
    // match wherever the layout puts columns and lines.
    const QString page = console_tests::pdfText(pdf).simplified();
    // Each piece stands for one part of the page. The product line also checks the arithmetic: 2,5
    // times 3.500,00 gives 8.750,00.
    const QString pieces[] = {
        QString(QStringLiteral("Nalog za transport ") + errandNumber),
        QString(QStringLiteral("Datum: ") + shown(QDate::currentDate())),
        QStringLiteral("Relacija prevoza Smederevo - Temišvar"),
        QStringLiteral("Partner Čelik Smederevo d.o.o."),
        QStringLiteral("Vozilo KG 311-EF"),
        QStringLiteral("Priključno vozilo 1004-AP KG"),
        QStringLiteral("Vozač Goran Živković"),
        QStringLiteral("311290 Vatin"),
        QStringLiteral("Pretovar robe 2,5 3.500,00 8.750,00"),
        // the demo's default description fills the errand's empty one
        QStringLiteral("Vozač preuzima CMR i fakturu pri utovaru."),
    };
    for (const QString &piece : pieces)
        EXPECT_TRUE(page.contains(piece)) << piece.toStdString() << "\n" << page.toStdString();
    // A picture of the page as it was saved, beside the steps.
    QProcess render;
    // With -singlefile pdftoppm writes the first page alone and adds no page number to the file
    // name, so the picture is printed-page.png.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                  QStringLiteral("-singlefile"), pdf, user->file(QStringLiteral("printed-page"))});
    // A program that is missing or takes longer than 20 seconds makes waitForFinished false, which
    // fails the step without stopping the walk.
    EXPECT_TRUE(render.waitForFinished(20000) && render.exitCode() == 0) << "pdftoppm";
    // Printing filled the empty description in the editor, not in the database. The pending change
    // matters for copyIntoAnInvoice, which checks that it is stored.
    EXPECT_TRUE(editor.ApplyButton->isEnabled()) << "the default description waits to be saved";
    user->step(QStringLiteral("printed"));
}

void ConsoleWalk::copyIntoAnInvoice(Editor &editor)
{
    // Compared with the count after the copy, so the check holds whatever documents the demo data
    // brings.
    const long long documents = count("SELECT COUNT(*) FROM document");
    // One click leads through two windows, the warehouse chooser and then the message, so both
    // handlers are given in advance in the order in which the windows appear.
    user->inWindows(
        [&] { user->click(control(editor, "CopyButton")); },
        {TScreenUser::window<TChooserDialog>([&](TChooserDialog &chooser) {
             // Reads the current row of the chooser's query, which is where the chooser starts.
             // The walk then picks another warehouse, so that the default cannot pass for the
             // user's choice.
             EXPECT_EQ(chooser.ChooserZQ().fieldByName("name").asString(),
                       "Centralni magacin Beograd")
                 << "the primary warehouse first";
             user->step(QStringLiteral("copy-warehouse-chooser"));
             const int row =
                 rowShowing(chooser.ChooserDBG(), 0, QStringLiteral("Magacin Novi Sad"));
             ASSERT_GE(row, 0);
             user->doubleClickCell(chooser.ChooserDBG(), row, 0);
         }),
         TScreenUser::window<QMessageBox>([&](QMessageBox &box) {
             // In 2026 the number reads "R-2026-0001 ČS-2026/118": the prefix with the year, the
             // count of invoices, then the partner's number from the errand.
             EXPECT_EQ(
                 box.text(),
                 QStringLiteral("Novi Račun je kreiran.\nBroj računa: ") +
                     QString::number(QDate::currentDate().year()).prepend(QStringLiteral("R-")) +
                     QStringLiteral("-0001 ČS-2026/118"));
             user->step(QStringLiteral("copy-done"));
             user->press(Qt::Key_Return);
         })});
    ASSERT_EQ(count("SELECT COUNT(*) FROM document"), documents + 1);
    // The document row carries the errand's key, so the same ending finds the invoice. The demo
    // data cannot be in the way, because the errand is new.
    const std::string document = ofTheErrand("document");
    EXPECT_EQ(stored("SELECT name FROM warehouse WHERE warehouseid = (SELECT warehouseid" +
                     document + ")"),
              QStringLiteral("Magacin Novi Sad"));
    EXPECT_EQ(stored("SELECT comment" + document),
              QString(QStringLiteral("Automatski kreirano iz: Putni nalog ") + errandNumber));
    EXPECT_TRUE(stored("SELECT number" + document).endsWith(QStringLiteral(" ČS-2026/118")));
    EXPECT_EQ(stored("SELECT documentcurrency" + document), QStringLiteral("RSD"));
    // The lines are found through the one document of this errand; a second copy of it would make
    // the inner select return two rows.
    const std::string lines =
        " FROM documentitem WHERE documentid = (SELECT documentid" + document + ")";
    EXPECT_EQ(count("SELECT COUNT(*)" + lines), 2);
    EXPECT_EQ(stored("SELECT productname" + lines + " AND sort = 1"),
              QStringLiteral("Pretovar robe"));
    // The value is quantity times price, 2.5 × 3500 = 8750, and the lines keep the errand's
    // product order, so the steel profiles are second with 14.
    EXPECT_EQ(stored("SELECT itemvalue" + lines + " AND sort = 1").toDouble(), 8750.0);
    EXPECT_EQ(stored("SELECT quantity" + lines + " AND sort = 2").toDouble(), 14.0);
    // The copy saved first, with the description that printing filled in.
    EXPECT_TRUE(stored("SELECT description" + ofTheErrand("transporterrand"))
                    .startsWith(QStringLiteral("Vozač preuzima CMR")));
    // The copy saved the pending description, so nothing is left to apply.
    EXPECT_FALSE(editor.ApplyButton->isEnabled());
}

void ConsoleWalk::openTheVehicleRegister()
{
    // Puts the focus into the list, so that Ctrl+Z is taken as the module's command and not as
    // undo in a text field.
    user->clickCell(list(), 0, Number);
    user->inWindow<QDialog>(
        [&] { user->press(Qt::Key_Z, Qt::ControlModifier); },
        [&](QDialog &form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Vozila"));
            // Opened as the register, the form starts on all vehicles, can print, and has no OK
            // because nothing is being picked.
            EXPECT_TRUE(control<QRadioButton>(form, "AllRB")->isChecked());
            EXPECT_TRUE(control(form, "PrintButton")->isVisible());
            EXPECT_FALSE(control(form, "OKButton")->isVisible());
            auto *grid = control<widgets::TDBGrid>(form, "VehicleDBG");
            EXPECT_EQ(grid->model()->rowCount(), count("SELECT COUNT(*) FROM vehicle"));
            user->step(QStringLiteral("vehicles-all"));
            user->click(control(form, "ForeignRB"));
            EXPECT_EQ(grid->model()->rowCount(),
                      count("SELECT COUNT(*) FROM vehicle WHERE our = 'n'"));
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                EXPECT_EQ(cell(grid, row, Our), QStringLiteral("Ne"));
            user->step(QStringLiteral("vehicles-foreign"));
            // A change typed into a cell is stored as the row is left.
            const QString registration = cell(grid, 0, Registration);
            // The registration is read before the edit, because it is what finds the row in the
            // database afterwards.
            user->clickCell(grid, 0, BrandType);
            user->retype(QStringLiteral("Scania S500 A6x2"));
            // Moving to the next row is what stores the change; there is no save button in this
            // step.
            user->press(Qt::Key_Down);
            EXPECT_EQ(stored("SELECT vehiclebrandtype FROM vehicle WHERE registrationnumber = ?",
                             {dataset::Value(registration.toStdString())}),
                      QStringLiteral("Scania S500 A6x2"));
            user->step(QStringLiteral("vehicles-edited"));
            user->click(control(form, "CloseButton"));
        },
        kVehicleFormClass);
}

void ConsoleWalk::changeTheOptions()
{
    // Ends right before the quoted key name, so that one text serves both settings checked below.
    const std::string setting =
        "SELECT value FROM dbinifile WHERE section = 'TransportErrand' AND keyname = ";
    const QString pattern = QStringLiteral("{m}{m}{m}-mm/yyyy");
    user->clickCell(list(), 0, Number);
    user->inWindow<QDialog>([&] { user->press(Qt::Key_O, Qt::ControlModifier); },
                            [&](QDialog &options) {
                                EXPECT_EQ(options.windowTitle(), QStringLiteral("Opcije"));
                                EXPECT_EQ(field(options, "TranErrNumFmtE"),
                                          QStringLiteral("{g}{g}{g}{g}/yy"));
                                user->step(QStringLiteral("options"));
                                user->click(control(options, "TranErrNumFmtE"));
                                user->retype(pattern);
                                user->click(control(options, "TranErrDescMemo"));
                                // The caret goes behind the existing text first, so the new line
                                // is added to the default description and does not break it up.
                                user->press(Qt::Key_End, Qt::ControlModifier);
                                user->press(Qt::Key_Return);
                                user->type(QStringLiteral("Paziti na vlagu."));
                                user->step(QStringLiteral("options-changed"));
                                user->click(control(options, "OKButton"));
                            },
                            kOptionsFormClass);
    EXPECT_EQ(stored(setting + "'TranErrNumFmt'"), pattern);
    // The setting is stored with a carriage return and line feed after each line, the last one
    // included, unlike the errand's loading place, which holds a bare line feed.
    EXPECT_EQ(stored(setting + "'TransportErrandDesc'"),
              QStringLiteral("Vozač preuzima CMR i fakturu pri utovaru.\r\n"
                             "Istovar se najavljuje telefonom.\r\nPaziti na vlagu.\r\n"));

    // The next errand is numbered by the new pattern at once; Cancel leaves nothing behind.
    const QDate today = QDate::currentDate();
    // The month is bounded by its first day and the first day of the next. With 8 errands in March
    // 2026 the new number is 009-03/2026: three digits for the count, then month and year. The
    // walk's own errand is dated today and counts too.
    const QDate month(today.year(), today.month(), 1);
    const QString expected =
        QStringLiteral("%1-%2")
            .arg(errandsBetween(month, month.addMonths(1)) + 1, 3, 10, QLatin1Char('0'))
            .arg(today.toString(QStringLiteral("MM/yyyy")));
    // Taken before the editor opens, so that Cancel can be shown to leave both the table and the
    // list as they were.
    const long long errands = count("SELECT COUNT(*) FROM transporterrand");
    const int rows = list()->model()->rowCount();
    user->inWindow<Editor>([&] { user->press(Qt::Key_Insert, Qt::ControlModifier); },
                           [&](Editor &editor) {
                               EXPECT_EQ(field(editor, "NumberDBE"), expected);
                               user->step(QStringLiteral("editor-new-pattern"));
                               user->click(editor.CancelButton);
                           },
                           kEditorClass);
    EXPECT_EQ(count("SELECT COUNT(*) FROM transporterrand"), errands);
    EXPECT_EQ(list()->model()->rowCount(), rows);

    // The console's own options dialog, from its menu, shows the module's page so.
    QMenuBar *bar = window->menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    // The options dialog opens from inside the menu's callback, since the choice in the menu is
    // what brings it up; the two windows are therefore nested.
    user->inWindow<QMenu>(
        [&] { user->clickAt(bar, bar->actionGeometry(bar->actions().front()).center()); },
        [&](QMenu &menu) {
            user->step(QStringLiteral("console-menu"));
            user->inWindow<korvel::console::TOptionsDialog>(
                [&] { user->chooseInMenu(menu, QStringLiteral("Opcije...")); },
                [&](korvel::console::TOptionsDialog &dialog) {
                    // The module's page is looked for by its caption, so it may stand at any place
                    // among the tabs.
                    QTabBar *tabs = dialog.pages()->tabBar();
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->tabText(i) == QStringLiteral("Prevoz"))
                            user->clickAt(tabs, tabs->tabRect(i).center());
                    // currentWidget() is the page that the click brought to the front. Showing the
                    // new pattern proves that this page reads the setting saved from the module's
                    // own dialog.
                    EXPECT_EQ(field(*dialog.pages()->currentWidget(), "TranErrNumFmtE"), pattern);
                    user->step(QStringLiteral("console-options"));
                    user->press(Qt::Key_Escape);
                });
        });
    user->step(QStringLiteral("end"));
}

// An ASSERT inside a step returns from that step alone. The wrapper here turns it into the end of
// the test, so no later step runs on windows or rows that an earlier one failed to produce. A
// plain EXPECT failure is noted and the walk goes on.
TEST_P(ConsoleWalk, ADispatchersErrandFromTheSearchToTheInvoiceThenVehiclesAndOptions)
{
    ASSERT_NO_FATAL_FAILURE(startOnAFreshDemoDatabase());
    ASSERT_NO_FATAL_FAILURE(search());
    ASSERT_NO_FATAL_FAILURE(addAnErrand());
    ASSERT_NO_FATAL_FAILURE(reopenTheErrand());
    ASSERT_NO_FATAL_FAILURE(openTheVehicleRegister());
    ASSERT_NO_FATAL_FAILURE(changeTheOptions());
    // Tells where this engine's pictures went, which depends on the environment and the engine.
    std::printf("[ pictures ] %s\n", user->folder().toUtf8().constData());
}

INSTANTIATE_TEST_SUITE_P(Engines, ConsoleWalk, ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// The console started for a name that no active user has.
class RefusedSignIn : public ConsoleWalk {
protected:
    // The constructor runs before SetUp, which reads both members, so no other part of the setup
    // has to change. The subfolder keeps these pictures apart from those of the full walk on the
    // same engine.
    RefusedSignIn()
    {
        signInName = "nosuch";
        shotsSubfolder = QStringLiteral("/refused-sign-in");
    }
};

TEST_P(RefusedSignIn, TheConsoleSaysSoAndEndsWithoutShowingAModuleOrRunningAStatement)
{
    QString said;
    // Starts as true, so the check below also fails when the message box never came and the
    // handler did not run.
    bool modulesShown = true;
    // Showing the window starts the sign-in, and the refusal comes up within that call. The texts
    // are taken while the box is open and compared after it has closed.
    user->inWindow<QMessageBox>([&] { window->show(); },
                                [&](QMessageBox &box) {
                                    said = box.text();
                                    // Read while the message is up, since the tabs of a window
                                    // that has closed would be hidden in either case.
                                    modulesShown = window->tabs()->isVisible();
                                    user->step(QStringLiteral("refused"));
                                    user->press(Qt::Key_Return);
                                });
    EXPECT_EQ(said, QStringLiteral("Korisnik \"nosuch\" ne postoji u bazi podataka. Pokrenite "
                                   "konzolu sa korisničkim imenom postojećeg korisnika (--user) "
                                   "ili bez te opcije."));
    EXPECT_FALSE(modulesShown) << "no module behind the message";
    // The window closes after the message has been answered, so pending events are worked off
    // before its state is checked.
    user->idle();
    EXPECT_FALSE(window->isVisible()) << "the console ended";
    EXPECT_TRUE(console->security().nameRefused()) << "and the program ends with an error";
    EXPECT_FALSE(window->tabs()->isVisible());
    EXPECT_EQ(control<QLabel>(*window, "UserLabel")->text(), QString());
    dataset::Connection &db = *console->security().GetConnection();
    // The refused name leaves the connection closed, which is compared again after the module call
    // below.
    EXPECT_FALSE(db.connected());
    // A command of the module that still came (a service of another module, say) stops
    // silently, and the connection stays closed: nothing runs without a user.
    const auto transport = korvel::GetSnapin<korvel::ITransportModule>(console.get());
    ASSERT_TRUE(transport);
    // errorOf hands back the error that the call raised, or nothing when it returned normally,
    // which the assertion after it rules out.
    const auto stopped = testing_support::errorOf(
        [&] { transport->GetTransportErrandNumber(dataset::encodeDate(2026, 12, 18)); });
    ASSERT_TRUE(stopped);
    // The category is Abort and not Connection: that is the kind of error that ends a command
    // without a message to the user.
    EXPECT_EQ(stopped->category(), dataset::ErrorCategory::Abort) << stopped->what();
    EXPECT_FALSE(db.connected());
}

// A suite of its own beside the walk's, so both engines run the refusal even when the walk fails.
INSTANTIATE_TEST_SUITE_P(Engines, RefusedSignIn,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
