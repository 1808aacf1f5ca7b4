/*
 * Carries one command line through Qt, then Google Benchmark, and runs what the caller registered.
 */
#include "QtBenchMain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include "widgets/DatabaseWait.h"

namespace bench {

int RunQtBenchmarks(int argc, char **argv, const std::function<void()> &registerBenchmarks,
                    const std::function<void()> &afterRun, benchmark::BenchmarkReporter *reporter)
{
    // Qt picks its platform plugin while QApplication is constructed, so the default must be set
    // before.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const widgets::TDatabaseWait databaseWait;
    if (registerBenchmarks)
        registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    // Qt and the library have already taken out their own flags; a leftover argument ends here,
    // with neither benchmarks nor `afterRun` run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (afterRun)
        afterRun();
    return 0;
}

} // namespace bench
