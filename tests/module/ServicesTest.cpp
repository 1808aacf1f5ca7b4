// The module's services as another module of the console reaches them: the real console over
// the real module library, each service asked for by its identifier through the console's
// GetSnapin, on both engines. The errand picker (search, accept, cancel), reading by id, the
// editor on one errand, the proposed number, and the options page of the console's dialog; and
// every service without a connection the console can give.

#include <optional>
#include <set>

#include <QApplication>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/Console.h"
#include "app/MainWindow.h"
#include "app/OptionsDialog.h"
#include "app/SnapinPage.h"
#include "dataset/Query.h"
#include "dataset/Sqlite.h"
#include "host/CommonResourceString.h"
#include "host/TransportIntf.h"
#include "host/VehicleIntf.h"
#include "schema/ConsoleSchema.h"
#include "support/ModalScript.h"
#include "support/ScriptedConsoleServices.h"
#include "support/TestDatabases.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ValueListEditor.h"

namespace korvel {
// Failures show the record field by field.
void PrintTo(const TTransportErrandDesc &e, std::ostream *os)
{
    *os << "{" << e.TransportErrandID << ", " << e.EmployeeID << ", " << e.VehicleID << ", " << e.UserID << ", "
        << dataset::toIsoDateTime(e.TransportErrandDate) << ", \"" << e.Number.str() << "\", \""
        << e.TransportRelation.str() << "\", \"" << e.Driver.str() << "\", \"" << e.Vehicle.str() << "\", \""
        << e.Publisher.str() << "\", \"" << e.Status.str() << "\"}";
}
} // namespace korvel

namespace {

using korvel::IRef;
using korvel::TTransportErrandDesc;
using korvel::console::TConsole;
using korvel::console::TMainWindow;
using korvel::console::TSecurityModule;
using testing_support::ModalScript;
using testing_support::runIdle;

// Four errands of 2024, one closed, one without driver and vehicle.
constexpr const char *kErrands = R"(
INSERT INTO user (userid, username, firstname, lastname, active) VALUES (7, 'milica', 'Milica', 'Šević', 'y'), (8, 'jovan', 'Jovan', 'Jovanović', 'y'), (9, 'demo', 'Dragan', 'Đokić', 'y');
INSERT INTO employee (employeeid, firstname, lastname) VALUES (1, 'Zoran', 'Đukić'), (2, 'Petar', 'Petrović');
INSERT INTO vehicle (vehicleid, our, registrationarea, registrationnumber, employeename, vehiclebrandtype, mass, tonnage, volume)
  VALUES (1, 'y', 'BG', '123-AB', 'Zoran Đukić', 'Volvo', 1, 1, 1), (2, 'n', 'NS', '456-ČD', 'Petar Petrović', 'MAN', 1, 1, 1);
INSERT INTO transporterrand (transporterrandid, number, transporterranddate, userid, transportrelation, status, employeeid, vehicleid)
  VALUES (1, '0001/24', '2024-03-05', 7, 'Beograd - Beč', 'a', 1, 1),
         (2, '0002/24', '2024-03-05', 8, 'Niš - Sofija', 'z', 2, 2),
         (3, '0003/24', '2024-03-06', 7, 'Subotica - Segedin', 'a', 1, 2),
         (4, '0004/24', '2024-03-06', 8, 'Kragujevac - Kraljevo', 'a', NULL, NULL);
)";

const dataset::TDateTime kMarch7 = dataset::encodeDate(2024, 3, 7);

TTransportErrandDesc errand2()
{
    return {2, 2, 2, 8, dataset::encodeDate(2024, 3, 5), "0002/24", "Niš - Sofija", "Petar Petrović",
            "NS 456-ČD", "Jovan Jovanović", "z"};
}

TTransportErrandDesc errand1()
{
    return {1, 1, 1, 7, dataset::encodeDate(2024, 3, 5), "0001/24", "Beograd - Beč", "Zoran Đukić",
            "BG 123-AB", "Milica Šević", "a"};
}

TTransportErrandDesc errand4()
{
    return {4, 0, 0, 8, dataset::encodeDate(2024, 3, 6), "0004/24", "Kragujevac - Kraljevo", "", "",
            "Jovan Jovanović", "a"};
}

