/*
 * Checks the rules for marking photos on the selection object alone, without any widget. Each test
 * first tells it the displayed ids and whether selection is allowed, since clicks, ranges and
 * marks are worked out against that list. The tests then follow the marks, the anchor from which a
 * Shift range runs, and the marking mode, which can be on with nothing marked.
 */
#include "library/viewer_unorganized_selection.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// The order is the display order, and ranges run along it.
const QStringList kPhotos{ u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s, u"p5"_s, u"p6"_s, u"p7"_s, u"p8"_s };

// With both flags left out it is a plain click.
struct Click
{
    QString id;
    bool ctrl = false;
    bool shift = false;
};

struct ClickCase
{
    const char *name;
    QList<Click> clicks;
    // The result of the final click alone; results of earlier clicks are not compared.
    ViewerUnorganizedSelection::ClickResult last;
    QStringList marked; // in display order
    std::optional<QString> anchor;
    bool marking;
};

} // namespace

// Clicks in order, then what the last one did and the marks that stand.
TEST(UnorganizedSelectionTest, ClickRules)
{
    using R = ViewerUnorganizedSelection::ClickResult;
    // In the Control and Shift case, Control on p1 starts marking, a plain click on p3 marks it
    // and moves the anchor there, and the last click adds p3 to p7 while p1 stays. Without Control
    // the same click drops p1. In both cases the anchor remains p3, so a further range would start
    // there again.
    const ClickCase cases[] = {
        { "plain click opens", { { u"p2"_s } }, R::open, {}, std::nullopt, false },
        { "ctrl marks and starts marking", { { u"p2"_s, true } }, R::marked, { u"p2"_s }, u"p2"_s,
            true },
        { "then plain clicks mark", { { u"p2"_s, true }, { u"p4"_s } }, R::marked,
            { u"p2"_s, u"p4"_s }, u"p4"_s, true },
        { "and unmark", { { u"p2"_s, true }, { u"p2"_s } }, R::marked, {}, u"p2"_s, true },
        { "shift range clears other marks",
            { { u"p1"_s, true }, { u"p3"_s }, { u"p7"_s, false, true } }, R::marked,
            { u"p3"_s, u"p4"_s, u"p5"_s, u"p6"_s, u"p7"_s }, u"p3"_s, true },
        { "ctrl+shift range keeps them",
            { { u"p1"_s, true }, { u"p3"_s }, { u"p7"_s, true, true } }, R::marked,
            { u"p1"_s, u"p3"_s, u"p4"_s, u"p5"_s, u"p6"_s, u"p7"_s }, u"p3"_s, true },
        { "shift without anchor marks one and anchors it", { { u"p5"_s, false, true } }, R::marked,
            { u"p5"_s }, u"p5"_s, true },
        { "range runs backwards too", { { u"p6"_s, true }, { u"p4"_s, false, true } }, R::marked,
            { u"p4"_s, u"p5"_s, u"p6"_s }, u"p6"_s, true },
    };
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerUnorganizedSelection selection;
        selection.setDisplayed(kPhotos, true);
        // No case expects ignored, so a case whose clicks did not run would fail.
        R result = R::ignored;
        for (const Click &click : c.clicks) {
            result = selection.click(click.id, click.ctrl, click.shift);
        }
        EXPECT_EQ(result, c.last);
        EXPECT_EQ(selection.selectionInDisplayOrder(), c.marked);
        EXPECT_EQ(selection.anchor(), c.anchor);
        EXPECT_EQ(selection.isMarking(), c.marking);
    }
}

TEST(UnorganizedSelectionTest, WithoutSelectionEveryClickOpensAndNothingStaysMarked)
{
    ViewerUnorganizedSelection selection;
    selection.setDisplayed(kPhotos, true);
    selection.click(u"p1"_s, true, false);
    // Withdrawing the permission to select clears the marks and leaves marking mode, although the
    // photos are the same.
    selection.setDisplayed(kPhotos, false);
    EXPECT_TRUE(selection.selection().isEmpty());
    EXPECT_FALSE(selection.isMarking());
    EXPECT_EQ(selection.click(u"p1"_s, true, true), ViewerUnorganizedSelection::ClickResult::open);
}

TEST(UnorganizedSelectionTest, PhotosThatLeaveDropOutOfTheMarksAndTheAnchor)
{
    ViewerUnorganizedSelection selection;
    selection.setDisplayed(kPhotos, true);
    selection.selectAll();
    EXPECT_EQ(selection.anchor(), u"p1"_s);
    // The anchor p1 is no longer displayed and is dropped, not moved to a neighbour. The two
    // photos left are both marked, so everything counts as marked.
    selection.setDisplayed({ u"p2"_s, u"p3"_s }, true);
    EXPECT_EQ(selection.selectionInDisplayOrder(), (QStringList{ u"p2"_s, u"p3"_s }));
    EXPECT_FALSE(selection.anchor());
    EXPECT_TRUE(selection.isEverythingMarked());

    ViewerUnorganizedSelection empty;
    empty.setDisplayed({}, true);
    // Select all starts marking even with no photos. There is no first photo to anchor, and an
    // empty list does not count as fully marked.
    empty.selectAll();
    EXPECT_TRUE(empty.isMarking());
    EXPECT_FALSE(empty.anchor());
    EXPECT_FALSE(empty.isEverythingMarked()); // the button still reads "Izberi vse"
}

TEST(UnorganizedSelectionTest, MenuActsOnTheMarksOnlyWhenTheClickedPhotoIsMarked)
{
    ViewerUnorganizedSelection selection;
    selection.setDisplayed(kPhotos, true);
    selection.prepareMenu(u"p2"_s); // not marking: nothing joins
    EXPECT_TRUE(selection.selection().isEmpty());
    EXPECT_EQ(selection.menuTargets(u"p2"_s), QStringList{ u"p2"_s });
    // Turns marking on with p1, which changes what the next prepareMenu() does.
    selection.click(u"p1"_s, true, false);
    selection.prepareMenu(u"p3"_s); // marking: the clicked photo joins
    EXPECT_EQ(selection.menuTargets(u"p3"_s), (QStringList{ u"p1"_s, u"p3"_s }));
    // Marking through the menu moves the anchor just as a click would.
    selection.markFromMenu(u"p5"_s);
    EXPECT_EQ(selection.anchor(), u"p5"_s);
}
