/*
 * Tests the downward menu in three layers: the pure placement functions, the menu opened from a
 * popup button, and the dropdown field that uses the same menu. The placement tests adjust the
 * anchor first and then place the card from the adjusted anchor. The widget tests send keys to the
 * open menu and check the focused index, the delivered value and whether the menu closed. Reduced
 * motion is switched on in the fixture so that closing is immediate; one test takes it off to see
 * the animated path.
 */
#include "support/gallery.h"

#include "look/accessibility_settings.h"
#include "look/downward_menu_placement.h"
#include "look/material_icons.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_popup_menu_button.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(DownwardMenuPlacement, Table)
{
    // Inputs and expected card of one placement. The content heights follow 48 per entry plus 12,
    // so 3 entries give 156 and 12 give 588.
    struct Case
    {
        const char *name;
        QSizeF overlay;
        QRectF anchor;
        bool fromPosition;
        int entries;
        DownwardMenuWidthLimits limits;
        QSizeF content;
        QRectF card;
    };
    // The cards keep 8 from the window's edges and 6 below the anchor. For the fixed width, x =
    // 700 would run past 792, so the card moves left to 792 - 280 = 512, and its top is 40 + 36 +
    // 6 = 82. In the scrolling case the top is 142 and the usable bottom 292, which leaves a
    // height of 150 for 588 of content.
    const Case cases[] = {
        // A context menu 20 above the bottom: the estimate 156 is capped to 140, the anchor moves
        // to usable bottom - 146 and the card's top lies 140 above the usable bottom (592).
        { "bottom edge", { 800, 600 }, { 100, 580, 0, 0 }, true, 3, {}, { 200, 156 },
            { 100, 452, 220, 140 } },
        { "top with room", { 800, 600 }, { 40, 0, 120, 36 }, false, 3, {}, { 250, 156 },
            { 40, 42, 250, 156 } },
        { "narrow window", { 300, 600 }, { 250, 40, 40, 36 }, false, 2, {}, { 400, 108 },
            { 8, 82, 284, 108 } },
        { "very narrow", { 200, 600 }, { 10, 40, 40, 36 }, false, 2, {}, { 100, 108 },
            { 8, 82, 184, 108 } },
        { "fixed width", { 800, 600 }, { 700, 40, 60, 36 }, false, 2, { 280.0, 280.0 },
            { 120, 108 }, { 512, 82, 280, 108 } },
        { "taller than the room scrolls", { 800, 300 }, { 40, 100, 100, 36 }, false, 12, {},
            { 240, 588 }, { 40, 142, 240, 150 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DownwardMenuFrame frame{ c.overlay, QMarginsF(), 0 };
        // The result of this step is the anchor for the next one. Placing the card from c.anchor
        // directly would put the first case below the window's edge.
        const QRectF anchor = adjustDownwardMenuAnchor(frame, c.anchor, c.fromPosition, c.entries);
        EXPECT_EQ(placeDownwardMenuCard(frame, anchor, c.limits, false, c.content), c.card);
    }
}

TEST(DownwardMenuPlacement, AnchorRulesAndWidthRange)
{
    const DownwardMenuFrame frame{ { 800, 600 }, QMarginsF(0, 20, 0, 10), 40 };
    // The bottom padding is 10 and the last frame value 40; the larger one counts, not their sum
    // of 50. The usable bottom is then 600 - 40 - 8 = 552.
    EXPECT_EQ(frame.bottomInset(), 40);
    EXPECT_EQ(frame.usableBottom(), 552);
    EXPECT_EQ(estimatedDownwardMenuHeight(1), 60);
    // Five entries would come to 5 * 48 + 12 = 252, but the estimate stops at 140.
    EXPECT_EQ(estimatedDownwardMenuHeight(5), 140);
    // An empty rectangle from a position always moves; one with room stays.
    EXPECT_EQ(adjustDownwardMenuAnchor(frame, { 50, 100, 0, 0 }, true, 1), QRectF(50, 100, 0, 0));
    EXPECT_EQ(
        adjustDownwardMenuAnchor(frame, { 50, 100, 30, 20 }, false, 1), QRectF(50, 100, 30, 20));
    // Never above the top padding + 8.
    const DownwardMenuFrame tiny{ { 400, 100 }, QMarginsF(0, 20, 0, 0), 0 };
    // The usable bottom is 92, and 92 - 146 would put the anchor at -54. It is held at 20 + 8 = 28
    // instead.
    EXPECT_EQ(adjustDownwardMenuAnchor(tiny, { 10, 80, 30, 10 }, false, 4).top(), 28);

    const DownwardMenuFrame plain{ { 300, 600 }, QMarginsF(), 0 };
    // The upper limit is the window's 300 less 8 on both sides.
    EXPECT_EQ(downwardMenuWidthRange(plain, {}), std::make_pair(220.0, 284.0));
    const DownwardMenuFrame narrow{ { 200, 600 }, QMarginsF(), 0 };
    // Here just 184 fits, less than the usual minimum of 220, so the minimum comes down to the
    // maximum and the range stays valid.
    EXPECT_EQ(downwardMenuWidthRange(narrow, {}), std::make_pair(184.0, 184.0));
    // Right to left: the card's right edge meets the anchor's.
    EXPECT_EQ(
        placeDownwardMenuCard(plain, { 200, 10, 80, 30 }, {}, true, { 100, 60 }).right(), 280);
}

void sendKey(QWidget *to, int key, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(to, &press);
}

// Runs events until done() is true or the time is up. It returns the same way in both cases, so
// the caller has to check the condition again.
void waitUntil(const std::function<bool()> &done, int milliseconds = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Values and positions used throughout the tests below: name is 0, date is 1 and size is 2.
QList<ViewerMenuEntry> threeEntries()
{
    return { { QStringLiteral("name"), QStringLiteral("Po imenu") },
        { QStringLiteral("date"), QStringLiteral("Po datumu") },
        { QStringLiteral("size"), QStringLiteral("Po velikosti") } };
}

class DownwardMenuTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        // With reduced motion a key that closes the menu has its effect before sendKey() returns,
        // so most tests can check without waiting.
        AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ true, false });
        window.resize(600, 400);
        // The function itself is handed over as the item builder, not its result; setItemBuilder()
        // replaces it in later tests.
        button = new ViewerPopupMenuButton(threeEntries, &window);
        button->setGeometry(20, 20, 40, 40);
        QObject::connect(button, &ViewerPopupMenuButton::selected,
            [this](const QVariant &v) { chosen.append(v); });
        window.show();
        // The window has to be active for the button to get the keyboard focus back, which the
        // Escape test checks.
        window.activateWindow();
        QApplication::processEvents();
    }
    // Removes the override from the shared settings object so it does not reach other tests.
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    QWidget window;
    ViewerPopupMenuButton *button = nullptr;
    QVariantList chosen;
};

