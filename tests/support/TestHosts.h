#pragma once
// The test hosts that scripts/test-hosts.sh makes, as the suites that need them see them. The
// test command runs those suites on the workstations' host (ws), where the servers of the test
// environment are the hosts' servers, reached by name (KORVEL_TEST_MARIADB_*, KORVEL_TEST_GALERA_*
// point there); a suite breaks and mends the network between the hosts through the script.

#include <memory>
#include <string>
#include <vector>

#include "dataset/Connection.h"

namespace testing_support {

class TestHosts {
public:
    // The hosts this process runs among; null when it does not run on the workstations' host.
    // Null fails the case when KORVEL_REQUIRE_HOSTS says that it must run there.
    static std::unique_ptr<TestHosts> here();

    // Drops all traffic between the host and the peers (none named: every other host).
    void cut(const std::string &host, const std::vector<std::string> &peers = {}) const;
    // Lifts every cut.
    void heal() const;
    // Delays the host's link each way by ms, give or take jitter ms; undelay takes it away.
    void delay(const std::string &host, int ms, int jitter) const;
    void undelay(const std::string &host) const;

    // The other name of the TLS server's address, which its certificate does not hold.
    std::string otherName() const;
    // A MariaDB server on a host of its own that offers no TLS.
    std::string plainServer() const;
    // A connection as root to the database on the TLS server over the server's Unix socket,
    // which no fault of the network touches: what the server holds, whatever the network does.
    std::unique_ptr<dataset::Connection> besideServer(const std::string &database) const;

private:
    explicit TestHosts(std::string directory, std::string script);
    // Runs the script's command on this run's hosts; a failure fails the case.
    void run(const std::vector<std::string> &arguments) const;

    std::string directory_, script_;
};

} // namespace testing_support
