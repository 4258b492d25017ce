#pragma once

#include "workspace/workspace_seams.h"

namespace korvane {

// The measure markers of a floor plan that already hold a measurement, by the one rule every
// view asks (`viewerMeasuredTarnelAnchorIds`) over the plan's projected markers: the photo
// view, the mini map, the floor plans and the exports mark them checked.
class ViewerWorkspaceMeasuredAnchors : public WorkspaceMeasuredAnchors
{
public:
    QSet<QString> measuredAnchorIds(
        const QList<KorvaneCapture> &available, const KorvaneCapture &capture) const override;
};

} // namespace korvane
