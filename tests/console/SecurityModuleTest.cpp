// The security module: the connection it owns, the signed-in user and the lookup by id.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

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

// A console from before schema versions had no save token for its errands either; on SQLite,
// whose steps run once, the file is made without it.
void DropSaveToken(dataset::Connection &c)
{
    // The index goes first because SQLite refuses to drop a column that an index still uses.
    c.execute("DROP INDEX transporterrand_savetoken");
    c.execute("ALTER TABLE transporterrand DROP COLUMN savetoken");
}

// Each test runs once per dialect on a fresh demo database. The fixture's own connection prepares
// and inspects the data, while the module under test gets a second connection to the same
// database. A test can therefore close or check the module's connection without losing its own
// view of the data.
class SecurityModuleTest : public ::testing::TestWithParam<dataset::Dialect> {
protected:
    void SetUp() override
    {
        // No connection comes back when the dialect has no server to run on. The skip leaves SetUp
        // at once, so the pointer is not dereferenced below and the test body does not run.
        demo_ = testing_support::freshDatabase(GetParam());
        if (!demo_)
            GTEST_SKIP() << "no MariaDB server configured";
        // The tables have to exist before the demo rows can go into them.
        korvel::createConsoleSchema(*demo_);
        korvel::installDemoData(*demo_);
    }
    // A security module on its own connection to the demo database, signing in as `name`.
    IRef<TSecurityModule> security(const std::string &name)
    {
        // No chooser is passed here. Tests that need one, or need to prove that it stays unused,
        // build the module themselves with a third argument.
        return IRef<TSecurityModule>(
            new TSecurityModule(testing_support::anotherConnection(*demo_), name));
    }
    // Looks up the id in the database, so the tests need not hard-code the demo data's numbering.
    // It reads the first row without checking that there is one, so pass a name that exists.
    std::int32_t idOf(const char *username)
    {
        dataset::Statement s(*demo_, "SELECT userid FROM user WHERE username = :u");
        s.bind("u", username);
        s.open();
        return static_cast<std::int32_t>(s.value(0).asInt());
    }

    // Stays null when the dialect is skipped. Changes made through it are what the module finds
    // when it connects, and it stays usable after the module's own connection is closed.
    std::unique_ptr<dataset::Connection> demo_;
};

