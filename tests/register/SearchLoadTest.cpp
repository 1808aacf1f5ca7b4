// The errand search over a register that comes in the background, on both engines: the first
// rows at once in their final order and the rest as they come, in the list and its grid; a
// second Find stops the first; an errand opened meanwhile shows its own row; the status bar's
// count and its "Otkaži"; nothing left running once the window and the module are gone; and a
// database that does not answer (a stalled server, a file another program holds): the wait
// window, whose "Otkaži" ends the wait while the window stays alive.

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "RegisterTestSupport.h"
#include "dataset/MariaDb.h"
#include "dataset/ThreadedConnection.h"
#include "editor/TransportErrandDetailUnit.h"
#include "register/TransportNavigatorUnit.h"
#include "register/TransportViewerUnit.h"
#include "shell/TransportRegistration.h"
#include "support/TcpProxy.h"
#include "widgets/DBGrid.h"
#include "widgets/LoadStatus.h"
#include "widgets/ValueListEditor.h"

namespace register_tests {
namespace {

using namespace std::chrono_literals;
using Search = transport::TTransportNavigatorForm;
using List = transport::TTransportViewerForm;

constexpr int kMore = 3000; // errands beside the five of every case

// Runs the event loop until `done` holds (or a minute passed).
template <class F>
void runUntil(F &&done)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        runIdle(5);
}

class SearchLoadTest : public RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        if (IsSkipped())
            return;
        // Many errands on few days: equal dates are ordered by id.
        dataset::Transaction t(*db);
        for (int at = 0; at < kMore; at += 500) {
            std::string sql = "INSERT INTO transporterrand (number, transporterranddate, status, "
                              "transportrelation) VALUES ";
            std::vector<dataset::Value> args;
            for (int i = at; i < at + 500; ++i) {
                sql += i == at ? "(?, ?, 'a', 'Beograd')" : ", (?, ?, 'a', 'Beograd')";
                args.emplace_back("G-" + std::to_string(i));
                args.emplace_back("2023-0" + std::to_string(1 + i % 9) + "-1" +
                                  std::to_string(i % 7));
            }
            db->execute(sql, args);
        }
        t.commit();
        gate = std::make_shared<testing_support::RowGate>();
        dynamic_cast<testing_support::InterposedConnection &>(*db).gate = gate;
        // Newest first, worked out here: date, then id, both descending.
        struct Errand {
            std::string date;
            std::int64_t id;
        };
        std::vector<Errand> all;
        for (auto rows = db->query("SELECT transporterranddate, transporterrandid FROM "
                                   "transporterrand");
             rows->next();)
            all.push_back({std::string(rows->getText(0)), rows->getInt(1)});
        std::sort(all.begin(), all.end(), [](const Errand &a, const Errand &b) {
            return a.date != b.date ? a.date > b.date : a.id > b.id;
        });
        for (const Errand &e : all)
            newestFirst.push_back(e.id);
    }
    void TearDown() override
    {
        if (gate)
            gate->open();
        RegisterTest::TearDown();
    }

    // The rows listed so far begin the final order.
    void expectTheFirstOfTheFinalOrder()
    {
        const std::vector<std::int64_t> shown = shownSoFar();
        ASSERT_LE(shown.size(), newestFirst.size());
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), newestFirst.begin()))
            << "rows listed so far: " << shown.size();
    }
    static std::vector<std::int64_t> shownSoFar()
    {
        std::vector<std::int64_t> ids;
        dataset::Query &q = errands();
        for (int row = 0; row < q.recordCount(); ++row)
            ids.push_back(q.valueAt(row, q.fieldByName("transporterrandid").index()).asInt());
        return ids;
    }

    std::shared_ptr<testing_support::RowGate> gate;
    std::vector<std::int64_t> newestFirst;
};

