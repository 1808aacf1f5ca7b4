// The main of every Qt test suite: a QApplication on main's stack, alive while every test
// runs, with the console's way of waiting for the database. Listing and running the tests needs
// no display.

#include <chrono>
#include <filesystem>
#include <thread>

#include <QApplication>

#include <gtest/gtest.h>

#include "widgets/DatabaseWait.h"

namespace {

// Qt's application waits for the workers of its thread pool (raster painting uses them) to
// finish, not for their threads to end: a thread still ending frees its thread data only then.
// Waiting for them keeps the leak check at exit (sanitized builds) from counting that data.
void waitForOtherThreadsToEnd()
{
    const auto threads = [] {
        std::error_code error;
        const auto tasks = std::filesystem::directory_iterator("/proc/self/task", error);
        return error ? 1 : std::distance(begin(tasks), end(tasks));
    };
    for (int waits = 0; waits < 200 && threads() > 1; ++waits)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        const widgets::TDatabaseWait databaseWait;
        result = RUN_ALL_TESTS();
    }
    waitForOtherThreadsToEnd();
    return result;
}
