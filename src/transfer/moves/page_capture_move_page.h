#pragma once

#include "transfer/moves/capture_move_ports.h"

#include <QPointer>

#include <functional>

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;
class ViewerCloudInboxSources;

// A photo move's view of the main page: its account, status and busy flag, the shown tab, the
// edit state of every tab, the destination dialog over the window, the shown tab moved on to a
// project's new head in place by the page's cloud synchronisation, and the window's cloud inbox
// once it is attached.
class PageCaptureMovePage : public CaptureMovePage
{
public:
    PageCaptureMovePage(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace);

    bool isActive() const override;
    std::optional<QString> accountId() const override;
    quint64 accountGeneration() const override;
    bool isBusy() const override;
    void holdBusy(quint64 ticket) override;
    void releaseBusy(quint64 ticket) override;
    QString statusText() const override;
    void setStatus(const QString &text, bool isError) override;
    int activeIndex() const override;
    std::shared_ptr<const ViewerProjectPackage> openPackage() const override;
    std::optional<QString> openCloudProjectId() const override;
    bool canMutateCloudProject() const override;
    bool hasUnsentEdits(const QString &projectId) const override;
    QFuture<std::optional<ViewerCaptureMoveDestination>> chooseDestination(
        ViewerCaptureMoveDestinationInputs inputs) override;
    QFuture<void> showNewHead(
        const ViewerCloudProject &project, const QSet<QString> &projectIds) override;
    QFuture<void> closeSettledTabs(
        const QString &ownerId, const QSet<QString> &projectIds) override;
    bool inboxShown() const override;
    std::optional<ViewerCloudInboxSource> inboxSource(const QString &projectId) const override;
    void reloadInbox() override;
    quint64 refreshGeneration() const override;
    void refreshCloudProjects() override;
    void rebuild() override;

    // The sources of the window's cloud inbox, which moves out of the inbox read.
    void setInbox(ViewerCloudInboxSources *sources);

private:
    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
    QPointer<ViewerCloudInboxSources> m_inbox;
};

} // namespace korvane