// Runs a table of names through sign-in, each with a new module and a new connection, so one
// name's outcome can't carry over to the next. An accepted name must give that user's id and text.
// A refused one must throw on both attempts, leave the connection closed and leave the caller's
// record alone.
TEST_P(SecurityModuleTest, SignInTakesTheActiveUserOfExactlyThatNameAndRefusesAnyOther)
{
    // The two rows differ in the active column: 'n' must be refused, while NULL must still be let
    // in.
    demo_->execute("INSERT INTO user (username, firstname, lastname, active) "
                   "VALUES ('bivsi', 'Bivši', 'Radnik', 'n'), ('stari', 'Stari', 'Nalog', NULL)");
    struct Case {
        const char *signIn;
        const char *shown; // the signed-in user; null when the name is refused
    };
    // The quoted name matters because, pasted between quotes into the SQL, it would read username
    // = 'admin' OR '1'='1' and match every row. It has to be treated as just another unknown name.
    const Case cases[] = {
        {"dispecer", "Milan Šarić (dispecer)"},
        {"ana", "Ana Kovačević (ana)"},
        {"stari", "Stari Nalog (stari)"}, // no word on being active: active
        {"nobody-here", nullptr},
        {"admin' OR '1'='1", nullptr},
        {"ADMIN", nullptr},  // the database would take it for admin
        {"admin ", nullptr}, // MariaDB would too
        {"Ana", nullptr},
        {"bivsi", nullptr}, // no longer active
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signIn);
        // The console always passes a chooser; a given name never makes it ask.
        int asked = 0;
        IRef<TSecurityModule> module(
            new TSecurityModule(testing_support::anotherConnection(*demo_), c.signIn,
                                [&](dataset::Connection &, TUserDesc &user) {
                                    ++asked;
                                    // Choosing admin makes a wrongly shown chooser visible twice:
                                    // in the counter, and in an id that belongs to none of the
                                    // accepted names.
                                    user.UserID = idOf("admin");
                                    return true;
                                }));
        TUserDesc user;
        // A marker no lookup here should produce. After a success it must have been replaced by
        // the real id, and after a refusal it must still be there.
        user.UserID = 9999;
        if (c.shown) {
            // With false as the second argument FindUser reports the signed-in user and ignores
            // the id passed in, here 9999. With true it looks up the id given, as a later test
            // does.
            ASSERT_TRUE(module->FindUser(user, false));
            EXPECT_EQ(user.UserID, idOf(c.signIn));
            EXPECT_EQ(module->signedInUserText(), c.shown);
            EXPECT_EQ(asked, 0);
            continue;
        }
        // Refused, and for good: a second attempt refuses again and opens nothing.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                module->FindUser(user, false);
                // Records the failure without leaving the test, so the checks after the catch
                // still run.
                ADD_FAILURE() << "signed in";
            } catch (const dataset::DatabaseError &e) {
                EXPECT_EQ(e.category(), dataset::ErrorCategory::Validation);
                EXPECT_EQ(std::string(e.what()),
                          std::string("Korisnik \"") + c.signIn +
                              "\" ne postoji u bazi podataka. Pokrenite konzolu sa korisničkim "
                              "imenom postojećeg korisnika (--user) ili bez te opcije.");
            }
            EXPECT_FALSE(module->GetConnection()->connected()) << "nothing runs for nobody";
        }
        EXPECT_EQ(asked, 0) << "the chooser is never shown";
        EXPECT_TRUE(module->nameRefused());
        EXPECT_EQ(module->signedInUserText(), "");
        EXPECT_EQ(user.UserID, 9999) << "nobody, and surely not the first user";
    }
}

