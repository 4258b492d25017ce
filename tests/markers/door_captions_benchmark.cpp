// Times the caption layout of a plan of 500 doors against ten plans of 50 doors each at the
// same density, interleaved. A layout that grows linearly with the doors gives a ratio near 1;
// the goal is at most 50 ms for the 500 doors. Run by hand: door_captions_benchmark
#include "markers/tarnel_floor_plan_door_captions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace korvane;

namespace {

constexpr int kDoors = 500;
constexpr int kParts = 10; // the reference: this many plans of kDoors / kParts doors
constexpr int kRounds = 9; // the median counts: the machine may be busy
constexpr double kGoalMs = 50;
// A plan view of 1600 by 1000 with door glyphs about 28 wide: a crowded plan.
constexpr double kPlanWidth = 400;
constexpr double kPlanHeight = 250;
constexpr double kScale = 0.5;

// Doors scattered over `bounds` by a fixed sequence, so every run lays out the same plan.
std::vector<TarnelFloorPlanDoorCaptionAnchor> scatteredDoors(int count, const QRectF &bounds)
{
    std::vector<TarnelFloorPlanDoorCaptionAnchor> doors;
    quint32 state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        const QPointF center(
            bounds.left() + next() * bounds.width(), bounds.top() + next() * bounds.height());
        doors.push_back({ i, center, kScale });
    }
    return doors;
}

// The time this thread ran, so that other work on a busy machine counts less.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double layoutMs(const std::vector<TarnelFloorPlanDoorCaptionAnchor> &doors, const QRectF &bounds)
{
    const double start = threadMs();
    const auto placements = layoutTarnelFloorPlanDoorCaptions(doors, bounds);
    const double ms = threadMs() - start;
    if (placements.size() != int(doors.size())) {
        std::printf("a door lost its caption\n");
    }
    return ms;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    const QRectF whole(0, 0, kPlanWidth, kPlanHeight);
    const QRectF part(
        0, 0, kPlanWidth / std::sqrt(double(kParts)), kPlanHeight / std::sqrt(double(kParts)));
    const auto large = scatteredDoors(kDoors, whole);
    const auto small = scatteredDoors(kDoors / kParts, part);
    std::vector<double> largeRuns;
    std::vector<double> referenceRuns;
    for (int round = 0; round < kRounds; ++round) {
        largeRuns.push_back(layoutMs(large, whole));
        double reference = 0;
        for (int i = 0; i < kParts; ++i) {
            reference += layoutMs(small, part);
        }
        referenceRuns.push_back(reference);
    }
    const double largeMs = median(largeRuns);
    const double referenceMs = median(referenceRuns);
    std::printf("%d doors %.2f ms (goal %.0f ms), %d plans of %d doors %.2f ms, ratio %.2f\n",
        kDoors, largeMs, kGoalMs, kParts, kDoors / kParts, referenceMs, largeMs / referenceMs);
    return largeMs <= kGoalMs ? 0 : 1;
}
