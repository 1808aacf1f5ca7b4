// Faults in the middle of the editor's writes, on the real editor: on MariaDB a connection that
// the server ends, a server that stops and one that stops answering, each between two statements
// of the write; on SQLite a file that another program holds locked, a file the system protects
// from writing and a full disk. In every case the user reads what happened, the editor keeps the
// input, nothing half-written stays in the database, a try while the fault lasts fails the same
// way, and once the fault is gone the next try writes everything. After a lost connection the
// viewer's Load connects again.

#include <cstdlib>
#include <string>
#include <tuple>

#include <QLineEdit>

#include "EditorTestSupport.h"
#include "data/TransportDMUnit.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "register/TransportNavigatorUnit.h"
#include "shell/TransportResourceString.h"
#include "shell/TransportSnapin.h"
#include "support/TcpProxy.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;
using dataset::Dialect;
using dataset::EngineCause;
using testing_support::InterposedConnection;
using widgets::MsgResult;
using widgets::MsgType;

enum class Fault {
    ConnectionKilled, // MariaDB: the server ends the connection (KILL, a lost network)
    ServerStopped,    // MariaDB: the server goes away and refuses connections until it is back
    ServerStalled,    // MariaDB: the server stops answering (the read timeout ends the wait)
    FileLocked,       // SQLite: another program holds the file's write lock
    FileReadOnly,     // SQLite: the system protects the file from writing
    DiskFull,         // SQLite: no room left for another page
};

enum class Operation {
    ErrandRow,   // a new errand's first save, with a route item
    Items,       // the item list's apply
    Products,    // the product list's apply
    InvoiceCopy, // "Kopiraj u Račun"
};

Dialect engineOf(Fault fault)
{
    return fault <= Fault::ServerStalled ? Dialect::MariaDB : Dialect::SQLite;
}

const char *nameOf(Fault fault)
{
    switch (fault) {
    case Fault::ConnectionKilled: return "ConnectionKilled";
    case Fault::ServerStopped: return "ServerStopped";
    case Fault::ServerStalled: return "ServerStalled";
    case Fault::FileLocked: return "FileLocked";
    case Fault::FileReadOnly: return "FileReadOnly";
    case Fault::DiskFull: return "DiskFull";
    }
    return "?";
}

const char *nameOf(Operation operation)
{
    switch (operation) {
    case Operation::ErrandRow: return "ErrandRow";
    case Operation::Items: return "Items";
    case Operation::Products: return "Products";
    case Operation::InvoiceCopy: return "InvoiceCopy";
    }
    return "?";
}

// Where a fault strikes: just before the nth statement that begins with the text.
struct FaultPoint {
    const char *statement;
    int nth;
};

// Between two statements of each write: after the new errand's insert and before its item's,
// after one of two items, after a product's update and before its insert, after the document and
// one line.
FaultPoint betweenStatements(Operation operation)
{
    switch (operation) {
    case Operation::ErrandRow: return {"INSERT INTO transporterranditem (", 1};
    case Operation::Items: return {"INSERT INTO transporterranditem (", 2};
    case Operation::Products: return {"INSERT INTO transporterrandproduct (", 1};
    case Operation::InvoiceCopy: return {"INSERT INTO documentitem (", 2};
    }
    return {};
}

// The table each write adds rows to, and a row of it as small as a row can be, which fills the
// last room of the file when the disk is full.
const char *fillerRow(Operation operation)
{
    switch (operation) {
    case Operation::ErrandRow: return "INSERT INTO transporterrand (status) VALUES (NULL)";
    case Operation::Items:
        return "INSERT INTO transporterranditem (transporterrandid) VALUES (NULL)";
    case Operation::Products:
        return "INSERT INTO transporterrandproduct (transporterrandid) VALUES (NULL)";
    case Operation::InvoiceCopy: return "INSERT INTO documentitem (documentid) VALUES (NULL)";
    }
    return "";
}

// What the user reads first: the message of the fault's cause.
EngineCause causeOf(Fault fault)
{
    switch (fault) {
    case Fault::ConnectionKilled:
    case Fault::ServerStopped: return EngineCause::LostConnection;
    case Fault::ServerStalled: return EngineCause::Timeout;
    case Fault::FileLocked: return EngineCause::Busy;
    case Fault::FileReadOnly: return EngineCause::ReadOnly;
    case Fault::DiskFull: return EngineCause::DiskFull;
    }
    return EngineCause::Other;
}

