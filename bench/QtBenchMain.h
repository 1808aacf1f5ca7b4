#pragma once
// The main of a benchmark program that needs Qt's widgets: offscreen unless told otherwise,
// with a QApplication alive while the benchmarks run and the console's way of waiting for the
// database.

#include <functional>

namespace benchmark {
class BenchmarkReporter;
}

namespace bench {

// `registerBenchmarks` runs once the application exists, `afterRun` after the benchmarks while it
// still exists; `reporter`, when given, reports the runs instead of the console's reporter.
// Answers the program's exit code.
int RunQtBenchmarks(int argc, char **argv, const std::function<void()> &registerBenchmarks = {},
                    const std::function<void()> &afterRun = {},
                    benchmark::BenchmarkReporter *reporter = nullptr);

} // namespace bench
