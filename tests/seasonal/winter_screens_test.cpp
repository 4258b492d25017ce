#include "look/color_scheme.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/host/tarnel_christmas_winter_scene.h"
#include "seasonal/host/viewer_winter_stage.h"
#include "seasonal/host/viewer_winter_welcome.h"
#include "seasonal/illustrated_corners.h"
#include "seasonal/seasonal_animation.h"
#include "seasonal/seasonal_layer.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/seasonal_underlay.h"
#include "seasonal/tarnel_christmas_atmosphere.h"
#include "seasonal/tarnel_christmas_card_snow.h"
#include "seasonal/tarnel_christmas_motion_scope.h"
#include "seasonal/tarnel_christmas_scope.h"
#include "seasonal_fakes.h"
#include "support/gallery.h"
#include "support/image_difference.h"

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::seasonal_testing::FakeSeasonalTime;
using korvane::seasonal_testing::localMoment;
using korvane::testing::maxChannelDifference;

namespace {

TarnelChristmasState screenState(bool active, bool animated, int generation = 0, int hour = 12)
{
    return { active, animated, false, localMoment(2026, 12, 16, hour), generation };
}

// A page under a decoration scope driven by hand.
struct ScreenFixture
{
    explicit ScreenFixture(TarnelChristmasState state)
    {
        scope = TarnelChristmasScope::publish(&page);
        scope->setTiming(&time, time.timers());
        scope->setState(state);
    }

    // The sky's stage over the page's top band, the page shown at 1280 × 720.
    ViewerWinterStage *showStage()
    {
        auto *stage = new ViewerWinterStage(&page);
        stage->setGeometry(0, 0, 1280, 168);
        page.resize(1280, 720);
        page.show();
        return stage;
    }

    FakeSeasonalTime time;
    QWidget page;
    TarnelChristmasScope *scope = nullptr;
};

} // namespace

TEST(WinterStage, SkyShowsAndMovesOnlyWhenAllowed)
{
    ScreenFixture f(screenState(true, true));
    ViewerWinterStage *stage = f.showStage();
    TarnelChristmasAtmosphere *sky = stage->atmosphere();
    EXPECT_TRUE(sky->isRunning());
    EXPECT_TRUE(sky->skyLayer()->isVisible());
    EXPECT_EQ(sky->skyLayer()->objectName(), QStringLiteral("tarnel-christmas-sky"));
    EXPECT_EQ(sky->cornersLayer()->objectName(), QStringLiteral("tarnel-christmas-corners"));
    EXPECT_EQ(sky->skyLayer()->height(), 168);
    TarnelChristmasMotionScope *motion = TarnelChristmasMotionScope::find(&f.page);
    ASSERT_NE(motion, nullptr);
    EXPECT_TRUE(motion->isAnimated());
    f.time.advance(90'000);
    EXPECT_NEAR(sky->clock()->value(), 0.5, 0.001);

    // A capture in view: no sky, and the clock stops where it is.
    stage->setSkyAllowed(false);
    EXPECT_FALSE(sky->skyLayer()->isVisible());
    EXPECT_FALSE(sky->isRunning());
    EXPECT_FALSE(f.time.frameTimerRuns());
    stage->setSkyAllowed(true);
    EXPECT_TRUE(sky->isRunning());
    EXPECT_DOUBLE_EQ(sky->clock()->value(), 0); // the decorations came on: a new cycle

    // A new generation (the preview started) starts the cycle again.
    f.time.advance(30'000);
    f.scope->setState(screenState(true, true, 1));
    EXPECT_NEAR(sky->clock()->value(), 0, 0.001);
}

TEST(WinterStage, StillSkyRunsNoClock)
{
    ScreenFixture f(screenState(true, false));
    auto *stage = new ViewerWinterStage(&f.page);
    f.page.show();
    EXPECT_TRUE(stage->atmosphere()->skyLayer()->isVisible());
    EXPECT_FALSE(stage->atmosphere()->isRunning());
    EXPECT_FALSE(f.time.frameTimerRuns());
    f.scope->setState(screenState(false, true));
    EXPECT_FALSE(stage->atmosphere()->skyLayer()->isVisible());
    EXPECT_FALSE(f.time.frameTimerRuns());
}

// A widget of the page under the sky, counting its paints (or, as an event filter, another
// widget's).
class PaintCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        painter.fillRect(rect().adjusted(2, 2, -2, -2), QColor(0x5D, 0x5F, 0xEF));
    }
};

