#pragma once

#include "transfer/moves/capture_move_ports.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;
class ViewerCloudInboxSources;
class ViewerCloudLibraryView;

// A photo move's view of the main page: its account, status and busy flag, the shown tab, the
// edit state of every tab, the destination dialog over the window, the page's cloud refresh
// (`library`, as the page's cloud synchronisation keeps it), the home screen's opening marker
// (`isOpening`; none: nothing is being opened) and the window's cloud inbox once it is attached.
class PageCaptureMovePage : public CaptureMovePage
{
public:
    PageCaptureMovePage(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace,
        std::shared_ptr<ViewerCloudLibraryView> library = nullptr,
        std::function<bool()> isOpening = {});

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
    QFuture<void> closeSettledTabs(
        const QString &ownerId, const QSet<QString> &projectIds) override;
    void showProjectGrid() override;
    bool isUnorganizedPackage() const override;
    bool inboxShown() const override;
    std::optional<ViewerCloudInboxSource> inboxSource(const QString &projectId) const override;
    bool isOpeningCloudProject() const override;
    quint64 refreshGeneration() const override;
    QFuture<void> refreshCloudProjects(bool background) override;
    void rebuild() override;

    // The sources of the window's cloud inbox, which moves out of the inbox read.
    void setInbox(ViewerCloudInboxSources *sources);

private:
    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
    std::shared_ptr<ViewerCloudLibraryView> m_library;
    std::function<bool()> m_isOpening;
    QPointer<ViewerCloudInboxSources> m_inbox;
};

} // namespace korvane
