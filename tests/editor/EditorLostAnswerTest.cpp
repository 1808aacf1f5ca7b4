// A write whose answer was lost: its commit reached the database and was done there, and the
// workstation never learned it. On MariaDB and the Galera cluster the editor's connection goes
// through a proxy that lets the commit through and drops the server's answer; SQLite cannot lose
// an answer, so there the connection makes the commit and then reports the connection lost, as
// the layer reports one that went away. Through the real editor: the user reads that the database
// did not answer, the input stays, and the next try finds what the lost answer stored instead of
// storing it again.

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QLineEdit>

#include "EditorTestSupport.h"
#include "data/TransportDMUnit.h"
#include "dataset/DateTime.h"
#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "support/TcpProxy.h"

namespace editor_tests {
namespace {

using dataset::DataSetState;
using dataset::EngineCause;
using testing_support::InterposedConnection;
using testing_support::Servers;
using widgets::MsgResult;
using widgets::MsgType;

// The editor's connection waits this long for an answer (--mariadb-timeout).
constexpr unsigned kTimeoutSeconds = 1;
// The user is told within the timeout; the slack is for the making of the fault.
constexpr std::chrono::milliseconds kTold(kTimeoutSeconds * 1000 + 3000);

enum class Target { SQLite, MariaDB, Galera };

const char *nameOf(Target target)
{
    switch (target) {
    case Target::SQLite: return "SQLite";
    case Target::MariaDB: return "MariaDB";
    case Target::Galera: return "Galera";
    }
    return "?";
}

void PrintTo(Target target, std::ostream *os) { *os << nameOf(target); }

// On SQLite: the commit is made, then reported as lost with the connection.
class AnswerLosingConnection final : public InterposedConnection {
public:
    using InterposedConnection::InterposedConnection;
    void commit() override
    {
        InterposedConnection::commit();
        if (std::exchange(loseAnswer, false))
            throw dataset::DatabaseError(dataset::ErrorCategory::Connection,
                                         dataset::engineCauseMessage(EngineCause::LostConnection));
    }
    bool loseAnswer = false;
};

// What one click made the user read first (empty: nothing), and how long it took.
struct Told {
    std::string text;
    MsgType type = MsgType::Information;
    std::chrono::milliseconds took{};
};

class LostAnswerTest : public EditorFixture, public ::testing::WithParamInterface<Target> {
protected:
    void SetUp() override
    {
        if (GetParam() == Target::SQLite) {
            ASSERT_TRUE(setUpDatabase(dataset::Dialect::SQLite));
        } else {
            servers = testing_support::ServerDatabase::fresh(
                GetParam() == Target::Galera ? Servers::Galera : Servers::MariaDB);
            if (!servers) {
                ASSERT_FALSE(HasFailure()) << "the servers must be there";
                GTEST_SKIP() << "the servers of this case are not configured";
            }
            if (servers->node(0).host != "127.0.0.1" || !servers->node(0).socket.empty())
                GTEST_SKIP() << "the proxy stands in for a server on this machine only";
            ASSERT_TRUE(setUpDatabase(servers->connect(0)));
        }
        testing_support::executeScript(*db, R"(
INSERT INTO warehouse (warehouseid, name, status) VALUES (1, 'Centralni', 'primary');
INSERT INTO currency (code, name, status) VALUES ('RSD', 'Dinar', 'primary');
)");
        console->document().numbers = {"R-2024-0001", "R-2024-0002"};
        if (GetParam() == Target::SQLite) {
            auto own =
                std::make_unique<AnswerLosingConnection>(testing_support::anotherConnection(*db));
            sqliteWriter = own.get();
            writer = std::move(own);
        } else {
            dataset::MariaDbSettings settings = servers->node(0);
            proxy = std::make_unique<testing_support::TcpProxy>(settings.port);
            settings.port = proxy->port();
            settings.timeoutSeconds = kTimeoutSeconds;
            writer =
                std::make_unique<InterposedConnection>(dataset::createMariaDbConnection(settings));
            writer->open();
        }
        console->security().connection = writer.get();
        transport::TransportDM->SetZConnection(writer.get());
    }

    void TearDown() override
    {
        if (writer)
            writer->beforeStatement = nullptr;
        EditorFixture::TearDown();
        writer.reset();
        db.reset();
    }

    // The answer to the next commit is lost; the commit itself is done.
    void loseNextAnswer()
    {
        if (sqliteWriter) {
            sqliteWriter->loseAnswer = true;
            ++lost;
            return;
        }
        bool armed = true;
        writer->beforeStatement = [this, armed](std::string_view statement) mutable {
            if (armed && statement == "COMMIT") {
                armed = false;
                proxy->mute(true);
                ++lost;
            }
        };
    }

    // The network carries the server's answers again.
    void answersCome()
    {
        if (proxy)
            proxy->mute(false);
    }

    EngineCause cause() const
    {
        return GetParam() == Target::SQLite ? EngineCause::LostConnection : EngineCause::Timeout;
    }

