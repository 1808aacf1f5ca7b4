// The module's services as another module of the console reaches them: the real console over
// the real module library, each service asked for by its identifier through the console's
// GetSnapin, on both engines. The errand picker (search, accept, cancel), reading by id, the
// editor on one errand, the proposed number, and the options page of the console's dialog; and
// every service without a connection the console can give.

#include <set>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "ModuleTestSupport.h"
#include "app/OptionsDialog.h"
#include "dataset/Sqlite.h"
#include "host/VehicleIntf.h"
#include "widgets/ValueListEditor.h"

namespace module_tests {
namespace {

// Calls the module's services through the console and checks the returned record, the errand
// dataset and the tab's list. ServicesTest works on the seeded database: scripts registered before
// a call drive the picker or editor it opens, and records start as untouched() so that an unwanted
// write shows. The picker and the tab share one dataset, so the tests also check which rows a
// service leaves behind in it. NoConnectionTest builds its own console, which cannot connect, and
// expects each entry of kServices to raise a connection error.
class ServicesTest : public ServicesFixture {};

TEST_P(ServicesTest, AServiceBeforeTheTabWasEverShownConnectsFirstAndTheNumberIsOnlyProposed)
{
    ASSERT_EQ(errands().connection(), nullptr) << "nothing connected the module yet";
    const std::string first = transport()->GetTransportErrandNumber(kMarch7);
    // Comparing the pointers shows that the module took the fixture's connection and did not make
    // one of its own.
    EXPECT_EQ(errands().connection(), connection);
    EXPECT_EQ(first, "0005/24") << "four errands of 2024, by the stored pattern";
    // Nothing was inserted between the two calls, so the same number again means that asking does
    // not use it up.
    EXPECT_EQ(transport()->GetTransportErrandNumber(kMarch7), first) << "proposed, not reserved";
    EXPECT_TRUE(dialogs.shown.empty());
}

// An accepted pick: the search typed in the picker, the row chosen and how it is accepted.
struct AcceptCase {
    const char *name;
    const char *number; // the search key "number"
    int row;            // the row of the result that is accepted
    bool byDoubleClick; // else "&U redu"
    TTransportErrandDesc (*expected)();
};

TEST_P(ServicesTest, PickSearchAndAcceptFillsTheRecordFromTheRow)
{
    // An empty search key leaves all four errands in the result, while "0002" leaves one, at row
    // 0.
    const AcceptCase cases[] = {
        {"ClosedErrandByOK", "0002", 0, false, errand2},
        {"ActiveErrandByDoubleClick", "", 3, true, errand1}, // newest first: 4, 3, 2, 1
    };
    for (const AcceptCase &c : cases) {
        SCOPED_TRACE(c.name);
        // No errand has any of these values, so a field the service left out fails the comparison.
        TTransportErrandDesc errand = untouched();
        ModalScript pick([&](QWidget &picker) {
            EXPECT_EQ(picker.windowTitle(), QStringLiteral("Izaberite putni nalog"));
            child<widgets::TValueListEditor>(picker, "SearchVLE")
                ->setValues(QStringLiteral("number"), QString::fromUtf8(c.number));
            child<QPushButton>(picker, "FindButton")->click();
            auto *grid = child<widgets::TDBGrid>(picker, "DBG");
            // index() gives an invalid index when the search found too few rows, so it is checked
            // before it is clicked or made current.
            const QModelIndex row = grid->model()->index(c.row, 0);
            ASSERT_TRUE(row.isValid());
            if (c.byDoubleClick) {
                // Item views take mouse events on their viewport, and visualRect() answers in the
                // viewport's coordinates.
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                                   grid->visualRect(row).center());
            } else {
                grid->setCurrentIndex(row);
                child<QPushButton>(picker, "OKButton")->click();
            }
        });
        ASSERT_TRUE(transport()->GetTransportErrand(errand));
        ASSERT_TRUE(pick.ran());
        EXPECT_EQ(errand, c.expected());
        // Compared once more as plain text, apart from the record's own operator==.
        EXPECT_EQ(errand.Publisher.str(), c.expected().Publisher.str())
            << "the dispatcher's full name";
        EXPECT_EQ(errand.Status.str(), c.expected().Status.str());
        runIdle();
    }
}

TEST_P(ServicesTest, PickCancelledLeavesTheRecordAndTheTabsListShowsThePickersSearch)
{
    showTab();
    ASSERT_EQ(tabList()->model()->rowCount(), 0) << "the tab's list opens empty";
    // The order of the rounds matters. The first, by Cancel, searches without a filter and leaves
    // four rows; the second, by Esc, opens on those four, searches for 0001 and leaves one.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Esc" : "Otkaži");
        TTransportErrandDesc errand = untouched();
        ModalScript pick([&](QWidget &picker) {
            auto *grid = child<widgets::TDBGrid>(picker, "DBG");
            if (byEscape) {
                EXPECT_EQ(grid->model()->rowCount(), 4) << "the picker opens on the last search";
            } else {
                // The first picker opens before any search was made, so there is no row for OK to
                // accept.
                child<QPushButton>(picker, "OKButton")->click();
                EXPECT_TRUE(picker.isVisible()) << "OK on a list without rows does nothing";
            }
            child<widgets::TValueListEditor>(picker, "SearchVLE")
                ->setValues(QStringLiteral("number"),
                            byEscape ? QStringLiteral("0001") : QString());
            child<QPushButton>(picker, "FindButton")->click();
            if (byEscape)
                QTest::keyClick(&picker, Qt::Key_Escape);
            else
                child<QPushButton>(picker, "CancelButton")->click();
        });
        // Cancelling answers false and keeps the record as it was, yet the search made in the
        // picker stays in the dataset and so in the tab's list.
        EXPECT_FALSE(transport()->GetTransportErrand(errand));
        EXPECT_EQ(errand, untouched());
        EXPECT_EQ(tabList()->model()->rowCount(), byEscape ? 1 : 4) << "the picker's search";
        const std::vector<std::int64_t> found =
            byEscape ? std::vector<std::int64_t>{1} : std::vector<std::int64_t>{4, 3, 2, 1};
        EXPECT_EQ(listed(), found);
        runIdle();
    }
}