TEST_P(SearchLoadTest, TheFirstRowsComeAtOnceInTheirFinalOrderAndTheRestAsTheyCome)
{
    List list;
    Search search;
    widgets::TLoadStatus status;
    status.setDataSet(&errands());
    gate->allow(400);
    search.FindButton->click();
    ASSERT_TRUE(errands().loading());
    EXPECT_GE(errands().recordCount(), 1);
    EXPECT_EQ(errands().recNo(), 1) << "on the first row";
    expectTheFirstOfTheFinalOrder();
    EXPECT_EQ(list.DBG->model()->rowCount(), errands().recordCount());
    EXPECT_EQ(status.text(), QStringLiteral("Učitano redova: %1").arg(errands().recordCount()));

    // More rows come after a pause: the list and its grid grow, in order.
    const int first = errands().recordCount();
    std::this_thread::sleep_for(50ms);
    gate->allow(500);
    runUntil([&] { return errands().recordCount() > first; });
    ASSERT_GT(errands().recordCount(), first);
    expectTheFirstOfTheFinalOrder();
    EXPECT_EQ(list.DBG->model()->rowCount(), errands().recordCount());

    gate->open();
    runUntil([] { return !errands().loading(); });
    EXPECT_EQ(shownSoFar(), newestFirst);
    EXPECT_EQ(list.DBG->model()->rowCount(), kMore + 5);
    EXPECT_EQ(status.text(), QStringLiteral("Pronađeno: %1").arg(QLocale().toString(kMore + 5)))
        << "once every row is in, how many were found";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(SearchLoadTest, ASecondFindStopsTheFirstAndListsItsOwnErrands)
{
    Search search;
    gate->allow(400);
    search.FindButton->click();
    ASSERT_TRUE(errands().loading());
    // The first load may have taken the whole allowance by now; the second's rows come freely.
    gate->openAtTheNextStatement();
    search.SearchVLE->setValues(QStringLiteral("number"), QStringLiteral("05"));
    search.FindButton->click();
    runUntil([] { return !errands().loading(); });
    gate->open();
    runIdle(100);
    EXPECT_EQ(shownSoFar(), (std::vector<std::int64_t>{5, 2, 3}));
}

TEST_P(SearchLoadTest, AnErrandOpenedDuringALoadShowsItsOwnRow)
{
    List list;
    Search search;
    gate->allow(400);
    search.FindButton->click();
    ASSERT_TRUE(errands().loading());
    ASSERT_GT(errands().recordCount(), 7);
    errands().moveTo(7);
    const std::int64_t id = newestFirst[7];
    const std::string number = "G-" + std::to_string(id - 6);
    bool ran = false;
    ModalScript edit([&](QWidget &window) {
        auto *numberEdit = window.findChild<QLineEdit *>(QStringLiteral("NumberDBE"));
        ASSERT_NE(numberEdit, nullptr);
        EXPECT_EQ(numberEdit->text().toStdString(), number);
        // The rest of the register comes in while the editor is open.
        gate->open();
        runUntil([] { return !errands().loading(); });
        EXPECT_EQ(errands().recordCount(), kMore + 5);
        EXPECT_EQ(numberEdit->text().toStdString(), number) << "still the errand opened";
        EXPECT_EQ(errands().fieldByName("transporterrandid").asLargeInt(), id);
        window.findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        ran = true;
    });
    list.TransportErrandEdit->execute();
    EXPECT_TRUE(ran);
    EXPECT_EQ(errands().fieldByName("transporterrandid").asLargeInt(), id);
    EXPECT_EQ(shownSoFar(), newestFirst);
}

TEST_P(SearchLoadTest, TheStatusBarsOtkaziStopsTheLoadAndKeepsTheRowsListed)
{
    Search search;
    widgets::TLoadStatus status;
    status.setDataSet(&errands());
    gate->allow(400);
    search.FindButton->click();
    ASSERT_TRUE(errands().loading());
    status.cancelButton()->click();
    EXPECT_FALSE(errands().loading());
    const std::vector<std::int64_t> kept = shownSoFar();
    EXPECT_EQ(status.text(),
              QStringLiteral("Učitavanje prekinuto; učitano redova: %1").arg(kept.size()));
    gate->open();
    runIdle(100);
    EXPECT_EQ(shownSoFar(), kept);
    expectTheFirstOfTheFinalOrder();
    // The next Find loads all again.
    search.FindButton->click();
    runUntil([] { return !errands().loading(); });
    EXPECT_EQ(shownSoFar(), newestFirst);
    EXPECT_EQ(status.text(), QStringLiteral("Pronađeno: %1").arg(QLocale().toString(kMore + 5)));
}

TEST_P(SearchLoadTest, TheWindowAndTheModuleGoneDuringALoadLeaveNothingRunning)
{
    const auto sessions = [&]() -> std::optional<long long> {
        if (db->dialect() != dataset::Dialect::MariaDB)
            return std::nullopt;
        return scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE()");
    };
    const auto sessionsBefore = sessions();
    // The load's own statement waits a moment before it is sent, so that the window and the
    // module go between the first rows and the rest, while the connection runs no statement.
    dynamic_cast<testing_support::InterposedConnection &>(*db).beforeAnothersStatement =
        [](std::string_view statement) {
            if (statement.starts_with("SELECT te.*"))
                std::this_thread::sleep_for(300ms);
        };
    {
        List list;
        Search search;
        gate->allow(400);
        search.FindButton->click();
        ASSERT_TRUE(errands().loading());
        EXPECT_EQ(testing_support::threadsNamed("korvel-load", 1), 1);
    }
    // The module's end, as the console's window closes: the data module goes.
    delete transport::TransportDM;
    transport::TransportDM = nullptr;
    EXPECT_EQ(testing_support::threadsNamed("korvel-", 0), 0);
    // The server forgets a closed session a moment after it closed.
    for (int i = 0; i < 100 && sessions() != sessionsBefore; ++i)
        runIdle(10);
    EXPECT_EQ(sessions(), sessionsBefore) << "the load's connection is closed";
    runIdle(50); // what the load had announced finds its dataset gone
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchLoadTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// Watches the event loop while a command waits for the database: the longest time between two
// turns of a timer, and when the wait window showed; presses its "Otkaži" once seen.
struct WaitWatch {
    WaitWatch()
    {
        since.start();
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longestGap = std::max(longestGap, since.elapsed() - last);
            last = since.elapsed();
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<QProgressDialog *>(w);
                if (!window || w->objectName() != QStringLiteral("DatabaseWaitWindow") ||
                    !w->isVisible() || shownAt >= 0)
                    continue;
                shownAt = since.elapsed();
                window->findChild<QPushButton *>()->click();
            }
        });
        tick.start(5);
    }
    QElapsedTimer since;
    QTimer tick;
    qint64 last = 0, longestGap = 0, shownAt = -1;
};

