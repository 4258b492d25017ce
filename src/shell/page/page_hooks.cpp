#include "shell/page/page_hooks.h"

#include <QFuture>

namespace korvane {

// Out of line, so that each interface's table of virtual functions has one home.
PageWorkspaceHooks::~PageWorkspaceHooks() = default;
PageCloudSyncHooks::~PageCloudSyncHooks() = default;
PageHomeHooks::~PageHomeHooks() = default;
PageTeamHooks::~PageTeamHooks() = default;
PageInstallationHooks::~PageInstallationHooks() = default;
PageReviewHooks::~PageReviewHooks() = default;
PageSiblingHooks::~PageSiblingHooks() = default;
PageWindowChannelHooks::~PageWindowChannelHooks() = default;

QFuture<void> PageHomeHooks::refreshCardDates()
{
    return QtFuture::makeReadyFuture();
}

} // namespace korvane
