#pragma once

// What the benchmarks share: each row times its work and a reference run beside it, round by
// round and in alternating order, so that a busy machine slows both sides alike; the ratio of
// each round's pair is what a row reports. A row that misses its goal says so, and the last
// line sums up; a benchmark is read, not asserted, so it ends with 0 either way.

#include <functional>
#include <string>
#include <vector>

namespace korvane::testing {

// One side of a row: `run` is timed; `before` (warming a cache, say) and `after` (cleaning
// up) are not.
struct BenchmarkWork
{
    std::function<void()> run;
    std::function<void()> after;
    std::function<void()> before;
};

// Each round's times in milliseconds and the ratio of work to reference.
struct RatioRounds
{
    std::vector<double> workMs;
    std::vector<double> referenceMs;
    std::vector<double> ratios;

    double minRatio() const;
    double medianRatio() const;
    double maxRatio() const;
    double medianWorkMs() const;
    double medianReferenceMs() const;
};

// One untimed warm-up of each side, then `rounds` timed pairs; odd rounds run the reference
// first.
RatioRounds interleavedRatio(int rounds, const BenchmarkWork &work, const BenchmarkWork &reference);

// The median of some figures (the upper one of an even count).
double medianOf(std::vector<double> values);

// Prints the rows and remembers which missed; the median ratio of a row decides.
class BenchmarkGoals
{
public:
    // "name: work 12.3 ms, reference 10.0 ms (what): ratio 1.23 (1.20 .. 1.30), goal <= 1.50"
    void report(const std::string &name, const RatioRounds &rounds,
        const std::string &referenceName, double goal);
    // A ratio worked out otherwise (peak memory against the file size, say).
    void check(const std::string &name, double ratio, double goal);
    // Prints the last line, "all N goals met" or "MISSED n of N: names", and gives 0.
    int finish() const;

private:
    void record(const std::string &name, bool met);

    int m_rows = 0;
    std::vector<std::string> m_missed;
};

} // namespace korvane::testing