// A record that no service should touch.
TTransportErrandDesc untouched() { return {99, 98, 97, 96, 1.0, "x", "y", "z", "v", "p", "s"}; }

template <class T = QWidget>
T *child(QWidget &in, const char *name)
{
    T *found = in.findChild<T *>(QString::fromLatin1(name));
    if (found == nullptr)
        throw std::runtime_error(std::string("no control ") + name);
    return found;
}

// The console as it runs, over a database of the case's engine with the errands above, the
// module library loaded and its tab not shown yet.
class ServicesTest : public ::testing::TestWithParam<dataset::Dialect> {
protected:
    void SetUp() override
    {
        auto db = testing_support::freshDatabase(GetParam());
        if (!db)
            GTEST_SKIP() << "no MariaDB server configured";
        korvel::createConsoleSchema(*db);
        testing_support::executeScript(*db, kErrands);
        connection = db.get();
        IRef<TSecurityModule> security(new TSecurityModule(std::move(db), "demo"));
        console = IRef<TConsole>(new TConsole(security, {}));
        settings.sqlitePath = "test";
        settings.modulePaths = {KORVEL_TRANSPORT_MODULE};
        window = std::make_unique<TMainWindow>(*console, settings);
        window->LoadModules({});
        ASSERT_EQ(window->tabs()->count(), 1);
    }
    void TearDown() override
    {
        runIdle();
        window.reset();
        console.reset();
    }

