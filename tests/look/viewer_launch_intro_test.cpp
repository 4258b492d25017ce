#include "support/gallery.h"
#include "support/image_difference.h"

#include "look/accessibility_settings.h"
#include "look/korvane_construction.h"
#include "look/viewer_brand.h"
#include "look/viewer_launch_intro.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/tarnel_christmas_launch_decoration.h"
#include "seasonal/tarnel_christmas_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The app below the intro: a header with the lockup's destination and a field.
struct App
{
    QWidget *root = new QWidget;
    ViewerLaunchDestination *destination = nullptr;
    QLineEdit *field = new QLineEdit;

    explicit App(int destinationWidth = 220)
    {
        auto *column = new QVBoxLayout(root);
        auto *header = new QHBoxLayout;
        auto *lockup = new ViewerBrandLockup(QStringLiteral("DEV"));
        destination = new ViewerLaunchDestination(lockup);
        destination->setFixedSize(destinationWidth, 42);
        header->addWidget(destination);
        header->addStretch();
        column->addLayout(header);
        column->addWidget(field);
        column->addStretch();
    }
};

// An intro around the app in the season: under a decoration scope, in a window of `size`,
// shown.
struct SeasonalIntro
{
    SeasonalIntro(QSize size, bool animated, QWidget *app)
    {
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        TarnelChristmasScope::publish(&host)->setState({ true, animated });
        intro = new ViewerLaunchIntro(app, true);
        layout->addWidget(intro);
        host.resize(size);
        host.show();
        QApplication::processEvents();
    }

    QWidget host;
    ViewerLaunchIntro *intro = nullptr;
};

class LaunchIntroTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }
};

TEST_F(LaunchIntroTest, NeverShownUnderReducedMotionOrWhenDisabled)
{
    for (AccessibilityFlags flags :
        { AccessibilityFlags{ true, false }, AccessibilityFlags{ false, true } }) {
        AccessibilitySettings::instance()->setFlags(flags);
        App app;
        ViewerLaunchIntro intro(app.root, true);
        intro.resize(800, 600);
        intro.show();
        QApplication::processEvents();
        EXPECT_FALSE(intro.isShowingIntro());
        EXPECT_FALSE(
            intro.findChild<QWidget *>(QStringLiteral("viewer-launch-intro"))->isVisible());
        EXPECT_TRUE(app.destination->lockup()->isVisible());
    }
    AccessibilitySettings::instance()->setFlags(std::nullopt);
    App app;
    ViewerLaunchIntro background(app.root, false);
    background.show();
    QApplication::processEvents();
    EXPECT_FALSE(background.isShowingIntro());
    EXPECT_FALSE(background.hasStarted());
}