TEST_P(ServicesTest, ReadByIdFillsTheRecordOnlyForAStoredErrandAndLeavesTheListAlone)
{
    showTab();
    // Loads all four rows first, so that a read by id has a list it could disturb.
    child<QPushButton>(*window->page(0)->navigatorPane(), "FindButton")->click();
    ASSERT_EQ(listed(), (std::vector<std::int64_t>{4, 3, 2, 1}));
    // Deleted directly in the database, past the dataset: errand 3 is still in the loaded list but
    // no longer stored, so a read answered from the list would give itself away.
    connection->execute("DELETE FROM transporterrand WHERE transporterrandid = 3");

    // An empty expectation stands for a read that answers false and leaves the record unchanged.
    const struct {
        const char *name;
        std::int32_t id;
        std::optional<TTransportErrandDesc> expected;
    } cases[] = {
        {"IdZero", 0, std::nullopt},
        {"DeletedErrand", 3, std::nullopt},
        {"WithoutDriverOrVehicle", 4, errand4()},
        {"ClosedErrand", 2, errand2()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTransportErrandDesc errand = untouched();
        EXPECT_EQ(transport()->GetTransportErrand(c.id, errand), c.expected.has_value());
        EXPECT_EQ(errand, c.expected.value_or(untouched()));
    }
    // Errand 3 is still among the ids, so the reads did not load the list again.
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{4, 3, 2, 1}))
        << "the tab's list as the search left it";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(ServicesTest, OpenByIdShowsTheEditorOnThatErrandAndTheListHoldsItAlone)
{
    showTab();
    // Starts from four rows, so that the single id further down is the work of the open call.
    child<QPushButton>(*window->page(0)->navigatorPane(), "FindButton")->click();
    ASSERT_EQ(listed().size(), 4u);

    QString number;
    ModalScript editor([&](QWidget &form) {
        number = child<QLineEdit>(form, "NumberDBE")->text();
        child<QPushButton>(form, "CancelButton")->click();
    });
    transport()->OpenTransportErrand(3);
    ASSERT_TRUE(editor.ran());
    EXPECT_EQ(number, QStringLiteral("0003/24"));
    runIdle();
    // Cancelling the editor does not bring the earlier search back; the dataset stays on errand 3.
    EXPECT_EQ(listed(), std::vector<std::int64_t>{3});
    EXPECT_EQ(tabList()->model()->rowCount(), 1);

    ModalScript none(
        [](QWidget &shown) { ADD_FAILURE() << "a window: " << shown.metaObject()->className(); });
    // An unknown id still replaces the list: it ends with no rows rather than on errand 3.
    transport()->OpenTransportErrand(77);
    runIdle();
    EXPECT_FALSE(none.ran()) << "no editor and no message for an id without errand";
    // listed() is empty for a closed dataset as well, so this tells a result without rows from a
    // dataset that is not open.
    EXPECT_TRUE(errands().active());
    EXPECT_EQ(listed(), std::vector<std::int64_t>{});
    EXPECT_EQ(tabList()->model()->rowCount(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(ServicesTest, TheOptionsPageOfTheConsolesDialogChangesTheNextNumberAtOnce)
{
    ASSERT_EQ(transport()->GetTransportErrandNumber(kMarch7), "0005/24");
    // The dialog is never run modally here; its controls are set and clicked directly, and
    // result() is read afterwards.
    korvel::console::TOptionsDialog options(*console, settings, window.get());
    QTabWidget *pages = options.pages();
    // The page is found by its caption, so its position among the console's other pages does not
    // matter; it stays null when no tab has that caption.
    QWidget *page = nullptr;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == QStringLiteral("Prevoz"))
            page = pages->widget(i);
    ASSERT_NE(page, nullptr);
    auto *pattern = child<QLineEdit>(*page, "TranErrNumFmtE");
    EXPECT_EQ(pattern->text(), QStringLiteral("{g}{g}{g}{g}/yy"));
    // The new pattern counts within the day instead of the year. March 7 has no errand and gets
    // 01, March 5 has two and gets 03, and dd.mm adds the date: 03-05.03.
    pattern->setText(QStringLiteral("{d}{d}-dd.mm"));
    child<QPushButton>(options, "OKButton")->click();
    EXPECT_EQ(options.result(), QDialog::Accepted);
    // Nothing is loaded again after OK, so the running module itself must have taken over the new
    // pattern.
    EXPECT_EQ(transport()->GetTransportErrandNumber(kMarch7), "01-07.03") << "no errand of March 7";
    EXPECT_EQ(transport()->GetTransportErrandNumber(dataset::encodeDate(2024, 3, 5)), "03-05.03")
        << "two errands of March 5";
}

// Runs the suite once for each engine; where no MariaDB server is configured, the fixture skips
// the case.
INSTANTIATE_TEST_SUITE_P(Engines, ServicesTest, ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// Why the console cannot give the module a connection.
enum class NoConnection { WithoutSecurityModule, DatabaseCannotBeOpened };

// One service call reduced to a function on the console, so that interfaces with different
// signatures fit in one table of parameters.
struct Service {
    const char *name;
    // A lambda converts to this pointer only while it captures nothing, so each entry creates its
    // arguments itself.
    void (*call)(TConsole &console);
};

// GoogleTest finds this by argument-dependent lookup. The text also becomes part of the test names
// below, so it may hold only letters, digits and underscores.
void PrintTo(NoConnection why, std::ostream *os)
{
    *os << (why == NoConnection::WithoutSecurityModule ? "WithoutSecurityModule"
                                                       : "DatabaseCannotBeOpened");
}
// Without it GoogleTest would print the bytes of the struct, whose pointers can change from run to
// run.
void PrintTo(const Service &s, std::ostream *os) { *os << s.name; }

// Throws when the console does not answer the interface, so the result can be used without a
// check.
template <class T>
IRef<T> service(TConsole &console)
{
    IRef<T> found = korvel::GetSnapin<T>(&console);
    if (!found)
        throw std::runtime_error("the console does not answer the service");
    return found;
}

// The suite takes its cases from this table. A name ends up in the test's name, so it must be
// unique and free of spaces and punctuation.
const Service kServices[] = {
    {"PickErrand",
     [](TConsole &c) {
         // The record and the answer are ignored, since the call is expected to throw before it
         // gives either.
         TTransportErrandDesc e;
         service<korvel::ITransportModule>(c)->GetTransportErrand(e);
     }},
    {"ErrandById",
     [](TConsole &c) {
         TTransportErrandDesc e;
         service<korvel::ITransportModule>(c)->GetTransportErrand(1, e);
     }},
    {"OpenErrand",
     [](TConsole &c) { service<korvel::ITransportModule>(c)->OpenTransportErrand(1); }},
    {"ErrandNumber",
     [](TConsole &c) { service<korvel::ITransportModule>(c)->GetTransportErrandNumber(kMarch7); }},
    {"PickVehicle",
     [](TConsole &c) {
         std::int32_t id = 0;
         std::string areaNumber, numberArea;
         service<korvel::IVehicleModule>(c)->GetVehicle(id, areaNumber, numberArea, false, true);
     }},
    {"VehicleById",
     [](TConsole &c) {
         korvel::TVehicleDesc vehicle;
         // The wanted vehicle is named in the record itself, so its id is set before the call.
         vehicle.VehicleID = 1;
         service<korvel::IVehicleModule>(c)->GetVehicle(vehicle, true, false);
     }},
    {"OptionsPage", [](TConsole &c) { service<korvel::IOptionsTab>(c)->CreateFrame(); }},
};

// Crosses a reason with a service. It needs no main window, tab or seeded rows, only a console
// with the transport module loaded.
class NoConnectionTest : public ::testing::TestWithParam<std::tuple<NoConnection, Service>> {
protected:
    void SetUp() override
    {
        const bool withoutSecurity = std::get<0>(GetParam()) == NoConnection::WithoutSecurityModule;
        // A database file in a folder that does not exist cannot be opened.
        const QString file = folder.filePath(withoutSecurity ? QStringLiteral("korvel.db")
                                                             : QStringLiteral("missing/korvel.db"));
        // The path into the missing folder must not fail here: the error is expected later, from
        // the service that first needs the connection.
        IRef<TSecurityModule> security(
            new TSecurityModule(dataset::createSqliteConnection(file.toStdString()), "demo"));
        std::set<korvel::console::ConsoleModuleKind> without;
        // The security module exists in this case too, over a usable path; the console is only
        // told not to answer for it.
        if (withoutSecurity)
            without.insert(korvel::console::ConsoleModuleKind::Security);
        console = IRef<TConsole>(new TConsole(security, without));
        console->LoadModule(KORVEL_TRANSPORT_MODULE);
    }
    void TearDown() override
    {
        // Queued work comes first, then the modules, and last the console that loaded them.
        runIdle();
        console->UnloadModules();
        console.reset();
    }

    // Declared before the console, so the folder is removed after the console is gone.
    QTemporaryDir folder;
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
    IRef<TConsole> console;
};

TEST_P(NoConnectionTest, TheServiceRaisesTheConsolesConnectionErrorAndOpensNoWindow)
{
    // The list includes hidden windows, so one that was built and then abandoned raises the count
    // checked at the end.
    const auto windows = QApplication::topLevelWidgets().size();
    ModalScript none(
        [](QWidget &shown) { ADD_FAILURE() << "a window: " << shown.metaObject()->className(); });
    // The second call shows that a failed attempt does not leave the module taking itself for
    // connected.
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call == 1 ? "first call" : "a call after the failed one");
        const auto error =
            testing_support::errorOf([&] { std::get<1>(GetParam()).call(*console); });
        ASSERT_TRUE(error.has_value())
            << "a service that cannot read the database does not answer as if it had";
        EXPECT_EQ(error->category(), dataset::ErrorCategory::Connection) << error->what();
    }
    runIdle();
    EXPECT_FALSE(none.ran());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << "nothing half made is left";
    // The two reasons are reported differently. The missing security module is said by the console
    // at each call, so two calls give two messages; a database that cannot be opened reaches the
    // caller as an error only.
    if (std::get<0>(GetParam()) == NoConnection::WithoutSecurityModule) {
        ASSERT_EQ(dialogs.shown.size(), 2u) << "the console's message, at each call";
        for (const auto &shown : dialogs.shown) {
            EXPECT_EQ(shown.type, widgets::MsgType::Error);
            EXPECT_EQ(shown.text, "Modul \"Bezbednost\" nije dostupan.");
        }
    } else {
        EXPECT_TRUE(dialogs.shown.empty()) << "the error goes to the caller, which shows it";
    }
}

// Two reasons by seven services give fourteen tests.
INSTANTIATE_TEST_SUITE_P(EveryService, NoConnectionTest,
                         ::testing::Combine(::testing::Values(NoConnection::WithoutSecurityModule,
                                                              NoConnection::DatabaseCannotBeOpened),
                                            ::testing::ValuesIn(kServices)),
                         [](const auto &service) {
                             // Gives names such as WithoutSecurityModule_PickErrand.
                             return ::testing::PrintToString(std::get<0>(service.param)) + "_" +
                                    std::get<1>(service.param).name;
                         });

} // namespace
} // namespace module_tests