    // As another module asks for it: by its identifier, through the console.
    IRef<korvel::ITransportModule> transport()
    {
        IRef<korvel::ITransportModule> found = korvel::GetSnapin<korvel::ITransportModule>(console.get());
        EXPECT_TRUE(found);
        return found;
    }
    dataset::Query &errands() { return *console->modules().front()->snapin()->GetDataSet(); }
    // The tab shown, its list and search on screen, as the user opens the console.
    void showTab()
    {
        window->resize(1000, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    widgets::TDBGrid *tabList() { return child<widgets::TDBGrid>(*window->page(0)->viewerPane(), "DBG"); }
    // The ids the errand dataset holds, in its order.
    std::vector<std::int64_t> listed()
    {
        std::vector<std::int64_t> ids;
        dataset::Query &q = errands();
        for (int row = 0; q.active() && row < q.recordCount(); ++row)
            ids.push_back(q.valueAt(row, q.fieldByName("transporterrandid").index()).asInt());
        return ids;
    }

    dataset::Connection *connection = nullptr;
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
    korvel::console::ConsoleSettings settings;
    IRef<TConsole> console;
    std::unique_ptr<TMainWindow> window;
};

TEST_P(ServicesTest, AServiceBeforeTheTabWasEverShownConnectsFirstAndTheNumberIsOnlyProposed)
{
    ASSERT_EQ(errands().connection(), nullptr) << "nothing connected the module yet";
    const std::string first = transport()->GetTransportErrandNumber(kMarch7);
    EXPECT_EQ(errands().connection(), connection);
    EXPECT_EQ(first, "0005/24") << "four errands of 2024, by the stored pattern";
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
    const AcceptCase cases[] = {
        {"ClosedErrandByOK", "0002", 0, false, errand2},
        {"ActiveErrandByDoubleClick", "", 3, true, errand1}, // newest first: 4, 3, 2, 1
    };
    for (const AcceptCase &c : cases) {
        SCOPED_TRACE(c.name);
        TTransportErrandDesc errand = untouched();
        ModalScript pick([&](QWidget &picker) {
            EXPECT_EQ(picker.windowTitle(), QStringLiteral("Izaberite putni nalog"));
            child<widgets::TValueListEditor>(picker, "SearchVLE")->setValues(QStringLiteral("number"),
                                                                            QString::fromUtf8(c.number));
            child<QPushButton>(picker, "FindButton")->click();
            auto *grid = child<widgets::TDBGrid>(picker, "DBG");
            const QModelIndex row = grid->model()->index(c.row, 0);
            ASSERT_TRUE(row.isValid());
            if (c.byDoubleClick) {
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
            } else {
                grid->setCurrentIndex(row);
                child<QPushButton>(picker, "OKButton")->click();
            }
        });
        ASSERT_TRUE(transport()->GetTransportErrand(errand));
        ASSERT_TRUE(pick.ran());
        EXPECT_EQ(errand, c.expected());
        EXPECT_EQ(errand.Publisher.str(), c.expected().Publisher.str()) << "the dispatcher's full name";
        EXPECT_EQ(errand.Status.str(), c.expected().Status.str());
        runIdle();
    }
}

TEST_P(ServicesTest, PickCancelledLeavesTheRecordAndTheTabsListShowsThePickersSearch)
{
    showTab();
    ASSERT_EQ(tabList()->model()->rowCount(), 0) << "the tab's list opens empty";
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Esc" : "Otkaži");
        TTransportErrandDesc errand = untouched();
        ModalScript pick([&](QWidget &picker) {
            auto *grid = child<widgets::TDBGrid>(picker, "DBG");
            if (byEscape) {
                EXPECT_EQ(grid->model()->rowCount(), 4) << "the picker opens on the last search";
            } else {
                child<QPushButton>(picker, "OKButton")->click();
                EXPECT_TRUE(picker.isVisible()) << "OK on a list without rows does nothing";
            }
            child<widgets::TValueListEditor>(picker, "SearchVLE")
                ->setValues(QStringLiteral("number"), byEscape ? QStringLiteral("0001") : QString());
            child<QPushButton>(picker, "FindButton")->click();
            if (byEscape)
                QTest::keyClick(&picker, Qt::Key_Escape);
            else
                child<QPushButton>(picker, "CancelButton")->click();
        });
        EXPECT_FALSE(transport()->GetTransportErrand(errand));
        EXPECT_EQ(errand, untouched());
        EXPECT_EQ(tabList()->model()->rowCount(), byEscape ? 1 : 4) << "the picker's search";
        const std::vector<std::int64_t> found = byEscape ? std::vector<std::int64_t>{1}
                                                         : std::vector<std::int64_t>{4, 3, 2, 1};
        EXPECT_EQ(listed(), found);
        runIdle();
    }
}

TEST_P(ServicesTest, ReadByIdFillsTheRecordOnlyForAStoredErrandAndLeavesTheListAlone)
{
    showTab();
    child<QPushButton>(*window->page(0)->navigatorPane(), "FindButton")->click();
    ASSERT_EQ(listed(), (std::vector<std::int64_t>{4, 3, 2, 1}));
    connection->execute("DELETE FROM transporterrand WHERE transporterrandid = 3");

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
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{4, 3, 2, 1})) << "the tab's list as the search left it";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(ServicesTest, OpenByIdShowsTheEditorOnThatErrandAndTheListHoldsItAlone)
{
    showTab();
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
    EXPECT_EQ(listed(), std::vector<std::int64_t>{3});
    EXPECT_EQ(tabList()->model()->rowCount(), 1);

    ModalScript none([](QWidget &shown) { ADD_FAILURE() << "a window: " << shown.metaObject()->className(); });
    transport()->OpenTransportErrand(77);
    runIdle();
    EXPECT_FALSE(none.ran()) << "no editor and no message for an id without errand";
    EXPECT_TRUE(errands().active());
    EXPECT_EQ(listed(), std::vector<std::int64_t>{});
    EXPECT_EQ(tabList()->model()->rowCount(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(ServicesTest, TheOptionsPageOfTheConsolesDialogChangesTheNextNumberAtOnce)
{
    ASSERT_EQ(transport()->GetTransportErrandNumber(kMarch7), "0005/24");
    korvel::console::TOptionsDialog options(*console, settings, window.get());
    QTabWidget *pages = options.pages();
    QWidget *page = nullptr;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == QStringLiteral("Prevoz"))
            page = pages->widget(i);
    ASSERT_NE(page, nullptr);
    auto *pattern = child<QLineEdit>(*page, "TranErrNumFmtE");
    EXPECT_EQ(pattern->text(), QStringLiteral("{g}{g}{g}{g}/yy"));
    pattern->setText(QStringLiteral("{d}{d}-dd.mm"));
    child<QPushButton>(options, "OKButton")->click();
    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_EQ(transport()->GetTransportErrandNumber(kMarch7), "01-07.03") << "no errand of March 7";
    EXPECT_EQ(transport()->GetTransportErrandNumber(dataset::encodeDate(2024, 3, 5)), "03-05.03")
        << "two errands of March 5";
}

INSTANTIATE_TEST_SUITE_P(Engines, ServicesTest, ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// Why the console cannot give the module a connection.
enum class NoConnection { WithoutSecurityModule, DatabaseCannotBeOpened };

struct Service {
    const char *name;
    void (*call)(TConsole &console);
};

void PrintTo(NoConnection why, std::ostream *os)
{
    *os << (why == NoConnection::WithoutSecurityModule ? "WithoutSecurityModule" : "DatabaseCannotBeOpened");
}
void PrintTo(const Service &s, std::ostream *os) { *os << s.name; }

template <class T>
IRef<T> service(TConsole &console)
{
    IRef<T> found = korvel::GetSnapin<T>(&console);
    if (!found)
        throw std::runtime_error("the console does not answer the service");
    return found;
}

const Service kServices[] = {
    {"PickErrand", [](TConsole &c) { TTransportErrandDesc e; service<korvel::ITransportModule>(c)->GetTransportErrand(e); }},
    {"ErrandById", [](TConsole &c) { TTransportErrandDesc e; service<korvel::ITransportModule>(c)->GetTransportErrand(1, e); }},
    {"OpenErrand", [](TConsole &c) { service<korvel::ITransportModule>(c)->OpenTransportErrand(1); }},
    {"ErrandNumber", [](TConsole &c) { service<korvel::ITransportModule>(c)->GetTransportErrandNumber(kMarch7); }},
    {"PickVehicle",
     [](TConsole &c) {
         std::int32_t id = 0;
         std::string areaNumber, numberArea;
         service<korvel::IVehicleModule>(c)->GetVehicle(id, areaNumber, numberArea, false, true);
     }},
    {"VehicleById",
     [](TConsole &c) {
         korvel::TVehicleDesc vehicle;
         vehicle.VehicleID = 1;
         service<korvel::IVehicleModule>(c)->GetVehicle(vehicle, true, false);
     }},
    {"OptionsPage", [](TConsole &c) { service<korvel::IOptionsTab>(c)->CreateFrame(); }},
};

class NoConnectionTest : public ::testing::TestWithParam<std::tuple<NoConnection, Service>> {
protected:
    void SetUp() override
    {
        const bool withoutSecurity = std::get<0>(GetParam()) == NoConnection::WithoutSecurityModule;
        // A database file in a folder that does not exist cannot be opened.
        const QString file = folder.filePath(withoutSecurity ? QStringLiteral("korvel.db")
                                                             : QStringLiteral("missing/korvel.db"));
        IRef<TSecurityModule> security(
            new TSecurityModule(dataset::createSqliteConnection(file.toStdString()), "demo"));
        std::set<korvel::console::ConsoleModuleKind> without;
        if (withoutSecurity)
            without.insert(korvel::console::ConsoleModuleKind::Security);
        console = IRef<TConsole>(new TConsole(security, without));
        console->LoadModule(KORVEL_TRANSPORT_MODULE);
    }
    void TearDown() override
    {
        runIdle();
        console->UnloadModules();
        console.reset();
    }

    QTemporaryDir folder;
    widgets::ScriptedMessageDialogs dialogs;
    testing_support::ScriptedConsoleServices services;
    IRef<TConsole> console;
};

TEST_P(NoConnectionTest, TheServiceRaisesTheConsolesConnectionErrorAndOpensNoWindow)
{
    const auto windows = QApplication::topLevelWidgets().size();
    ModalScript none([](QWidget &shown) { ADD_FAILURE() << "a window: " << shown.metaObject()->className(); });
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call == 1 ? "first call" : "a call after the failed one");
        const auto error = testing_support::errorOf([&] { std::get<1>(GetParam()).call(*console); });
        ASSERT_TRUE(error.has_value()) << "a service that cannot read the database does not answer as if it had";
        EXPECT_EQ(error->category(), dataset::ErrorCategory::Connection) << error->what();
    }
    runIdle();
    EXPECT_FALSE(none.ran());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << "nothing half made is left";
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

INSTANTIATE_TEST_SUITE_P(
    EveryService, NoConnectionTest,
    ::testing::Combine(::testing::Values(NoConnection::WithoutSecurityModule, NoConnection::DatabaseCannotBeOpened),
                       ::testing::ValuesIn(kServices)),
    [](const auto &service) {
        return ::testing::PrintToString(std::get<0>(service.param)) + "_" + std::get<1>(service.param).name;
    });

} // namespace