// The file system's immutable flag, which keeps even the superuser from writing.
bool setImmutable(const std::string &file, bool on)
{
    const std::string command =
        std::string("chattr ") + (on ? "+i '" : "-i '") + file + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// A connection to the database of `fresh` through a proxy that plays its server, with a read
// timeout of one second.
std::unique_ptr<InterposedConnection>
throughProxy(dataset::Connection &fresh, std::unique_ptr<testing_support::TcpProxy> &proxy)
{
    dataset::MariaDbSettings settings = *testing_support::mariaDbSettingsOf(fresh);
    proxy = std::make_unique<testing_support::TcpProxy>(settings.port);
    settings.port = proxy->port();
    settings.timeoutSeconds = 1;
    auto connection =
        std::make_unique<InterposedConnection>(dataset::createMariaDbConnection(settings));
    connection->open();
    return connection;
}

using FaultCase = std::tuple<Fault, Operation>;

class EditorFaultTest : public EditorFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    Fault fault() const { return std::get<0>(GetParam()); }
    Operation operation() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        if (!setUpDatabase(engineOf(fault())))
            GTEST_SKIP() << "no MariaDB server configured";
        testing_support::executeScript(*db, R"(
INSERT INTO warehouse (warehouseid, name, status) VALUES (1, 'Centralni', 'primary');
INSERT INTO currency (code, name, status) VALUES ('RSD', 'Dinar', 'primary');
)");
        observer = testing_support::anotherConnection(*db);
        console->document().numbers = {"R-2024-0001", "R-2024-0002", "R-2024-0003"};
        switch (fault()) {
        case Fault::ConnectionKilled: writer = interposed(); break;
        case Fault::ServerStopped:
        case Fault::ServerStalled: {
            // The editor's connection goes through a proxy that plays the server.
            proxied = throughProxy(*db, proxy);
            writer = proxied.get();
            break;
        }
        case Fault::FileLocked:
            writer = interposed();
            // The wait for the lock is the engine's; a short one keeps the case quick.
            db->execute("PRAGMA busy_timeout = 100");
            break;
        case Fault::FileReadOnly:
        case Fault::DiskFull: writer = interposed(); break;
        }
        console->security().connection = writer;
        transport::TransportDM->SetZConnection(writer);
    }

    void TearDown() override
    {
        if (fault() == Fault::FileReadOnly && db)
            setImmutable(testing_support::sqliteFileOf(*db), false);
        if (writer)
            writer->beforeStatement = nullptr;
        EditorFixture::TearDown();
    }

    InterposedConnection *interposed() { return dynamic_cast<InterposedConnection *>(db.get()); }

    // Counted by a connection of its own, which the fault does not touch.
    long long count(const std::string &sql)
    {
        auto cursor = observer->query(sql);
        cursor->next();
        return cursor->getInt(0);
    }

    // Arms the fault: at its point in the write (a connection or server fault, a lock taken),
    // or at once (the file protected, the disk filled).
    void strike()
    {
        switch (fault()) {
        case Fault::ConnectionKilled:
        case Fault::ServerStopped:
        case Fault::ServerStalled:
        case Fault::FileLocked: {
            // A lock can only be taken before the write takes it itself: as its transaction
            // begins.
            const FaultPoint at = fault() != Fault::FileLocked ? betweenStatements(operation())
                                                               : FaultPoint{"START TRANSACTION", 1};
            armed = true;
            writer->beforeStatement = [this, at, seen = 0](std::string_view statement) mutable {
                if (!armed || !statement.starts_with(at.statement) || ++seen != at.nth)
                    return;
                armed = false; // the fault itself may run statements
                breakNow();
                ++struck;
            };
            break;
        }
        case Fault::FileReadOnly: {
            // Every connection of the process closes first: the engine would otherwise reuse
            // a descriptor it opened for writing before.
            const std::string file = testing_support::sqliteFileOf(*db);
            observer.reset();
            db->close();
            const bool protectedFile = setImmutable(file, true);
            db->open(); // the console connects to a protected file: the engine opens it for reading
            observer = testing_support::anotherConnection(*db);
            if (!protectedFile)
                GTEST_SKIP() << "the file system here cannot protect a file (chattr +i)";
            ++struck;
            break;
        }
        case Fault::DiskFull: {
            // The file may not grow by a page, and filler rows take the room its pages have left.
            auto pages = db->query("PRAGMA page_count");
            pages->next();
            const std::string limit = std::to_string(pages->getInt(0));
            pages.reset();
            db->query("PRAGMA max_page_count = " + limit)->next();
            for (int rows = 0;; ++rows) {
                ASSERT_LT(rows, 100000) << "the disk never filled";
                const auto e =
                    testing_support::errorOf([&] { db->execute(fillerRow(operation())); });
                if (e) {
                    ASSERT_NE(e->message().find(dataset::engineCauseMessage(EngineCause::DiskFull)),
                              std::string::npos)
                        << e->what();
                    break;
                }
            }
            ++struck;
            break;
        }
        }
    }

    void breakNow()
    {
        switch (fault()) {
        case Fault::ConnectionKilled: testing_support::killConnection(*writer, *observer); break;
        case Fault::ServerStopped: proxy->cut(true); break;
        case Fault::ServerStalled: proxy->hold(true); break;
        case Fault::FileLocked:
            locker = testing_support::anotherConnection(*db);
            locker->startTransaction(); // holds the write lock
            break;
        default: break;
        }
    }

    // The fault goes away: the server is back, the lock released, the file writable, room freed.
    void heal()
    {
        switch (fault()) {
        case Fault::ConnectionKilled: break;
        case Fault::ServerStopped: proxy->cut(false); break;
        case Fault::ServerStalled: proxy->hold(false); break;
        case Fault::FileLocked: locker->rollback(); break;
        case Fault::FileReadOnly: setImmutable(testing_support::sqliteFileOf(*db), false); break;
        case Fault::DiskFull: db->query("PRAGMA max_page_count = 1073741823")->next(); break;
        }
    }

    // A one-off fault (a killed connection) is over once it struck; the others last until healed.
    bool lasts() const { return fault() != Fault::ConnectionKilled; }

    // The input of the write, typed into the editor.
    void prepare(Form &form)
    {
        switch (operation()) {
        case Operation::ErrandRow:
            fillRequired();
            control<QLineEdit>(form, "TransportRelationDBE")->selectAll();
            typeInto(form, "TransportRelationDBE", QStringLiteral("Kragujevac - Temišvar"));
            addItem(form, 900, "Kragujevac");
            break;
        case Operation::Items:
            addItem(form, 1500, "Smederevo");
            addItem(form, 1620, "Vršac");
            break;
        case Operation::Products:
            // Nothing is pending yet, so "Dodaj" adds without a save; then a quantity changes.
            addProduct(form, *console, {3, "Šljunak", 4.25});
            products().first();
            products().edit();
            products().fieldByName("quantity").setFloat(7);
            products().post();
            break;
        case Operation::InvoiceCopy: break;
        }
    }

    void start(Form &form)
    {
        click(form, operation() == Operation::InvoiceCopy ? "CopyButton" : "ApplyButton");
    }

    // After a failed try the editor still holds everything the user entered.
    void inputKept(Form &form)
    {
        switch (operation()) {
        case Operation::ErrandRow:
            EXPECT_EQ(errands().state(), DataSetState::Insert);
            EXPECT_EQ(control<QLineEdit>(form, "TransportRelationDBE")->text(),
                      QStringLiteral("Kragujevac - Temišvar"));
            EXPECT_FALSE(errands().fieldByName("number").asString().empty())
                << "the proposal stays";
            EXPECT_TRUE(errands().fieldByName("transporterrandid").isNull())
                << "the key of the undone insert is gone";
            EXPECT_TRUE(items().updatesPending());
            EXPECT_EQ(items().recordCount(), 1);
            EXPECT_EQ(items().fieldByName("transporterrandid").asLargeInt(), 0)
                << "the item is linked to no errand that is not stored";
            break;
        case Operation::Items:
            EXPECT_TRUE(items().updatesPending());
            EXPECT_EQ(items().recordCount(), 3);
            EXPECT_TRUE(items().locate("place", dataset::Value("Vršac")));
            break;
        case Operation::Products:
            EXPECT_TRUE(products().updatesPending());
            EXPECT_EQ(products().recordCount(), 3);
            EXPECT_TRUE(products().locate("productid", dataset::Value(1)));
            EXPECT_EQ(products().fieldByName("quantity").asFloat(), 7);
            break;
        case Operation::InvoiceCopy:
            EXPECT_EQ(errands().state(), DataSetState::Browse);
            EXPECT_EQ(products().recordCount(), 2);
            EXPECT_FALSE(products().controlsDisabled());
            break;
        }
    }

    // What the database holds of the write: all of it, or nothing.
    void stored(bool written)
    {
        switch (operation()) {
        case Operation::ErrandRow:
            EXPECT_EQ(
                count("SELECT COUNT(*) FROM transporterrand WHERE transportrelation IS NOT NULL"),
                written ? 3 : 2);
            EXPECT_EQ(count("SELECT COUNT(*) FROM transporterrand WHERE transportrelation = "
                            "'Kragujevac - Temišvar'"),
                      written ? 1 : 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM transporterranditem AS i JOIN transporterrand "
                            "AS te ON te.transporterrandid = i.transporterrandid WHERE "
                            "te.transportrelation = 'Kragujevac - Temišvar' AND i.place = "
                            "'Kragujevac'"),
                      written ? 1 : 0)
                << "the errand and its item are written together or not at all";
            EXPECT_EQ(count("SELECT COUNT(*) FROM transporterranditem"), written ? 2 : 1);
            break;
        case Operation::Items:
            EXPECT_EQ(count("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1"),
                      written ? 3 : 1);
            break;
        case Operation::Products:
            EXPECT_EQ(
                count("SELECT COUNT(*) FROM transporterrandproduct WHERE transporterrandid = 1"),
                written ? 3 : 2);
            EXPECT_EQ(
                count("SELECT COUNT(*) FROM transporterrandproduct WHERE transporterrandid = 1 "
                      "AND productid = 1 AND quantity = 7"),
                written ? 1 : 0)
                << "the update and the insert are written together or not at all";
            break;
        case Operation::InvoiceCopy:
            EXPECT_EQ(count("SELECT COUNT(*) FROM document WHERE transporterrandid = 1"),
                      written ? 1 : 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM documentitem WHERE productid IS NOT NULL"),
                      written ? 2 : 0)
                << "no line without its document";
            break;
        }
    }

    std::unique_ptr<dataset::Connection> observer;
    std::unique_ptr<testing_support::TcpProxy> proxy;
    std::unique_ptr<InterposedConnection> proxied;
    std::unique_ptr<dataset::Connection> locker;
    InterposedConnection *writer = nullptr;
    bool armed = false;
    int struck = 0;
};

