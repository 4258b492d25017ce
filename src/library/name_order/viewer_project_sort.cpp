/*
 * Compares list items under a project sort and turns sorts into stored names and menu labels. The
 * names and labels come from one table, indexed by the enum's value, and the reverse lookup
 * searches the same table, so a stored name reads back as the same sort. The comparison applies
 * its keys in turn and stops at the first that differs.
 */
#include "library/name_order/viewer_project_sort.h"

#include "base/text.h"
#include "library/name_order/viewer_name_order.h"

namespace korvane {

namespace {

struct SortRow
{
    ViewerProjectSort sort;
    const char16_t *name;
    const char16_t *label;
    const char16_t *openedLabel;
    const char16_t *photoLabel;
};

// Names as stored, and the labels of the menus: plain, by opening time, for photos.
constexpr SortRow kRows[] = {
    { ViewerProjectSort::newestFirst, u"newestFirst", u"Novejši najprej",
        u"Nazadnje odprti najprej", u"Novejše najprej" },
    { ViewerProjectSort::oldestFirst, u"oldestFirst", u"Starejši najprej",
        u"Najprej odprti najprej", u"Starejše najprej" },
    { ViewerProjectSort::nameAscending, u"nameAscending", u"Ime · A–Ž", u"Ime · A–Ž",
        u"Ime · A–Ž" },
    { ViewerProjectSort::nameDescending, u"nameDescending", u"Ime · Ž–A", u"Ime · Ž–A",
        u"Ime · Ž–A" },
};

// The enum value is the index, so the rows must keep the enum's order: `nameAscending` is 2 and
// picks the third row.
const SortRow &rowOf(ViewerProjectSort sort)
{
    return kRows[int(sort)];
}

// Comparing rather than subtracting cannot overflow, however far apart the instants are.
int compareInstants(const Instant &a, const Instant &b)
{
    return a.microsecondsSinceEpoch < b.microsecondsSinceEpoch
        ? -1
        : (a.microsecondsSinceEpoch > b.microsecondsSinceEpoch ? 1 : 0);
}

} // namespace

QString viewerProjectSortName(ViewerProjectSort sort)
{
    return QString::fromUtf16(rowOf(sort).name);
}

ViewerProjectSort viewerProjectSortFromName(const std::optional<QString> &name)
{
    if (name) {
        for (const SortRow &row : kRows) {
            // The match is exact, letter case included; a name that fits no row falls through to
            // the default.
            if (*name == QStringView(row.name)) {
                return row.sort;
            }
        }
    }
    return ViewerProjectSort::newestFirst;
}

QString viewerProjectSortLabel(ViewerProjectSort sort)
{
    return QString::fromUtf16(rowOf(sort).label);
}

QString viewerProjectSortOpenedLabel(ViewerProjectSort sort)
{
    return QString::fromUtf16(rowOf(sort).openedLabel);
}

QString viewerProjectSortPhotoLabel(ViewerProjectSort sort)
{
    return QString::fromUtf16(rowOf(sort).photoLabel);
}

bool isViewerUnorganizedName(const QString &name)
{
    return trimmedText(name).toLower() == u"neurejeno";
}

int compareViewerProjectSortKeys(ViewerProjectSort sort, const ViewerProjectSortKey &x,
    const ViewerProjectSortKey &y, bool pinUnorganized)
{
    if (pinUnorganized) {
        const bool xPinned = isViewerUnorganizedName(x.name);
        // Pinning decides before the sort, so the inbox leads under `nameDescending` too; two
        // pinned or two unpinned items go on to the sort's key.
        if (xPinned != isViewerUnorganizedName(y.name)) {
            return xPinned ? -1 : 1;
        }
    }
    int order = 0;
    switch (sort) {
    case ViewerProjectSort::newestFirst:
        // Swapped arguments reverse the order: with x at 20 and y at 10 the result is -1 and x
        // comes first.
        order = compareInstants(y.date, x.date);
        break;
    case ViewerProjectSort::oldestFirst:
        order = compareInstants(x.date, y.date);
        break;
    case ViewerProjectSort::nameAscending:
        order = compareViewerNames(x.name, y.name);
        break;
    case ViewerProjectSort::nameDescending:
        order = compareViewerNames(y.name, x.name);
        break;
    }
    if (order != 0) {
        return order;
    }
    // Ties: ascending names under every sort, then the identities as plain text.
    order = compareViewerNames(x.name, y.name);
    return order != 0 ? order : x.id.compare(y.id);
}

} // namespace korvane