    template <class Press>
    Told told(Press &&press)
    {
        const std::size_t before = dialogs.shown.size();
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

    std::unique_ptr<testing_support::ServerDatabase> servers;
    std::unique_ptr<testing_support::TcpProxy> proxy;
    std::unique_ptr<InterposedConnection> writer;
    AnswerLosingConnection *sqliteWriter = nullptr;
    int lost = 0;
};

// A new errand with two route items, stored under the number after its proposal, which another
// workstation took meanwhile. The answer to its commit is lost; the next Apply finds the errand
// stored and goes on from it: one errand, with both its items, under the number it was stored
// under, which the user is told, and with what the user typed after the failure; a product
// added afterwards belongs to it.
TEST_P(LostAnswerTest, ANewErrandIsStoredOnceAndTheEditorGoesOnFromIt)
{
    appendErrand();
    const std::string relation = "'Kragujevac - Temišvar'";
    runEditor([&](Form &form) {
        fillRequired();
        control<QLineEdit>(form, "TransportRelationDBE")->selectAll();
        typeInto(form, "TransportRelationDBE", QStringLiteral("Kragujevac - Temišvar"));
        addItem(form, 900, "Kragujevac");
        addItem(form, 1020, "Temišvar");
        const std::string proposal = errands().fieldByName("number").asString();
        db->execute(
            "INSERT INTO transporterrand (number, transporterranddate, status) "
            "VALUES (?, ?, 'a')",
            std::vector<dataset::Value>{dataset::Value(proposal),
                                        dataset::Value(dataset::toIsoDate(dataset::today()))});

        loseNextAnswer();
        dialogs.answer(MsgResult::OK);
        const Told first = told([&] { click(form, "ApplyButton"); });
        ASSERT_EQ(lost, 1) << "the answer was lost";
        EXPECT_EQ(first.type, MsgType::Error);
        EXPECT_NE(first.text.find(dataset::engineCauseMessage(cause())), std::string::npos)
            << first.text;
        EXPECT_LT(first.took, kTold);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(errands().state(), DataSetState::Insert) << "the input stays";
        EXPECT_EQ(control<QLineEdit>(form, "TransportRelationDBE")->text(),
                  QStringLiteral("Kragujevac - Temišvar"));
        EXPECT_TRUE(items().updatesPending());
        EXPECT_EQ(items().recordCount(), 2);
        const std::string where = " FROM transporterrand WHERE transportrelation = " + relation;
        ASSERT_EQ(scalar("SELECT COUNT(*)" + where), 1) << "the commit was done";
        const long long id = scalar("SELECT transporterrandid" + where);
        const std::string number = stored("SELECT number" + where);
        EXPECT_NE(number, proposal);

        typeInto(form, "CommentDBE", QStringLiteral("Hitno"));
        answersCome();
        dialogs.answer(MsgResult::OK);
        const Told again = told([&] { click(form, "ApplyButton"); });
        EXPECT_EQ(again.type, MsgType::Information);
        EXPECT_EQ(again.text, "Broj \"" + proposal +
                                  "\" je u međuvremenu dobio drugi putni nalog; ovaj putni nalog "
                                  "je sačuvan pod brojem \"" +
                                  number + "\".");
        EXPECT_EQ(scalar("SELECT COUNT(*)" + where), 1) << "stored once";
        EXPECT_EQ(stored("SELECT comment" + where), "Hitno") << "what was typed since is written";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 4);
        EXPECT_EQ(errands().state(), DataSetState::Browse);
        EXPECT_EQ(errands().fieldByName("transporterrandid").asLargeInt(), id);
        EXPECT_EQ(control<QLineEdit>(form, "NumberDBE")->text().toStdString(), number);
        EXPECT_FALSE(items().updatesPending());
        EXPECT_EQ(items().recordCount(), 2);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem WHERE transporterrandid = " +
                         std::to_string(id)),
                  2);

        addProduct(form, *console, {3, "Šljunak", 4.25});
        click(form, "ApplyButton");
        click(form, "OKButton");
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterrand"), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM transporterranditem"), 3);
    EXPECT_EQ(stored("SELECT te.number FROM transporterrandproduct AS p JOIN transporterrand AS "
                     "te ON te.transporterrandid = p.transporterrandid WHERE p.productid = 3"),
              stored("SELECT number FROM transporterrand WHERE transportrelation = " + relation));
    EXPECT_EQ(dialogs.unexpected, 0);
}

// The copy into an invoice whose answer was lost: the next copy names the invoice made and asks
// before it makes another; No makes none.
TEST_P(LostAnswerTest, AnInvoiceCopyIsNotMadeAgainUnasked)
{
    openErrand(kSavedErrand);
    runEditor([&](Form &form) {
        loseNextAnswer();
        dialogs.answer(MsgResult::OK);
        const Told first = told([&] { click(form, "CopyButton"); });
        ASSERT_EQ(lost, 1) << "the answer was lost";
        EXPECT_EQ(first.type, MsgType::Error);
        EXPECT_NE(first.text.find(dataset::engineCauseMessage(cause())), std::string::npos)
            << first.text;
        EXPECT_LT(first.took, kTold);
        ASSERT_EQ(scalar("SELECT COUNT(*) FROM document"), 1) << "the commit was done";

        answersCome();
        dialogs.answer(MsgResult::No);
        const Told again = told([&] { click(form, "CopyButton"); });
        EXPECT_EQ(again.type, MsgType::Confirmation);
        EXPECT_EQ(again.text, "Od ovog putnog naloga je već napravljen račun R-2024-0001.\n\nDa li "
                              "da se napravi još jedan račun?");
        click(form, "OKButton");
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM document"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM documentitem"), 2);
    EXPECT_EQ(dialogs.unexpected, 0);
}

std::string targetName(const ::testing::TestParamInfo<Target> &param)
{
    return nameOf(param.param);
}

INSTANTIATE_TEST_SUITE_P(Idempotent, LostAnswerTest,
                         ::testing::Values(Target::SQLite, Target::MariaDB, Target::Galera),
                         targetName);

} // namespace
} // namespace editor_tests
