/*
 * Checks the layer swatch from three sides: its tooltip and look as plain functions of state, its
 * answers to keys and clicks, and a rendered strip of its states. A swatch gets its callbacks from
 * configFor, which ties them to a Counts held by the test; the test sends events and then reads
 * which callbacks ran. The long press and the delayed click are fired by direct calls, so no test
 * has to wait for them.
 */
#include "shell/swatch/viewer_layer_swatch.h"

#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "swatch_events.h"

#include <QApplication>
#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The callbacks keep a reference to this object and add to it, so no callback may run once it is
// gone.
struct Counts
{
    int toggles = 0;
    int doubleTaps = 0;
    int edits = 0;
    QList<QPoint> menus;
};

ViewerLayerSwatchConfig configFor(
    Counts &counts, bool canEdit, bool visible = true, bool isolated = false)
{
    ViewerLayerSwatchConfig config;
    config.layerId = u"walls"_s;
    config.name = u"Stene"_s;
    config.color = QColor(0x1e88e5);
    config.elementCount = 4;
    config.visible = visible;
    config.isolated = isolated;
    config.onToggle = [&counts] { ++counts.toggles; };
    config.onDoubleTap = [&counts] { ++counts.doubleTaps; };
    // Missing edit rights are expressed by leaving onEditLayer unset; the other callbacks are set
    // either way.
    if (canEdit) {
        config.onEditLayer = [&counts] { ++counts.edits; };
    }
    config.onMenu = [&counts](QPoint position) { counts.menus.append(position); };
    return config;
}

TEST(ViewerLayerSwatch, TooltipLines)
{
    // Visibility picks the click line (hide or show) and isolation picks the double click line
    // (isolate or restore); the first and last lines stay the same.
    const struct
    {
        bool visible;
        bool isolated;
        QString second;
        QString third;
    } cases[] = {
        { true, false, u"Klik: skrij sloj"_s, u"Dvojni klik: izoliraj sloj"_s },
        { false, false, u"Klik: prikaži sloj"_s, u"Dvojni klik: izoliraj sloj"_s },
        { false, true, u"Klik: prikaži sloj"_s, u"Dvojni klik: obnovi prikaz"_s },
    };
    for (const auto &item : cases) {
        const QStringList lines =
            viewerLayerSwatchTooltip(u"Stene"_s, 4, item.visible, item.isolated).split(u'\n');
        // An assertion that stops the test, since the lines are read by index below.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], u"Stene · 4 elementov"_s);
        EXPECT_EQ(lines[1], item.second);
        EXPECT_EQ(lines[2], item.third);
        EXPECT_EQ(lines[3], u"Desni klik: možnosti sloja"_s);
    }
}

TEST(ViewerLayerSwatch, LookFollowsStateAndReducedMotion)
{
    // The look's first value is true when the layer is visible or isolated. The scale is 1.08 as
    // soon as one of visible, isolated, hovered or focus is set, and 1.0 otherwise. Reduced motion
    // touches only the scale: with everything on, the last row still expects true but 1.0.
    const struct
    {
        bool visible, isolated, hovered, focus, reduce;
        ViewerLayerSwatchLook look;
    } cases[] = {
        { false, false, false, false, false, { false, 1.0 } },
        { false, false, true, false, false, { false, 1.08 } },
        { false, false, false, true, false, { false, 1.08 } },
        { true, false, false, false, false, { true, 1.08 } },
        { false, true, false, false, false, { true, 1.08 } },
        { true, true, true, true, true, { true, 1.0 } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            viewerLayerSwatchLook(c.visible, c.isolated, c.hovered, c.focus, c.reduce), c.look);
    }
}

TEST(ViewerLayerSwatch, WithoutEditRightsOnlyTheMenuAnswers)
{
    Counts counts;
    QWidget window;
    auto *swatch = new ViewerLayerSwatch(configFor(counts, false), &window);
    window.show();
    swatch->setFocus();
    pressKey(swatch, Qt::Key_F10, Qt::ShiftModifier);
    pressKey(swatch, Qt::Key_Menu);
    swatch->fireLongPress();
    // Shift+F10, the Menu key and the long press all lead to editing, so without edit rights none
    // of them may do a thing; the right click below still opens the menu.
    EXPECT_EQ(counts.edits, 0);
    click(swatch, Qt::RightButton, QPoint(18, 18));
    ASSERT_EQ(counts.menus.size(), 1);
    // The menu callback gets a position in screen coordinates, while the click was given in the
    // swatch's own.
    EXPECT_EQ(counts.menus.first(), swatch->mapToGlobal(QPoint(18, 18)));
    EXPECT_EQ(counts.toggles, 0);

    Counts editing;
    auto *editable = new ViewerLayerSwatch(configFor(editing, true), &window);
    editable->setFocus();
    pressKey(editable, Qt::Key_F10, Qt::ShiftModifier);
    pressKey(editable, Qt::Key_Menu);
    editable->fireLongPress();
    // One edit for each of the three ways: Shift+F10, the Menu key and the long press.
    EXPECT_EQ(editing.edits, 3);
}

