/*
 * Runs selectFloorLevelOverviewCapture over a table of small capture lists and compares the id of
 * the chosen capture with the expected one. The rows cover three ranks of choice: a floor plan
 * first, then a photo that links to others, then the lowest sort order. Each row carries its own
 * captures and archived ids, so rows share no state and their order doesn't matter.
 */
#include "shell/tree/floor_level_overview.h"

#include "tree_records.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// The default floor is the one the test asks about, so a row names a floor only to put a capture
// elsewhere.
ViewerCapture onFloor(const QString &id, qint64 sortOrder, QStringList links = {},
    KorvaneCaptureKind kind = KorvaneCaptureKind::photo, const QString &floor = u"f"_s)
{
    return treeCapture(id, id,
        { .floorLevelId = floor,
            .sortOrder = sortOrder,
            .kind = kind,
            .photoLinkTargets = std::move(links) });
}

struct OverviewCase
{
    const char *name;
    QList<ViewerCapture> captures;
    QSet<QString> excluded;
    std::optional<QString> chosen;
};

TEST(FloorLevelOverview, choosesThePlanThenTheHubThenTheEarliest)
{
    const auto plan = KorvaneCaptureKind::floorPlan;
    // In the hub example, a wins with order 2 because it links to both b and c, while b links only
    // to c, and c, though earliest, links to nothing.
    const QList<OverviewCase> cases{
        { "no capture on the floor", { onFloor(u"x"_s, 0, {}, plan, u"other"_s) }, {},
            std::nullopt },
        { "floor plan before an earlier photo",
            { onFloor(u"photo"_s, 0), onFloor(u"plan-late"_s, 5, {}, plan),
                onFloor(u"plan"_s, 2, {}, plan) },
            {}, u"plan"_s },
        { "floor plans with equal order keep list order",
            { onFloor(u"plan-a"_s, 2, {}, plan), onFloor(u"plan-b"_s, 2, {}, plan) }, {},
            u"plan-a"_s },
        { "hub example",
            { onFloor(u"c"_s, 0), onFloor(u"b"_s, 1, { u"c"_s }),
                onFloor(u"a"_s, 2, { u"b"_s, u"c"_s }) },
            {}, u"a"_s },
        { "mutual hubs give the earlier",
            { onFloor(u"late"_s, 4, { u"early"_s }), onFloor(u"early"_s, 3, { u"late"_s }),
                onFloor(u"plain"_s, 0) },
            {}, u"early"_s },
        { "links that make no hub",
            { onFloor(u"self"_s, 3, { u"self"_s }), onFloor(u"to-plan"_s, 2, { u"p"_s }),
                onFloor(u"to-nothing"_s, 1, { u"ghost"_s }),
                onFloor(u"p"_s, 0, {}, plan, u"other"_s), onFloor(u"first"_s, 0) },
            {}, u"first"_s },
        { "a link to an archived photo makes a hub",
            { onFloor(u"archived"_s, 0), onFloor(u"hub"_s, 5, { u"archived"_s }) },
            { u"archived"_s }, u"hub"_s },
        { "only archived captures", { onFloor(u"archived"_s, 0) }, { u"archived"_s },
            std::nullopt },
    };
    for (const OverviewCase &row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<ViewerCapture> chosen =
            selectFloorLevelOverviewCapture(row.captures, u"f"_s, row.excluded);
        // Comparing optional ids lets one check cover both a chosen capture and no choice at all.
        EXPECT_EQ(chosen ? std::optional(chosen->capture.id) : std::nullopt, row.chosen);
    }
}

} // namespace
} // namespace korvane
