/*
 * Checks how a surface's look becomes a border, a fill and shadows, and how these come out as
 * pixels on the backdrop. The first tests compare decoration values or paint into plain images.
 * The gallery tests share a theme applied once, show whole windows and mostly probe chosen pixels,
 * often against a bare backdrop of the same size, because the backdrop itself is not one flat
 * colour. Some of them also save pictures to be looked at by eye.
 */
#include "support/gallery.h"
#include "support/message_catcher.h"

#include "look/accessibility_settings.h"
#include "look/colors.h"
#include "look/tarnel_decoration.h"
#include "look/tarnel_edges.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_tarnel_line.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Elevation = ViewerTarnelElevation;

// Leaves the other fields at their defaults, so a case differs only by the states it sets itself.
TarnelSurfaceLook lookOf(Elevation elevation)
{
    TarnelSurfaceLook look;
    look.elevation = elevation;
    return look;
}

TEST(TarnelDecoration, DepthIsClamped)
{
    for (Elevation elevation : { Elevation::raised, Elevation::relief, Elevation::inset }) {
        SCOPED_TRACE(viewerTarnelText(elevation).toStdString());
        TarnelSurfaceLook deep = lookOf(elevation);
        // Pins both limits of the depth by comparing a value outside with the limit itself: 2 must
        // look like 1.4, and 0.3 like 0.55.
        deep.depth = 2;
        TarnelSurfaceLook capped = lookOf(elevation);
        capped.depth = 1.4;
        EXPECT_EQ(
            ViewerTarnelNeumorphism::decoration(deep), ViewerTarnelNeumorphism::decoration(capped));
        deep.depth = 0.3;
        capped.depth = 0.55;
        EXPECT_EQ(
            ViewerTarnelNeumorphism::decoration(deep), ViewerTarnelNeumorphism::decoration(capped));
    }
}

TEST(TarnelDecoration, BordersAndShadowsByState)
{
    struct Case
    {
        const char *name;
        TarnelSurfaceLook look;
        QColor border;
        int shadows;
    };
    // Sets both states on purpose, so that the case shows which border wins: the solid accent and
    // not the one at 0.44 opacity.
    TarnelSurfaceLook selected = lookOf(Elevation::raised);
    selected.selected = true;
    selected.highlighted = true;
    TarnelSurfaceLook highlighted = lookOf(Elevation::inset);
    highlighted.highlighted = true;
    TarnelSurfaceLook emphasized = lookOf(Elevation::raised);
    emphasized.emphasized = true;
    const QColor light = rgb(0xFFFDF8);
    // Raised and relief surfaces have two shadows, inset ones one and the base plate none.
    // Selection adds a ring, 2 + 1 = 3 for the raised one, while highlighting changes the border
    // and leaves the inset count at 1.
    const Case cases[] = {
        { "selected wins", selected, rgb(0x5D5FEF), 3 },
        { "highlighted", highlighted, withOpacity(rgb(0x5D5FEF), 0.44), 1 },
        { "raised", lookOf(Elevation::raised), withOpacity(light, 0.7), 2 },
        { "emphasized", emphasized, withOpacity(light, 0.86), 2 },
        { "relief", lookOf(Elevation::relief), withOpacity(light, 0.72), 2 },
        { "inset", lookOf(Elevation::inset), withOpacity(light, 0.48), 1 },
        { "base plate", lookOf(Elevation::basePlate), withOpacity(light, 0.54), 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TarnelDecoration d = ViewerTarnelNeumorphism::decoration(c.look);
        EXPECT_EQ(d.border, c.border);
        EXPECT_EQ(d.shadows.size(), c.shadows);
    }
    // The accent ring comes last, on top of the elevation's shadows.
    const TarnelDecoration ring = ViewerTarnelNeumorphism::decoration(selected);
    EXPECT_EQ(ring.shadows.last(), (BoxShadow{ withOpacity(rgb(0x5D5FEF), 0.3), QPointF(), 0, 1 }));
    // In contrast to the ring, which has no offset, the second shadow of a raised surface is
    // shifted by (13, 14), to the lower right. The pixel tests further down look for it on that
    // side.
    const TarnelDecoration shadowed = ViewerTarnelNeumorphism::decoration(emphasized);
    EXPECT_EQ(shadowed.shadows[1],
        (BoxShadow{ withOpacity(rgb(0x66656A), 0.28), QPointF(13, 14), 32, -7 }));

    EXPECT_TRUE(
        ViewerTarnelNeumorphism::darkDecoration(lookOf(Elevation::basePlate)).shadows.isEmpty());
    EXPECT_EQ(ViewerTarnelNeumorphism::darkDecoration(lookOf(Elevation::inset)).shadows.size(), 1);
    // The dark variant has its own pale border for a selected surface, where the light one uses
    // 0x5D5FEF.
    EXPECT_EQ(ViewerTarnelNeumorphism::darkDecoration(selected).border, rgb(0xE9E9FF));

    // An opacity above 1 is capped, so 1.7 gives a fully opaque fill.
    TarnelSurfaceLook opaque = lookOf(Elevation::raised);
    opaque.opacity = 1.7;
    EXPECT_EQ(ViewerTarnelNeumorphism::decoration(opaque).fill.alpha(), 255);
}

TEST(TarnelEdges, EmptySizePaintsNothing)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // One side of zero is enough to make a size empty: the relief edge gets no width and the inset
    // edge no height, and neither may leave a mark.
    paintReliefEdge(painter, QSizeF(0, 20), 8, 1, true);
    paintInsetEdge(painter, QSizeF(20, 0), 8, true);
    painter.end();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Stops at the first painted pixel, where EXPECT could report up to 20 * 20 = 400
            // failures.
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
        }
    }
}

