#pragma once

#include "cloud/screens/viewer_cloud_inbox_moves.h"
#include "cloud/screens/window/viewer_cloud_inbox_actions.h"
#include "cloud/screens/window/viewer_cloud_inbox_page.h"
#include "cloud/viewer_cloud_service_handle.h"

#include <functional>
#include <memory>

namespace korvane {

class KorvaneViewerPage;
class ViewerCloudScreenService;
struct KorvaneWorkspaceSeams;

// The cloud the inbox of one window talks to; none without a cloud.
using ViewerCloudInboxCloud =
    std::function<std::unique_ptr<ViewerCloudScreenService>(KorvaneViewerPage &)>;

// What the inbox of a window works with; each left empty takes the program's own.
struct ViewerCloudInboxOptions
{
    ViewerCloudServiceHandle service; // the program's cloud service; empty: no cloud
    ViewerCloudInboxCloud cloud{}; // screens over `service`
    ViewerCloudInboxMovesFactory moves; // none: the inbox offers no move
    // The page's side of the inbox (its listing, marks, sort, refresh, teams); none: the
    // inbox's sources alone (ViewerCloudInboxPage).
    ViewerCloudInboxPageFactory page;
    // The page's cloud synchronisation refreshes and clears the sources (CloudInboxController);
    // otherwise they load their own library when the account changes.
    bool drivenByPage = false;
};

// Puts the cloud inbox in the main window: once the home screen's inbox card is tapped, the
// inbox view stands in place of the home screen until its way back is taken; a photo or source
// opened from it opens the source project's package in a tab, and the source menu reaches the
// folder archive and the revision history. With moves, chosen photos of one source project move to
// another project, and an unconfirmed move's notice offers to check its outcome. Signed out, or
// without a cloud, an open inbox is left.
void useViewerCloudInbox(KorvaneWorkspaceSeams &seams, ViewerCloudInboxOptions options = {});

// The inbox sources of the page's window, for the home screen's inbox card; none before the
// window's parts are made, and without the cloud inbox.
ViewerCloudInboxSources *viewerCloudInboxSourcesOf(const KorvaneViewerPage &page);

} // namespace korvane