TEST_F(LaunchIntroTest, EscapeEndsItAtOnce)
{
    App app;
    ViewerLaunchIntro intro(app.root, true);
    intro.resize(800, 600);
    intro.show();
    QApplication::processEvents();
    ASSERT_TRUE(intro.isShowingIntro());
    EXPECT_TRUE(intro.hasStarted());
    EXPECT_FALSE(app.destination->lockup()->isVisible());
    intro.seek(1000.0 / ViewerLaunchIntro::durationMilliseconds);
    QWidget *overlay = intro.findChild<QWidget *>(QStringLiteral("viewer-launch-intro"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(overlay, &escape);
    EXPECT_FALSE(intro.isShowingIntro());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(app.destination->lockup()->isVisible());
}

TEST_F(LaunchIntroTest, AppBelowTakesNoKeysWhileShowing)
{
    App app;
    ViewerLaunchIntro intro(app.root, true);
    intro.resize(800, 600);
    intro.show();
    QApplication::processEvents();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(app.field, &key);
    EXPECT_TRUE(app.field->text().isEmpty());
    intro.finish();
    QKeyEvent again(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(app.field, &again);
    EXPECT_EQ(app.field->text(), QStringLiteral("a"));
}

TEST_F(LaunchIntroTest, LaterReducedMotionStopsIt)
{
    App app;
    ViewerLaunchIntro intro(app.root, true);
    intro.resize(800, 600);
    intro.show();
    QApplication::processEvents();
    ASSERT_TRUE(intro.isShowingIntro());
    intro.resize(700, 500); // a resize neither restarts nor stops it
    EXPECT_TRUE(intro.isShowingIntro());
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ true, false });
    EXPECT_FALSE(intro.isShowingIntro());
}

TEST_F(LaunchIntroTest, FlightFromTheCentreToTheHeader)
{
    App app(42);
    ViewerLaunchIntro intro(app.root, true);
    intro.resize(200, 400);
    intro.show();
    QApplication::processEvents();
    // A window 200 wide: the start rectangle is 152 x 70, so only the mark shows.
    const QRectF start = intro.flightRect(0);
    EXPECT_EQ(start.size(), QSizeF(152, 70));
    intro.seek(0.6);
    auto *docking = dynamic_cast<ViewerBrandLockup *>(
        intro.findChild<QWidget *>(QStringLiteral("viewer-launch-docking-brand")));
    ASSERT_NE(docking, nullptr);
    EXPECT_FALSE(docking->showsWords());
    // At the end the rectangle is the destination's.
    ASSERT_TRUE(intro.destinationRect().has_value());
    EXPECT_EQ(intro.flightRect(0.96), *intro.destinationRect());
    EXPECT_EQ(intro.destinationRect()->width(), 42);

    App wide;
    ViewerLaunchIntro large(wide.root, true);
    large.resize(900, 600);
    large.show();
    QApplication::processEvents();
    large.seek(0.6);
    auto *full = dynamic_cast<ViewerBrandLockup *>(
        large.findChild<QWidget *>(QStringLiteral("viewer-launch-docking-brand")));
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->showsWords());
    EXPECT_EQ(full->subtitle(), std::optional<QString>(QStringLiteral("DEV")));
    // The header moves: the flight follows it.
    large.resize(1000, 600);
    large.seek(0.9);
    EXPECT_EQ(
        large.destinationRect()->topLeft(), QPointF(wide.destination->mapTo(&large, QPoint(0, 0))));
}

