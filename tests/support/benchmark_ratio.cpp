/*
 * Times a piece of work against a reference and judges the ratio of the two. interleavedRatio()
 * collects the times of each round in a RatioRounds, whose methods reduce them to medians and
 * extremes. BenchmarkGoals prints a row for each comparison, counts it through record() and sums
 * up in finish().
 */
#include "support/benchmark_ratio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace korvane::testing {

namespace {

// Only run() lies between the two clock readings. The clock is steady, so a change of the system
// time cannot distort a result.
double timedMilliseconds(const BenchmarkWork &work)
{
    if (work.before) {
        work.before();
    }
    const auto start = std::chrono::steady_clock::now();
    work.run();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (work.after) {
        work.after();
    }
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

} // namespace

// Sorts its own copy, so the caller's values stay in round order. Four values 1, 2, 3, 4 give
// index 2, that is 3; no values give 0.
double medianOf(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Without rounds min_element returns the end iterator, which must not be read, hence the 0.
double RatioRounds::minRatio() const
{
    return ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
}

double RatioRounds::medianRatio() const
{
    return medianOf(ratios);
}

double RatioRounds::maxRatio() const
{
    return ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
}

double RatioRounds::medianWorkMs() const
{
    return medianOf(workMs);
}

double RatioRounds::medianReferenceMs() const
{
    return medianOf(referenceMs);
}

RatioRounds interleavedRatio(int rounds, const BenchmarkWork &work, const BenchmarkWork &reference)
{
    // The results of these two runs are dropped; they only warm both sides up.
    timedMilliseconds(reference);
    timedMilliseconds(work);
    RatioRounds result;
    for (int round = 0; round < rounds; ++round) {
        double workMs = 0;
        double referenceMs = 0;
        if (round % 2 == 0) {
            workMs = timedMilliseconds(work);
            referenceMs = timedMilliseconds(reference);
        } else {
            referenceMs = timedMilliseconds(reference);
            workMs = timedMilliseconds(work);
        }
        // The three lists grow together, so one index means the same round in each.
        result.workMs.push_back(workMs);
        result.referenceMs.push_back(referenceMs);
        // The floor keeps a reference too short for the clock from dividing by zero: 3 ms against
        // 0 gives 3,000,000.
        result.ratios.push_back(workMs / std::max(referenceMs, 1e-6));
    }
    return result;
}

void BenchmarkGoals::report(const std::string &name, const RatioRounds &rounds,
    const std::string &referenceName, double goal)
{
    const bool met = rounds.medianRatio() <= goal;
    std::printf("%s: %.1f ms, %s %.1f ms: ratio %.2f (%.2f .. %.2f over %zu rounds), goal <= %.2f"
                "%s\n",
        name.c_str(), rounds.medianWorkMs(), referenceName.c_str(), rounds.medianReferenceMs(),
        rounds.medianRatio(), rounds.minRatio(), rounds.maxRatio(), rounds.ratios.size(), goal,
        met ? "" : "  MISSED");
    // Shows the row at once even when the output goes to a pipe, where it would otherwise wait in
    // the buffer.
    std::fflush(stdout);
    record(name, met);
}

void BenchmarkGoals::check(const std::string &name, double ratio, double goal)
{
    const bool met = ratio <= goal;
    std::printf(
        "%s: ratio %.2f, goal <= %.2f%s\n", name.c_str(), ratio, goal, met ? "" : "  MISSED");
    std::fflush(stdout);
    record(name, met);
}

// Both report() and check() end here, so finish() counts their rows alike.
void BenchmarkGoals::record(const std::string &name, bool met)
{
    ++m_rows;
    if (!met) {
        m_missed.push_back(name);
    }
}

int BenchmarkGoals::finish() const
{
    if (m_missed.empty()) {
        std::printf("all %d goals met\n", m_rows);
    } else {
        std::printf("MISSED %zu of %d goals:", m_missed.size(), m_rows);
        for (size_t i = 0; i < m_missed.size(); ++i) {
            std::printf("%s %s", i ? ";" : "", m_missed[i].c_str());
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace korvane::testing
