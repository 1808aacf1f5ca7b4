// The console's start-up settings: command line over the settings file over the defaults, and
// the MariaDB password only from a file or the environment.

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/ConsoleSettings.h"
#include "security/DatabasePassword.h"

using korvel::console::ConsoleModuleKind;
using korvel::console::ConsoleSettings;
using korvel::console::ParseConsoleSettings;
using korvel::console::ReadDatabasePassword;
using korvel::console::SettingsError;

namespace {

// Given to every parse() call as the fallback path. The tests compare it only as text, so it need
// not exist on the machine that runs them.
const std::string kDefaultPath = "/home/x/.local/share/korvel/korvel.db";

// GoogleTest builds a new fixture object for each test, so each one starts with an empty temporary
// folder and no settings. The two settings files are opened on first use, and parse() hands them
// to ParseConsoleSettings as the layers under the command line.
class ConsoleSettingsTest : public ::testing::Test {
protected:
    QSettings &stored()
    {
        // The same object is returned for the whole test, so a value set through it is seen by the
        // next parse() without a sync to disk.
        if (!stored_)
            stored_.emplace(folder_.filePath(QStringLiteral("korvel-console.ini")),
                            QSettings::IniFormat);
        return *stored_;
    }
    // The machine's settings file, under the user's.
    QSettings &system()
    {
        // The first call also decides what parse() passes on: a test that never calls system()
        // runs with a null system file. Clearing the settings later leaves an empty file in place,
        // not a null one.
        if (!system_)
            system_.emplace(folder_.filePath(QStringLiteral("system.ini")), QSettings::IniFormat);
        return *system_;
    }
    ConsoleSettings parse(const QStringList &arguments)
    {
        return ParseConsoleSettings(arguments, stored(), kDefaultPath,
                                    system_ ? &*system_ : nullptr);
    }
    // Declared before the settings so that it is destroyed after them: a QSettings writes its
    // pending changes in its destructor, and the folder must still be there then.
    QTemporaryDir folder_;
    std::optional<QSettings> stored_;
    std::optional<QSettings> system_;
};

TEST_F(ConsoleSettingsTest, SqliteFileFromLineOverStoredOverDefault)
{
    EXPECT_EQ(parse({}).sqlitePath, kDefaultPath);
    EXPECT_FALSE(parse({}).mariaDb);

    stored().setValue("database/database", "/stored/korvel.db");
    // The same stored value stays set for the next two checks, so those show the line winning over
    // it in both spellings, with the value as a separate argument and after "=".
    EXPECT_EQ(parse({}).sqlitePath, "/stored/korvel.db");
    EXPECT_EQ(parse({"--database", "/line/a.db"}).sqlitePath, "/line/a.db");
    EXPECT_EQ(parse({"--database=/line/b.db"}).sqlitePath, "/line/b.db");
}

TEST_F(ConsoleSettingsTest, MariaDbFromLineWithStoredFieldsFillingIn)
{
    stored().setValue("database/mariadb-host", "10.0.0.5");
    stored().setValue("database/mariadb-user", "stored-user");
    const ConsoleSettings s = parse(
        {"--mariadb-port", "3307", "--mariadb-database", "korvel_x", "--password-file", "/run/pw"});
    ASSERT_TRUE(s.mariaDb);
    EXPECT_EQ(s.mariaDb->host, "10.0.0.5");
    EXPECT_EQ(s.mariaDb->port, 3307u);
    EXPECT_EQ(s.mariaDb->database, "korvel_x");
    EXPECT_EQ(s.mariaDb->user, "stored-user");
    // Parsing carries only the path of the password file; its content is read in a separate step
    // by ReadDatabasePassword.
    EXPECT_EQ(s.mariaDb->password, "");
    EXPECT_EQ(s.passwordFile, "/run/pw");
    // Once a server is chosen the SQLite path stays empty, although parse() still supplies
    // kDefaultPath.
    EXPECT_TRUE(s.sqlitePath.empty());

    // A file on the command line outweighs a stored server.
    const ConsoleSettings file = parse({"--database", "/line/a.db"});
    EXPECT_FALSE(file.mariaDb);
    EXPECT_EQ(file.sqlitePath, "/line/a.db");
}

TEST_F(ConsoleSettingsTest, SystemFileUnderTheUsersFileUnderTheCommandLine)
{
    system().setValue("database/mariadb-host", "10.0.0.9");
    system().setValue("database/mariadb-database", "korvel");
    system().setValue("database/mariadb-user", "shared");
    system().setValue("database/mariadb-ssl-ca", "/etc/korvel/ca.pem");
    system().setValue("console/user", "dispatcher");
    system().setValue("console/without", QStringList{"document"});
    stored().setValue("database/mariadb-user", "ana");
    stored().setValue("database/password-file", "/home/ana/pw");
    stored().setValue("console/without", QString()); // a key the user has wins, even empty

    // The layers are merged key by key: the user name is in both files and "ana" wins over
    // "shared", while host, database and certificate are found only in the system file.
    const ConsoleSettings s = parse({});
    ASSERT_TRUE(s.mariaDb);
    EXPECT_EQ(s.mariaDb->host, "10.0.0.9");
    EXPECT_EQ(s.mariaDb->database, "korvel");
    EXPECT_EQ(s.mariaDb->user, "ana");
    EXPECT_EQ(s.mariaDb->sslCa, "/etc/korvel/ca.pem");
    EXPECT_EQ(s.passwordFile, "/home/ana/pw");
    EXPECT_EQ(s.userName, "dispatcher");
    // Were the empty user value taken as missing, the system file's "document" would show up here.
    EXPECT_TRUE(s.withoutModules.empty());

    const ConsoleSettings line = parse({"--mariadb-user", "marko", "--user", "demo"});
    EXPECT_EQ(line.mariaDb->user, "marko");
    EXPECT_EQ(line.mariaDb->host, "10.0.0.9");
    EXPECT_EQ(line.userName, "demo");
    // A database file on the line sets aside the server settings of both files at once.
    EXPECT_FALSE(parse({"--database", "/line/a.db"}).mariaDb);
}

TEST_F(ConsoleSettingsTest, EngineIsTheOneOfTheFirstFileThatNamesADatabase)
{
    // The firm's server, and a user who keeps a file of their own.
    system().setValue("database/mariadb-host", "10.0.0.9");
    system().setValue("database/mariadb-database", "korvel");
    system().setValue("database/mariadb-user", "shared");
    // This one key outweighs three server keys in the system file. The engine is settled file by
    // file, before single keys are merged; a plain merge would find a file and a server together
    // and refuse them.
    stored().setValue("database/database", "/home/ana/own.db");
    ConsoleSettings s = parse({});
    EXPECT_FALSE(s.mariaDb);
    EXPECT_EQ(s.sqlitePath, "/home/ana/own.db");

    // A firm's shared file, and a user who reaches a server.
    stored().clear();
    system().clear();
    system().setValue("database/database", "/srv/korvel/korvel.db");
    EXPECT_EQ(parse({}).sqlitePath, "/srv/korvel/korvel.db");
    // No host is given here: a database and a user are enough for the user's file to choose the
    // server over the system's SQLite file.
    stored().setValue("database/mariadb-database", "d");
    stored().setValue("database/mariadb-user", "u");
    s = parse({});
    ASSERT_TRUE(s.mariaDb);
    EXPECT_EQ(s.mariaDb->database, "d");

    // One file that names both is refused, unless a file above it or the line decides.
    system().setValue("database/mariadb-host", "10.0.0.9");
    // The system file now names a file and a host, but the user's file above it has already chosen
    // the engine, so the conflict does not matter. After the clear() below, nothing stands above
    // it and the same content is refused.
    EXPECT_NO_THROW(parse({}));
    stored().clear();
    EXPECT_THROW(parse({}), SettingsError);
    EXPECT_EQ(parse({"--database", "/line/a.db"}).sqlitePath, "/line/a.db");
}

TEST_F(ConsoleSettingsTest, SystemFileIsInEtcUnlessTheEnvironmentNamesAnother)
{
    ::unsetenv("KORVEL_SYSTEM_SETTINGS");
    EXPECT_EQ(korvel::console::SystemSettingsPath(), "/etc/korvel/korvel-console.ini");
    ::setenv("KORVEL_SYSTEM_SETTINGS", "/tmp/korvel-test.ini", 1);
    // The environment belongs to the whole process, so the variable is removed again afterwards
    // for the tests that follow. EXPECT lets the test go on to that line even when the comparison
    // fails.
    EXPECT_EQ(korvel::console::SystemSettingsPath(), "/tmp/korvel-test.ini");
    ::unsetenv("KORVEL_SYSTEM_SETTINGS");
}

TEST_F(ConsoleSettingsTest, RefusedCommandLines)
{
    // Both settings files are unset here, so each refusal comes from the line alone. The two bad
    // ports are one out of range and one with the letter "o" among its digits.
    const std::vector<QStringList> refused = {
        {"--database", "/a.db", "--mariadb-host", "h"},
        {"--mariadb-host", "h", "--mariadb-user", "u"}, // no database
        {"--mariadb-database", "d"},                    // no user
        {"--mariadb-port", "0", "--mariadb-database", "d", "--mariadb-user", "u"},
        {"--mariadb-port", "33o6", "--mariadb-database", "d", "--mariadb-user", "u"},
        {"--database"},
        {"--without", "employee,payroll"},
        {"--frobnicate", "1"},
        {"stray"},
    };
    for (const QStringList &arguments : refused)
        EXPECT_THROW(parse(arguments), SettingsError) << arguments.join(u' ').toStdString();
}

TEST_F(ConsoleSettingsTest, StoredSettingsThatNameBothAFileAndAServerAreRefusedLikeTheLine)
{
    stored().setValue("database/database", "/stored/korvel.db");
    stored().setValue("database/mariadb-host", "10.0.0.5");
    stored().setValue("database/mariadb-database", "korvel");
    stored().setValue("database/mariadb-user", "u");
    EXPECT_THROW(parse({}), SettingsError);
    // An option that names no database leaves the stored conflict undecided.
    EXPECT_THROW(parse({"--user", "demo"}), SettingsError);
    // Either one on the command line decides which of the two is meant.
    EXPECT_EQ(parse({"--database", "/line/a.db"}).sqlitePath, "/line/a.db");
    // The port alone is enough to choose the server; host, database and user then come from the
    // stored file.
    EXPECT_EQ(parse({"--mariadb-port", "3307"}).mariaDb->host, "10.0.0.5");
}

TEST_F(ConsoleSettingsTest, PasswordIsNeverTakenFromTheCommandLine)
{
    const std::vector<QStringList> lines = {
        {"--mariadb-database", "d", "--mariadb-user", "u", "--password", "s3cr3t-value"},
        {"--mariadb-database", "d", "--mariadb-user", "u", "--password=s3cr3t-value"},
        {"--database", "/a.db", "--password=s3cr3t-value"},
    };
    for (const QStringList &arguments : lines) {
        // A plain EXPECT_THROW would not show the message, and the message matters here: it must
        // not repeat the password. Searching for just the first part of the value also catches a
        // shortened copy.
        try {
            parse(arguments);
            ADD_FAILURE() << "accepted " << arguments.join(u' ').toStdString();
        } catch (const SettingsError &e) {
            EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
        }
    }
    // A password stored in the settings file is not used either.
    stored().setValue("database/password", "s3cr3t-value");
    ::unsetenv("KORVEL_DB_PASSWORD");
    // The variable is unset first, so a password in the environment of whoever runs the tests
    // cannot reach the result.
    const ConsoleSettings s = parse({"--mariadb-database", "d", "--mariadb-user", "u"});
    EXPECT_EQ(ReadDatabasePassword(s.passwordFile), "");
}

TEST_F(ConsoleSettingsTest, TlsCertificateAndTimeoutOfTheServer)
{
    stored().setValue("database/mariadb-ssl-ca", "/etc/korvel/ca.pem");
    const ConsoleSettings s = parse({"--mariadb-host", "db.firma.rs", "--mariadb-database", "d",
                                     "--mariadb-user", "u", "--mariadb-timeout", "12"});
    ASSERT_TRUE(s.mariaDb);
    EXPECT_EQ(s.mariaDb->sslCa, "/etc/korvel/ca.pem");
    EXPECT_EQ(s.mariaDb->timeoutSeconds, 12u);
    EXPECT_EQ(parse({"--mariadb-database", "d", "--mariadb-user", "u"}).mariaDb->timeoutSeconds,
              30u);
    // Zero, a negative number, a number with a unit and one that is too large; database and user
    // are valid each time, so only the timeout can cause the refusal.
    for (const char *bad : {"0", "-1", "10s", "3601"})
        EXPECT_THROW(
            parse({"--mariadb-database", "d", "--mariadb-user", "u", "--mariadb-timeout", bad}),
            SettingsError)
            << bad;
}

TEST_F(ConsoleSettingsTest, FoldersMadeForTheDatabaseAreTheUsersAlone)
{
    // With this mask, folders and files made with the usual modes would come out as 0755 and 0644,
    // so the 0700 and 0600 expected below must come from the code under test. The mask is
    // process-wide and is put back before the checks, since a failing ASSERT leaves the test at
    // once.
    const mode_t previous = ::umask(022);
    const std::string file =
        folder_.filePath(QStringLiteral("data/korvel/korvel.db")).toStdString();
    ConsoleSettings s;
    s.sqlitePath = file;
    // The connection stays open until the end of the test: SQLite removes the -wal and -shm files
    // when the last connection closes, and their rights are checked too.
    auto connection = korvel::console::CreateConnection(s);
    connection->open();
    connection->execute("CREATE TABLE t (a INT)");
    ::umask(previous);
    struct stat info {};
    for (const std::string &folder :
         {folder_.filePath(QStringLiteral("data")).toStdString(),
          folder_.filePath(QStringLiteral("data/korvel")).toStdString()}) {
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        // The mask drops the file type bits that st_mode also holds, leaving the permissions
        // alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    for (const char *suffix : {"", "-wal", "-shm"}) {
        ASSERT_EQ(::stat((file + suffix).c_str(), &info), 0) << suffix;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
    }
}

TEST_F(ConsoleSettingsTest, TheSettingsFileAndItsFoldersAreTheUsersAlone)
{
    const mode_t previous = ::umask(022);
    const QString file = folder_.filePath(QStringLiteral("config/korvel/korvel-console.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        // Called before the first write, while neither the file nor its two folders exist yet.
        korvel::console::PrepareSettingsFile(settings);
        settings.setValue("console/user", "demo");
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    // A file that exists keeps the rights its owner gave it.
    const QString own = folder_.filePath(QStringLiteral("own.ini"));
    {
        QSettings settings(own, QSettings::IniFormat);
        settings.setValue("console/user", "demo");
        // The sync puts the file on disk, so that chmod has something to act on before
        // PrepareSettingsFile sees it.
        settings.sync();
        ::chmod(own.toStdString().c_str(), 0640);
        korvel::console::PrepareSettingsFile(settings);
        settings.setValue("console/user", "ana");
        settings.sync();
    }
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(file.toStdString().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const char *folder : {"config", "config/korvel"}) {
        ASSERT_EQ(
            ::stat(folder_.filePath(QString::fromLatin1(folder)).toStdString().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("console/user").toString(),
              QStringLiteral("demo"));
    ASSERT_EQ(::stat(own.toStdString().c_str(), &info), 0);
    // The 0640 has to survive both PrepareSettingsFile and the second write, which changes the
    // stored user.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(ConsoleSettingsTest, UserModulesAndSwitches)
{
    stored().setValue("console/user", "demo");
    stored().setValue("console/without", QStringList{"document"});
    stored().setValue("console/module", QStringList{"/stored/libtransport.so"});

    const ConsoleSettings fromFile = parse({});
    EXPECT_EQ(fromFile.userName, "demo");
    EXPECT_EQ(fromFile.withoutModules, std::set<ConsoleModuleKind>{ConsoleModuleKind::Document});
    EXPECT_EQ(fromFile.modulePaths, std::vector<std::string>{"/stored/libtransport.so"});
    EXPECT_FALSE(fromFile.exitAfterFirstPaint);

    // A repeated --module adds to the list in the order given, while --without takes comma lists
    // and merges its repeats into one set. Neither adds to the stored values: "document" and the
    // stored library are gone from the result.
    const ConsoleSettings fromLine =
        parse({"--user", "ana", "--module", "/a.so", "--module", "/b.so", "--without",
               "employee,partner", "--without", "security", "--exit-after-first-paint"});
    EXPECT_EQ(fromLine.userName, "ana");
    EXPECT_EQ(fromLine.modulePaths, (std::vector<std::string>{"/a.so", "/b.so"}));
    EXPECT_EQ(fromLine.withoutModules,
              (std::set<ConsoleModuleKind>{ConsoleModuleKind::Employee, ConsoleModuleKind::Partner,
                                           ConsoleModuleKind::Security}));
    EXPECT_TRUE(fromLine.exitAfterFirstPaint);
}

} // namespace
