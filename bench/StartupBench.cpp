// Start-up of the console with a module loaded (the test snap-in) to the first painted main
// window: the whole program run as a process, on a database that exists and on a new file that
// the first showing of the module's tab fills with the schema and the demo data; and, inside
// this process, from the window's creation to its first paint, with counters that show the
// database untouched until the tab is shown.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QTemporaryDir>

#include "QtBenchMain.h"
#include "app/Console.h"
#include "app/MainWindow.h"
#include "dataset/Sqlite.h"
#include "security/SecurityModule.h"

extern char **environ;

namespace {

using korvel::IRef;
using korvel::console::ConsoleSettings;
using korvel::console::TConsole;
using korvel::console::TMainWindow;
using korvel::console::TSecurityModule;

// Scratch folder for the databases and the console's settings, shared by the whole run.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

std::string scratchFile(const char *name)
{
    return scratch().filePath(QString::fromLatin1(name)).toStdString();
}

// Runs korvel-console with the test snap-in on `database` until its first paint; its exit code.
int runConsole(const std::string &database)
{
    std::vector<std::string> args = {
        KORVEL_CONSOLE_EXE, "--database", database, "--module",
        KORVEL_TESTSNAPIN,  "--user",     "demo",   "--exit-after-first-paint"};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ProcessToFirstPaint(benchmark::State &state)
{
    const std::string database = scratchFile("existing.db");
    if (runConsole(database) != 0) { // the first run creates the database
        state.SkipWithError("korvel-console failed");
        return;
    }
    for (auto _ : state)
        if (runConsole(database) != 0)
            state.SkipWithError("korvel-console failed");
}
BENCHMARK(BM_ProcessToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ProcessToFirstPaintOnNewDatabase(benchmark::State &state)
{
    const std::string database = scratchFile("new.db");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(database);
        state.ResumeTiming();
        if (runConsole(database) != 0)
            state.SkipWithError("korvel-console failed");
    }
}
BENCHMARK(BM_ProcessToFirstPaintOnNewDatabase)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// From creating the console's window (module loaded) to its first paint, in this process.
void BM_WindowToFirstPaint(benchmark::State &state)
{
    const std::string database = scratchFile("window.db");
    ConsoleSettings settings;
    settings.sqlitePath = database;
    settings.modulePaths = {KORVEL_TESTSNAPIN};
    double touchedBeforeShow = 0, openAfterPaint = 0;
    for (auto _ : state) {
        IRef<TSecurityModule> security(
            new TSecurityModule(dataset::createSqliteConnection(database), "demo"));
        IRef<TConsole> console(new TConsole(security, {}));
        {
            TMainWindow window(*console, settings);
            window.LoadModules({});
            if (security->GetConnection()->connected())
                ++touchedBeforeShow;
            QEventLoop painted;
            QObject::connect(&window, &TMainWindow::firstPainted, &painted, &QEventLoop::quit);
            window.show();
            painted.exec();
            if (security->GetConnection()->connected())
                ++openAfterPaint;
            state.PauseTiming();
            window.ShutDown();
        }
        console->UnloadModules();
        state.ResumeTiming();
    }
    state.counters["db_open_before_show"] =
        benchmark::Counter(touchedBeforeShow, benchmark::Counter::kAvgIterations);
    state.counters["db_open_after_paint"] =
        benchmark::Counter(openAfterPaint, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The console runs without the user's own settings file.
    qputenv("XDG_CONFIG_HOME", scratch().filePath(QStringLiteral("config")).toLocal8Bit());
    return bench::RunQtBenchmarks(argc, argv);
}