TEST(ViewerLayerSwatch, EnterKeepsTheFocusAClickTakesIt)
{
    Counts counts;
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *other = new QWidget;
    other->setFocusPolicy(Qt::StrongFocus);
    auto *swatch = new ViewerLayerSwatch(configFor(counts, true));
    layout->addWidget(other);
    layout->addWidget(swatch);
    window.show();
    // A widget has the keyboard focus only inside the active window, so without this the hasFocus
    // checks could fail.
    QApplication::setActiveWindow(&window);
    // The reason matters: focus that comes by Tab shows the highlight, while focus that comes by a
    // click further down does not.
    swatch->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(swatch->hasFocus());
    EXPECT_TRUE(swatch->showsFocusHighlight());
    pressKey(swatch, Qt::Key_Return);
    pressKey(swatch, Qt::Key_Space);
    // Keys toggle at once, with no pending click between: two keys, two toggles.
    EXPECT_EQ(counts.toggles, 2);
    EXPECT_TRUE(swatch->hasFocus());

    other->setFocus();
    click(swatch, Qt::LeftButton, QPoint(18, 18));
    EXPECT_TRUE(swatch->hasFocus());
    EXPECT_FALSE(swatch->showsFocusHighlight());
    // A single click is held back, as it may be the first half of a double click. The count
    // therefore goes from 2 to 3 only when the pending click is fired.
    EXPECT_TRUE(swatch->hasPendingClick());
    swatch->firePendingClick();
    EXPECT_EQ(counts.toggles, 3);
}

TEST(ViewerLayerSwatch, DoubleClickIsolatesWithoutToggling)
{
    Counts counts;
    QWidget window;
    auto *swatch = new ViewerLayerSwatch(configFor(counts, true), &window);
    window.show();
    doubleClick(swatch, QPoint(18, 18));
    // The first press and release look like a single click; the double click that follows must
    // leave nothing pending, or a toggle would come after the isolation.
    EXPECT_FALSE(swatch->hasPendingClick());
    EXPECT_EQ(counts.doubleTaps, 1);
    EXPECT_EQ(counts.toggles, 0);
}

TEST(ViewerLayerSwatchGallery, States)
{
    Counts counts;
    QWidget strip;
    setThemeBrightness(&strip, Brightness::light);
    strip.setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(&strip);
    const struct
    {
        QColor color;
        bool visible;
        bool isolated;
    } states[] = { { QColor(0x1e88e5), true, false }, { QColor(0x43a047), false, false },
        { QColor(0xfb8c00), false, true }, { QColor(0xe5, 0x39, 0x35, 0x80), true, false } };
    for (const auto &state : states) {
        ViewerLayerSwatchConfig config = configFor(counts, true, state.visible, state.isolated);
        config.color = state.color;
        // Created without a parent: the layout already belongs to the strip, so adding the swatch
        // makes the strip its owner.
        layout->addWidget(new ViewerLayerSwatch(config));
    }
    auto *hovered = new ViewerLayerSwatch(configFor(counts, true, false, false));
    layout->addWidget(hovered);
    strip.resize(260, 56);
    strip.show();
    QEnterEvent enter(QPointF(18, 18), QPointF(18, 18), QPointF(18, 18));
    QApplication::sendEvent(hovered, &enter);
    // This swatch is neither visible nor isolated, so only the hover can bring it to 1.08. The
    // scale is polled until it gets there, so the picture shows the final size.
    EXPECT_TRUE(runUntil([hovered] { return qFuzzyCompare(hovered->shownScale(), 1.08); }));
    const QImage image = saveGallery(strip, u"layer-swatch-states"_s, u"shell-swatch"_s);
    EXPECT_FALSE(image.isNull());
}

} // namespace
} // namespace korvane
