#pragma once

#include "shell/page/page_view_state.h"

#include <functional>

namespace korvane {

// The open package as the active tab shows it: captures hidden from a team-shared tab left
// out, edited captures in place of the loaded ones. Screens ask for it on every build, so the
// last result is kept and handed out again, the same object, while nothing it was built from
// has changed.
class DisplayPackageCache
{
public:
    using CaptureFilter = std::function<bool(const ViewerCapture &)>;
    using CaptureMapper = std::function<ViewerCapture(const ViewerCapture &)>;

    // `isShown` tells the captures the tab may show; `effective` gives a capture with its edits.
    PagePackage displayed(
        const PagePackage &package, const CaptureFilter &isShown, const CaptureMapper &effective);

private:
    std::weak_ptr<const ViewerProjectPackage> m_source;
    PagePackage m_cached;
};

} // namespace korvane
