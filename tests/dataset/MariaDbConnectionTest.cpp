// The MariaDB connection towards the server: TLS when offered and required off this machine,
// verified against the CA file; a server that stops answering (a proxy that holds its bytes)
// ends a statement after the timeout, and the next statement connects again, with nothing of a
// broken transaction written.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "dataset/MariaDb.h"
#include "dataset/Statement.h"
#include "support/TestDatabases.h"

namespace {

using dataset::DatabaseError;
using dataset::EngineCause;
using dataset::ErrorCategory;
using dataset::MariaDbSettings;

using testing_support::errorOf;

std::string sessionCipher(dataset::Connection &c)
{
    auto row = c.query("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    return row->next() ? std::string(row->getText(1)) : std::string();
}

TEST(MariaDbLoopback, NamesOfThisMachine)
{
    for (const char *host : {"localhost", "127.0.0.1", "127.1.2.3", "::1"})
        EXPECT_TRUE(dataset::isLoopbackHost(host)) << host;
    for (const char *host : {"", "10.0.0.5", "db.firma.rs", "localhost.firma.rs", "128.0.0.1", "::2"})
        EXPECT_FALSE(dataset::isLoopbackHost(host)) << host;
}

TEST(MariaDbTls, UsedWhenOfferedAndVerifiedWhenRequired)
{
    const auto server = testing_support::testMariaDbSettings();
    if (!server)
        GTEST_SKIP() << "no MariaDB server configured";
    ASSERT_FALSE(server->sslCa.empty()) << "the test server has a certificate of its own";
    const char *tlsUser = std::getenv("KORVEL_TEST_MARIADB_TLS_USER");
    struct Case {
        const char *name;
        std::string user;
        bool require;
        std::string ca;
        const char *refusal; // part of the message; null when the connection must work
    };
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
        MariaDbSettings s = *server;
        s.user = c.user;
        s.requireTls = c.require;
        s.sslCa = c.ca;
        auto connection = dataset::createMariaDbConnection(s);
        const auto e = errorOf([&] { connection->open(); });
        if (c.refusal) {
            ASSERT_TRUE(e) << c.name;
            EXPECT_EQ(e->category(), ErrorCategory::Connection) << c.name;
            EXPECT_NE(e->message().find(c.refusal), std::string::npos) << c.name << ": " << e->what();
            EXPECT_FALSE(e->details().empty()) << c.name;
            EXPECT_FALSE(connection->connected());
            continue;
        }
        ASSERT_FALSE(e) << c.name << ": " << e->what();
        EXPECT_FALSE(sessionCipher(*connection).empty()) << c.name;
    }
}

// Forwards TCP between its clients and a server; while held it stops forwarding and the server
// seems to stand still, as one stopped by SIGSTOP.
class HoldingProxy {
public:
    explicit HoldingProxy(unsigned serverPort) : serverPort_(serverPort)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("proxy: no loopback port");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~HoldingProxy()
    {
        stop_ = true;
        thread_.join();
        for (const Pair &p : pairs_) {
            ::close(p.client);
            ::close(p.server);
        }
        ::close(listener_);
    }
    unsigned port() const { return port_; }
    void hold(bool held) { held_ = held; }

private:
    struct Pair {
        int client, server;
    };

    int connectToServer() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Moves what one side sent to the other; false when the side closed.
    static bool forward(int from, int to)
    {
        char buffer[16384];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t w = ::write(to, buffer + sent, static_cast<std::size_t>(n - sent));
            if (w <= 0)
                return false;
            sent += w;
        }
        return true;
    }

    void run()
    {
        while (!stop_) {
            if (held_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const Pair &p : pairs_) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0 || held_)
                continue;
            const std::size_t polled = pairs_.size();
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(listener_, nullptr, nullptr);
                const int server = connectToServer();
                if (client >= 0 && server >= 0)
                    pairs_.push_back({client, server});
                else {
                    ::close(client);
                    ::close(server);
                }
            }
            std::vector<Pair> open;
            for (std::size_t i = 0; i < polled; ++i) {
                const pollfd &c = fds[1 + 2 * i], &s = fds[2 + 2 * i];
                const bool alive = (!(c.revents & (POLLIN | POLLHUP | POLLERR)) ||
                                    forward(pairs_[i].client, pairs_[i].server)) &&
                                   (!(s.revents & (POLLIN | POLLHUP | POLLERR)) ||
                                    forward(pairs_[i].server, pairs_[i].client));
                if (alive) {
                    open.push_back(pairs_[i]);
                } else {
                    ::close(pairs_[i].client);
                    ::close(pairs_[i].server);
                }
            }
            // A connection accepted above has no entry in fds yet and is kept as it is.
            open.insert(open.end(), pairs_.begin() + static_cast<std::ptrdiff_t>(polled), pairs_.end());
            pairs_ = std::move(open);
        }
    }

    unsigned serverPort_;
    unsigned port_ = 0;
    int listener_ = -1;
    std::vector<Pair> pairs_;
    std::atomic<bool> held_{false}, stop_{false};
    std::thread thread_;
};

TEST(MariaDbTimeout, AStalledServerEndsTheStatementAndTheNextOneConnectsAgain)
{
    auto scratch = testing_support::freshDatabase(dataset::Dialect::MariaDB);
    if (!scratch)
        GTEST_SKIP() << "no MariaDB server configured";
    scratch->execute("CREATE TABLE stall (id BIGINT AUTO_INCREMENT PRIMARY KEY, note VARCHAR(10))");
    MariaDbSettings s = *testing_support::testMariaDbSettings();
    HoldingProxy proxy(s.port);
    s.port = proxy.port();
    s.timeoutSeconds = 1;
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
        proxy.hold(true);
        const auto started = std::chrono::steady_clock::now();
        const auto e = errorOf([&] { c->execute("INSERT INTO stall (note) VALUES ('drugi')"); });
        const auto waited = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(e);
        EXPECT_LT(waited, std::chrono::seconds(5));
        EXPECT_EQ(e->category(), ErrorCategory::Connection);
        EXPECT_NE(e->message().find(dataset::engineCauseMessage(EngineCause::Timeout)), std::string::npos)
            << e->what();
        EXPECT_FALSE(c->connected());
        proxy.hold(false);
        EXPECT_TRUE(errorOf([&] { t.commit(); })) << "a broken transaction never commits";
    }
    // The next statement connects again; the server dropped the broken transaction whole.
    c->execute("INSERT INTO stall (note) VALUES ('treći')");
    EXPECT_TRUE(c->connected());
    for (int i = 0; i < 100 && count() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(count(), 1);
}

} // namespace
