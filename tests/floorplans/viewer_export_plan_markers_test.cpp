/*
 * Renders the same floor plan through the export service without a marker projector, with one, and
 * with "m1" counted as measured, then compares the PNGs pixel by pixel. The page from paperPng and
 * the other arguments stay the same in each render, so a difference between two results comes from
 * the markers. The projector is also called directly to check the doors and room anchors it
 * returns.
 */
#include "floor_plan_fixture.h"
#include "floorplans/export_markers/viewer_export_plan_markers.h"
#include "model/korvane_capture.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "workspace/export/korvane_viewer_export_service.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::floorPlan;

namespace {

QByteArray paperPng()
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(0xFFF0F0F0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

QImage render(const KorvaneViewerExportService &service, const QSet<QString> &measured)
{
    QFuture<QByteArray> png =
        service.renderAnnotatedPng(floorPlan(), {}, measured, {}, true, paperPng());
    EXPECT_TRUE(korvane::testing::waitFor(png));
    return QImage::fromData(png.result());
}

// The loops take their bounds from a, so b must be at least as large. Each comparison adds 0 or 1,
// which makes the sum a count of differing pixels.
int changedPixels(const QImage &a, const QImage &b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            changed += a.pixel(x, y) != b.pixel(x, y);
        }
    }
    return changed;
}

} // namespace

TEST(ViewerExportPlanMarkers, ExportsDrawThePlanMarkersThroughTheProjector)
{
    const ViewerExportPlanMarkers markers = viewerExportPlanMarkers(floorPlan());
    EXPECT_EQ(markers.doors.size(), 2);
    ASSERT_TRUE(markers.roomAnchors.has_value());
    EXPECT_EQ(markers.roomAnchors->size(), 1);
    // Only the kind differs from the plan above, so the empty door list is due to the kind and not
    // to missing markers.
    KorvaneCapture photo = floorPlan();
    photo.kind = KorvaneCaptureKind::photo;
    EXPECT_TRUE(viewerExportPlanMarkers(photo).doors.isEmpty());

    const QImage bare = render(KorvaneViewerExportService(), {});
    const QImage marked =
        render(KorvaneViewerExportService({ .markerProjector = viewerExportPlanMarkers }), {});
    const QImage measured =
        render(KorvaneViewerExportService({ .markerProjector = viewerExportPlanMarkers }),
            { QStringLiteral("m1") });
    ASSERT_EQ(bare.size(), QSize(800, 600));
    EXPECT_GT(changedPixels(bare, marked), 500);
    EXPECT_GT(changedPixels(marked, measured), 10); // the measured marker carries its check
    korvane::testing::saveGalleryImage(
        measured, QStringLiteral("exported-plan"), QStringLiteral("floor-plan-overlays"));
}
