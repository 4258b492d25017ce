#include "floorplans/viewer_export_plan_markers.h"
#include "model/korvane_capture.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "workspace/export/korvane_viewer_export_service.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

Json markerJson(const char *id, const char *kind, double x, double y)
{
    return Json{{"id", id}, {"label", id}, {"kind", kind}, {"x", x}, {"y", y},
        {"sizeFraction", 0.12}, {"rotation", 0}};
}

KorvaneCapture floorPlan()
{
    KorvaneCapture plan;
    plan.id = QStringLiteral("plan");
    plan.projectId = QStringLiteral("project-1");
    plan.kind = KorvaneCaptureKind::floorPlan;
    plan.imageWidth = 400;
    plan.imageHeight = 300;
    plan.document = MeasurementDocument::createEmpty(plan.id, Instant{});
    ViewerTarnelDoorPlan doorPlan;
    doorPlan.sourceCompanyId = QStringLiteral("c");
    doorPlan.sourceProjectId = QStringLiteral("p");
    doorPlan.floorId = QStringLiteral("f");
    doorPlan.planSha256 = QString(64, QLatin1Char('a'));
    doorPlan.planRevision = QStringLiteral("1");
    doorPlan.doors << ViewerTarnelDoor::fromJson(markerJson("m1", "measure", 0.25, 0.3));
    plan.tarnelDoorPlan = doorPlan;
    TarnelRoomAnchor room;
    room.id = QStringLiteral("r1");
    room.label = QStringLiteral("P3");
    room.roomName = QStringLiteral("Kuhinja");
    room.roomIconKey = QStringLiteral("kitchen");
    room.number = 3;
    room.x = 0.6;
    room.y = 0.6;
    room.sizeFraction = 0.12;
    plan.tarnelRoomAnchors = QList<TarnelRoomAnchor>{room};
    return plan;
}

QByteArray paperPng()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(0xFFF0F0F0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

QImage render(const KorvaneViewerExportService &service, const QSet<QString> &measured)
{
    QFuture<QByteArray> png = service.renderAnnotatedPng(floorPlan(), {}, measured, {}, true, paperPng());
    EXPECT_TRUE(korvane::testing::waitFor(png));
    return QImage::fromData(png.result());
}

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
    EXPECT_EQ(markers.doors.size(), 1);
    ASSERT_TRUE(markers.roomAnchors.has_value());
    EXPECT_EQ(markers.roomAnchors->size(), 1);
    KorvaneCapture photo = floorPlan();
    photo.kind = KorvaneCaptureKind::photo;
    EXPECT_TRUE(viewerExportPlanMarkers(photo).doors.isEmpty());

    const QImage bare = render(KorvaneViewerExportService(), {});
    const QImage marked = render(KorvaneViewerExportService({.markerProjector = viewerExportPlanMarkers}), {});
    const QImage measured = render(
        KorvaneViewerExportService({.markerProjector = viewerExportPlanMarkers}), {QStringLiteral("m1")});
    ASSERT_EQ(bare.size(), QSize(400, 300));
    EXPECT_GT(changedPixels(bare, marked), 500);
    EXPECT_GT(changedPixels(marked, measured), 10); // the measured marker carries its check
    korvane::testing::saveGalleryImage(measured, QStringLiteral("exported-plan"), QStringLiteral("floor-plan-overlays"));
}
