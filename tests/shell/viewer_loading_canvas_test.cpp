/*
 * Checks the loading mark and bar: which progress value they draw, when their animation runs, and
 * what a screen reader is told. Drawing is tested by rendering the widget and comparing the image
 * with one painted directly from known settings. The canvas does the work, and the indicator and
 * the bar are tested mainly for how they size and set up the canvas inside them. Tests that depend
 * on motion set the shared accessibility flags first.
 */
#include "shell/viewer_loading_canvas.h"

#include "look/accessibility_settings.h"
#include "shell/loading_test_images.h"
#include "shell/viewer_loading_bar.h"
#include "shell/viewer_loading_indicator.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QVBoxLayout>

#include <limits>
#include <memory>

using namespace korvane;
using korvane::testing::paintFrame;
using korvane::testing::renderOwnPaint;

namespace {

constexpr qreal s_infinity = std::numeric_limits<qreal>::infinity();
constexpr qreal s_nan = std::numeric_limits<qreal>::quiet_NaN();

// Starts each test with default flags, under which the mark may move, and clears them afterwards
// because the settings object outlives the test.
class LoadingCanvasTest : public ::testing::Test
{
protected:
    void SetUp() override { setFlags(AccessibilityFlags{}); }
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    static void setFlags(std::optional<AccessibilityFlags> flags)
    {
        AccessibilitySettings::instance()->setFlags(flags);
    }

    // The canvas is really shown and pending events are run, because the animation depends on
    // visibility. The fixed black replaces the default colours, so the picture can be compared
    // with knownBlack.
    static std::unique_ptr<ViewerLoadingCanvas> shownCanvas(
        std::optional<qreal> progress, QSize size = QSize(40, 40))
    {
        auto canvas = std::make_unique<ViewerLoadingCanvas>();
        canvas->setColor(QColor(Qt::black));
        canvas->setProgress(progress);
        canvas->resize(size);
        canvas->show();
        QApplication::processEvents();
        return canvas;
    }
};

// Describes the expected frame without going through the widget, so a mistake in how the canvas
// fills its painter shows as a difference between the images.
KorvaneLoadingPainter knownBlack(qreal progress)
{
    KorvaneLoadingPainter frame;
    frame.progress = progress;
    frame.color = QColor(Qt::black);
    return frame;
}

} // namespace

TEST(FiniteProgress, CleansTheValue)
{
    // Values that are not finite become 0, even positive infinity, which is not treated as
    // complete. Finite values are limited to the range 0 to 1, so 1.7 gives 1 and -0.2 gives 0,
    // while 0.424 passes through unchanged.
    const std::pair<qreal, qreal> cases[] = { { s_nan, 0 }, { s_infinity, 0 }, { -s_infinity, 0 },
        { 1.7, 1 }, { -0.2, 0 }, { 0.424, 0.424 }, { 0, 0 }, { 1, 1 } };
    for (const auto &[given, cleaned] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(finiteProgress(given), cleaned);
    }
}

TEST_F(LoadingCanvasTest, PaintsTheCleanedProgress)
{
    const std::pair<qreal, qreal> cases[] = { { 1.5, 1 }, { s_infinity, 0 }, { s_nan, 0 } };
    for (const auto &[given, drawn] : cases) {
        SCOPED_TRACE(given);
        const auto canvas = shownCanvas(given);
        EXPECT_EQ(canvas->framePainter().progress, drawn);
        // A value that had to be cleaned still counts as progress, so the mark stands still at 0
        // and does not fall back to the running form.
        EXPECT_FALSE(canvas->isAnimating());
        EXPECT_EQ(renderOwnPaint(*canvas), paintFrame(knownBlack(drawn), canvas->size()));
    }
}

TEST_F(LoadingCanvasTest, RunsOnlyWithoutProgressAndWhileShown)
{
    const auto canvas = shownCanvas(std::nullopt);
    EXPECT_TRUE(canvas->isAnimating());
    // Any progress value stops the animation and taking it away starts it again; both happen
    // inside the call, without waiting for events.
    canvas->setProgress(0.3);
    EXPECT_FALSE(canvas->isAnimating());
    canvas->setProgress(std::nullopt);
    EXPECT_TRUE(canvas->isAnimating());
    // A hidden canvas must not keep its animation running, even though it still has no progress.
    canvas->hide();
    EXPECT_FALSE(canvas->isAnimating());
}