// Takes the stronger of the columns x - 1 and x, so the result does not depend on how a line's
// coverage is split between them. At x = 0 the left column is clamped to 0 and the same pixel is
// read twice.
int gridAlpha(const QImage &image, int x, int y)
{
    // A line at a whole coordinate straddles two pixel columns.
    return qMax(qAlpha(image.pixel(qMax(0, x - 1), y)), qAlpha(image.pixel(x, y)));
}

TEST(TarnelBackdrop, GridLinesEvery32WithEveryFourthStrong)
{
    // The image is wider than the painted area, 200 against 160, so that a line drawn past the
    // area would be seen. The next one would be at 6 * 32 = 192, which is checked last.
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintTarnelGrid(painter, QSizeF(160, 100));
    painter.end();
    const int y = 16; // between horizontal lines
    for (int x : { 32, 64, 96 }) {
        SCOPED_TRACE(x);
        EXPECT_GT(gridAlpha(image, x, y), 0);
        // Twelve pixels on is clear of the lines on both sides: 44, for example, lies between 32
        // and 64.
        EXPECT_EQ(qAlpha(image.pixel(x + 12, y)), 0);
    }
    EXPECT_GT(qAlpha(image.pixel(0, y)), 0);
    // Strong lines fall on multiples of 4 * 32 = 128, so the one at 128 must be stronger than its
    // neighbours at 96 and 160.
    EXPECT_GT(gridAlpha(image, 128, y), gridAlpha(image, 96, y));
    EXPECT_GT(gridAlpha(image, 128, y), gridAlpha(image, 160, y));
    // No line beyond the area's width.
    EXPECT_EQ(gridAlpha(image, 192, y), 0);
}

// Puts a centred label into the surface and fixes the size, so that the samples are equal whatever
// their text. The label is translucent to let the surface's own fill show behind it.
QWidget *caption(const QString &text, ViewerTarnelSurface *surface)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    surface->setChild(label);
    surface->setPadding(QMargins(12, 12, 12, 12));
    surface->setFixedSize(170, 96);
    return surface;
}

