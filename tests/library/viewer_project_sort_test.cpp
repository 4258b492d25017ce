/*
 * Checks the sort orders offered for projects and the text forms of the sort choice. Small items
 * pass through the presentation's template sort, which reads date, identity and name through three
 * callbacks, and come back as a list of identities that can be compared with the expected order.
 * The second test turns stored names into sort values and back, and pins the Slovenian labels.
 */
#include "library/name_order/viewer_project_sort.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

struct Item
{
    QString id;
    QString name;
    // Whole days, turned into milliseconds for the date callback: day 3 becomes 259200000.
    qint64 day = 0;
};

QStringList idsSorted(ViewerProjectSort sort, const QList<Item> &items, bool pin = true)
{
    const QList<Item> sorted = ViewerProjectSortPresentation::sorted<Item>(
        sort, items,
        [](const Item &item) { return Instant::fromMilliseconds(item.day * 86400000); },
        [](const Item &item) { return item.id; }, [](const Item &item) { return item.name; }, pin);
    QStringList ids;
    for (const Item &item : sorted) {
        ids.append(item.id);
    }
    return ids;
}

struct SortCase
{
    const char *name;
    ViewerProjectSort sort;
    bool pin;
    QStringList expected;
};

} // namespace

// "  NEUREJENO " heads every pinned list; ties fall to ascending names, then identities.
TEST(ViewerProjectSortTest, SortsByTheChosenKeyWithPinningAndTies)
{
    // The two "Hiša" items share name and day, so only their identities can order them, and d is
    // listed before c to show that input order does not count.
    const QList<Item> items{ { u"b"_s, u"Prostor 10"_s, 3 }, { u"a"_s, u"prostor 2"_s, 1 },
        { u"inbox"_s, u"  NEUREJENO "_s, 2 }, { u"d"_s, u"Hiša"_s, 3 }, { u"c"_s, u"Hiša"_s, 3 } };
    // Prostor 10 ranks above prostor 2, so digits compare as numbers and letter case is ignored.
    // Under "name down", c still precedes d, because the identity tie-break is not reversed.
    // Unpinned, the padded inbox name sorts as N, between Prostor and Hiša.
    const SortCase cases[] = {
        { "newest", ViewerProjectSort::newestFirst, true,
            { u"inbox"_s, u"c"_s, u"d"_s, u"b"_s, u"a"_s } },
        { "oldest", ViewerProjectSort::oldestFirst, true,
            { u"inbox"_s, u"a"_s, u"c"_s, u"d"_s, u"b"_s } },
        { "name up", ViewerProjectSort::nameAscending, true,
            { u"inbox"_s, u"c"_s, u"d"_s, u"a"_s, u"b"_s } },
        { "name down", ViewerProjectSort::nameDescending, true,
            { u"inbox"_s, u"b"_s, u"a"_s, u"c"_s, u"d"_s } },
        { "name down unpinned", ViewerProjectSort::nameDescending, false,
            { u"b"_s, u"a"_s, u"inbox"_s, u"c"_s, u"d"_s } },
    };
    for (const SortCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsSorted(c.sort, items, c.pin), c.expected);
    }
}

TEST(ViewerProjectSortTest, NamesLabelsAndUnknownNamesReadAsNewestFirst)
{
    EXPECT_EQ(viewerProjectSortFromName(u"oldestFirst"_s), ViewerProjectSort::oldestFirst);
    // One extra letter is enough to miss: names must match whole, not by prefix.
    EXPECT_EQ(viewerProjectSortFromName(u"nameAscendingX"_s), ViewerProjectSort::newestFirst);
    EXPECT_EQ(viewerProjectSortFromName(std::nullopt), ViewerProjectSort::newestFirst);
    for (const ViewerProjectSort sort : kViewerProjectSorts) {
        EXPECT_EQ(viewerProjectSortFromName(viewerProjectSortName(sort)), sort);
    }
    EXPECT_EQ(viewerProjectSortLabel(ViewerProjectSort::newestFirst), u"Novejši najprej"_s);
    EXPECT_EQ(
        viewerProjectSortOpenedLabel(ViewerProjectSort::newestFirst), u"Nazadnje odprti najprej"_s);
    EXPECT_EQ(viewerProjectSortPhotoLabel(ViewerProjectSort::oldestFirst), u"Starejše najprej"_s);
    EXPECT_EQ(viewerProjectSortLabel(ViewerProjectSort::nameDescending), u"Ime · Ž–A"_s);
}
