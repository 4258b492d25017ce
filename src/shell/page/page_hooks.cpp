/*
 * Gives the hook interfaces their out-of-line destructors and the defaults of their
 * future-returning methods, which run when a controller does not override them. Each such default
 * ignores its arguments and returns a future that has already finished, so a caller that waits on
 * it or continues from it goes on at once.
 */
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

QFuture<void> PageWorkspaceHooks::selectCapture(const ViewerCapture &capture)
{
    Q_UNUSED(capture);
    return QtFuture::makeReadyFuture();
}

QFuture<std::optional<QByteArray>> PageWorkspaceHooks::annotatedThumbnailPng(
    const ViewerCapture &capture, const QByteArray &photoBytes, bool showMeasurementUnits)
{
    Q_UNUSED(capture);
    Q_UNUSED(photoBytes);
    Q_UNUSED(showMeasurementUnits);
    // The empty optional means no picture, unlike an empty byte array; its type is spelled out
    // because the future's value type is deduced from it.
    return QtFuture::makeReadyFuture(std::optional<QByteArray>());
}

QFuture<void> PageCloudSyncHooks::refreshLinkedStructure(bool allowBusy)
{
    Q_UNUSED(allowBusy);
    return QtFuture::makeReadyFuture();
}

QFuture<void> PageCloudSyncHooks::refreshOpenCloudHead(const ViewerCloudProject &project)
{
    Q_UNUSED(project);
    return QtFuture::makeReadyFuture();
}

QFuture<void> PageCloudSyncHooks::restoreSessionDraft(std::shared_ptr<PageTab> tab)
{
    Q_UNUSED(tab);
    // The by-value share of the tab ends with this call, so nothing here prolongs its life.
    return QtFuture::makeReadyFuture();
}

QFuture<void> PageCloudSyncHooks::openSharedProject(const ViewerTeamSharedProject &project)
{
    Q_UNUSED(project);
    return QtFuture::makeReadyFuture();
}

} // namespace korvane
