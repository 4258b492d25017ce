/*
 * Checks which photos belong to each marker of a floor plan. viewerTarnelAnchorPhotoCaptureIds
 * takes the captures, the plan and the markers, and returns capture ids by marker id. A photo gets
 * there by being named in the marker's survey or by being placed on the plan at that marker. The
 * helpers build acceptable input, and the tests then vary the order, the access to a photo and the
 * state of the plan.
 */
#include "markers/viewer_tarnel_anchor_photos.h"

#include "model/korvane_capture.h"
#include "model/viewer_tarnel_door_plan.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

KorvaneCapture capture(const QString &id, KorvaneCaptureKind kind = KorvaneCaptureKind::photo,
    const QString &projectId = QStringLiteral("project-1"))
{
    KorvaneCapture result;
    result.id = id;
    result.projectId = projectId;
    result.kind = kind;
    result.document = MeasurementDocument::createEmpty(id, Instant{});
    return result;
}

KorvaneCapture placedOn(KorvaneCapture photo, const QString &planId, const QString &anchorId)
{
    photo.floorPlanContext =
        KorvaneFloorPlanContext{ planId, { 0.5, 0.5 }, anchorId, std::nullopt };
    return photo;
}

ViewerTarnelDoor marker(const char *id, const char *kind, Json photoIds = nullptr)
{
    Json json{ { "id", id }, { "label", id }, { "kind", kind }, { "x", 0.5 }, { "y", 0.5 } };
    // Null leaves the marker without a survey, so only placed photos can link to it.
    if (!photoIds.is_null()) {
        json["survey"] = Json{ { "schemaVersion", 1 }, { "photoCaptureIds", photoIds } };
    }
    return ViewerTarnelDoor::fromJson(json);
}

const QString kPlan = QStringLiteral("plan");

TEST(ViewerTarnelAnchorPhotoCaptureIdsTest, SurveyPhotosThenPlacedPhotosEachOnce)
{
    const KorvaneCapture plan = capture(kPlan, KorvaneCaptureKind::floorPlan);
    const QList<KorvaneCapture> captures{ plan, capture(QStringLiteral("a")),
        placedOn(capture(QStringLiteral("b")), kPlan, QStringLiteral("m1")),
        placedOn(capture(QStringLiteral("c")), kPlan, QStringLiteral("m1")),
        placedOn(
            capture(QStringLiteral("d")), QStringLiteral("other-plan"), QStringLiteral("m2")) };
    // "zz" has no capture. Photo "c" is both named by m1 and placed there, and "b" is placed at m1
    // but named by m3, so it belongs to both.
    const QList<ViewerTarnelDoor> markers{ marker("m1", "measure", Json::array({ "c", "a", "zz" })),
        marker("m2", "door"), marker("m3", "stairs", Json::array({ "b" })) };
    const QHash<QString, QStringList> linked =
        viewerTarnelAnchorPhotoCaptureIds(captures, plan, markers);
    // m2 gets no entry at all, not an empty list: its only photo "d" is placed on another plan.
    EXPECT_EQ(linked.size(), 2);
    // The survey's order comes first, c then a, with zz dropped; the placed photo b follows, and c
    // is not repeated.
    EXPECT_EQ(linked.value(QStringLiteral("m1")),
        QStringList({ QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(linked.value(QStringLiteral("m3")), QStringList{ QStringLiteral("b") });
}

TEST(ViewerTarnelAnchorPhotoCaptureIdsTest, OnlyAccessiblePhotosCount)
{
    const KorvaneCapture plan = capture(kPlan, KorvaneCaptureKind::floorPlan);
    KorvaneCapture foreignDocument = capture(QStringLiteral("moved"));
    foreignDocument.document.captureId = QStringLiteral("someone-else");
    const QList<KorvaneCapture> captures{ plan, capture(QStringLiteral("twice")),
        capture(QStringLiteral("twice")),
        capture(QStringLiteral("other"), KorvaneCaptureKind::photo, QStringLiteral("project-2")),
        capture(QStringLiteral("plan-2"), KorvaneCaptureKind::floorPlan), foreignDocument,
        capture(QStringLiteral("ok")) };
    // Each id before "ok" fails for its own reason: shared by two captures, another project, a
    // floor plan, a document of another capture, and the plan itself.
    const QList<ViewerTarnelDoor> markers{ marker(
        "m1", "measure", Json::array({ "twice", "other", "plan-2", "moved", "plan", "ok" })) };
    EXPECT_EQ(
        viewerTarnelAnchorPhotoCaptureIds(captures, plan, markers).value(QStringLiteral("m1")),
        QStringList{ QStringLiteral("ok") });
}

TEST(ViewerTarnelAnchorPhotoCaptureIdsTest, EmptyUnlessAPreparedFloorPlan)
{
    const QList<ViewerTarnelDoor> markers{ marker("m1", "measure", Json::array({ "a" })) };
    const QList<KorvaneCapture> captures{ capture(QStringLiteral("a")) };
    EXPECT_TRUE(viewerTarnelAnchorPhotoCaptureIds(captures, capture(kPlan), markers).isEmpty());
    // A project id of spaces counts as no project id.
    EXPECT_TRUE(viewerTarnelAnchorPhotoCaptureIds(
        captures, capture(kPlan, KorvaneCaptureKind::floorPlan, QStringLiteral("  ")), markers)
                    .isEmpty());
    EXPECT_TRUE(viewerTarnelAnchorPhotoCaptureIds(
        captures, capture(kPlan, KorvaneCaptureKind::floorPlan), {})
                    .isEmpty());
}

} // namespace