// The counterpart of the case above where no handler is set. There the caller gets a Validation
// error carrying the message; with a handler set, the message goes to the handler and the caller
// gets an Abort.
TEST_P(SecurityModuleTest, ARefusedSignInGoesToItsHandlerOnceAndLaterCommandsStopSilently)
{
    auto module = security("nobody-here");
    std::vector<std::string> refusals;
    module->onSignInRefused = [&](const std::string &message) { refusals.push_back(message); };
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto e = testing_support::errorOf([&] { module->Connect(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->category(), dataset::ErrorCategory::Abort) << e->what();
    }
    // Two attempts, one message: the second Connect must still fail, but without reporting again.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("Korisnik \"nobody-here\" ne postoji"), std::string::npos)
        << refusals[0];
    EXPECT_FALSE(module->GetConnection()->connected());
}

// Follows the sign-in without a given name through four states of the database and the chooser: no
// row and a choice made, no row and a cancelled choice, an inactive row, and an active row. One
// counter is shared by the modules, so it must read 1, 2, 3 and then still 3.
TEST_P(SecurityModuleTest, TheSystemsUserWithoutAnActiveRowChoosesWhoSignsIn)
{
    const std::string system = korvel::console::OperatingSystemUserName();
    ASSERT_FALSE(system.empty());
    dataset::Statement none(*demo_, "SELECT COUNT(*) FROM user WHERE username = :u");
    none.bind("u", system).open();
    // A precondition, not a result: if such a user existed, the first module might sign in without
    // asking and the counts below would mean nothing.
    ASSERT_EQ(none.value(0).asInt(), 0) << "the demo data has no user named like this system's";

    int asked = 0;
    // The inner lambda takes choose by value because the chooser runs after this factory has
    // returned, when its parameter is gone. The counter lives in the test body and can be held by
    // reference.
    const auto module = [&](bool choose) {
        return IRef<TSecurityModule>(
            new TSecurityModule(testing_support::anotherConnection(*demo_), "",
                                [&, choose](dataset::Connection &, TUserDesc &user) {
                                    ++asked;
                                    user.UserID = idOf("ana");
                                    // Only the id and the two names are set here, yet the text
                                    // checked below must also end in "(ana)".
                                    user.FirstName = "Ana";
                                    user.LastName = "Kovačević";
                                    return choose;
                                }));
    };
    auto chosen = module(true);
    TUserDesc user;
    ASSERT_TRUE(chosen->FindUser(user, false));
    EXPECT_EQ(user.UserID, idOf("ana"));
    EXPECT_EQ(chosen->signedInUserText(), "Ana Kovačević (ana)");
    ASSERT_TRUE(chosen->FindUser(user, false));
    EXPECT_EQ(asked, 1) << "signed in once";

    // Esc in the chooser: the command stops silently and nobody is signed in, for good.
    auto cancelled = module(false);
    // This chooser fills in the user just as the other does and differs only in returning false.
    // The return value decides, not the contents of the record.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto e = testing_support::errorOf([&] { cancelled->Connect(); });
        ASSERT_TRUE(e) << "signed in without a choice";
        EXPECT_EQ(e->category(), dataset::ErrorCategory::Abort);
        EXPECT_FALSE(cancelled->GetConnection()->connected());
    }
    EXPECT_EQ(asked, 2) << "asked once";
    EXPECT_EQ(cancelled->signedInUserText(), "");
    // Tells a cancelled choice apart from an unknown name, since both end with nobody signed in.
    EXPECT_FALSE(cancelled->nameRefused()) << "no name was given";

    // A row of the system's user's own that is not active: asked as without one.
    dataset::Statement add(*demo_, "INSERT INTO user (username, firstname, lastname, active) "
                                   "VALUES (:u, 'Sis', 'Tem', 'n')");
    add.bind("u", system).execute();
    ASSERT_TRUE(module(true)->FindUser(user, false));
    EXPECT_EQ(user.UserID, idOf("ana"));
    EXPECT_EQ(asked, 3);

    // An active one: no question.
    demo_->execute("UPDATE user SET active = 'y' WHERE firstname = 'Sis'");
    // The chooser would still answer with ana, so getting the system user's own id shows that the
    // row was used directly.
    auto own = module(true);
    ASSERT_TRUE(own->FindUser(user, false));
    EXPECT_EQ(user.UserID, idOf(system.c_str()));
    EXPECT_EQ(asked, 3) << "not asked";
}

// Looks up a user other than the one signed in: the module runs as admin and asks for demo.
TEST_P(SecurityModuleTest, FindUserByIdFillsThatUserOrRefuses)
{
    auto module = security("admin");
    TUserDesc user;
    user.UserID = idOf("demo");
    ASSERT_TRUE(module->FindUser(user, true));
    EXPECT_EQ(user.FirstName, "Jelena");
    EXPECT_EQ(user.LastName, "Đorđević");

    // An unknown id is an ordinary answer, false, and not an exception. The name set beforehand
    // shows that the record isn't cleared on the way.
    TUserDesc missing;
    missing.UserID = 987654;
    missing.FirstName = "untouched";
    EXPECT_FALSE(module->FindUser(missing, true));
    EXPECT_EQ(missing.FirstName, "untouched");
}

