/*
 * Checks single photo arrows and the navigation that shows two of them: their looks, pointer
 * handling, geometry and label. An arrow is enabled by giving it a press callback. The tests read
 * both targetLook(), where an arrow is heading, and shownLook(), what it shows now; the two can
 * differ while a transition runs. For the pointer they ask childAt() on the photo, since Qt passes
 * over widgets that are transparent for mouse events.
 */
#include "shell/controls/photo_arrow.h"
#include "shell/controls/viewer_photo_navigation.h"

#include "controls_test_support.h"
#include "look/theme_data.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

using PhotoArrowTest = ControlsTest<>;

TEST_F(PhotoArrowTest, ADisabledArrowIsFaintAndIgnoresThePointer)
{
    QWidget photo;
    photo.resize(300, 200);
    auto *arrow = new PhotoArrow(true, &photo);
    arrow->move(10, 70);
    photo.show();
    EXPECT_EQ(arrow->shownLook().opacity, 0.13);
    EXPECT_TRUE(arrow->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The point lies inside the arrow, at its own (10, 10), yet the photo finds no child there.
    EXPECT_EQ(photo.childAt(20, 80), nullptr);

    arrow->setOnPressed([] {});
    // The target is read because the shown opacity may still be on its way from 0.13 to 0.4.
    EXPECT_EQ(arrow->targetLook().opacity, 0.4);
    EXPECT_EQ(photo.childAt(20, 80), arrow);
    EXPECT_EQ(arrow->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(PhotoArrowTest, TheLookTable)
{
    const QColor primary(0x5D, 0x5F, 0xEF);
    // Disabled wins over active: the second argument is true here and the arrow still gets 0.13
    // and no glow.
    const PhotoArrowLook disabled = PhotoArrowLook::of(false, true, primary);
    const PhotoArrowLook resting = PhotoArrowLook::of(true, false, primary);
    const PhotoArrowLook active = PhotoArrowLook::of(true, true, primary);
    EXPECT_EQ(disabled.opacity, 0.13);
    EXPECT_EQ(disabled.glow.alpha(), 0);
    EXPECT_EQ(resting.opacity, 0.4);
    EXPECT_EQ(resting.fill.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(resting.fill.alphaF(), 0.42, 0.005);
    EXPECT_EQ(resting.scale, 1.0);
    EXPECT_EQ(active.opacity, 1.0);
    EXPECT_EQ(active.fill, primary);
    EXPECT_EQ(active.border, primary);
    EXPECT_NEAR(active.glow.alphaF(), 0.6, 0.01);
    EXPECT_EQ(active.scale, 1.08);
}

TEST_F(PhotoArrowTest, HoverAnimatesUnlessMotionIsReduced)
{
    for (bool reduced : { false, true }) {
        SCOPED_TRACE(reduced);
        reduceMotion(reduced);
        PhotoArrow arrow(false);
        arrow.setOnPressed([] {});
        arrow.show();
        enter(&arrow);
        EXPECT_TRUE(arrow.isActive());
        // No events run between entering and this line, so an animated arrow has not reached its
        // target yet, while reduced motion puts it there at once.
        EXPECT_EQ(arrow.shownLook() == arrow.targetLook(), reduced);
        EXPECT_EQ(arrow.targetLook().scale, 1.08);
    }
}

TEST_F(PhotoArrowTest, TooltipsNameTheDirection)
{
    EXPECT_EQ(PhotoArrow(true).toolTip(), QStringLiteral("Prejšnja fotografija"));
    EXPECT_EQ(PhotoArrow(false).toolTip(), QStringLiteral("Naslednja fotografija"));
}

TEST_F(PhotoArrowTest, NavigationOnTheLastPhoto)
{
    QWidget photo;
    photo.resize(600, 400);
    auto *navigation = new ViewerPhotoNavigation(&photo);
    navigation->setGeometry(photo.rect());
    int previous = 0;
    // Photo 3 of 3 has an empty next callback, which disables that arrow. The counter is captured
    // by reference, so it has to outlive the navigation.
    navigation->setState({ 3, 3, QStringLiteral("Kuhinja"), [&] { ++previous; }, {} });
    photo.show();
    QApplication::processEvents();

    EXPECT_EQ(navigation->labelText(), QStringLiteral("3 / 3 · Kuhinja"));
    auto *back = photo.findChild<PhotoArrow *>(QStringLiteral("viewer-photo-previous"));
    auto *next = photo.findChild<PhotoArrow *>(QStringLiteral("viewer-photo-next"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(back->isActionEnabled());
    EXPECT_FALSE(next->isActionEnabled());
    // Arrows are 44 by 52, stand 16 px from the sides and are centred vertically: (400 - 52) / 2 =
    // 174, and 600 - 16 - 44 = 540.
    EXPECT_EQ(back->geometry(), QRect(16, 174, 44, 52));
    EXPECT_EQ(next->geometry(), QRect(540, 174, 44, 52));

    // Only the enabled arrow takes the pointer; the label and the rest reach the photo.
    EXPECT_EQ(photo.childAt(30, 200), back);
    EXPECT_EQ(photo.childAt(560, 200), nullptr);
    EXPECT_EQ(photo.childAt(navigation->labelRect().center()), nullptr);
    EXPECT_EQ(photo.childAt(300, 100), nullptr);
    back->click();
    EXPECT_EQ(previous, 1);

    navigation->hide();
    EXPECT_FALSE(back->isVisible());
    // Deleting it by hand also takes it off the photo's child list, so the photo will not delete
    // it again. No arrow may be left behind.
    delete navigation;
    EXPECT_EQ(photo.findChild<PhotoArrow *>(), nullptr);
}

// A label with the room for it is drawn whole: its plate is as wide as the text measured by
// the rule it is cut by.
TEST_F(PhotoArrowTest, ALabelThatFitsIsDrawnWhole)
{
    QWidget photo;
    photo.resize(900, 560);
    auto *navigation = new ViewerPhotoNavigation(&photo);
    navigation->setGeometry(photo.rect());
    photo.show();
    for (const char *name : { "Kopalnica", "Kuhinja", "Dnevna soba", "Otroška soba", "Spalnica",
             "Terasa in balkon", "Delovna soba", "Garderoba", "Shramba", "Hodnik" }) {
        for (int position = 1; position <= 3; ++position) {
            navigation->setState({ position, 3, QString::fromUtf8(name), {}, {} });
            SCOPED_TRACE(navigation->labelText().toStdString());
            EXPECT_EQ(navigation->shownLabel(), navigation->labelText());
        }
    }
    // 300 letters cannot fit into 900 px, which would leave 3 px for each, so the label is cut and
    // ends with an ellipsis.
    navigation->setState({ 1, 3, QString(300, u'x'), {}, {} });
    EXPECT_TRUE(navigation->shownLabel().endsWith(u'…'));
}

} // namespace
} // namespace korvane