// A tick puts the band, the garlands and the sky over what lies below it, into the window as
// Qt would paint it, without painting the page below again: snow, then (in the preview's
// cycle) the sleigh's crossing, and a gust that moves the garlands too.
TEST(WinterStage, TicksPaintNothingBelowTheBand)
{
    TarnelChristmasState preview = screenState(true, true);
    preview.preview = true;
    ScreenFixture f(preview);
    f.page.setAutoFillBackground(true);
    auto *bar = new PaintCounter(&f.page);
    bar->setGeometry(20, 20, 1240, 76);
    ViewerWinterStage *stage = f.showStage();
    QApplication::processEvents();
    const auto window = [&] {
        return static_cast<QImage *>(f.page.backingStore()->paintDevice())->copy();
    };
    for (const qint64 ms : { 500, 3'000, 9'000 }) {
        SCOPED_TRACE(ms);
        f.time.advance(ms - f.time.nowMs());
        QApplication::processEvents();
        const int paints = bar->paints;
        // Two seconds of ticks, in which bulbs start and end their dips: the kept picture
        // below the band follows them.
        for (int tick = 0; tick < 30; ++tick) {
            f.time.advance(66);
        }
        EXPECT_TRUE(stage->atmosphere()->underlay()->canCompose());
        EXPECT_EQ(bar->paints, paints);
        const QImage composed = window();
        f.page.repaint();
        EXPECT_TRUE(composed == window());
    }
}

// Where the band cannot be composed over what lies below it (here a widget lies over it), a
// tick repaints the sky; the garlands below it are then put down from their pictures, and drawn
// again only when the wind has moved them by a step.
TEST(WinterStage, GarlandsAreDrawnAgainOnlyForAStepOfTheWind)
{
    ScreenFixture f(screenState(true, true));
    ViewerWinterStage *stage = f.showStage();
    auto *over = new QWidget(&f.page);
    over->setGeometry(600, 20, 40, 40);
    over->show();
    QApplication::processEvents();
    ASSERT_FALSE(stage->atmosphere()->underlay()->canCompose());
    const SeasonalLayer *corners = stage->atmosphere()->cornersLayer();
    const auto windStep = [&] {
        return illustratedCornersWindStep(
            1280, 1, tarnelChristmasWind(stage->atmosphere()->clock()->value() * 180));
    };
    // From the start the wind turns slowly: a frame moves no garland.
    const int still = windStep();
    f.time.advance(16);
    QApplication::processEvents();
    ASSERT_EQ(windStep(), still);
    EXPECT_TRUE(corners->paintedFromPicture());
    // Eight seconds on, a gust builds up: a few frames move them.
    f.time.advance(8'000);
    QApplication::processEvents();
    const int gust = windStep();
    f.time.advance(48);
    QApplication::processEvents();
    ASSERT_NE(windStep(), gust);
    EXPECT_FALSE(corners->paintedFromPicture());
}

// Hidden, the sky pauses where it is and no frame ticks; shown again it goes on from there.
TEST(WinterStage, HiddenSkyPausesItsClock)
{
    ScreenFixture f(screenState(true, true));
    ViewerWinterStage *stage = f.showStage();
    TarnelChristmasAtmosphere *sky = stage->atmosphere();
    f.time.advance(9'000);
    ASSERT_TRUE(sky->isRunning());
    stage->hide();
    EXPECT_FALSE(sky->isRunning());
    EXPECT_FALSE(f.time.frameTimerRuns());
    EXPECT_FALSE(TarnelChristmasMotionScope::find(&f.page)->isAnimated());
    f.time.advance(9'000);
    stage->show();
    EXPECT_TRUE(sky->isRunning());
    EXPECT_NEAR(sky->clock()->value(), 0.05, 0.001);
}

TEST(WinterWelcome, TakesNoSpaceOutsideTheSeason)
{
    QWidget alone;
    auto *welcome = new ViewerWinterWelcome(&alone);
    alone.show();
    EXPECT_FALSE(welcome->isVisible());

    ScreenFixture f(screenState(false, true));
    auto *layout = new QVBoxLayout(&f.page);
    auto *inSeason = new ViewerWinterWelcome;
    layout->addWidget(inSeason);
    f.page.show();
    EXPECT_FALSE(inSeason->isVisible());
    f.scope->setState(screenState(true, true));
    EXPECT_TRUE(inSeason->isVisible());
    EXPECT_TRUE(inSeason->card()->hasBirds());
    EXPECT_DOUBLE_EQ(inSeason->card()->cornerRadius(), 20);
    EXPECT_NE(inSeason->findChild<QWidget *>(QStringLiteral("viewer-winter-welcome")), nullptr);
}

// The home screen builds its welcome panel apart and then places it in the page: the greeting,
// hidden while it had no scope, shows once its panel joins a page in the season.
TEST(WinterWelcome, ShowsOnceItsPanelJoinsAPageInTheSeason)
{
    ScreenFixture f(screenState(true, true));
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    auto *welcome = new ViewerWinterWelcome;
    column->addWidget(welcome);
    EXPECT_TRUE(welcome->isHidden());
    auto *layout = new QVBoxLayout(&f.page);
    layout->addWidget(panel);
    f.page.show();
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_TRUE(welcome->scene()->isRunning());
}

TEST(WinterWelcome, SceneStandsBesideTheTitleFrom480)
{
    const struct
    {
        int contentWidth;
        QSize scene;
    } cases[] = { { 479, { 320, 116 } }, { 480, { 297, 150 } }, { 613, { 380, 150 } },
        { 700, { 380, 150 } } };
    loadViewerFonts();
    for (bool dark : { false, true }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.contentWidth);
            ScreenFixture f(screenState(true, false, 0, dark ? 22 : 12));
            setThemeBrightness(&f.page, dark ? Brightness::dark : Brightness::light);
            f.page.setAutoFillBackground(true);
            QPalette palette = f.page.palette();
            palette.setColor(QPalette::Window, themeOf(&f.page).colorScheme.surface);
            f.page.setPalette(palette);
            auto *layout = new QVBoxLayout(&f.page);
            layout->setContentsMargins(24, 110, 24, 24);
            auto *welcome = new ViewerWinterWelcome;
            layout->addWidget(welcome);
            layout->addStretch(1);
            // The panel's padding is 20 on either side of the content.
            f.page.resize(c.contentWidth + 40 + 48, 420);
            f.page.show();
            QApplication::processEvents();
            EXPECT_EQ(welcome->scene()->size(), c.scene);
            korvane::testing::saveGallery(f.page,
                QStringLiteral("welcome-%1-%2")
                    .arg(c.contentWidth)
                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")),
                QStringLiteral("seasonal"));
        }
    }
}

// A tick of the scene in the welcome panel puts only what changed into the window, over what
// lies below it: the panel is not painted again, and the scene is the one Qt paints whole, up
// to a level where a changed part's edge cuts a smoothed rectangle. (After the card's snow has
// grown and before the first bird.)
TEST(WinterScene, TicksPaintNothingBelowTheScene)
{
    ScreenFixture f(screenState(true, true));
    f.page.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&f.page);
    auto *welcome = new ViewerWinterWelcome;
    layout->addWidget(welcome);
    layout->addStretch(1);
    f.page.resize(800, 400);
    f.page.show();
    QApplication::processEvents();
    PaintCounter panelPaints;
    welcome->findChild<QWidget *>(QStringLiteral("viewer-winter-welcome"))
        ->installEventFilter(&panelPaints);
    const auto window = [&] {
        return static_cast<QImage *>(f.page.backingStore()->paintDevice())->copy();
    };
    const QRect scene(welcome->scene()->mapTo(&f.page, QPoint(0, 0)), welcome->scene()->size());
    for (const qint64 ms : { 16'000, 19'000 }) {
        SCOPED_TRACE(ms);
        f.time.advance(ms - f.time.nowMs());
        QApplication::processEvents();
        const int paints = panelPaints.paints;
        f.time.advance(66);
        EXPECT_TRUE(welcome->scene()->underlay()->canCompose());
        EXPECT_EQ(panelPaints.paints, paints);
        const QImage composed = window().copy(scene);
        f.page.repaint();
        EXPECT_LE(maxChannelDifference(composed, window().copy(scene)), 1);
    }
}

