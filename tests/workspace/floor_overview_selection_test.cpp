#include "workspace/floor_overview_selection.h"

#include "shell/page/page_status.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/fake_workspace_page.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

ViewerCapture onFloor(const QString &id, const QString &floor, qint64 order,
    KorvaneCaptureKind kind = KorvaneCaptureKind::photo)
{
    ViewerCapture capture = captureOf(id);
    capture.capture.floorLevelId = floor;
    capture.capture.sortOrder = order;
    capture.capture.kind = kind;
    return capture;
}

// The floor crumb and the floor buttons show the floor's plan through the tree's selection,
// leave out archived captures, and do nothing while the page is busy or the floor is empty.
TEST(FloorOverviewSelection, ShowsTheFloorsOverviewThroughTheTree)
{
    WorkspaceFixture f;
    f.open({ onFloor(u"photo"_s, u"ground"_s, 0),
        onFloor(u"old-plan"_s, u"ground"_s, 1, KorvaneCaptureKind::floorPlan),
        onFloor(u"plan"_s, u"ground"_s, 2, KorvaneCaptureKind::floorPlan),
        onFloor(u"upper"_s, u"upper"_s, 0) });
    f.archive->archived = { u"old-plan"_s };
    CaptureNavigationController &navigation = f.workspace->navigation();
    const auto choose = [&](const QString &floor) {
        const std::size_t reads = f.reader->reads.size();
        QFuture<void> done = selectFloorOverview(*f.page, *f.archive, navigation, floor);
        if (f.reader->reads.size() > reads) {
            f.reader->finish(reads, pngOfSize(40, 30));
        }
        ASSERT_TRUE(runUntil([&] { return done.isFinished(); }));
    };

    choose(u"ground"_s);
    EXPECT_EQ(f.selectedId(), u"plan"_s);
    EXPECT_EQ(f.tree.revealed, QStringList{ u"plan"_s });

    choose(u"no-such-floor"_s);
    EXPECT_EQ(f.selectedId(), u"plan"_s);

    f.page->statusObject.setBusy(true);
    choose(u"upper"_s);
    EXPECT_EQ(f.selectedId(), u"plan"_s);
    f.page->statusObject.setBusy(false);
    choose(u"upper"_s);
    EXPECT_EQ(f.selectedId(), u"upper"_s);

    // With the archived ids given directly: none archived, so the earlier plan stands for it.
    const std::size_t reads = f.reader->reads.size();
    QFuture<void> done = selectFloorOverview(*f.page, QSet<QString>{}, navigation, u"ground"_s);
    ASSERT_GT(f.reader->reads.size(), reads);
    f.reader->finish(reads, pngOfSize(40, 30));
    ASSERT_TRUE(runUntil([&] { return done.isFinished(); }));
    EXPECT_EQ(f.selectedId(), u"old-plan"_s);
}

} // namespace
