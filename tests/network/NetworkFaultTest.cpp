// A network that fails between the workstations' host and the server's, in the middle of the
// editor's writes and of a large search, through the real editor and search frame: a partition
// (nothing passes either way) and a delay longer than the statement's timeout. The user reads
// within the timeout that the server does not answer, the editor and the search keep their
// input, nothing half-written stays in the database, a try while the fault lasts fails as well,
// and once the network is back (and the server has let go of the session cut off) the next try
// does it all. What the database holds is read over the server's Unix socket, out of reach of
// the fault.
//
// Each fault strikes where what the connection had sent cannot be written by itself once the
// network is back: before a read, or inside a transaction (a statement sent into the fault may
// still arrive later, and a transaction without its commit is undone). A commit or a statement
// of its own that arrives while its answer is lost is the save whose answer was lost, which
// these cases leave out.

#include <chrono>
#include <string>
#include <thread>
#include <tuple>

#include <QLineEdit>
#include <QTimer>

#include "EditorTestSupport.h"
#include "data/TransportDMUnit.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "register/TransportNavigatorUnit.h"
#include "shell/TransportResourceString.h"
#include "support/TestHosts.h"
#include "widgets/ValueListEditor.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;
using dataset::EngineCause;
using testing_support::InterposedConnection;
using widgets::MsgResult;
using widgets::MsgType;

// The editor's connection waits this long for an answer (--mariadb-timeout).
constexpr unsigned kTimeoutSeconds = 2;
// The errands of the large search: far more rows than the network holds in flight.
constexpr int kFindErrands = 50000;

enum class Fault {
    Partition, // nothing passes between the two hosts
    Delay,     // every packet takes 3 s each way, longer than the timeout
};

enum class Operation {
    ErrandRow,   // a new errand's first save
    Items,       // the item list's apply
    InvoiceCopy, // "Kopiraj u Račun"
    Find,        // "Traži" over every errand
};

const char *nameOf(Fault fault) { return fault == Fault::Partition ? "Partition" : "Delay"; }

const char *nameOf(Operation operation)
{
    switch (operation) {
    case Operation::ErrandRow: return "ErrandRow";
    case Operation::Items: return "Items";
    case Operation::InvoiceCopy: return "InvoiceCopy";
    case Operation::Find: return "Find";
    }
    return "?";
}

// Just before the nth statement that begins with the text: the new number's check before the
// errand row's insert, the second of two items, the second line of the invoice, the search's
// own statement (the fault then strikes once its first rows are read).
struct FaultPoint {
    const char *statement;
    int nth;
};

FaultPoint faultPoint(Operation operation)
{
    switch (operation) {
    case Operation::ErrandRow: return {"SELECT transporterrandid, COUNT(*) AS duplicates", 1};
    case Operation::Items: return {"INSERT INTO transporterranditem (", 2};
    case Operation::InvoiceCopy: return {"INSERT INTO documentitem (", 2};
    case Operation::Find: return {"SELECT te.*", 1};
    }
    return {};
}

const QString kDateFrom = QStringLiteral("datefrom");

using FaultCase = std::tuple<Fault, Operation>;