TEST(KorvaneConstruction, PicturesMatchTheConstructionPaintedInPlace)
{
    // The traced outline and, once faded in, the guides are put down from pictures of whole
    // device pixels under a plain offset or scale (the guides' picture kept from one frame to
    // the next at the same place within a pixel); a negligible shear makes the painter draw
    // everything in place, the reference.
    struct Case
    {
        qreal progress;
        QPointF at;
        qreal scale;
    } cases[] = { { 0.3, { 10, 20 }, 1 }, { 0.45, { 10.5, 3.25 }, 1 }, { 0.6, { 0, 0 }, 2 },
        { 0.2, { 7.3, 1 }, 1.5 }, { 0.35, { 10, 20 }, 1 }, { 0.35, { 11, 23 }, 1 },
        { 0.1, { 10, 20 }, 1 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        const auto frame = [&](qreal shear) {
            QImage image(600, 600, QImage::Format_RGB32);
            image.fill(QColor(0xF7, 0xF0, 0xE6));
            QPainter painter(&image);
            painter.setClipRect(image.rect()); // as a widget's painter is
            painter.setWorldTransform(
                QTransform(c.scale, shear, shear, c.scale, c.at.x(), c.at.y()));
            paintKorvaneConstruction(painter, QSizeF(260, 260), c.progress);
            return image;
        };
        const QImage picture = frame(0);
        const QImage inPlace = frame(1e-9);
        EXPECT_LE(testing::maxChannelDifference(picture, inPlace),
            3); // a rounding for each picture put down, where they overlap
        // The outline is there: its middle (the top stroke) is drawn in the gradient.
        const QPointF top = QPointF(0.4 * 260, 0.229 * 260) * c.scale + c.at;
        EXPECT_NE(picture.pixel(top.toPoint()), qRgb(0xF7, 0xF0, 0xE6));
    }
}

TEST(TarnelChristmasLaunchDecoration, VisibilityWindow)
{
    struct Case
    {
        qreal progress;
        bool animated;
        bool shown;
    };
    const Case cases[] = { { 0.16, false, false }, { 0.1601, false, true }, { 0.859, false, true },
        { 0.86, false, false }, { 0.9, true, true }, { 0.995, true, false },
        { std::numeric_limits<qreal>::quiet_NaN(), true, false },
        { std::numeric_limits<qreal>::infinity(), true, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(TarnelChristmasLaunchDecoration::isShownAt(c.progress, c.animated), c.shown);
    }
}

TEST(TarnelChristmasLaunchDecoration, DrawsItsCornerPicturesInTheBackgroundForEachSize)
{
    TarnelChristmasLaunchDecoration decoration;
    const auto drawn = [&] {
        for (int i = 0; i < 1000 && !decoration.hasCornerPictures(); ++i) {
            QThread::msleep(5);
            QApplication::processEvents();
        }
        return decoration.hasCornerPictures();
    };
    decoration.resize(800, 600);
    decoration.show();
    EXPECT_TRUE(drawn());
    decoration.resize(640, 480);
    EXPECT_FALSE(decoration.hasCornerPictures()); // those of the old size are not used
    EXPECT_TRUE(drawn());
}

TEST_F(LaunchIntroTest, SeasonalOrnamentsJoinWhenTheScopeIsActive)
{
    App app;
    SeasonalIntro season(QSize(800, 600), false, app.root);
    ViewerLaunchIntro *intro = season.intro;
    intro->seek(0.5);
    auto *decoration = dynamic_cast<TarnelChristmasLaunchDecoration *>(
        intro->findChild<QWidget *>(QStringLiteral("tarnel-christmas-launch-decoration")));
    ASSERT_NE(decoration, nullptr);
    EXPECT_DOUBLE_EQ(decoration->progress(), 0.5);
    EXPECT_EQ(decoration->lightsRect(), QRectF(284, 184, 232, 232));
    EXPECT_TRUE(decoration->isShown());
}

// The ornaments lie over the intro's ground and under the flying lockup and the bottom row:
// the tagline and "Preskoči" stay readable over the garlands of the bottom corners.
TEST_F(LaunchIntroTest, LockupAndBottomRowLieOverTheSeasonalOrnaments)
{
    App app;
    SeasonalIntro season(QSize(1280, 720), true, app.root);
    season.intro->seek(0.5);
    auto *scene = season.intro->findChild<QWidget *>(QStringLiteral("viewer-launch-intro"));
    ASSERT_NE(scene, nullptr);
    // A widget's place among the scene's layers, counted from the bottom.
    const auto layer = [&](const QString &key) {
        QWidget *widget = scene->findChild<QWidget *>(key);
        while (widget && widget->parentWidget() != scene) {
            widget = widget->parentWidget();
        }
        return widget ? scene->children().indexOf(widget) : -1;
    };
    const int ornaments = layer(QStringLiteral("tarnel-christmas-launch-decoration"));
    ASSERT_GE(ornaments, 0);
    for (const QString key : { QStringLiteral("viewer-launch-docking-brand"),
             QStringLiteral("viewer-launch-tagline"), QStringLiteral("viewer-launch-skip") }) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_GT(layer(key), ornaments);
    }
}

TEST_F(LaunchIntroTest, GalleryFrames)
{
    ViewerTarnelBackdrop *backdrop = new ViewerTarnelBackdrop;
    App app;
    backdrop->setChild(app.root);
    ViewerLaunchIntro intro(backdrop, true);
    intro.resize(820, 520);
    intro.show();
    QApplication::processEvents();
    for (qreal t : { 0.3, 0.6, 0.85 }) {
        intro.seek(t);
        QApplication::processEvents();
        testing::saveGallery(intro, QStringLiteral("launch-intro-%1").arg(int(t * 100)));
    }
}

// In the season the ornaments lie over the intro's ground and under its lockup and bottom row:
// the garlands of the bottom corners pass under the tagline and "Preskoči".
TEST_F(LaunchIntroTest, SeasonalGalleryFrames)
{
    ViewerTarnelBackdrop *backdrop = new ViewerTarnelBackdrop;
    App app;
    backdrop->setChild(app.root);
    SeasonalIntro season(QSize(1280, 720), false, backdrop);
    for (qreal t : { 0.3, 0.6 }) {
        season.intro->seek(t);
        QApplication::processEvents();
        testing::saveGallery(
            season.host, QStringLiteral("launch-intro-winter-%1").arg(int(t * 100)));
    }
}

} // namespace
} // namespace korvane