TEST_P(EditorFaultTest, TheUserIsToldTheInputStaysNothingHalfWrittenAndTheNextTryWritesAll)
{
    if (operation() == Operation::ErrandRow)
        appendErrand();
    else
        openErrand(kSavedErrand);
    const std::string cause = dataset::engineCauseMessage(causeOf(fault()));
    runEditor([&](Form &form) {
        prepare(form);
        strike();
        if (IsSkipped() || HasFatalFailure()) {
            click(form, "CancelButton");
            return;
        }

        dialogs.answer(MsgResult::OK);
        start(form);
        ASSERT_EQ(struck, 1) << "the fault struck";
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
        EXPECT_NE(dialogs.shown[0].text.find(cause), std::string::npos) << dialogs.shown[0].text;
        EXPECT_TRUE(form.isVisible());
        inputKept(form);
        stored(false);

        if (lasts()) {
            dialogs.answer(MsgResult::OK);
            start(form);
            ASSERT_EQ(dialogs.shown.size(), 2u) << "a try while the fault lasts fails as well";
            EXPECT_EQ(dialogs.shown[1].type, MsgType::Error);
            // A server still away refuses the new connection that the try makes; the other
            // faults say again what they said.
            const std::string again =
                engineOf(fault()) == Dialect::MariaDB ? "nije uspostavljena." : cause;
            EXPECT_NE(dialogs.shown[1].text.find(again), std::string::npos)
                << dialogs.shown[1].text;
            inputKept(form);
            stored(false);
        }

        heal();
        const std::size_t before = dialogs.shown.size();
        if (operation() == Operation::InvoiceCopy)
            dialogs.answer(MsgResult::OK);
        start(form);
        if (operation() == Operation::InvoiceCopy) {
            ASSERT_EQ(dialogs.shown.size(), before + 1);
            EXPECT_TRUE(dialogs.shown.back().text.starts_with(std::string(transport::_INV_COPIED) +
                                                              "\nBroj računa: R-"))
                << dialogs.shown.back().text;
        } else {
            EXPECT_EQ(dialogs.shown.size(), before) << dialogs.shown.back().text;
        }
        stored(true);
        click(form, "OKButton");
    });
    if (!IsSkipped()) {
        stored(true);
        EXPECT_EQ(dialogs.unexpected, 0);
    }
}

