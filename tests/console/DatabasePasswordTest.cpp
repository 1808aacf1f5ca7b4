// The MariaDB password of korvel-console and korvel-demo: from a file that only its owner may
// use, checked as opened, before the environment, which keeps no copy once it is read; and a
// process that keeps its memory to itself.

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/ConsoleSettings.h"
#include "security/DatabasePassword.h"

using korvel::console::PasswordError;
using korvel::console::ReadDatabasePassword;

namespace {

constexpr const char *kSecret = "s3cr3t-value";

class DatabasePasswordTest : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("KORVEL_DB_PASSWORD"); }

    std::string writeFile(const char *name, const std::string &content, mode_t mode = 0600)
    {
        const std::string path = folder_.filePath(QString::fromLatin1(name)).toStdString();
        std::ofstream(path) << content;
        ::chmod(path.c_str(), mode);
        return path;
    }
    // The message ReadDatabasePassword refuses the file with; empty when it reads it.
    static std::string refusal(const std::string &file)
    {
        try {
            ReadDatabasePassword(file);
        } catch (const PasswordError &e) {
            EXPECT_EQ(std::string(e.what()).find(kSecret), std::string::npos) << e.what();
            return e.what();
        }
        return {};
    }

    QTemporaryDir folder_;
};

TEST_F(DatabasePasswordTest, FromTheFileBeforeTheEnvironmentWhichKeepsNoCopy)
{
    ::setenv("KORVEL_DB_PASSWORD", "from-environment", 1);
    EXPECT_EQ(ReadDatabasePassword(""), "from-environment");
    EXPECT_EQ(std::getenv("KORVEL_DB_PASSWORD"), nullptr) << "gone once read";
    EXPECT_EQ(ReadDatabasePassword(""), "");

    ::setenv("KORVEL_DB_PASSWORD", "from-environment", 1);
    EXPECT_EQ(ReadDatabasePassword(writeFile("pw", "from-file\r\nsecond line\n")), "from-file");
    EXPECT_EQ(std::getenv("KORVEL_DB_PASSWORD"), nullptr);
    EXPECT_EQ(ReadDatabasePassword(writeFile("one", "without line end")), "without line end");
    EXPECT_EQ(ReadDatabasePassword(writeFile("empty", "")), "");
    EXPECT_NE(refusal(writeFile("pw", "x") + ".none").find("ne može otvoriti"), std::string::npos);
}

TEST_F(DatabasePasswordTest, OnlyAnOrdinaryFileOfTheUserThatNobodyElseMayUseIsRead)
{
    for (const mode_t mode : {0644, 0640, 0604, 0620, 0602, 0660, 0601, 0610}) {
        const std::string said = refusal(writeFile("pw-open", std::string(kSecret) + "\n", mode));
        EXPECT_NE(said.find("dostupna i drugim korisnicima"), std::string::npos)
            << std::oct << mode;
        EXPECT_NE(said.find("chmod 600"), std::string::npos) << said;
    }
    const std::string fifo = folder_.filePath(QStringLiteral("pipe")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &other : {fifo, folder_.path().toStdString()})
        EXPECT_NE(refusal(other).find("nije obična datoteka"), std::string::npos) << other;
    if (::geteuid() == 0) {
        // Root may open any user's file: another user's one is still not its password.
        const std::string theirs = writeFile("pw-theirs", std::string(kSecret) + "\n");
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_NE(refusal(theirs).find("pripada drugom korisniku"), std::string::npos);
    }
    EXPECT_EQ(ReadDatabasePassword(writeFile("pw-owner", std::string(kSecret) + "\n", 0400)),
              kSecret);
}

// The console reads the password as it makes its connection, and korvel-demo the same way.
TEST_F(DatabasePasswordTest, BothProgramsRefuseAFileThatOthersMayRead)
{
    const std::string open = writeFile("pw-open", std::string(kSecret) + "\n", 0644);
    korvel::console::ConsoleSettings settings;
    settings.mariaDb.emplace();
    settings.mariaDb->port = 1;
    settings.passwordFile = open;
    EXPECT_THROW(korvel::console::CreateConnection(settings), PasswordError);

    for (const bool shared : {true, false}) {
        QProcess demo;
        demo.start(QStringLiteral(KORVEL_DEMO),
                   {"--mariadb-host", "127.0.0.1", "--mariadb-port", "1", "--mariadb-database", "d",
                    "--mariadb-user", "u", "--password-file",
                    QString::fromStdString(
                        shared ? open : writeFile("pw-own", std::string(kSecret) + "\n"))});
        ASSERT_TRUE(demo.waitForFinished(30000));
        const std::string said = demo.readAllStandardError().toStdString();
        EXPECT_EQ(demo.exitCode(), 1) << said;
        EXPECT_EQ(said.find(kSecret), std::string::npos) << said;
        // The open file is refused; the owner's one is read, and the connection then fails.
        EXPECT_EQ(said.find("chmod 600") != std::string::npos, shared) << said;
        EXPECT_EQ(said.find("nije uspostavljena") != std::string::npos, !shared) << said;
    }
}

TEST(ProcessMemory, KeptPrivateMakesNoCoreDump)
{
    // In a child, so that the test program itself stays as it was.
    const pid_t pid = ::fork();
    if (pid == 0) {
        korvel::console::KeepProcessMemoryPrivate();
        ::_exit(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the process is still dumpable";
}

} // namespace
