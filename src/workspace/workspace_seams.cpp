#include "workspace/workspace_seams.h"

#include "workspace/workspace_page.h"

namespace korvane {

// Out of line, so that each interface's table of virtual functions has one home.
WorkspacePage::~WorkspacePage() = default;
WorkspaceArchiveProjection::~WorkspaceArchiveProjection() = default;
WorkspaceReviewActivation::~WorkspaceReviewActivation() = default;
WorkspaceHomeSections::~WorkspaceHomeSections() = default;
WorkspaceMeasuredAnchors::~WorkspaceMeasuredAnchors() = default;

} // namespace korvane