TEST_F(LoadingCanvasTest, ReducedMotionDrawsTheMarkFullAndStill)
{
    // Each flag is set without the other, to show that either one alone is enough.
    for (const AccessibilityFlags flags :
        { AccessibilityFlags{ true, false }, AccessibilityFlags{ false, true } }) {
        SCOPED_TRACE(::testing::Message() << flags.disableAnimations << flags.accessibleNavigation);
        setFlags(flags);
        const auto canvas = shownCanvas(std::nullopt);
        EXPECT_TRUE(canvas->isReducedMotion());
        EXPECT_FALSE(canvas->isAnimating());
        // With no progress and no motion the mark is drawn complete, the same picture as progress
        // 1, and not empty or stopped halfway.
        EXPECT_EQ(renderOwnPaint(*canvas), paintFrame(knownBlack(1), canvas->size()));
    }
}

TEST_F(LoadingCanvasTest, AccessibleNavigationStopsTheRunningMark)
{
    const auto canvas = shownCanvas(std::nullopt);
    ASSERT_TRUE(canvas->isAnimating());
    // The flags change while the canvas is already shown, so it has to follow the settings as they
    // change and not just read them when created.
    setFlags(AccessibilityFlags{ false, true });
    EXPECT_FALSE(canvas->isAnimating());
    EXPECT_TRUE(canvas->framePainter().reduceMotion);
    setFlags(AccessibilityFlags{});
    EXPECT_TRUE(canvas->isAnimating());
}

TEST_F(LoadingCanvasTest, AnnouncesLabelAndPerCent)
{
    struct Case
    {
        std::optional<qreal> progress;
        QString value;
    };
    // The spoken value comes from the cleaned progress: 0.424 is 42.4 per cent and read as 42 %,
    // 1.5 is read as 100 %, and a value that is not a number as 0 %. Without progress the text is
    // empty, which differs from 0 %.
    const Case cases[] = { { 0.424, QStringLiteral("42 %") }, { 0.0, QStringLiteral("0 %") },
        { 1.5, QStringLiteral("100 %") }, { s_nan, QStringLiteral("0 %") },
        { std::nullopt, QString() } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const auto canvas = shownCanvas(c.progress);
        canvas->setLabel(QStringLiteral("Nalagam podatke"));
        EXPECT_EQ(canvas->accessibleName(), QStringLiteral("Nalagam podatke"));
        EXPECT_EQ(canvas->accessibleValueText(), c.value);
        // Asks through Qt's accessibility layer, as a screen reader would, so the role and texts
        // must arrive there and not only in the widget's own getters. Qt keeps ownership of the
        // interface, so it is not deleted here.
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(canvas.get());
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->role(), QAccessible::ProgressBar);
        EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Nalagam podatke"));
        EXPECT_EQ(reader->text(QAccessible::Value), c.value);
    }
}

TEST_F(LoadingCanvasTest, IndicatorIsASquareRunningMark)
{
    ViewerLoadingIndicator standard;
    // The size is already right before the widget has been shown or laid out.
    EXPECT_EQ(standard.size(), QSize(32, 32));
    EXPECT_EQ(standard.label(), QStringLiteral("Nalaganje"));
    EXPECT_EQ(standard.canvas()->accessibleName(), QStringLiteral("Nalaganje"));
    EXPECT_FALSE(standard.canvas()->isLinear());
    EXPECT_FALSE(standard.canvas()->progress());
    // No colour of its own means an empty optional, not some default colour.
    EXPECT_FALSE(standard.color());

    ViewerLoadingIndicator large(100, QColor(Qt::white), QStringLiteral("Nalagam podatke"));
    large.show();
    QApplication::processEvents();
    EXPECT_EQ(large.canvas()->geometry(), QRect(0, 0, 100, 100));
    EXPECT_EQ(large.canvas()->color(), QColor(Qt::white));
    EXPECT_TRUE(large.canvas()->isAnimating());
}

TEST_F(LoadingCanvasTest, BarTakesTheFullWidthAndItsHeight)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    // Without this the layout's margins would move the bar away from 0, 0 and make it narrower
    // than the page.
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new ViewerLoadingBar(0.5, 2);
    column->addWidget(bar);
    // Takes up the remaining 78 of the 80 pixels, so the bar is not the item asked to fill the
    // height.
    column->addStretch();
    page.resize(300, 80);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 300, 2));
    EXPECT_EQ(bar->canvas()->size(), QSize(300, 2));
    EXPECT_TRUE(bar->canvas()->isLinear());
    EXPECT_FALSE(bar->canvas()->color()); // always the brand colours
    EXPECT_EQ(bar->canvas()->accessibleValueText(), QStringLiteral("50 %"));
    EXPECT_EQ(bar->label(), QStringLiteral("Nalaganje"));
    // The new height reaches the geometry through the page's layout, so events have to run before
    // it is read.
    bar->setBarHeight(3);
    QApplication::processEvents();
    EXPECT_EQ(bar->height(), 3);
}
