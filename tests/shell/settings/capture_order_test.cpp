/*
 * Checks how two captures compare under each sort. A table of pairs goes through
 * compareViewerCapturesForView in both directions, a real std::sort over a mixed list shows the
 * floor plans gathering at the front, and ViewerCaptureSortLabel::compare is called directly on a
 * type that is not a capture. Small builders fill in the fields that take part in the order and
 * leave the rest at fixed values, so a pair differs only where its row says so.
 */
#include "shell/settings/viewer_capture_order.h"

#include "model/viewer_project_package.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// Listed by hand: a new sort is covered by the floor plan test only once it is added here.
constexpr ViewerCaptureSort kAllSorts[] = { ViewerCaptureSort::packageOrder,
    ViewerCaptureSort::capturedNewestFirst, ViewerCaptureSort::capturedOldestFirst,
    ViewerCaptureSort::nameAscending, ViewerCaptureSort::nameDescending };

Instant minute(int value)
{
    // Widening comes before the multiplication: in plain int the product would overflow from
    // 35,792 minutes on.
    return Instant::fromMilliseconds(qint64(value) * 60'000);
}

// The defaults make two captures tie on position and time, so a row that leaves them out is
// decided further down the chain. In "ids compare as plain text" positions are both 0 and names
// both empty, so the ids decide, and "B" (code 66) comes before "a" (code 97).
ViewerCapture photo(const QString &id, const QString &name, qint64 sortOrder = 0,
    Instant createdAt = minute(0), KorvaneCaptureKind kind = KorvaneCaptureKind::photo)
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.photoName = name;
    capture.capture.sortOrder = sortOrder;
    capture.capture.createdAt = createdAt;
    capture.capture.kind = kind;
    return capture;
}

ViewerCapture plan(
    const QString &id, const QString &name, qint64 sortOrder = 0, Instant createdAt = minute(0))
{
    return photo(id, name, sortOrder, createdAt, KorvaneCaptureKind::floorPlan);
}

// For the case where the photo name cannot serve as the key: with "  " and "Balkon.jpg" the
// capture sorts as "Balkon.jpg", which puts it after "Atrij".
ViewerCapture namedByFile(const QString &id, const QString &photoName, const QString &fileName)
{
    ViewerCapture capture = photo(id, photoName);
    capture.capture.originalFileName = fileName;
    return capture;
}

// Keeps the tests independent of how large a number the comparison returns: 7 gives 1 - 0 = 1, -3
// gives 0 - 1 = -1, and 0 stays 0.
int signOf(int value)
{
    return (value > 0) - (value < 0);
}

// The name rows rest on digits being compared by value and on case being ignored. "Slika 9" and
// "slika 09a" tie up to the end of the first name, which therefore goes first; "Room 007" and
// "Room 7" tie completely, so the id decides.
struct OrderCase
{
    // Also becomes part of the test's name, so two rows must not differ only in spaces or
    // punctuation.
    const char *name;
    ViewerCaptureSort sort;
    // Keep the fields that should not decide pointing the other way where possible. In the first
    // row position 1 beats 2 although both the name and the id would put b first.
    ViewerCapture a;
    ViewerCapture b;
    int expected; // -1: a first, 0: equal, 1: b first
};

// Each case is also checked the other way round: the order is antisymmetric.
const OrderCase kOrderCases[] = {
    { "package order ascends", ViewerCaptureSort::packageOrder, photo(u"b"_s, u"B"_s, 1),
        photo(u"a"_s, u"A"_s, 2), -1 },
    { "newest first puts the later one first", ViewerCaptureSort::capturedNewestFirst,
        photo(u"a"_s, u"A"_s, 0, minute(5)), photo(u"b"_s, u"B"_s, 0, minute(9)), 1 },
    { "oldest first puts the earlier one first", ViewerCaptureSort::capturedOldestFirst,
        photo(u"b"_s, u"B"_s, 0, minute(5)), photo(u"a"_s, u"A"_s, 0, minute(9)), -1 },
    { "names in natural order", ViewerCaptureSort::nameAscending, photo(u"b"_s, u"Prostor 2"_s),
        photo(u"a"_s, u"prostor 10"_s), -1 },
    { "names in reversed natural order", ViewerCaptureSort::nameDescending,
        photo(u"a"_s, u"Prostor 2"_s), photo(u"b"_s, u"prostor 10"_s), 1 },
    { "a name that runs out first orders first", ViewerCaptureSort::nameAscending,
        photo(u"b"_s, u"Slika 9"_s), photo(u"a"_s, u"slika 09a"_s), -1 },
    { "c with caron follows c", ViewerCaptureSort::nameAscending, photo(u"a"_s, u"čevelj"_s),
        photo(u"b"_s, u"cvet"_s), 1 },
    { "equal times fall back to the natural name order", ViewerCaptureSort::capturedNewestFirst,
        photo(u"z"_s, u"Soba 2"_s, 0, minute(3)), photo(u"a"_s, u"Soba 10"_s, 0, minute(3)), -1 },
    { "equal times and names fall back to the id", ViewerCaptureSort::capturedNewestFirst,
        photo(u"id-1"_s, u"Soba"_s, 0, minute(3)), photo(u"id-2"_s, u"soba"_s, 0, minute(3)), -1 },
    { "equal names under descending names still take the smaller id first",
        ViewerCaptureSort::nameDescending, photo(u"id-2"_s, u"Soba"_s), photo(u"id-1"_s, u"Soba"_s),
        1 },
    { "names equal in natural order fall back to the id", ViewerCaptureSort::nameAscending,
        photo(u"id-1"_s, u"Room 007"_s), photo(u"id-2"_s, u"Room 7"_s), -1 },
    { "equal package positions fall back to the name", ViewerCaptureSort::packageOrder,
        photo(u"a"_s, u"Soba 10"_s, 4), photo(u"b"_s, u"Soba 9"_s, 4), 1 },
    { "ids compare as plain text", ViewerCaptureSort::packageOrder, photo(u"B"_s, u""_s),
        photo(u"a"_s, u""_s), -1 },
    { "the same capture is equal to itself", ViewerCaptureSort::nameAscending,
        photo(u"a"_s, u"Soba"_s), photo(u"a"_s, u"Soba"_s), 0 },
    { "a blank photo name gives way to the file name", ViewerCaptureSort::nameAscending,
        namedByFile(u"a"_s, u"  "_s, u"Balkon.jpg"_s), photo(u"b"_s, u"Atrij"_s), 1 },
    { "a floor plan precedes an earlier-named photo", ViewerCaptureSort::nameAscending,
        plan(u"z"_s, u"Tloris"_s), photo(u"a"_s, u"Atrij"_s), -1 },
    { "a floor plan precedes a newer photo", ViewerCaptureSort::capturedNewestFirst,
        plan(u"a"_s, u"Tloris"_s, 0, minute(1)), photo(u"b"_s, u"Soba"_s, 0, minute(9)), -1 },
    { "floor plans among themselves follow the sort", ViewerCaptureSort::packageOrder,
        plan(u"a"_s, u"Pritličje"_s, 7), plan(u"b"_s, u"Klet"_s, 2), 1 },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OrderCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const OrderCase &c, std::ostream *out)
{
    *out << c.name;
}