// The first program's database lacking what a later console added: on SQLite an unmarked file,
// on MariaDB one without the schema version's table.
TEST_P(SecurityModuleTest, TheFirstConnectionUpgradesAnOlderDatabase)
{
    // The two dialects record the version differently: SQLite in the file's own header fields,
    // MariaDB in a table. Each has to be taken back in its own way.
    if (GetParam() == dataset::Dialect::SQLite) {
        demo_->execute("PRAGMA application_id = 0");
        demo_->execute("PRAGMA user_version = 0");
        DropSaveToken(*demo_);
    } else {
        demo_->execute("DROP TABLE schemaversion");
    }
    demo_->execute("DROP TABLE documentcounter");
    // Makes sure the edits above really give a database recognised as older, otherwise Connect
    // would be tested on some other path.
    ASSERT_EQ(korvel::consoleDatabaseKind(*demo_), korvel::ConsoleDatabaseKind::Older);

    auto module = security("admin");
    module->GetConnection()->close(); // as the console starts: not connected yet
    ASSERT_TRUE(module->Connect());
    EXPECT_EQ(module->signedInUserText(), "Marko Petrović (admin)");
    EXPECT_TRUE(korvel::hasConsoleSchema(*demo_));
    EXPECT_EQ(korvel::recordedSchemaVersion(*demo_), korvel::consoleSchemaVersion());
    // The demo data has four users. More would mean it was installed again during the upgrade,
    // fewer that rows were lost.
    dataset::Statement users(*demo_, "SELECT COUNT(*) FROM user");
    users.open();
    EXPECT_EQ(users.value(0).asInt(), 4) << "the data kept, and no second demo data";
}

// Sets the recorded version one above the program's and expects Connect to refuse, twice over,
// without touching that record.
TEST_P(SecurityModuleTest, TheFirstConnectionRefusesANewerDatabase)
{
    const int program = korvel::consoleSchemaVersion();
    // Computed from the program's version, so the test keeps working when the schema moves on.
    demo_->execute(GetParam() == dataset::Dialect::SQLite
                       ? "PRAGMA user_version = " + std::to_string(program + 1)
                       : "UPDATE schemaversion SET version = " + std::to_string(program + 1));
    auto module = security("admin");
    module->GetConnection()->close();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            module->Connect();
            ADD_FAILURE() << "a newer database was taken, attempt " << attempt;
        } catch (const dataset::DatabaseError &e) {
            // A search limited to position 0 tests how the message starts. With the program at
            // version 7, for example, it must begin "Baza je novije verzije (8) od programa (7)";
            // what follows is left open.
            EXPECT_EQ(e.message().rfind("Baza je novije verzije (" + std::to_string(program + 1) +
                                            ") od programa (" + std::to_string(program) + ")",
                                        0),
                      0u)
                << e.message();
        }
        EXPECT_FALSE(module->GetConnection()->connected()) << "attempt " << attempt;
        EXPECT_EQ(module->signedInUserText(), "");
    }
    // Still the higher number: the refusal must not write the program's own version over it.
    EXPECT_EQ(korvel::recordedSchemaVersion(*demo_), program + 1);
}

// Runs the fixture's tests for each dialect the support code lists; a dialect without a database
// is skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Engines, SecurityModuleTest,
                         ::testing::ValuesIn(testing_support::allDialects()),
                         testing_support::dialectName);

// Checks that building the module creates no file, that the first Connect creates one with the
// schema and demo data, and that a later Connect after a close finds that data again.
TEST(SecurityModuleSqliteTest, ConnectOpensLazilyAndInstallsTheDemoOnANewFile)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("new/korvel.db")).toStdString();
    // SQLite creates a missing file but not a missing folder, so the folder has to be there before
    // Connect.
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
    // Still four: the second Connect must not install the demo data once more.
    EXPECT_EQ(count.value(0).asInt(), 4);
}

} // namespace

