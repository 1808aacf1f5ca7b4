// The security module: the connection it owns, the signed-in user and the lookup by id.

#include <filesystem>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dataset/Error.h"
#include "dataset/Sqlite.h"
#include "dataset/Statement.h"
#include "schema/ConsoleSchema.h"
#include "schema/DemoData.h"
#include "security/SecurityModule.h"
#include "support/TestDatabases.h"

using korvel::IRef;
using korvel::TUserDesc;
using korvel::console::TSecurityModule;

namespace {

class SecurityModuleTest : public ::testing::TestWithParam<dataset::Dialect> {
protected:
    void SetUp() override
    {
        demo_ = testing_support::freshDatabase(GetParam());
        if (!demo_)
            GTEST_SKIP() << "no MariaDB server configured";
        korvel::createConsoleSchema(*demo_);
        korvel::installDemoData(*demo_);
    }
    // A security module on its own connection to the demo database, signing in as `name`.
    IRef<TSecurityModule> security(const std::string &name)
    {
        return IRef<TSecurityModule>(
            new TSecurityModule(testing_support::anotherConnection(*demo_), name));
    }
    std::int32_t idOf(const char *username)
    {
        dataset::Statement s(*demo_, "SELECT userid FROM user WHERE username = :u");
        s.bind("u", username);
        s.open();
        return static_cast<std::int32_t>(s.value(0).asInt());
    }

    std::unique_ptr<dataset::Connection> demo_;
};

TEST_P(SecurityModuleTest, SignedInUserIsTheNamedOneElseTheFirst)
{
    struct Case {
        const char *signIn;
        const char *firstName;
        const char *lastName;
    };
    const Case cases[] = {
        {"dispecer", "Milan", "Šarić"},
        {"ana", "Ana", "Kovačević"},
        {"nobody-here", "Marko", "Petrović"}, // no such user: the first one
    };
    for (const Case &c : cases) {
        auto module = security(c.signIn);
        TUserDesc user;
        user.UserID = 9999;
        ASSERT_TRUE(module->FindUser(user, false)) << c.signIn;
        EXPECT_EQ(user.FirstName, c.firstName) << c.signIn;
        EXPECT_EQ(user.LastName, c.lastName) << c.signIn;
        EXPECT_EQ(user.UserID,
                  idOf(std::string(c.signIn) == "nobody-here" ? "admin" : c.signIn));
    }
}

TEST_P(SecurityModuleTest, FindUserByIdFillsThatUserOrRefuses)
{
    auto module = security("admin");
    TUserDesc user;
    user.UserID = idOf("demo");
    ASSERT_TRUE(module->FindUser(user, true));
    EXPECT_EQ(user.FirstName, "Jelena");
    EXPECT_EQ(user.LastName, "Đorđević");

    TUserDesc missing;
    missing.UserID = 987654;
    missing.FirstName = "untouched";
    EXPECT_FALSE(module->FindUser(missing, true));
    EXPECT_EQ(missing.FirstName, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Engines, SecurityModuleTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

TEST(SecurityModuleSqliteTest, ConnectOpensLazilyAndInstallsTheDemoOnANewFile)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("new/korvel.db")).toStdString();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    IRef<TSecurityModule> security(
        new TSecurityModule(dataset::createSqliteConnection(path), "demo"));
    EXPECT_FALSE(security->GetConnection()->connected());
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(security->Connect());
    EXPECT_TRUE(korvel::hasConsoleSchema(*security->GetConnection()));
    TUserDesc user;
    ASSERT_TRUE(security->FindUser(user, false));
    EXPECT_EQ(user.LastName, "Đorđević");

    // Closed later: the next Connect opens the same connection again, the data kept.
    security->GetConnection()->close();
    ASSERT_TRUE(security->Connect());
    dataset::Statement count(*security->GetConnection(), "SELECT COUNT(*) FROM user");
    count.open();
    EXPECT_EQ(count.value(0).asInt(), 4);
}

} // namespace

namespace {

TEST(SecurityModuleSqliteTest, AFileOfAnOlderConsoleGetsTheTablesItLacksAndKeepsItsData)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("old.db")).toStdString();
    {
        auto old = dataset::createSqliteConnection(path);
        old->open();
        korvel::createConsoleSchema(*old);
        old->execute("DROP TABLE documentcounter");
        old->execute("INSERT INTO user (userid, username, firstname, lastname) VALUES (1, 'demo', 'Ana', 'Ilić')");
        old->close();
    }
    IRef<TSecurityModule> security(
        new TSecurityModule(dataset::createSqliteConnection(path), "demo"));
    ASSERT_TRUE(security->Connect());
    EXPECT_TRUE(korvel::hasConsoleSchema(*security->GetConnection()));
    dataset::Statement users(*security->GetConnection(), "SELECT COUNT(*) FROM user");
    users.open();
    EXPECT_EQ(users.value(0).asInt(), 1); // no demo data over the user's own
}

} // namespace
