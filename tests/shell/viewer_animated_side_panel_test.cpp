/*
 * Drives a side panel made of a fixed rail and a sliding content area through opening, closing and
 * reversing. The first setPanel call places the panel without movement, and later calls animate
 * from there. Tests that need an open panel at once switch animations off for that one call and on
 * again before the step they examine. Waiting is done by running the event loop until the movement
 * stops, not by fixed delays.
 */
#include "look/accessibility_settings.h"
#include "shell/viewer_animated_side_panel.h"
#include "support/event_waits.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

using testing::runUntil;

// Gives each test a shown host with a closed side panel and a spare content widget. The host owns
// the side panel through its layout, while the content has no parent until a test hands it over.
class SidePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings object is shared by the whole process, so the flags are set before the
        // panel is built and cleared again in TearDown.
        AccessibilitySettings::instance()->setFlags(AccessibilityFlags{});
        host = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(host.get());
        side = new ViewerAnimatedSidePanel;
        layout->addWidget(side);
        rail = new QWidget;
        rail->setFixedWidth(60);
        side->setRail(rail);
        side->setPanel(nullptr); // the first configuration: closed
        panel = new QWidget;
        field = new QLineEdit(panel);
        host->resize(500, 300);
        host->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        AccessibilitySettings::instance()->setFlags(std::nullopt);
        if (panel && !panel->parentWidget()) {
            delete panel; // a test that never gave it to the side panel
        }
    }

    std::unique_ptr<QWidget> host;
    ViewerAnimatedSidePanel *side = nullptr;
    QWidget *rail = nullptr;
    // Becomes null when the widget is deleted, which lets TearDown and the tests tell a dropped
    // panel from a destroyed one.
    QPointer<QWidget> panel;
    // A child of the panel, so it is valid only as long as the panel is.
    QLineEdit *field = nullptr;
};

TEST_F(SidePanelTest, StartsWhereItsFirstConfigurationStands)
{
    EXPECT_EQ(side->shownAmount(), 0);
    EXPECT_EQ(side->width(), 60);
    side->setPanel(panel);
    EXPECT_TRUE(side->isMoving());
    ASSERT_TRUE(runUntil([&] { return !side->isMoving(); }));
    EXPECT_EQ(side->shownAmount(), 1);
    // Rail 60, content 272 and a gap of 10 make 342. The gap lies between rail and content, so the
    // content starts at 70 and ends exactly at the right edge.
    EXPECT_EQ(side->width(), 60 + 272 + 10);
    EXPECT_EQ(panel->mapTo(side, QPoint(0, 0)).x(), 60 + 10);
    EXPECT_EQ(panel->width(), 272);
    EXPECT_EQ(side->panelOpacity(), 1);
}

TEST_F(SidePanelTest, AFirstConfigurationWithAPanelStartsOpen)
{
    // A new panel is needed because the fixture's has already used up its first configuration.
    ViewerAnimatedSidePanel fresh;
    auto *content = new QWidget;
    fresh.setPanel(content);
    EXPECT_FALSE(fresh.isMoving());
    EXPECT_EQ(fresh.shownAmount(), 1);
    EXPECT_EQ(fresh.shownPanel(), content);
}

TEST_F(SidePanelTest, AClosingPanelKeepsItsContentTakesNoInputThenDropsIt)
{
    // Opens without movement, so the test begins fully open; the flags are then put back so that
    // the closing is animated.
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ .disableAnimations = true });
    side->setPanel(panel);
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{});
    field->setFocus();
    // A widget gets the focus only in an active window, and some test platforms never activate
    // one, so both outcomes are accepted here.
    ASSERT_TRUE(field->hasFocus() || !host->isActiveWindow());

    side->setPanel(nullptr);
    EXPECT_TRUE(side->isMoving());
    // Still drawn with its last content while it slides out and fades.
    EXPECT_EQ(side->shownPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
    // Also stops waiting once the movement ends, so a panel that closes without fading fails on
    // the next line instead of using up the waiting time.
    ASSERT_TRUE(runUntil([&] { return side->panelOpacity() < 1 || !side->isMoving(); }));
    EXPECT_LT(side->panelOpacity(), 1); // fading
    // No pointer and no focus meanwhile.
    EXPECT_FALSE(side->panelArea()->isEnabled());
    EXPECT_FALSE(field->hasFocus());
    // Asking again must fail too: Qt gives no focus to a widget inside a disabled area.
    field->setFocus();
    EXPECT_FALSE(field->hasFocus());

    ASSERT_TRUE(runUntil([&] { return !side->isMoving(); }));
    EXPECT_EQ(side->shownPanel(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(side->width(), 60);
    EXPECT_TRUE(panel); // dropped, not deleted: the owner may give it again
}

TEST_F(SidePanelTest, APanelGivenWhileClosingReversesWithTheNewContent)
{
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ .disableAnimations = true });
    side->setPanel(panel);
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{});
    side->setPanel(nullptr);
    auto *other = new QWidget;
    // Content given in mid-close replaces the old at once, and the area takes input again before
    // the movement back has finished.
    side->setPanel(other);
    EXPECT_EQ(side->shownPanel(), other);
    EXPECT_TRUE(side->panelArea()->isEnabled());
    ASSERT_TRUE(runUntil([&] { return !side->isMoving(); }));
    EXPECT_EQ(side->shownAmount(), 1);
}

TEST_F(SidePanelTest, WithAnimationsLeftOutItOpensAndClosesAtOnce)
{
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ .disableAnimations = true });
    side->setPanel(panel);
    // No events are processed between the call and these checks, so the final state must be
    // reached inside setPanel itself.
    EXPECT_FALSE(side->isMoving());
    EXPECT_EQ(side->shownAmount(), 1);
    EXPECT_EQ(side->width(), 60 + 282);
    side->setPanel(nullptr);
    EXPECT_FALSE(side->isMoving());
    EXPECT_EQ(side->shownAmount(), 0);
    EXPECT_EQ(side->shownPanel(), nullptr);
    EXPECT_EQ(side->width(), 60);
}

} // namespace
} // namespace korvane
