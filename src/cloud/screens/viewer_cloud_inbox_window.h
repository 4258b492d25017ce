#pragma once

#include <functional>
#include <memory>

namespace korvane {

class KorvaneViewerPage;
class ViewerCloudScreenService;
struct KorvaneWorkspaceSeams;

// The cloud the inbox of one window talks to; none without a cloud.
using ViewerCloudInboxCloud = std::function<std::unique_ptr<ViewerCloudScreenService>(KorvaneViewerPage &)>;

// Puts the cloud inbox in the main window: signed in, the home screen carries the inbox card
// with the number of waiting phone photos, and tapping it shows the inbox view in place of the
// home screen until its way back is taken; a photo or source opened from it opens the source
// project's package in a tab, and the source menu reaches the folder archive and the revision
// history. Signed out, or without a cloud, there is no card and an open inbox is left. The
// cloud is the page's cloud service unless `cloud` gives another.
void useViewerCloudInbox(KorvaneWorkspaceSeams &seams, ViewerCloudInboxCloud cloud = {});

} // namespace korvane
