#include "support/TestHosts.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "dataset/MariaDb.h"

namespace testing_support {
namespace {

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

} // namespace

TestHosts::TestHosts(std::string directory, std::string script)
    : directory_(std::move(directory)), script_(std::move(script))
{}

std::unique_ptr<TestHosts> TestHosts::here()
{
    // The script's run sets both for the commands on the hosts.
    const std::string directory = env("KORVEL_TEST_HOSTS_DIR");
    const std::string script = env("KORVEL_TEST_HOSTS_SCRIPT");
    if (directory.empty() || script.empty()) {
        if (!env("KORVEL_REQUIRE_HOSTS").empty())
            ADD_FAILURE() << "KORVEL_REQUIRE_HOSTS is set but this does not run on the test hosts";
        return nullptr;
    }
    return std::unique_ptr<TestHosts>(new TestHosts(directory, script));
}

void TestHosts::run(const std::vector<std::string> &arguments) const
{
    // The script runs as a child of its own, without a shell between.
    std::vector<std::string> words{script_, arguments.front(), directory_};
    words.insert(words.end(), arguments.begin() + 1, arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = -1;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    EXPECT_TRUE(pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "test-hosts.sh " << arguments.front() << " failed";
}

void TestHosts::cut(const std::string &host, const std::vector<std::string> &peers) const
{
    std::vector<std::string> arguments{"cut", host};
    arguments.insert(arguments.end(), peers.begin(), peers.end());
    run(arguments);
}

void TestHosts::heal() const { run({"heal"}); }

void TestHosts::delay(const std::string &host, int ms, int jitter) const
{
    run({"delay", host, std::to_string(ms), std::to_string(jitter)});
}

void TestHosts::undelay(const std::string &host) const { run({"delay", host, "off"}); }

std::string TestHosts::otherName() const { return env("KORVEL_TEST_HOSTS_OTHER_NAME"); }

std::string TestHosts::plainServer() const { return env("KORVEL_TEST_HOSTS_PLAIN"); }

std::unique_ptr<dataset::Connection> TestHosts::besideServer(const std::string &database) const
{
    dataset::MariaDbSettings s;
    s.socket = env("KORVEL_TEST_MARIADB_SOCKET");
    s.user = "root"; // the server knows root by the Unix socket's peer, the test running as root
    s.database = database;
    auto c = dataset::createMariaDbConnection(s);
    c->open();
    return c;
}

} // namespace testing_support
