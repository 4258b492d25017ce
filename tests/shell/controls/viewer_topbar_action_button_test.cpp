/*
 * Drives a top bar button with synthetic mouse, focus and key events and reads back its surface
 * look, icon colour and press count. The outer widget turns its config and the hover, press and
 * focus state of an inner button into a look, so events go to button() and results are read from
 * surface()->look(). A config without onPressed means a disabled button. Mouse and key events go
 * through sendEvent(), which returns after they are handled, so a check can follow directly.
 */
#include "shell/controls/viewer_topbar_action_button.h"

#include "controls_test_support.h"
#include "look/colors.h"
#include "look/material_icons.h"
#include "look/tarnel_decoration.h"
#include "look/theme_data.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Elevation = ViewerTarnelElevation;

using namespace korvane::testing;

class TopbarButtonTest : public ControlsTest<>
{
protected:
    // The callback captures the fixture, so the count carries on across setConfig() calls with
    // fresh configs.
    ViewerTopbarActionButtonConfig config(bool enabled, bool selected = false)
    {
        ViewerTopbarActionButtonConfig c;
        c.surfaceKey = QStringLiteral("viewer-open-file-surface");
        c.buttonKey = QStringLiteral("viewer-open-file");
        c.tooltip = QStringLiteral("Odpri datoteko");
        if (enabled) {
            c.onPressed = [this] { ++presses; };
        }
        c.icon = materialTopbarIcon(materialIcons::info);
        c.selected = selected;
        return c;
    }

    QColor muted(const QWidget *place) const { return themeOf(place).colorScheme.onSurfaceVariant; }

    // Takes the point in the widget's own coordinates. The last argument is the set of buttons
    // held after the event, so releasing the only one passes NoButton.
    static void sendMouse(QWidget *to, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }

    int presses = 0;
};

TEST_F(TopbarButtonTest, LooksFollowTheState)
{
    ViewerTopbarActionButton button(config(true));
    button.show();
    // Hover raises the depth from 0.72 to 0.88, and a press turns the surface inset at 0.54.
    const TarnelSurfaceLook resting = button.surface()->look();
    EXPECT_EQ(resting.elevation, Elevation::raised);
    EXPECT_EQ(resting.depth, 0.72);
    EXPECT_EQ(resting.radius, 18);
    EXPECT_EQ(button.iconColor(), muted(&button));

    enter(button.button());
    EXPECT_TRUE(button.isHovered());
    EXPECT_TRUE(button.surface()->look().emphasized);
    EXPECT_EQ(button.surface()->look().depth, 0.88);

    sendMouse(button.button(), QEvent::MouseButtonPress, { 24, 24 }, Qt::LeftButton);
    EXPECT_EQ(button.surface()->look().elevation, Elevation::inset);
    EXPECT_EQ(button.surface()->look().depth, 0.54);
    sendMouse(button.button(), QEvent::MouseButtonRelease, { 24, 24 }, Qt::NoButton);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button.button()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button.surface()->objectName(), QStringLiteral("viewer-open-file-surface"));
    EXPECT_EQ(button.button()->objectName(), QStringLiteral("viewer-open-file"));
    EXPECT_EQ(button.button()->toolTip(), QStringLiteral("Odpri datoteko"));
}

TEST_F(TopbarButtonTest, ADisabledButtonUnderThePointerLosesItsHoverLook)
{
    ViewerTopbarActionButton button(config(true));
    button.show();
    enter(button.button());
    focusIn(button.button());
    ASSERT_TRUE(button.isHovered());
    ASSERT_TRUE(button.isFocused());

    // No leave or focus-out event is sent here, so the change of config has to drop hover and
    // focus itself. The look falls back to the resting depth 0.72 and the icon takes the muted
    // colour at opacity 0.42.
    button.setConfig(config(false));
    EXPECT_FALSE(button.isHovered());
    EXPECT_FALSE(button.isFocused());
    EXPECT_FALSE(button.surface()->look().emphasized);
    EXPECT_FALSE(button.surface()->look().selected);
    EXPECT_EQ(button.surface()->look().depth, 0.72);
    EXPECT_EQ(button.iconColor(), withOpacity(muted(&button), 0.42));
    EXPECT_FALSE(button.button()->isEnabled());
    EXPECT_NE(button.button()->cursor().shape(), Qt::PointingHandCursor);

    // Enabled again, it does not remember the old hover.
    button.setConfig(config(true));
    EXPECT_FALSE(button.isHovered());
}

TEST_F(TopbarButtonTest, PressingAndDraggingOffClearsThePress)
{
    ViewerTopbarActionButton button(config(true));
    button.show();
    enter(button.button());
    sendMouse(button.button(), QEvent::MouseButtonPress, { 24, 24 }, Qt::LeftButton);
    ASSERT_TRUE(button.isPressed());
    // The point lies off the button; the move alone ends both press and hover, so the release that
    // follows does not count as a click.
    sendMouse(button.button(), QEvent::MouseMove, { 120, 24 }, Qt::LeftButton);
    EXPECT_FALSE(button.isPressed());
    EXPECT_FALSE(button.isHovered());
    EXPECT_EQ(button.surface()->look().elevation, Elevation::raised);
    sendMouse(button.button(), QEvent::MouseButtonRelease, { 120, 24 }, Qt::NoButton);
    EXPECT_EQ(presses, 0);
}

TEST_F(TopbarButtonTest, TheSelectedOpenFileButtonTurnsMutedWhileBusy)
{
    struct Case
    {
        const char *name;
        bool enabled;
        bool primary;
    };
    // Both buttons are selected, so both surfaces are inset. The icon tells them apart: the
    // primary colour when enabled, the faded muted colour when not.
    for (const Case &c : { Case{ "idle", true, true }, Case{ "busy", false, false } }) {
        SCOPED_TRACE(c.name);
        ViewerTopbarActionButton button(config(c.enabled, true));
        EXPECT_EQ(button.surface()->look().elevation, Elevation::inset);
        EXPECT_TRUE(button.surface()->look().selected);
        EXPECT_EQ(button.iconColor(),
            c.primary ? themeOf(&button).colorScheme.primary : withOpacity(muted(&button), 0.42));
        EXPECT_TRUE(button.button()->property("checked").toBool());
    }
    ViewerTopbarActionButton plain(config(true));
    // A button that is not selected is not even checkable.
    EXPECT_FALSE(plain.button()->property("checkable").toBool());
}

TEST_F(TopbarButtonTest, TheKeyboardActivatesTheFocusedButton)
{
    ViewerTopbarActionButton button(config(true));
    button.show();
    focusIn(button.button());
    EXPECT_TRUE(button.isFocused());
    EXPECT_TRUE(button.surface()->look().highlighted);
    // Keyboard focus borrows the selected look although the config does not select the button.
    EXPECT_TRUE(button.surface()->look().selected);
    EXPECT_EQ(button.button()->accessibleName(), QStringLiteral("Odpri datoteko"));
    for (Qt::Key key : { Qt::Key_Space, Qt::Key_Return }) {
        // Space and Return each get a press and a release, and each pair counts once, which makes
        // 2.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(button.button(), &press);
        QApplication::sendEvent(button.button(), &release);
    }
    EXPECT_EQ(presses, 2);
    // A selected button stays selected when clicked: the page decides.
    button.setConfig(config(true, true));
    // The Enter key acts on its press event alone; no release is sent before the count is checked.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
    QApplication::sendEvent(button.button(), &enter);
    EXPECT_EQ(presses, 3);
    EXPECT_TRUE(button.button()->property("checked").toBool());
}

} // namespace
} // namespace korvane