QWidget *surfaceSheet()
{
    auto *sheet = new QWidget;
    sheet->setAttribute(Qt::WA_TranslucentBackground);
    auto *grid = new QGridLayout(sheet);
    grid->setContentsMargins(40, 40, 40, 40);
    // The gaps leave room for shadows, which fall outside the surfaces, and the translucent sheet
    // lets the backdrop show through there.
    grid->setSpacing(40);
    struct Item
    {
        const char *name;
        TarnelSurfaceLook look;
    };
    auto make = [](Elevation e, bool highlighted, bool selected, bool emphasized, qreal depth) {
        TarnelSurfaceLook look;
        look.elevation = e;
        look.highlighted = highlighted;
        look.selected = selected;
        look.emphasized = emphasized;
        look.depth = depth;
        look.radius = 18;
        return look;
    };
    // The pressed sample is just a raised look at depth 0.6, as no pressed state is set. The
    // selected one is highlighted too, so the picture shows selection winning.
    const Item items[] = {
        { "raised", make(Elevation::raised, false, false, false, 1) },
        { "raised emphasized", make(Elevation::raised, false, false, true, 1.2) },
        { "raised pressed", make(Elevation::raised, false, false, false, 0.6) },
        { "raised selected", make(Elevation::raised, true, true, false, 1) },
        { "inset", make(Elevation::inset, false, false, false, 1) },
        { "inset highlighted", make(Elevation::inset, true, false, false, 1) },
        { "relief", make(Elevation::relief, false, false, false, 1) },
        { "relief highlighted", make(Elevation::relief, true, false, false, 1.3) },
        { "base plate", make(Elevation::basePlate, false, false, false, 1) },
    };
    int index = 0;
    for (const Item &item : items) {
        auto *surface = new ViewerTarnelSurface;
        surface->setLook(item.look);
        grid->addWidget(caption(QString::fromLatin1(item.name), surface), index / 4, index % 4);
        ++index;
    }
    auto *panel = new ViewerTarnelPanel;
    grid->addWidget(caption(QStringLiteral("panel"), panel), index / 4, index % 4);
    ++index;
    auto *rule = new ViewerTarnelLine;
    rule->setFixedWidth(170);
    grid->addWidget(rule, index / 4, index % 4, Qt::AlignCenter);
    return sheet;
}

class TarnelGalleryTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite and dereferences `qApp`, so the test program
    // must have created its QApplication by then.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
};

TEST_F(TarnelGalleryTest, SurfacesOnTheBackdrop)
{
    for (Brightness brightness : { Brightness::light, Brightness::dark }) {
        const bool dark = brightness == Brightness::dark;
        ViewerTarnelBackdrop backdrop;
        setThemeBrightness(&backdrop, brightness);
        backdrop.setChild(surfaceSheet());
        backdrop.resize(920, 520);
        const QImage image = testing::saveGallery(
            backdrop, dark ? QStringLiteral("surfaces-dark") : QStringLiteral("surfaces-light"));
        ASSERT_FALSE(image.isNull());
        // Both probes lie in the sheet's 40 pixel margin, away from the samples. The light
        // backdrop is held to an exact colour, the dark one only to a lightness below 80 of 255.
        if (!dark) {
            EXPECT_EQ(image.pixelColor(2, 200).rgb(), rgb(0xFCFAF6).rgb());
        } else {
            EXPECT_LT(image.pixelColor(2, 2).lightness(), 80);
        }
    }
}

TEST_F(TarnelGalleryTest, BasePlateLeavesTheBackdropUntouchedOutsideIt)
{
    // The two renderings differ only in the panel, so a changed pixel can be put down to it.
    auto render = [](bool withPlate) {
        ViewerTarnelBackdrop backdrop;
        auto *holder = new QWidget;
        holder->setAttribute(Qt::WA_TranslucentBackground);
        if (withPlate) {
            auto *plate = new ViewerTarnelPanel(holder);
            plate->setGeometry(60, 60, 120, 80);
        }
        backdrop.setChild(holder);
        backdrop.resize(240, 200);
        return testing::renderWidget(backdrop);
    };
    const QImage bare = render(false);
    const QImage plated = render(true);
    // The loop reads both images at the same coordinates, so it must not start if their sizes
    // differ.
    ASSERT_EQ(bare.size(), plated.size());
    int changedOutside = 0;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            // The plate covers x 60 to 179 and y 60 to 139. One more pixel on each side is left
            // out of the comparison, for the outline.
            const bool inside = x >= 59 && x <= 180 && y >= 59 && y <= 140;
            if (!inside && bare.pixel(x, y) != plated.pixel(x, y)) {
                ++changedOutside;
            }
        }
    }
    // Counting first gives one failure with the number of changed pixels instead of one for each
    // of them.
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(plated.pixelColor(120, 100).rgb(), rgb(0xF7F0E6).rgb());
    // The EXPECT checks above do not end the test, so the picture is saved even when they fail and
    // can show why.
    testing::saveGalleryImage(plated, QStringLiteral("panel-on-backdrop"));
}

