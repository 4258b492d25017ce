#pragma once

#include "transfer/moves/capture_move_ports.h"

#include <functional>

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;
class ViewerCloudRevisionDownloads;

// A photo move's view of the main page: its account, status and busy flag, the shown tab, the
// edit state of every tab, the destination dialog over the window, and the tabs moved on to a
// project's new head through the revision downloads that `downloads` gives at that moment.
class PageCaptureMovePage : public CaptureMovePage
{
public:
    using Downloads = std::function<ViewerCloudRevisionDownloads *()>;

    PageCaptureMovePage(
        KorvaneViewerPage &page, KorvaneWorkspaceController &workspace, Downloads downloads);

    bool isActive() const override;
    std::optional<QString> accountId() const override;
    quint64 accountGeneration() const override;
    bool isBusy() const override;
    void setBusy(bool busy) override;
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
    void rebuild() override;

private:
    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
    Downloads m_downloads;
};

} // namespace korvane
