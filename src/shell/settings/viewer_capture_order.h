#pragma once

#include "base/instant.h"
#include "shell/settings/viewer_settings_enums.h"

#include <QString>
#include <QtGlobal>

namespace korvane {

struct ViewerCapture;

// What a capture sort reads of one item: captures, spaces and folders alike.
struct ViewerCaptureSortKeys
{
    qint64 packageOrder = 0;
    Instant time;
    QString name;
    QString id;

    bool operator==(const ViewerCaptureSortKeys &) const = default;
};

// The one comparison behind the user's capture sort. Package order ascends, the time sorts
// put the later or the earlier moment first, the name sorts use compareViewerNames (reversed
// for nameDescending). Ties go to the names in ascending natural order under every sort, then
// to the ids as plain text, so the order is total. Returns a negative number when `a` orders
// first, zero when the two are equal, a positive number when `b` orders first.
namespace ViewerCaptureSortLabel {

int compareKeys(
    ViewerCaptureSort sort, const ViewerCaptureSortKeys &a, const ViewerCaptureSortKeys &b);

// The same for any item, given its four accessors.
template <typename Item, typename TimeOf, typename IdOf, typename NameOf, typename OrderOf>
int compare(ViewerCaptureSort sort, const Item &a, const Item &b, TimeOf timeOf, IdOf idOf,
    NameOf nameOf, OrderOf packageOrderOf)
{
    const auto keysOf = [&](const Item &item) {
        return ViewerCaptureSortKeys{ .packageOrder = packageOrderOf(item),
            .time = timeOf(item),
            .name = nameOf(item),
            .id = idOf(item) };
    };
    return compareKeys(sort, keysOf(a), keysOf(b));
}

} // namespace ViewerCaptureSortLabel

// The order of an open project's captures wherever they are listed (project grid, project
// tree, a space's photos): every floor plan before every photo, then the capture sort over
// the sort order, creation time, display name and id.
int compareViewerCapturesForView(
    const ViewerCapture &a, const ViewerCapture &b, ViewerCaptureSort sort);

} // namespace korvane