// A database that does not answer: the data module's connection runs its statements on a
// thread of its own (as the console's does), to a MariaDB server behind a proxy that stalls,
// or to an SQLite file whose write lock another connection holds.
class StalledDatabaseTest : public RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        if (IsSkipped())
            return;
        if (db->dialect() == dataset::Dialect::MariaDB) {
            dataset::MariaDbSettings settings = *testing_support::mariaDbSettingsOf(*db);
            proxy = std::make_unique<testing_support::TcpProxy>(settings.port);
            settings.port = proxy->port();
            threaded = std::make_unique<dataset::ThreadedConnection>(
                dataset::createMariaDbConnection(settings));
        } else {
            threaded = std::make_unique<dataset::ThreadedConnection>(
                testing_support::anotherConnection(*db));
        }
        threaded->open();
        console->security().connection = threaded.get();
        transport::TransportDM->SetZConnection(threaded.get());
    }
    void TearDown() override
    {
        stall(false);
        RegisterTest::TearDown();
        threaded.reset();
    }
    void stall(bool on)
    {
        if (proxy) {
            proxy->hold(on);
        } else if (on) {
            locker = testing_support::anotherConnection(*db);
            locker->startTransaction();
        } else if (locker) {
            locker.reset();
        }
    }

    std::unique_ptr<testing_support::TcpProxy> proxy;
    std::unique_ptr<dataset::Connection> threaded, locker;
};

TEST_P(StalledDatabaseTest, TheWaitWindowShowsAfterAMomentTheWindowStaysAliveAndOtkaziEndsIt)
{
    List list;
    Search search;
    search.FindButton->click();
    runUntil([] { return !errands().loading(); });
    ASSERT_EQ(listed(), kNewestFirst);

    // Deleting an errand waits for its statement; on MariaDB a search too, for the first rows
    // of its load. (An SQLite read does not wait for another program's write lock.)
    const bool maria = db->dialect() == dataset::Dialect::MariaDB;
    const std::function<void()> deleteErrand = [&] {
        ASSERT_TRUE(errands().locate("transporterrandid", dataset::Value(4)));
        dialogs.answer(widgets::MsgResult::Yes); // the console's delete question
        list.TransportErrandDelete->execute();
    };
    const std::function<void()> find = [&] { search.FindButton->click(); };
    std::vector<std::pair<const char *, std::function<void()>>> commands = {
        {"delete", deleteErrand}};
    if (maria)
        commands.emplace_back("search", find);
    for (const auto &[name, command] : commands) {
        stall(true);
        dialogs.shown.clear();
        WaitWatch watch;
        command();
        EXPECT_GE(watch.shownAt, 480) << name << ": the window shows after half a second";
        EXPECT_LT(watch.shownAt, 1500) << name << ": and not much later";
        EXPECT_LT(watch.longestGap, 100) << name << ": the window's events went on meanwhile";
        for (const auto &shown : dialogs.shown)
            EXPECT_EQ(shown.type, widgets::MsgType::Confirmation) << name << ": " << shown.text;
        stall(false);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 5) << name << ": nothing done";
    }

    // The database answers again: the next command runs (on MariaDB over a new connection).
    dialogs.shown.clear();
    search.FindButton->click();
    runUntil([] { return !errands().loading(); });
    EXPECT_EQ(listed(), kNewestFirst);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    deleteErrand();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, StalledDatabaseTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

} // namespace
} // namespace register_tests