class CaptureOrderTest : public testing::TestWithParam<OrderCase>
{
};

} // namespace

TEST_P(CaptureOrderTest, OrdersTheTwoCaptures)
{
    const OrderCase &c = GetParam();
    EXPECT_EQ(signOf(compareViewerCapturesForView(c.a, c.b, c.sort)), c.expected);
    // For the row that expects 0 the negation is still 0, so equality has to hold in both
    // directions.
    EXPECT_EQ(signOf(compareViewerCapturesForView(c.b, c.a, c.sort)), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureOrderTest, testing::ValuesIn(kOrderCases),
    [](const testing::TestParamInfo<OrderCase> &info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores here: "names in natural order"
        // becomes "names_in_natural_order". The cast to uchar is needed because std::isalnum is
        // undefined for negative char values.
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(uchar(c)); }, '_');
        return name;
    });

TEST(CaptureOrder, FloorPlansComeFirstUnderEverySort)
{
    // The plans have the higher positions, the older times and the later names, so package order,
    // newest first and ascending names would each put the photos first if the kind did not decide
    // before them.
    const QList<ViewerCapture> captures = { photo(u"p1"_s, u"Atrij"_s, 0, minute(9)),
        plan(u"f1"_s, u"Tloris nadstropja"_s, 5, minute(1)),
        photo(u"p2"_s, u"Balkon"_s, 1, minute(8)),
        plan(u"f2"_s, u"Tloris pritličja"_s, 6, minute(2)) };
    for (const ViewerCaptureSort sort : kAllSorts) {
        SCOPED_TRACE(viewerEnumName(sort).toStdString());
        QList<ViewerCapture> sorted = captures;
        std::sort(
            sorted.begin(), sorted.end(), [&](const ViewerCapture &a, const ViewerCapture &b) {
                // Equal captures must give false here: with <= 0 this would not be a strict weak
                // ordering, which std::sort requires.
                return compareViewerCapturesForView(a, b, sort) < 0;
            });
        EXPECT_EQ(sorted[0].capture.kind, KorvaneCaptureKind::floorPlan);
        EXPECT_EQ(sorted[1].capture.kind, KorvaneCaptureKind::floorPlan);
        EXPECT_EQ(sorted[2].capture.kind, KorvaneCaptureKind::photo);
        EXPECT_EQ(sorted[3].capture.kind, KorvaneCaptureKind::photo);
    }
}

// The same comparison orders spaces and folders through their own accessors.
TEST(CaptureOrder, ComparesAnyItemThroughItsAccessors)
{
    struct Room
    {
        QString id;
        QString name;
        qint64 order;
        Instant createdAt;
    };
    // The two rooms tie on time but disagree elsewhere: position puts the kitchen first (1 before
    // 2), the name puts the bath first ("Kopalnica" before "Kuhinja").
    const Room kitchen{ u"r2"_s, u"Kuhinja"_s, 1, minute(4) };
    const Room bath{ u"r1"_s, u"Kopalnica"_s, 2, minute(4) };
    const auto compare = [&](ViewerCaptureSort sort) {
        // The accessors go by position: time, id, name, order. Id and name both return a QString,
        // so the compiler would not notice them swapped.
        return signOf(ViewerCaptureSortLabel::compare(
            sort, kitchen, bath, [](const Room &r) { return r.createdAt; },
            [](const Room &r) { return r.id; }, [](const Room &r) { return r.name; },
            [](const Room &r) { return r.order; }));
    };
    EXPECT_EQ(compare(ViewerCaptureSort::packageOrder), -1);
    EXPECT_EQ(compare(ViewerCaptureSort::nameAscending), 1);
    EXPECT_EQ(compare(ViewerCaptureSort::nameDescending), -1);
    // Equal times: the names decide, ascending.
    EXPECT_EQ(compare(ViewerCaptureSort::capturedNewestFirst), 1);
    // Turning the time order round does not turn the name fallback round, so the bath is first
    // here too.
    EXPECT_EQ(compare(ViewerCaptureSort::capturedOldestFirst), 1);
}