TEST_F(TarnelGalleryTest, RaisedSurfaceCastsItsShadowOutside)
{
    auto render = [](bool withSurface) {
        ViewerTarnelBackdrop backdrop;
        auto *holder = new QWidget;
        if (withSurface) {
            auto *surface = new ViewerTarnelSurface(holder);
            surface->setGeometry(60, 60, 120, 80);
        }
        backdrop.setChild(holder);
        backdrop.resize(260, 220);
        return testing::renderWidget(backdrop);
    };
    // The box ends at (179, 139), so the probe at (188, 150) is 9 pixels right of it and 11 below,
    // and (54, 54) is 6 pixels outside the upper left corner. Both are compared with the same
    // point of the bare backdrop.
    const QImage bare = render(false);
    const QImage image = render(true);
    // Darker below right of the box (the shadow), lighter above left (the light edge).
    EXPECT_LT(image.pixelColor(188, 150).lightness(), bare.pixelColor(188, 150).lightness());
    EXPECT_GT(image.pixelColor(54, 54).lightness(), bare.pixelColor(54, 54).lightness());
    EXPECT_EQ(image.pixelColor(120, 100).rgb(), rgb(0xF7F0E6).rgb());
}

TEST_F(TarnelGalleryTest, ShadowFollowsTheSurfaceAndItsHiddenState)
{
    // Rendered with a surface at `box` (or hidden), compared with the bare backdrop.
    auto render = [](const QRect &box, bool hidden) {
        ViewerTarnelBackdrop backdrop;
        auto *holder = new QWidget;
        auto *surface = new ViewerTarnelSurface(holder);
        // Gives the surface a first place, so that the next call is a real move and the shadow has
        // to follow it.
        surface->setGeometry(10, 10, 40, 40);
        surface->setGeometry(box); // moved after it was placed
        surface->setHidden(hidden);
        backdrop.setChild(holder);
        backdrop.resize(260, 220);
        return testing::renderWidget(backdrop);
    };
    const QImage bare = render(QRect(), true);
    const QImage moved = render(QRect(60, 60, 120, 80), false);
    EXPECT_LT(moved.pixelColor(188, 150).lightness(), bare.pixelColor(188, 150).lightness());
    EXPECT_GT(moved.pixelColor(54, 54).lightness(), bare.pixelColor(54, 54).lightness());
    // A hidden surface must leave no trace: the whole image equals the bare one, though the hidden
    // box is a different one.
    EXPECT_EQ(render(QRect(60, 60, 120, 80), true), bare);
}

TEST_F(TarnelGalleryTest, NestedSurfacesPaintOnScreenWithoutPainterConflicts)
{
    // Created before the window and read after the inner scope has destroyed it, so that messages
    // from the window's teardown are covered as well.
    const testing::QtMessageCatcher painterWarnings(QStringLiteral("QPainter"));
    {
        ViewerTarnelBackdrop window;
        auto *outer = new ViewerTarnelSurface;
        auto *inner = new ViewerTarnelSurface;
        inner->setChild(new QLabel(QStringLiteral("Notranja")));
        outer->setChild(inner);
        outer->setPadding(QMargins(24, 24, 24, 24));
        window.setChild(outer);
        window.resize(300, 200);
        window.show();
        QApplication::processEvents();
        window.repaint(); // through the window's backing store, as on screen
        QApplication::processEvents();
    }
    EXPECT_TRUE(painterWarnings.caught().isEmpty()) << painterWarnings.report();
}

TEST_F(TarnelGalleryTest, LookChangesAnimateUnlessMotionIsReduced)
{
    for (bool reduced : { false, true }) {
        SCOPED_TRACE(reduced);
        AccessibilitySettings::instance()->setFlags(
            reduced ? std::optional(AccessibilityFlags{ true, false }) : std::nullopt);
        ViewerTarnelSurface surface;
        surface.resize(100, 60);
        surface.show();
        QApplication::processEvents();
        surface.setSelected(true);
        // No events run between the change and this check, so an animation has had no time to
        // reach its target and the two decorations differ. With reduced motion the new look must
        // be there at once, hence equality is expected exactly when `reduced` is true.
        EXPECT_EQ(surface.shownDecoration() == surface.targetDecoration(), reduced);
    }
    // The settings object is shared, and the loop ends with the reduced flags set, so without this
    // they would carry over into later tests.
    AccessibilitySettings::instance()->setFlags(std::nullopt);
}

} // namespace
} // namespace korvane