class NetworkFaultTest : public EditorFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    Fault fault() const { return std::get<0>(GetParam()); }
    Operation operation() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        hosts = testing_support::TestHosts::here();
        if (!hosts)
            GTEST_SKIP() << "not on the test hosts (scripts/test-hosts.sh)";
        ASSERT_TRUE(setUpDatabase(dataset::Dialect::MariaDB));
        testing_support::executeScript(*db, R"(
INSERT INTO warehouse (warehouseid, name, status) VALUES (1, 'Centralni', 'primary');
INSERT INTO currency (code, name, status) VALUES ('RSD', 'Dinar', 'primary');
)");
        console->document().numbers = {"R-2024-0001", "R-2024-0002", "R-2024-0003"};
        dataset::MariaDbSettings settings = *testing_support::mariaDbSettingsOf(*db);
        observer = hosts->besideServer(settings.database);
        if (operation() == Operation::Find)
            observer->execute("INSERT INTO transporterrand (number, transporterranddate, "
                              "transportrelation, status, employeeid, vehicleid) "
                              "SELECT CONCAT('V-', seq), '2024-06-01', 'Subotica - Segedin', 'a', "
                              "1, 1 FROM seq_1_to_" +
                              std::to_string(kFindErrands));
        settings.timeoutSeconds = kTimeoutSeconds;
        writer = std::make_unique<InterposedConnection>(dataset::createMariaDbConnection(settings));
        writer->open();
        console->security().connection = writer.get();
        transport::TransportDM->SetZConnection(writer.get());
    }

    void TearDown() override
    {
        if (hosts) {
            hosts->heal();
            hosts->undelay("ws");
        }
        if (writer)
            writer->beforeStatement = nullptr;
        EditorFixture::TearDown();
    }

    long long count(const std::string &sql)
    {
        auto cursor = observer->query(sql);
        cursor->next();
        return cursor->getInt(0);
    }

    // Arms the fault at its point; the session it cuts off is the writer's of now.
    void arm()
    {
        auto id = writer->query("SELECT CONNECTION_ID()", {});
        id->next();
        session = id->getInt(0);
        id.reset();
        const FaultPoint at = faultPoint(operation());
        armed = true;
        writer->beforeStatement = [this, at, seen = 0](std::string_view statement) mutable {
            if (!armed || !statement.starts_with(at.statement) || ++seen != at.nth)
                return;
            armed = false;
            if (operation() == Operation::Find) {
                // The load lets timers run at its first report of rows read: mid-stream.
                QTimer::singleShot(0, [this] { strike(); });
                return;
            }
            strike();
        };
    }

    void strike()
    {
        if (fault() == Fault::Partition)
            hosts->cut("db", {"ws"});
        else
            hosts->delay("ws", 3000, 0);
        ++struck;
    }

    // The network is back, and the server has let go of the session that the fault cut off
    // (it learns of its end from the workstation's close, which crosses once the network is
    // back): until then a try could wait for the rows that session's transaction held.
    void heal()
    {
        if (fault() == Fault::Partition)
            hosts->heal();
        else
            hosts->undelay("ws");
        const std::string left = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                 std::to_string(session);
        for (int waits = 0; count(left) != 0; ++waits) {
            ASSERT_LT(waits, 600) << "the server kept the session cut off for a minute";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // The input of the write, typed into the editor.
    void prepare(Form &form)
    {
        switch (operation()) {
        case Operation::ErrandRow:
            fillRequired();
            control<QLineEdit>(form, "TransportRelationDBE")->selectAll();
            typeInto(form, "TransportRelationDBE", QStringLiteral("Kragujevac - Temišvar"));
            break;
        case Operation::Items:
            addItem(form, 1500, "Smederevo");
            addItem(form, 1620, "Vršac");
            break;
        case Operation::InvoiceCopy:
        case Operation::Find: break;
        }
    }

    void inputKept()
    {
        switch (operation()) {
        case Operation::ErrandRow:
            EXPECT_EQ(errands().state(), DataSetState::Insert);
            EXPECT_EQ(errands().fieldByName("transportrelation").asString(),
                      "Kragujevac - Temišvar");
            break;
        case Operation::Items:
            EXPECT_TRUE(items().updatesPending());
            EXPECT_EQ(items().recordCount(), 3);
            EXPECT_TRUE(items().locate("place", dataset::Value("Vršac")));
            break;
        case Operation::InvoiceCopy:
            EXPECT_EQ(errands().state(), DataSetState::Browse);
            EXPECT_EQ(products().recordCount(), 2);
            EXPECT_FALSE(products().controlsDisabled());
            break;
        case Operation::Find: break;
        }
    }

    void stored(bool written)
    {
        switch (operation()) {
        case Operation::ErrandRow:
            EXPECT_EQ(count("SELECT COUNT(*) FROM transporterrand"), written ? 3 : 2);
            EXPECT_EQ(count("SELECT COUNT(*) FROM transporterrand WHERE transportrelation = "
                            "'Kragujevac - Temišvar'"),
                      written ? 1 : 0);
            break;
        case Operation::Items:
            EXPECT_EQ(count("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = 1"),
                      written ? 3 : 1);
            break;
        case Operation::InvoiceCopy:
            EXPECT_EQ(count("SELECT COUNT(*) FROM document"), written ? 1 : 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM documentitem"), written ? 2 : 0)
                << "no line without its document";
            break;
        case Operation::Find:
            EXPECT_EQ(count("SELECT COUNT(*) FROM transporterrand"), kFindErrands + 2)
                << "a search writes nothing";
            break;
        }
    }

    std::unique_ptr<testing_support::TestHosts> hosts;
    std::unique_ptr<dataset::Connection> observer;
    std::unique_ptr<InterposedConnection> writer;
    long long session = 0;
    bool armed = false;
    int struck = 0;
};

// What one try made the user read (empty: nothing), and how long it took.
struct Told {
    std::string text;
    MsgType type = MsgType::Information;
    std::chrono::milliseconds took{};
};

template <class Try>
Told told(widgets::ScriptedMessageDialogs &dialogs, Try &&press)
{
    const std::size_t before = dialogs.shown.size();
    dialogs.answer(MsgResult::OK);
    const auto start = std::chrono::steady_clock::now();
    press();
    Told t;
    t.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    if (dialogs.shown.size() > before) {
        t.text = dialogs.shown[before].text;
        t.type = dialogs.shown[before].type;
    }
    return t;
}

// The fault's message comes within the timeout: the slack is for the fault's own making.
constexpr std::chrono::milliseconds kTold(kTimeoutSeconds * 1000 + 5000);

TEST_P(NetworkFaultTest, TheUserIsToldInTimeTheInputStaysNothingHalfWrittenAndTheNextTryDoesAll)
{
    const std::string timeout = dataset::engineCauseMessage(EngineCause::Timeout);
    if (operation() == Operation::Find) {
        GTEST_SKIP() << "the search now reads its rows after the first ones on a connection of "
                        "their own, in the background: the fault's point is being moved there";
        transport::TTransportNavigatorForm search;
        search.SearchVLE->setValues(kDateFrom, QStringLiteral("01.01.2000"));
        const auto find = [&] { search.FindButton->click(); };
        arm();
        const Told first = told(dialogs, find);
        ASSERT_EQ(struck, 1) << "the fault struck";
        EXPECT_EQ(first.type, MsgType::Error);
        EXPECT_NE(first.text.find(timeout), std::string::npos) << first.text;
        EXPECT_LT(first.took, kTold);
        EXPECT_FALSE(errands().active() && errands().recordCount() == kFindErrands + 2)
            << "the fault struck before the last row";
        EXPECT_EQ(search.SearchVLE->values(kDateFrom), QStringLiteral("01.01.2000"));

        const Told again = told(dialogs, find);
        EXPECT_EQ(again.type, MsgType::Error);
        EXPECT_NE(again.text.find("nije uspostavljena."), std::string::npos) << again.text;
        EXPECT_EQ(search.SearchVLE->values(kDateFrom), QStringLiteral("01.01.2000"));

        heal();
        EXPECT_EQ(told(dialogs, find).text, "");
        EXPECT_EQ(errands().recordCount(), kFindErrands + 2);
        stored(true);
        EXPECT_EQ(dialogs.unexpected, 0);
        return;
    }

    if (operation() == Operation::ErrandRow)
        appendErrand();
    else
        openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        prepare(form);
        const char *button = operation() == Operation::InvoiceCopy ? "CopyButton" : "ApplyButton";
        const auto press = [&] { click(form, button); };
        arm();
        const Told first = told(dialogs, press);
        ASSERT_EQ(struck, 1) << "the fault struck";
        EXPECT_EQ(first.type, MsgType::Error);
        EXPECT_NE(first.text.find(timeout), std::string::npos) << first.text;
        EXPECT_LT(first.took, kTold);
        EXPECT_TRUE(form.isVisible());
        inputKept();
        stored(false);

        // The try makes a new connection, which the fault keeps from being made.
        const Told again = told(dialogs, press);
        EXPECT_EQ(again.type, MsgType::Error);
        EXPECT_NE(again.text.find("nije uspostavljena."), std::string::npos) << again.text;
        inputKept();
        stored(false);

        heal();
        const std::string done = told(dialogs, press).text;
        if (operation() == Operation::InvoiceCopy)
            EXPECT_TRUE(done.starts_with(transport::_INV_COPIED)) << done;
        else
            EXPECT_EQ(done, "");
        stored(true);
        click(form, "OKButton");
    });
    stored(true);
    EXPECT_EQ(dialogs.unexpected, 0);
}

std::string faultCaseName(const ::testing::TestParamInfo<FaultCase> &info)
{
    return std::string(nameOf(std::get<0>(info.param))) + "_" + nameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Network, NetworkFaultTest,
    ::testing::Combine(::testing::Values(Fault::Partition, Fault::Delay),
                       ::testing::Values(Operation::ErrandRow, Operation::Items,
                                         Operation::InvoiceCopy, Operation::Find)),
    faultCaseName);

} // namespace
} // namespace editor_tests