TEST_F(DownwardMenuTest, ArrowsWrapAroundAndHomeEndJump)
{
    button->showMenu();
    ViewerDownwardMenu *menu = button->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(button->isMenuOpen());
    EXPECT_EQ(menu->focusedIndex(), 0);
    // From the first entry Up goes round to the last, and Down from there back to the first.
    sendKey(menu, Qt::Key_Up);
    EXPECT_EQ(menu->focusedIndex(), 2);
    sendKey(menu, Qt::Key_Down);
    EXPECT_EQ(menu->focusedIndex(), 0);
    sendKey(menu, Qt::Key_End);
    EXPECT_EQ(menu->focusedIndex(), 2);
    // A held key moves only once.
    sendKey(menu, Qt::Key_Up, true);
    EXPECT_EQ(menu->focusedIndex(), 2);
    sendKey(menu, Qt::Key_Home);
    EXPECT_EQ(menu->focusedIndex(), 0);
    // Tab moves on by one entry like Down, and Return then picks index 1, the date.
    sendKey(menu, Qt::Key_Tab);
    EXPECT_EQ(menu->focusedIndex(), 1);
    sendKey(menu, Qt::Key_Return);
    EXPECT_FALSE(button->isMenuOpen());
    EXPECT_EQ(chosen, QVariantList({ QStringLiteral("date") }));
}

TEST_F(DownwardMenuTest, EscapeReturnsNothingAndFocusGoesBack)
{
    button->showMenu();
    // A QPointer turns null if the menu is deleted on closing, where a plain pointer would dangle.
    QPointer<ViewerDownwardMenu> menu = button->openMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->reducedMotion());
    EXPECT_FALSE(menu->isAnimating());
    sendKey(menu, Qt::Key_Escape);
    EXPECT_FALSE(button->isMenuOpen());
    // Escape closes without emitting selected, so nothing is recorded.
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(button->hasFocus());
}

