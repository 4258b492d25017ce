/*
 * Checks which floor plan markers become links to photos, which link a point hits, and how large
 * the hit area around a marker is. Markers and a query go in, links come out, and the hit tests
 * then build links by hand so that each ranking rule can be tried alone.
 */
#include "canvas/prepared_photo_links.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

FloorPlanLinkMarker marker(
    const QString &id, QPointF center, QStringList survey = {}, bool edited = false)
{
    return FloorPlanLinkMarker{ id, center, 0.5, std::move(survey), edited, std::nullopt };
}

PreparedPhotoLinkQuery available(std::initializer_list<QString> ids)
{
    PreparedPhotoLinkQuery query;
    query.shownCaptureId = QStringLiteral("plan");
    query.availableCaptureIds = QSet<QString>(ids);
    return query;
}

} // namespace

TEST(PreparedPhotoLinksTest, TargetsComeFromSurveysThenLinks)
{
    PreparedPhotoLinkQuery query =
        available({ QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("plan") });
    // Marker "a" skips "plan", the capture being shown, and "gone", which is not available, and so
    // takes "p1". Marker "b" has no survey and falls back to this entry. Marker "c" has neither.
    query.anchorPhotoCaptureIds.insert(QStringLiteral("b"), { QStringLiteral("p2") });
    const QList<FloorPlanLinkMarker> markers = {
        marker(QStringLiteral("a"), { 100, 100 },
            { QStringLiteral("plan"), QStringLiteral("gone"), QStringLiteral("p1") }),
        marker(QStringLiteral("b"), { 200, 100 }),
        marker(QStringLiteral("c"), { 300, 100 }, {}, true),
    };
    const auto links = preparedPhotoLinks(markers, query);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].targetCaptureId, QStringLiteral("p1"));
    // The marker's rectangle is 30 wide and centred on (100, 100), so it starts at 85.
    EXPECT_EQ(links[0].markerRect, QRectF(85, 85, 30, 30));
    EXPECT_EQ(links[1].targetCaptureId, QStringLiteral("p2"));
    EXPECT_EQ(links[1].markerId(), QStringLiteral("prepared:b"));

    query.includeUnlinked = true;
    EXPECT_EQ(preparedPhotoLinks(markers, query).size(), 3); // the edited marker without a photo
    query.includeUnlinked = false;
    // An absent set of available captures does not mean that every capture is available: no marker
    // gets a link.
    query.availableCaptureIds.reset();
    EXPECT_TRUE(preparedPhotoLinks(markers, query).isEmpty());
}

TEST(PreparedPhotoLinksTest, RankingPrefersCaptionsThenMarkersThenDistanceThenId)
{
    PreparedPhotoLink door{ QStringLiteral("door"), QStringLiteral("p1"), false, { 100, 100 },
        QRectF(90, 90, 20, 20), QRectF(140, 95, 40, 10) };
    PreparedPhotoLink near{ QStringLiteral("near"), QStringLiteral("p2"), false, { 150, 100 },
        QRectF(140, 90, 20, 20), std::nullopt };
    // Inside the door's caption, the door wins though the other centre is closer.
    EXPECT_EQ(preparedPhotoLinkAt({ door, near }, QPointF(150, 99), 1)->id, QStringLiteral("door"));

    PreparedPhotoLink twinA{ QStringLiteral("b"), QStringLiteral("p1"), false, { 100, 100 },
        QRectF(90, 90, 20, 20), {} };
    PreparedPhotoLink twinB{ QStringLiteral("a"), QStringLiteral("p2"), false, { 100, 100 },
        QRectF(90, 90, 20, 20), {} };
    // Both centres are equally far from the point, so the smaller id wins although it comes second
    // in the list.
    EXPECT_EQ(preparedPhotoLinkAt({ twinA, twinB }, QPointF(101, 101), 1)->id, QStringLiteral("a"));

    // A tiny marker at view scale 2 is hit within 22 source units around its centre.
    PreparedPhotoLink tiny{ QStringLiteral("t"), QStringLiteral("p1"), false, { 100, 100 },
        QRectF(99, 99, 2, 2), {} };
    // The hit area reaches 11 units either side of x = 100, so its right edge lies at 111, between
    // the two points tried.
    EXPECT_TRUE(preparedPhotoLinkAt({ tiny }, QPointF(110.9, 100), 2).has_value());
    EXPECT_FALSE(preparedPhotoLinkAt({ tiny }, QPointF(111.1, 100), 2).has_value());
}

TEST(PreparedPhotoLinksTest, HitRectGuards)
{
    // A rectangle without width has no hit area at all.
    EXPECT_EQ(viewerTarnelMarkerHitRect(QRectF(0, 0, 0, 10), 1), QRectF());
    // A view scale of 0 counts as 1: the 44 wide area around the centre (15, 15) starts at 15 - 22
    // = -7.
    EXPECT_EQ(viewerTarnelMarkerHitRect(QRectF(10, 10, 10, 10), 0), QRectF(-7, -7, 44, 44));
    // A marker already larger than the minimum keeps its own rectangle.
    EXPECT_EQ(viewerTarnelMarkerHitRect(QRectF(0, 0, 100, 100), 1), QRectF(0, 0, 100, 100));
}
