/*
 * Compares two captures for sorting, as a negative, zero or positive number. The view comparison
 * settles a floor plan against a photo itself; two captures on the same side go through the
 * header's accessor template, which gathers their keys and calls compareKeys. There the chosen
 * sort speaks first, and a later rule is asked only when the one before it gave zero.
 */
#include "shell/settings/viewer_capture_order.h"

#include "library/name_order/viewer_name_order.h"
#include "model/viewer_project_package.h"

namespace korvane {

namespace {

int sign(qint64 value)
{
    return (value > 0) - (value < 0);
}

// The sign is taken because the int result could not hold a 64-bit difference: 4294967296
// microseconds cut to 32 bits would be 0 and read as a tie.
int byTime(const Instant &earlier, const Instant &later)
{
    return sign(earlier.microsecondsSinceEpoch - later.microsecondsSinceEpoch);
}

int bySort(ViewerCaptureSort sort, const ViewerCaptureSortKeys &a, const ViewerCaptureSortKeys &b)
{
    switch (sort) {
    case ViewerCaptureSort::packageOrder:
        return sign(a.packageOrder - b.packageOrder);
    case ViewerCaptureSort::capturedNewestFirst:
        // Swapping the arguments reverses the order: with a at 200 and b at 100 this gives
        // sign(100 - 200) = -1, so a comes first.
        return byTime(b.time, a.time);
    case ViewerCaptureSort::capturedOldestFirst:
        return byTime(a.time, b.time);
    case ViewerCaptureSort::nameAscending:
        return compareViewerNames(a.name, b.name);
    case ViewerCaptureSort::nameDescending:
        return compareViewerNames(b.name, a.name);
    }
    return 0;
}

} // namespace

int ViewerCaptureSortLabel::compareKeys(
    ViewerCaptureSort sort, const ViewerCaptureSortKeys &a, const ViewerCaptureSortKeys &b)
{
    if (const int bySetting = bySort(sort, a, b)) {
        return bySetting;
    }
    if (const int byName = compareViewerNames(a.name, b.name)) {
        return byName;
    }
    return a.id.compare(b.id);
}

int compareViewerCapturesForView(
    const ViewerCapture &a, const ViewerCapture &b, ViewerCaptureSort sort)
{
    const bool aIsPlan = a.capture.kind == KorvaneCaptureKind::floorPlan;
    const bool bIsPlan = b.capture.kind == KorvaneCaptureKind::floorPlan;
    if (aIsPlan != bIsPlan) {
        return aIsPlan ? -1 : 1;
    }
    return ViewerCaptureSortLabel::compare(
        sort, a, b, [](const ViewerCapture &c) { return c.capture.createdAt; },
        [](const ViewerCapture &c) { return c.capture.id; },
        [](const ViewerCapture &c) { return c.capture.displayPhotoName(); },
        [](const ViewerCapture &c) { return c.capture.sortOrder; });
}

} // namespace korvane