TEST_F(DownwardMenuTest, InitialValueAndDisabledEntries)
{
    button->setItemBuilder([] {
        QList<ViewerMenuEntry> entries = threeEntries();
        entries[1].enabled = false;
        return entries;
    });
    // The menu opens with the focus on the entry of this value, index 2, instead of on the first
    // one.
    button->setInitialValue(QStringLiteral("size"));
    button->showMenu();
    ViewerDownwardMenu *menu = button->openMenu();
    EXPECT_EQ(menu->focusedIndex(), 2);
    sendKey(menu, Qt::Key_Up);
    EXPECT_EQ(menu->focusedIndex(), 0); // the disabled entry is skipped
    sendKey(menu, Qt::Key_Escape);
}

TEST_F(DownwardMenuTest, EmptyMenuOpensNothing)
{
    bool called = false;
    // Starts with a value, so finding it empty afterwards proves that the callback passed on
    // nothing, and not that it was left untouched.
    std::optional<QVariant> result = QVariant(1);
    EXPECT_EQ(showViewerDownwardMenu(&window, {}, {},
                  [&](std::optional<QVariant> value) {
                      called = true;
                      result = value;
                  }),
        nullptr);
    // The callback has already run when the call returns, so code that waits for an answer gets
    // one even without a menu.
    EXPECT_TRUE(called);
    EXPECT_FALSE(result.has_value());
    button->setItemBuilder([] { return QList<ViewerMenuEntry>(); });
    button->showMenu();
    EXPECT_FALSE(button->isMenuOpen());
}

TEST_F(DownwardMenuTest, AnimatesWithoutReducedMotionAndDeliversAfterClosing)
{
    // Takes back the fixture's reduced motion before the menu opens.
    AccessibilitySettings::instance()->setFlags(std::nullopt);
    button->showMenu();
    QPointer<ViewerDownwardMenu> menu = button->openMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isAnimating());
    sendKey(menu, Qt::Key_Down);
    // Space picks the focused entry like Return does. The menu is still closing at this point, so
    // the choice is held back.
    sendKey(menu, Qt::Key_Space);
    EXPECT_TRUE(chosen.isEmpty()); // only after the closing animation
    waitUntil([this] { return !chosen.isEmpty(); });
    EXPECT_EQ(chosen, QVariantList({ QStringLiteral("date") }));
}

TEST_F(DownwardMenuTest, DropdownField)
{
    QList<QVariant> changes;
    const QList<ViewerDropdownItem> items = { { 1, QStringLiteral("PNG") },
        { 2, QStringLiteral("JPEG") }, { 3, QStringLiteral("PDF") } };
    auto *row = new QWidget(&window);
    auto *layout = new QHBoxLayout(row);
    // The starting value 7 matches no item. The field still works: no entry is checked and the
    // menu's focus begins at the first one.
    auto *field = new ViewerDropdownButtonFormField({ QStringLiteral("Oblika") }, 7, items,
        [&changes](const QVariant &v) { changes.append(v); });
    layout->addWidget(field);
    layout->addStretch();
    row->setGeometry(0, 100, 600, 80);
    row->show();
    QApplication::processEvents();
    EXPECT_EQ(field->sizeHint().width(), 280);
    EXPECT_EQ(field->selectedIndex(), -1); // 7 is not among the items
    field->showMenu();
    ViewerDownwardMenu *menu = field->openMenu();
    ASSERT_NE(menu, nullptr);
    // The card takes its width from the field, not from the entries' text.
    EXPECT_EQ(menu->cardRect().width(), field->width());
    EXPECT_EQ(menu->focusedIndex(), 0);
    for (const ViewerMenuEntry &entry : menu->entries()) {
        EXPECT_FALSE(entry.checked);
    }
    // End goes to the third item, whose value 3 becomes the field's value and is reported once.
    sendKey(menu, Qt::Key_End);
    sendKey(menu, Qt::Key_Return);
    EXPECT_EQ(field->value(), QVariant(3));
    EXPECT_EQ(changes, QList<QVariant>({ 3 }));

    field->setInitialValue(2);
    EXPECT_EQ(field->value(), QVariant(2));

    // Without a change callback the field cannot be used, and showMenu() does nothing. A field
    // with a callback but no items is not interactive either.
    ViewerDropdownButtonFormField noCallback({ QStringLiteral("Oblika") }, 1, items, {});
    EXPECT_FALSE(noCallback.isInteractive());
    noCallback.showMenu();
    EXPECT_FALSE(noCallback.isMenuOpen());
    ViewerDropdownButtonFormField noItems({ QStringLiteral("Oblika") }, 1, {}, [](auto &) {});
    EXPECT_FALSE(noItems.isInteractive());

    ViewerDropdownButtonFormField validated(
        { QStringLiteral("Oblika") }, 9, items, [](auto &) {},
        [](const QVariant &v) -> std::optional<QString> {
            if (v.toInt() > 3) {
                return QStringLiteral("Izberite obliko.");
            }
            return std::nullopt;
        });
    // The value 9 is above 3, so the validator returns its message, which stays as the error text
    // until reset() clears it.
    EXPECT_FALSE(validated.validate());
    EXPECT_EQ(validated.errorText(), QStringLiteral("Izberite obliko."));
    validated.reset();
    EXPECT_TRUE(validated.errorText().isEmpty());
}

