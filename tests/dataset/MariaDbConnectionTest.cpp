// The MariaDB connection towards the server: TLS when offered and required off this machine,
// verified against the CA file; a server that stops answering (a proxy that holds its bytes)
// ends a statement after the timeout, and the next statement connects again, with nothing of a
// broken transaction written.

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "dataset/Query.h"
#include "dataset/Statement.h"
#include "support/TcpProxy.h"
#include "support/TestDatabases.h"

namespace {

using dataset::DatabaseError;
using dataset::EngineCause;
using dataset::ErrorCategory;
using dataset::MariaDbSettings;

using testing_support::errorOf;

// Column 1 of SHOW STATUS is the value beside the variable's name. An unencrypted session reports
// an empty cipher, and a result without a row gives an empty string too, so an empty answer means
// no TLS to the tests that call this.
std::string sessionCipher(dataset::Connection &c)
{
    auto row = c.query("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    return row->next() ? std::string(row->getText(1)) : std::string();
}

TEST(MariaDbLoopback, OnlyLiteralAddressesAndLocalhostAreThisMachine)
{
    for (const char *host :
         {"localhost", "127.0.0.1", "127.1.2.3", "127.255.255.254", "::1", "0:0:0:0:0:0:0:1"})
        EXPECT_TRUE(dataset::isLoopbackHost(host)) << host;
    // Names that merely look like loopback may resolve to any machine.
    for (const char *host :
         {"", "10.0.0.5", "db.firma.rs", "localhost.firma.rs", "128.0.0.1", "::2", "1270.0.0.1",
          "127example.rs", "127.x.firma.example", "127.0.0.1.firma.rs", "127.1", "127.0.0.1.",
          "LOCALHOST", "localhost.", "[::1]", "::ffff:10.0.0.5", "126.255.255.255"})
        EXPECT_FALSE(dataset::isLoopbackHost(host)) << host;
    EXPECT_FALSE(dataset::isLoopbackHost(std::string_view("127.0.0.1\0.firma.rs", 19)));
}

TEST(MariaDbTls, UsedWhenOfferedAndVerifiedWhenRequired)
{
    const auto server = testing_support::testMariaDbSettings();
    if (!server)
        GTEST_SKIP() << "no MariaDB server configured";
    // The cases below copy this path. Were it empty, the first case would have the same settings
    // as the second, and nothing would be checked against a CA file.
    ASSERT_FALSE(server->sslCa.empty()) << "the test server has a certificate of its own";
    // getenv answers null when the variable is not set; the table below then falls back to the
    // account name "korvel_tls".
    const char *tlsUser = std::getenv("KORVEL_TEST_MARIADB_TLS_USER");
    struct Case {
        const char *name;
        std::string user;
        bool require;
        std::string ca;
        const char *refusal; // part of the message; null when the connection must work
    };
    // Four cases must connect and two must be refused. The refused ones have the same settings as
    // "required and verified" except for the CA path, so the CA file alone decides between success
    // and refusal.
    const Case cases[] = {
        {"offered, checked against the CA file", server->user, false, server->sslCa, nullptr},
        {"offered, no CA file on loopback", server->user, false, "", nullptr},
        {"an account that requires TLS", tlsUser ? tlsUser : "korvel_tls", false, "", nullptr},
        {"required and verified", server->user, true, server->sslCa, nullptr},
        {"required, certificate of another authority", server->user, true, KORVEL_UNRELATED_CA,
         "Šifrovana veza (TLS) nije uspostavljena"},
        {"required, CA file missing", server->user, true, "/nonexistent/ca.pem",
         "Šifrovana veza (TLS) nije uspostavljena"},
    };
    for (const Case &c : cases) {
        // Each case changes its own copy of the settings, so nothing set for one case carries over
        // into the next.
        MariaDbSettings s = *server;
        s.user = c.user;
        s.requireTls = c.require;
        s.sslCa = c.ca;
        // Creating the connection stays outside errorOf: the refusal is expected from open(), and
        // an error thrown here would fail the test instead of passing for a refusal.
        auto connection = dataset::createMariaDbConnection(s);
        const auto e = errorOf([&] { connection->open(); });
        if (c.refusal) {
            ASSERT_TRUE(e) << c.name;
            EXPECT_EQ(e->category(), ErrorCategory::Connection) << c.name;
            EXPECT_NE(e->message().find(c.refusal), std::string::npos)
                << c.name << ": " << e->what();
            // The user's message and the technical details are kept apart: the message holds the
            // fixed Serbian sentence, and the details must still say something about the cause.
            EXPECT_FALSE(e->details().empty()) << c.name;
            EXPECT_FALSE(connection->connected());
            // A refused connection has no session whose cipher could be asked for, so the case
            // ends here.
            continue;
        }
        ASSERT_FALSE(e) << c.name << ": " << e->what();
        // A cipher is expected also where requireTls is false: TLS that is offered must be used,
        // not merely be possible.
        EXPECT_FALSE(sessionCipher(*connection).empty()) << c.name;
    }
}

// Runs `probe` in a child process in which `names` resolve to 127.0.0.1 through a hosts file
// of the test's own (bound over /etc/hosts in a mount namespace of the child's); answers what
// the probe answered, or nullopt when the child could not make the namespace (it needs root).
std::optional<std::string> withHostsFile(const std::vector<std::string> &names,
                                         const std::function<std::string()> &probe)
{
    // The pipe carries the probe's text back. After fork the child works on its own copy of
    // memory, so nothing it stores in captured variables, nor a failed expectation in it, would
    // reach the parent.
    int answer[2];
    if (::pipe(answer) != 0)
        return std::nullopt;
    // The mount namespace is changed in a child so that the test process and the rest of the
    // machine keep their own /etc/hosts.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(answer[0]);
        // mkstemp writes the final name over the XXXXXX in place, so it needs a writable buffer.
        // `hosts` points into `path`, which must therefore stay alive and unchanged until the
        // unlink.
        std::string path = (std::filesystem::temp_directory_path() / "hosts-XXXXXX").string();
        char *hosts = path.data();
        const int fd = ::mkstemp(hosts);
        std::string lines = "127.0.0.1 localhost";
        for (const std::string &name : names)
            lines += " " + name;
        lines += "\n";
        // The order matters and the first failure stops the chain. The file is filled before it is
        // bound, the namespace is split off before anything is mounted, and "/" is made private
        // recursively first, since a shared mount would pass the bind on to the parent's
        // namespace.
        const bool made =
            fd >= 0 &&
            ::write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size()) &&
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount(hosts, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
        // Without the namespace the probe does not run, because the names would go to the real
        // resolver. Exit code 3 then tells the parent that there is no answer. _exit leaves
        // without running the exit handlers and stream flushes inherited from the test process.
        const std::string said = made ? probe() : std::string();
        ::unlink(hosts);
        if (!said.empty())
            (void)!::write(answer[1], said.data(), said.size());
        ::_exit(made ? 0 : 3);
    }
    ::close(answer[1]);
    std::string said;
    char buffer[4096];
    // The pipe is read to its end before waitpid: a child with more text than the pipe holds would
    // block in write while the parent waited for it. The end is seen because the parent has closed
    // its own writing side above.
    for (ssize_t n; pid > 0 && (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(answer[0]);
    int status = 0;
    // The failed fork is tested first, since waitpid with -1 would wait for any child. A probe
    // that ran and said nothing gives an empty string, which differs from nullopt.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    return said;
}

// A server reached by any name other than "localhost" or a literal loopback address is a
// remote one, though the name resolve to this machine: TLS is required and the certificate
// checked for that name, which the test server's (for localhost, 127.0.0.1 and ::1) is not.
TEST(MariaDbTls, RequiredAndVerifiedForANameThatResolvesToThisMachine)
{
    const auto server = testing_support::testMariaDbSettings();
    if (!server)
        GTEST_SKIP() << "no MariaDB server configured";
    // One line per attempt: the host, whether the CA file was given, and what open() said.
    const auto attempts = [&](const std::vector<std::string> &hosts) {
        // Results are gathered as text instead of being asserted here, because this lambda also
        // runs in the forked child, where a failed expectation would be lost. Each host adds two
        // lines, one for each CA choice.
        std::string said;
        for (const std::string &host : hosts)
            for (const bool withCa : {true, false}) {
                MariaDbSettings s = *server;
                s.host = host;
                // Only host and CA path are replaced; requireTls stays as the test settings have
                // it.
                s.sslCa = withCa ? server->sslCa : std::string();
                auto connection = dataset::createMariaDbConnection(s);
                const auto e = errorOf([&] { connection->open(); });
                said += host + (withCa ? " with the CA file: " : " without a CA file: ") +
                        (e ? e->message() : std::string("connected")) + "\n";
            }
        return said;
    };
    // Splits the text at its newlines and looks for the TLS refusal in each line. The count is
    // checked as well, because an empty text has no line to fail and would otherwise pass.
    const auto expectTlsRefused = [](const std::string &said, std::size_t lines) {
        std::size_t counted = 0;
        for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos;
             at = end + 1, ++counted)
            EXPECT_NE(said.substr(at, end - at).find("Šifrovana veza (TLS) nije uspostavljena"),
                      std::string::npos)
                << said.substr(at, end - at);
        EXPECT_EQ(counted, lines) << said;
    };
    // The C library reads "127.1" as 127.0.0.1 by itself, without asking a resolver.
    expectTlsRefused(attempts({"127.1"}), 2);
    // These begin like loopback addresses, yet a resolver has to answer for them. Three names with
    // two attempts each must give six lines.
    const std::vector<std::string> names = {"127.x.firma.example", "127example.rs", "1270.0.0.1"};
    const auto resolved = withHostsFile(names, [&] { return attempts(names); });
    if (!resolved)
        GTEST_SKIP() << "no mount namespace for a hosts file of the test's own (needs root)";
    expectTlsRefused(*resolved, 2 * names.size());
}

// Two connections reach the same table: `c` through the proxy that is stalled, and `scratch`
// directly, so the rows can still be counted while the proxy holds its bytes.
TEST(MariaDbTimeout, AStalledServerEndsTheStatementAndTheNextOneConnectsAgain)
{
    auto scratch = testing_support::freshDatabase(dataset::Dialect::MariaDB);
    if (!scratch)
        GTEST_SKIP() << "no MariaDB server configured";
    scratch->execute("CREATE TABLE stall (id BIGINT AUTO_INCREMENT PRIMARY KEY, note VARCHAR(10))");
    MariaDbSettings s = *testing_support::testMariaDbSettings();
    testing_support::TcpProxy proxy(s.port);
    s.port = proxy.port();
    s.timeoutSeconds = 1;
    // freshDatabase chose the database, so its name is asked from the server and put into the
    // settings; `c` then finds the table `stall` there.
    dataset::Statement name(*scratch, "SELECT DATABASE()");
    name.open();
    s.database = name.value(0).asText();
    auto c = dataset::createMariaDbConnection(s);
    c->open();

    const auto count = [&] {
        dataset::Statement st(*scratch, "SELECT COUNT(*) FROM stall");
        st.open();
        return st.value(0).asInt();
    };
    {
        dataset::Transaction t(*c);
        c->execute("INSERT INTO stall (note) VALUES ('prvi')");
        // The hold begins after the first insert succeeded, so the transaction already has one row
        // written when the second insert stalls.
        proxy.hold(true);
        // A steady clock does not jump when the system time is set. With a timeout of one second,
        // the limit of five leaves room for a slow machine and still catches a statement that
        // hangs.
        const auto started = std::chrono::steady_clock::now();
        const auto e = errorOf([&] { c->execute("INSERT INTO stall (note) VALUES ('drugi')"); });
        const auto waited = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(e);
        EXPECT_LT(waited, std::chrono::seconds(5));
        EXPECT_EQ(e->category(), ErrorCategory::Connection);
        EXPECT_NE(e->message().find(dataset::engineCauseMessage(EngineCause::Timeout)),
                  std::string::npos)
            << e->what();
        EXPECT_FALSE(c->connected());
        // The proxy lets bytes through again before the commit, so the commit has to fail because
        // the transaction is broken and not because the server is silent.
        proxy.hold(false);
        EXPECT_TRUE(errorOf([&] { t.commit(); })) << "a broken transaction never commits";
    }
    // The next statement connects again; the server dropped the broken transaction whole.
    c->execute("INSERT INTO stall (note) VALUES ('treći')");
    EXPECT_TRUE(c->connected());
    // Waits up to 100 times 20 ms, about two seconds, for the count to settle. The one row left is
    // "treći"; neither "prvi" nor "drugi" may be there.
    for (int i = 0; i < 100 && count() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(count(), 1);
}

TEST(MariaDbReconnect, AServerStillAwayIsTriedAgainAtEveryStatementUntilItIsBack)
{
    auto scratch = testing_support::freshDatabase(dataset::Dialect::MariaDB);
    if (!scratch)
        GTEST_SKIP() << "no MariaDB server configured";
    scratch->execute("CREATE TABLE back (id BIGINT AUTO_INCREMENT PRIMARY KEY)");
    MariaDbSettings s = *testing_support::mariaDbSettingsOf(*scratch);
    testing_support::TcpProxy proxy(s.port);
    s.port = proxy.port();
    auto c = dataset::createMariaDbConnection(s);
    c->open();

    // The cut comes after a successful open, so the first insert finds a connection that was in
    // use. It must report the connection as lost, while the later attempts must say that none
    // could be established.
    proxy.cut(true);
    const auto lost = errorOf([&] { c->execute("INSERT INTO back () VALUES ()"); });
    ASSERT_TRUE(lost);
    EXPECT_NE(lost->message().find(dataset::engineCauseMessage(EngineCause::LostConnection)),
              std::string::npos)
        << lost->what();
    // Two rounds show that one failed attempt to connect does not end the attempts: the second
    // statement tries again and is refused in the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto refused = errorOf([&] { c->execute("INSERT INTO back () VALUES ()"); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->category(), ErrorCategory::Connection);
        EXPECT_NE(refused->message().find("nije uspostavljena"), std::string::npos)
            << refused->what();
        EXPECT_FALSE(c->connected());
    }
    proxy.cut(false);
    c->execute("INSERT INTO back () VALUES ()");
    EXPECT_TRUE(c->connected());
    // Counted over the direct connection. One row means that none of the three failed inserts was
    // stored or sent again later.
    dataset::Statement rows(*scratch, "SELECT COUNT(*) FROM back");
    rows.open();
    EXPECT_EQ(rows.value(0).asInt(), 1);
}

TEST(MariaDbReconnect, AConnectionLostWhileRowsStreamInSaysSoAndTheNextQueryConnectsAgain)
{
    auto scratch = testing_support::freshDatabase(dataset::Dialect::MariaDB);
    if (!scratch)
        GTEST_SKIP() << "no MariaDB server configured";
    // `scratch` is busy delivering its rows, so the look into the process list and the KILL need a
    // connection of their own.
    auto admin = testing_support::anotherConnection(*scratch);
    // Rows larger than the server's send buffer, each a little late: every one travels alone.
    // Without values the rows come by the text protocol, with one by a prepared statement's.
    const char *four =
        " FROM (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) AS four";
    const std::vector<dataset::Value> x{dataset::Value("x")};
    struct Case {
        const char *name;
        std::string sql;
        std::vector<dataset::Value> args;
    };
    const Case cases[] = {
        {"text protocol", std::string("SELECT REPEAT('x', 40000), SLEEP(0.2)") + four, {}},
        {"prepared statement", std::string("SELECT REPEAT(?, 40000), SLEEP(0.2)") + four, x},
    };
    for (const Case &c : cases) {
        auto rows = scratch->stream(c.sql, c.args);
        // One row is taken before the kill, so the loss falls in the middle of the result and not
        // at its start. The other three rows sleep 0.2 s each, which leaves time for the kill.
        ASSERT_TRUE(rows->next()) << c.name;
        // INFO is the text of the running statement. The pattern is anchored at its start, so this
        // query, which begins with "SELECT ID", does not find itself.
        auto id = admin->query(
            "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT REPEAT%'");
        ASSERT_TRUE(id->next()) << c.name;
        admin->execute("KILL CONNECTION " + std::to_string(id->getInt(0)));
        // Rows already on their way may still arrive, so the loop reads on until the error. A loop
        // that ended quietly would mean a cut result had passed for a complete one.
        const auto e = errorOf([&] {
            while (rows->next()) {
            }
        });
        ASSERT_TRUE(e) << c.name << ": the rows stopped coming";
        EXPECT_EQ(e->category(), ErrorCategory::Connection) << c.name;
        EXPECT_NE(e->message().find(dataset::engineCauseMessage(EngineCause::LostConnection)),
                  std::string::npos)
            << c.name << ": " << e->what();
        EXPECT_FALSE(e->details().empty()) << c.name;
        EXPECT_FALSE(scratch->connected()) << c.name << ": the connection counts as lost";
        // The broken cursor is released before the same connection is used for the next statement.
        rows.reset();
        // A dataset's next open is the next statement, which connects again.
        dataset::Query next(scratch.get());
        // No fields are declared here, so the dataset makes them from the result, and "seven" can
        // be asked for by name.
        next.setSql({"SELECT 7 AS seven"});
        ASSERT_FALSE(errorOf([&] { next.open(); })) << c.name;
        EXPECT_EQ(next.fieldByName("seven").asInteger(), 7);
        EXPECT_TRUE(scratch->connected()) << c.name;
    }
}

} // namespace