namespace {

// Reads the whole file for comparison, in binary mode so that no line endings are translated. A
// file that doesn't exist gives an empty string, which the new-file case relies on.
std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds one file per case, then lets the module connect to it. A refused file must be byte for
// byte what it was, with no write-ahead log beside it; a file that is taken must end up as a
// complete console database and open a second time.
TEST(SecurityModuleSqliteTest, ForeignFilesAreRefusedUntouchedAndConsoleFilesCompleted)
{
    struct Case {
        const char *name;
        std::function<void(dataset::Connection &)> make; // null: no file at all
        const char *refused; // part of the message; null when the file is taken
        int users;           // users afterwards: the demo's, or the file's own
    };
    // A console from before documentcounter, which did not mark its files either.
    const auto older = [](dataset::Connection &c) {
        // Starts from the current schema and takes away what the older console lacked, so the rest
        // of the tables are as the program expects them.
        korvel::createConsoleSchema(c);
        c.execute("PRAGMA application_id = 0");
        c.execute("PRAGMA user_version = 0");
        c.execute("DROP TABLE documentcounter");
        DropSaveToken(c);
        // The module signs in as demo, so the file needs that user. Being the only row, it also
        // shows whether demo data was added: the count afterwards must be 1, not 4.
        c.execute("INSERT INTO user (userid, username, firstname, lastname) VALUES (1, 'demo', "
                  "'Ana', 'Ilić')");
    };
    const Case cases[] = {
        {"a new file", nullptr, nullptr, 4},
        {"an empty file", [](dataset::Connection &) {}, nullptr, 4},
        {"an older console's file", older, nullptr, 1},
        {"another program's file",
         [](dataset::Connection &c) {
             // In this mode SQLite keeps no "-wal" file, so one found after the refusal would come
             // from the module's own opening.
             c.execute("PRAGMA journal_mode = DELETE");
             c.execute("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT)");
             c.execute("INSERT INTO contacts (name) VALUES ('Mika')");
         },
         "nije baza podataka konzole", 0},
        {"another program's file with a table user",
         [](dataset::Connection &c) {
             c.execute("PRAGMA journal_mode = DELETE");
             // A table with the right name is not enough to pass for a console database.
             c.execute("CREATE TABLE user (userid INTEGER PRIMARY KEY, username TEXT)");
         },
         "nije baza podataka konzole", 0},
        {"another program's mark on a console schema",
         [older](dataset::Connection &c) {
             // Has to run before the mark is set, because it resets application_id to 0.
             older(c);
             c.execute("PRAGMA application_id = 1234");
         },
         "nije baza podataka konzole", 1},
    };
    for (const Case &c : cases) {
        // Declared before the module, so it is destroyed after it: the connection is gone by the
        // time the folder is deleted.
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("file.db")).toStdString();
        if (c.make) {
            // Puts an empty file in place first. The empty-file case adds nothing to it, while the
            // others fill it through the connection below.
            std::ofstream(path, std::ios::binary).flush();
            auto maker = dataset::createSqliteConnection(path);
            maker->open();
            c.make(*maker);
        }
        // Taken after the maker has gone out of scope, so the setup's own connection can't change
        // the file between the two readings.
        const std::string before = fileBytes(path);
        IRef<TSecurityModule> security(
            new TSecurityModule(dataset::createSqliteConnection(path), "demo"));
        if (c.refused) {
            try {
                security->Connect();
                ADD_FAILURE() << c.name << " was taken";
            } catch (const dataset::DatabaseError &e) {
                EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
                // The user must learn which file was refused, so the path has to be in the message
                // along with the reason.
                EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            }
            EXPECT_FALSE(security->GetConnection()->connected());
            EXPECT_EQ(fileBytes(path), before) << c.name << ": nothing written";
            EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << c.name;
            continue;
        }
        ASSERT_NO_THROW(security->Connect()) << c.name;
        dataset::Connection &db = *security->GetConnection();
        EXPECT_TRUE(korvel::hasConsoleSchema(db)) << c.name;
        EXPECT_EQ(korvel::consoleDatabaseKind(db), korvel::ConsoleDatabaseKind::Console) << c.name;
        dataset::Statement users(db, "SELECT COUNT(*) FROM user");
        users.open();
        EXPECT_EQ(users.value(0).asInt(), c.users) << c.name;
        // Opened again, a console file is taken as it is.
        security->GetConnection()->close();
        ASSERT_NO_THROW(security->Connect()) << c.name;
    }
}

} // namespace