// The menu is a separate window, so it is grabbed by itself and painted over the window's picture
// at its mapped position. A null menu gives the window alone.
QImage composeWithPopup(QWidget &window, ViewerDownwardMenu *menu)
{
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (menu) {
        QPainter painter(&image);
        const QPoint at = window.mapFromGlobal(menu->geometry().topLeft());
        painter.drawImage(at, menu->grab().toImage());
    }
    return image;
}

TEST_F(DownwardMenuTest, Gallery)
{
    // The fixture's window is not part of the pictures; the backdrop takes its place.
    window.hide();
    ViewerTarnelBackdrop backdrop;
    backdrop.resize(620, 420);
    auto *holder = new QWidget;
    backdrop.setChild(holder);
    auto *sort = new ViewerPopupMenuButton(
        [] {
            QList<ViewerMenuEntry> entries = threeEntries();
            entries[0].icon = u'\ue262';
            entries[1].icon = u'\ue916';
            entries[2].icon = u'\ue8e4';
            entries.append({ QStringLiteral("off"), QStringLiteral("Onemogočeno"), false });
            return entries;
        },
        holder);
    sort->setMenuTooltip(QStringLiteral("Razvrsti"));
    sort->setGeometry(24, 24, 40, 40);
    sort->setInitialValue(QStringLiteral("date"));
    const QList<ViewerDropdownItem> items = { { 1, QStringLiteral("PNG slika") },
        { 2, QStringLiteral("JPEG slika") }, { 3, QStringLiteral("PDF poročilo") } };
    auto *field = new ViewerDropdownButtonFormField(
        { QStringLiteral("Oblika izvoza") }, 2, items, [](auto &) {}, {}, holder);
    field->setGeometry(300, 24, 280, 56);
    // An empty QVariant shows the field with nothing chosen.
    auto *empty = new ViewerDropdownButtonFormField(
        { QStringLiteral("Plast") }, QVariant(), items, [](auto &) {}, {}, holder);
    empty->setGeometry(300, 300, 280, 56);
    // Left without a callback so that it is drawn in its disabled state.
    auto *disabled =
        new ViewerDropdownButtonFormField({ QStringLiteral("Merilo") }, 1, items, {}, {}, holder);
    disabled->setGeometry(24, 300, 240, 56);
    backdrop.show();
    QApplication::processEvents();

    sort->showMenu();
    testing::saveGalleryImage(
        composeWithPopup(backdrop, sort->openMenu()), QStringLiteral("menu-open"));
    // Each menu is closed before the next one opens, so a picture holds just one.
    sendKey(sort->openMenu(), Qt::Key_Escape);
    field->showMenu();
    testing::saveGalleryImage(
        composeWithPopup(backdrop, field->openMenu()), QStringLiteral("dropdown-open"));
    sendKey(field->openMenu(), Qt::Key_Escape);
    QApplication::processEvents();
    testing::saveGalleryImage(composeWithPopup(backdrop, nullptr), QStringLiteral("dropdowns"));
}

} // namespace
} // namespace korvane
