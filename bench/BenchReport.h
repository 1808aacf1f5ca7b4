#pragma once
// What the benchmark programs share for their figures: the heap in use (mallinfo2) and the
// peak resident size since a reset (Linux VmHWM), and a reporter that keeps each benchmark's
// fastest round and, at the end, prints the ratios the program names.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

// Bytes the allocator has handed out and not taken back (uordblks + hblkhd).
std::size_t heapInUse();
// Gives freed memory back to the system, so that resident sizes start from what is in use.
void trimHeap();
// The resident size now, and its peak since resetPeak(), in bytes.
std::size_t residentBytes();
void resetPeak();
std::size_t peakResidentBytes();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // "label": the fastest round of `numerator` over that of `denominator` (benchmark names
    // as printed, e.g. "BM_DatasetOpen/SQLite").
    void addRatio(std::string label, std::string numerator, std::string denominator);
    // A counter of a benchmark printed at the end under a label ("B per cell").
    void addFigure(std::string label, std::string benchmark, std::string counter);

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    struct Ratio {
        std::string label, numerator, denominator;
    };
    struct Figure {
        std::string label, benchmark, counter;
    };
    std::map<std::string, double> fastest_; // ms per iteration
    std::map<std::string, std::map<std::string, double>> counters_;
    std::vector<Ratio> ratios_;
    std::vector<Figure> figures_;
};

} // namespace bench