std::string faultCaseName(const ::testing::TestParamInfo<FaultCase> &info)
{
    return std::string(nameOf(std::get<0>(info.param))) + "_" + nameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EditorFaultTest,
    ::testing::Combine(::testing::Values(Fault::ConnectionKilled, Fault::ServerStopped,
                                         Fault::ServerStalled, Fault::FileLocked,
                                         Fault::FileReadOnly, Fault::DiskFull),
                       ::testing::Values(Operation::ErrandRow, Operation::Items,
                                         Operation::Products, Operation::InvoiceCopy)),
    faultCaseName);

class ViewerLoadFaultTest : public EditorFixture {
protected:
    void SetUp() override
    {
        if (!setUpDatabase(Dialect::MariaDB))
            GTEST_SKIP() << "no MariaDB server configured";
        connection = throughProxy(*db, proxy);
        console->security().connection = connection.get();
        transport::TransportDM->SetZConnection(connection.get());
    }

    std::unique_ptr<testing_support::TcpProxy> proxy;
    std::unique_ptr<InterposedConnection> connection;
};

TEST_F(ViewerLoadFaultTest, LoadAfterALostConnectionConnectsAgainAndRereadsTheOptions)
{
    const korvel::IRef<korvel::IViewer> viewer(new transport::TTransportViewer(console.get()));
    transport::TTransportNavigatorForm search;
    viewer->Load(nullptr);
    EXPECT_EQ(console->security().connectCalls, 0) << "connected: nothing to do";

    // The server goes away: the search says so and the connection counts as lost.
    proxy->cut(true);
    dialogs.answer(MsgResult::OK);
    search.FindButton->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find(dataset::engineCauseMessage(EngineCause::LostConnection)),
              std::string::npos)
        << dialogs.shown[0].text;
    EXPECT_FALSE(connection->connected());

    // Load while the server is still away: the connect step raises the refusal to its caller.
    const auto refused = testing_support::errorOf([&] { viewer->Load(nullptr); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->category(), dataset::ErrorCategory::Connection);
    EXPECT_NE(refused->message().find("nije uspostavljena"), std::string::npos) << refused->what();
    EXPECT_EQ(console->security().connectCalls, 1);

    // Back again: Load connects, the same connection object kept, and reads the options anew.
    proxy->cut(false);
    testing_support::executeScript(*db,
                                   "INSERT INTO dbinifile (section, keyname, value) "
                                   "VALUES ('TransportErrand', 'TranErrNumFmt', 'PN-{g}{g}{g}')");
    viewer->Load(nullptr);
    EXPECT_EQ(console->security().connectCalls, 2);
    EXPECT_TRUE(connection->connected());
    EXPECT_EQ(transport::TransportDM->ZConnection(), connection.get());
    EXPECT_EQ(transport::TransportDM->TranErrNumFmt, "PN-{g}{g}{g}");
    search.FindButton->click();
    EXPECT_EQ(dialogs.shown.size(), 1u) << dialogs.shown.back().text;
    EXPECT_EQ(errands().recordCount(), 2);
    EXPECT_EQ(dialogs.unexpected, 0);
}

} // namespace
} // namespace editor_tests
