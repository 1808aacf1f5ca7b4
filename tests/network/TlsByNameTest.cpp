// TLS by name between test hosts: the console, started with a server on another host, connects
// by the server's name and verifies its certificate, which the run's own authority issued for
// that name. A name or address the certificate does not hold, an authority that did not sign it
// and a server that offers no TLS are each refused with their own message, and nothing connects.

#include <netdb.h>
#include <sys/socket.h>

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/ConsoleSettings.h"
#include "dataset/Error.h"
#include "support/TestDatabases.h"
#include "support/TestHosts.h"

namespace {

using dataset::ErrorCategory;

// The address that a name resolves to here, as text.
std::string addressOf(const std::string &name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0)
        return {};
    char text[NI_MAXHOST];
    const bool ok = ::getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0,
                                  NI_NUMERICHOST) == 0;
    ::freeaddrinfo(found);
    return ok ? text : "";
}

TEST(TlsByName, TheConsoleVerifiesTheServerByItsNameAndRefusesEveryOtherServer)
{
    const auto hosts = testing_support::TestHosts::here();
    if (!hosts)
        GTEST_SKIP() << "not on the test hosts (scripts/test-hosts.sh)";
    const auto scratch = testing_support::freshDatabase(dataset::Dialect::MariaDB);
    ASSERT_TRUE(scratch);
    const dataset::MariaDbSettings server = *testing_support::mariaDbSettingsOf(*scratch);
    const std::string passwordFile = std::getenv("KORVEL_TEST_MARIADB_PASSWORD_FILE");
    const std::string address = addressOf(server.host);
    ASSERT_FALSE(address.empty()) << server.host << " resolves through the hosts' file";

    struct Case {
        const char *name;
        std::string host;
        std::string ca;
        std::string refusal; // part of the message; empty when the connection must work
    };
    const Case cases[] = {
        {"by its name, against the authority that issued its certificate", server.host,
         server.sslCa, ""},
        {"by another name of its address", hosts->otherName(), server.sslCa,
         "sertifikat servera nije izdat za ime \"" + hosts->otherName() + "\""},
        {"by its address", address, server.sslCa,
         "sertifikat servera nije izdat za ime \"" + address + "\""},
        {"against another authority", server.host, KORVEL_UNRELATED_CA,
         "sertifikat servera nije potpisao izdavalac iz --mariadb-ssl-ca (" +
             std::string(KORVEL_UNRELATED_CA) + ")"},
        {"against the system's authorities", server.host, "",
         "sertifikat servera nije potpisao nijedan izdavalac kome ovaj računar veruje"},
        {"a server without TLS", hosts->plainServer(), server.sslCa,
         "server ne nudi šifrovanu vezu, a za ovu vezu ona je obavezna"},
    };
    QTemporaryDir folder;
    QSettings stored(folder.filePath(QStringLiteral("korvel-console.ini")), QSettings::IniFormat);
    for (const Case &c : cases) {
        QStringList arguments{
            QStringLiteral("--mariadb-host"),     QString::fromStdString(c.host),
            QStringLiteral("--mariadb-port"),     QString::number(server.port),
            QStringLiteral("--mariadb-database"), QString::fromStdString(server.database),
            QStringLiteral("--mariadb-user"),     QString::fromStdString(server.user),
            QStringLiteral("--password-file"),    QString::fromStdString(passwordFile)};
        if (!c.ca.empty())
            arguments << QStringLiteral("--mariadb-ssl-ca") << QString::fromStdString(c.ca);
        const auto settings = korvel::console::ParseConsoleSettings(arguments, stored, "");
        auto connection = korvel::console::CreateConnection(settings);
        const auto e = testing_support::errorOf([&] { connection->open(); });
        if (c.refusal.empty()) {
            ASSERT_FALSE(e) << c.name << ": " << e->what();
            auto cipher = connection->query("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
            ASSERT_TRUE(cipher->next());
            EXPECT_FALSE(cipher->getText(1).empty()) << c.name << ": the session is encrypted";
            continue;
        }
        ASSERT_TRUE(e) << c.name << ": connected";
        EXPECT_EQ(e->category(), ErrorCategory::Connection) << c.name;
        EXPECT_NE(e->message().find("Šifrovana veza (TLS) nije uspostavljena: " + c.refusal),
                  std::string::npos)
            << c.name << ": " << e->message();
        EXPECT_NE(e->message().find(c.host), std::string::npos) << "names the server it tried";
        EXPECT_FALSE(connection->connected()) << c.name;
    }
}

} // namespace