TEST(WinterScene, ClockRunsWithMotionAndRestartsWithAGeneration)
{
    ScreenFixture f(screenState(true, true));
    auto *scene = new TarnelChristmasWinterScene(&f.page);
    f.page.show();
    EXPECT_TRUE(scene->isRunning());
    f.time.advance(4'000);
    EXPECT_NEAR(scene->clock()->value(), 0.5, 0.01);
    f.scope->setState(screenState(true, true, 1));
    EXPECT_NEAR(scene->clock()->value(), 0, 0.01);
    f.scope->setState(screenState(true, false, 1));
    EXPECT_FALSE(scene->isRunning());
    EXPECT_FALSE(f.time.frameTimerRuns());
}

// The scene follows the theme of its place while it runs: switched on its page, and where it
// is moved into a page of the other theme.
TEST(WinterScene, FollowsTheThemeOfItsPlace)
{
    ScreenFixture f(screenState(true, true));
    auto *scene = new TarnelChristmasWinterScene(&f.page);
    f.page.show();
    f.time.advance(66);
    EXPECT_FALSE(scene->frame().dark);
    setThemeBrightness(&f.page, Brightness::dark);
    f.time.advance(66);
    EXPECT_TRUE(scene->frame().dark);
    QWidget light;
    setThemeBrightness(&light, Brightness::light);
    scene->setParent(&light);
    scene->show();
    light.show();
    f.time.advance(66);
    EXPECT_FALSE(scene->frame().dark);
    setThemeBrightness(&light, Brightness::dark);
    f.time.advance(66);
    EXPECT_TRUE(scene->frame().dark);
    setThemeBrightness(&f.page, Brightness::light);
}
