/*
 * Measures the process's memory through glibc and Linux's /proc, and collects benchmark results
 * for a closing summary. RatioReporter takes in each round as it finishes, keeping the fastest
 * time and the latest counters under the benchmark's name. Finalize() then looks up the requested
 * ratios and figures by exactly that name, so a benchmark that was skipped or spelled differently
 * shows as n/a.
 */
#include "BenchReport.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {
namespace {

// A "Vm...:   123 kB" line of /proc/self/status, in bytes.
std::size_t statusBytes(const char *key)
{
    // The key must include its colon, since it is matched as a prefix and cut off before the
    // number is read. "VmRSS:  123 kB" gives 123 * 1024 = 125952; a key that is not found gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            std::istringstream in(line.substr(std::string(key).size()));
            std::size_t kb = 0;
            in >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

} // namespace

std::size_t heapInUse()
{
    // Large blocks that glibc maps directly are counted in hblkhd and not in uordblks, so both are
    // needed.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void trimHeap() { malloc_trim(0); }

std::size_t residentBytes() { return statusBytes("VmRSS:"); }

void resetPeak()
{
    // Writing 5 to clear_refs sets the peak resident size back to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::size_t peakResidentBytes() { return statusBytes("VmHWM:"); }

void RatioReporter::addRatio(std::string label, std::string numerator, std::string denominator)
{
    ratios_.push_back({std::move(label), std::move(numerator), std::move(denominator)});
}

void RatioReporter::addFigure(std::string label, std::string benchmark, std::string counter)
{
    figures_.push_back({std::move(label), std::move(benchmark), std::move(counter)});
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Aggregate rows such as mean and median also arrive here and would otherwise be taken for
        // rounds.
        if (run.error_occurred || run.run_type != Run::RT_Iteration)
            continue;
        // Built from the function name and arguments only, because the printed name also carries
        // the iteration and repetition settings, which the lookups do not contain.
        const std::string name =
            run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
        // Time per iteration, brought from the run's own unit to ms: 500 us becomes 0.5.
        const double ms =
            run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1.0
                                         : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                         : run.time_unit == benchmark::kSecond      ? 1e3
                                                                                    : 1e-6);
        const auto it = fastest_.find(name);
        if (it == fastest_.end() || ms < it->second)
            fastest_[name] = ms;
        // Each round overwrites the one before, so the counters come from the last round, not from
        // the fastest.
        for (const auto &[key, counter] : run.counters)
            counters_[name][key] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\n%-70s %10s\n", "ratio (fastest rounds)", "");
    for (const Ratio &r : ratios_) {
        const auto n = fastest_.find(r.numerator);
        const auto d = fastest_.find(r.denominator);
        if (n == fastest_.end() || d == fastest_.end() || d->second <= 0) {
            std::printf("%-70s %10s\n", r.label.c_str(), "n/a");
            continue;
        }
        std::printf("%-70s %10.2f   (%.1f ms / %.1f ms)\n", r.label.c_str(), n->second / d->second,
                    n->second, d->second);
    }
    std::printf("\n");
    for (const Figure &f : figures_) {
        const auto b = counters_.find(f.benchmark);
        // With no such benchmark, b must not be dereferenced; c is then only a placeholder, and
        // the test below stops at b.
        const auto c = b == counters_.end() ? decltype(b->second)::const_iterator()
                                            : b->second.find(f.counter);
        if (b == counters_.end() || c == b->second.end())
            std::printf("%-70s %10s\n", f.label.c_str(), "n/a");
        else
            std::printf("%-70s %10.2f\n", f.label.c_str(), c->second);
    }
    std::fflush(stdout);
}

} // namespace bench
