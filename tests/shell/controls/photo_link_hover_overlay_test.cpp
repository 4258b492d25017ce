/*
 * Checks the overlay shown while a photo link is hovered: a card, and a connector line when the
 * thumbnail's position is known. The card's place has to agree with layoutPhotoLinkHoverCard(),
 * and the connector moves its dashes only while it is visible and motion is allowed. The tests
 * read the state right after each call, without running the event loop themselves.
 */
#include "shell/controls/photo_link_hover_overlay.h"

#include "controls_test_support.h"
#include "shell/controls/photo_link_connector.h"
#include "shell/controls/photo_link_connector_painter.h"
#include "shell/controls/photo_link_hover_card_layout.h"

#include <QApplication>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

class PhotoLinkHoverOverlayTest : public ControlsTest<>
{
protected:
    // The bounds start at x 180, so a source at x 170 lies outside the area open to the card but
    // inside the page-wide overlay.
    static PhotoLinkHoverOverlayInputs inputs(std::optional<QPointF> source, qreal clearance)
    {
        PhotoLinkHoverOverlayInputs in;
        in.capture.capture.id = QStringLiteral("capture-1");
        in.capture.capture.imageWidth = 400;
        in.capture.capture.imageHeight = 300;
        in.capture.sourcePath = QStringLiteral("/nonexistent/photo.jpg");
        in.anchor = QPointF(500, 300);
        in.clearance = clearance;
        in.source = source;
        in.bounds = QRectF(180, 0, 820, 600);
        return in;
    }
};

TEST_F(PhotoLinkHoverOverlayTest, TheCardSitsWhereTheLayoutSaysAndNothingTakesThePointer)
{
    QWidget page;
    page.resize(1000, 600);
    // The page owns the overlay and deletes it.
    auto *overlay = new PhotoLinkHoverOverlay(inputs(QPointF(170, 200), 18), &page);
    overlay->setGeometry(page.rect());
    page.show();
    ASSERT_NE(overlay->card(), nullptr);
    EXPECT_EQ(overlay->card()->objectName(), QStringLiteral("photo-link-hover-preview"));
    EXPECT_EQ(QRectF(overlay->card()->geometry()),
        layoutPhotoLinkHoverCard(QRectF(180, 0, 820, 600), QPointF(500, 300)).card);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    // childAt() skips widgets that are transparent for mouse events, so null here means the
    // pointer reaches the page itself.
    EXPECT_EQ(page.childAt(overlay->card()->geometry().center()), nullptr);
    ASSERT_NE(overlay->connector(), nullptr);
    EXPECT_FALSE(overlay->connector()->painter().path().isEmpty());
    EXPECT_EQ(overlay->connector()->geometry(), overlay->rect());
}

TEST_F(PhotoLinkHoverOverlayTest, ConnectorOnlyWithAThumbnailOutsideTheClearance)
{
    EXPECT_EQ(PhotoLinkHoverOverlay(inputs(std::nullopt, 0)).connector(), nullptr);
    // The thumbnail lies 330 from the marker: a clearance that reaches it leaves no curve and
    // so no dot either.
    PhotoLinkHoverOverlay overlay(inputs(QPointF(170, 300), 330));
    ASSERT_NE(overlay.connector(), nullptr);
    EXPECT_TRUE(overlay.connector()->painter().path().isEmpty());
}

TEST_F(PhotoLinkHoverOverlayTest, FadesInUnlessMotionIsReduced)
{
    for (bool reduced : { false, true }) {
        SCOPED_TRACE(reduced);
        reduceMotion(reduced);
        PhotoLinkHoverOverlay overlay(inputs(QPointF(170, 200), 18));
        overlay.resize(1000, 600);
        EXPECT_EQ(overlay.shownOpacity(), 0.0);
        overlay.show();
        // With reduced motion the overlay is opaque as soon as show() returns; otherwise the fade
        // has only begun, so the opacity is not yet 1.
        EXPECT_EQ(overlay.shownOpacity() == 1.0, reduced);
        EXPECT_EQ(overlay.connector()->isMoving(), !reduced);
        EXPECT_EQ(overlay.connector()->painter().phase(), 0.0);
    }
}

TEST_F(PhotoLinkHoverOverlayTest, ConnectorStopsWhenMotionIsSwitchedOff)
{
    PhotoLinkConnector connector;
    connector.setConnection({ 10, 10 }, { 400, 200 }, 12, Qt::blue);
    connector.resize(500, 300);
    connector.show();
    ASSERT_TRUE(connector.isMoving());
    // The switch must reach a connector that is already shown, and the phase goes back to 0 so
    // that the dashes do not freeze part way.
    reduceMotion(true);
    EXPECT_FALSE(connector.isMoving());
    EXPECT_EQ(connector.painter().phase(), 0.0);
    reduceMotion(false);
    EXPECT_TRUE(connector.isMoving());
    connector.hide();
    EXPECT_FALSE(connector.isMoving());
}

} // namespace
} // namespace korvane
