#pragma once

#include "workspace/workspace_seams.h"

namespace korvane {

class FolderArchiveController;
class KorvaneViewerPage;
struct KorvaneWorkspaceSeams;

// The workspace's archive is the folder archive of the page's home library
// (FolderArchiveController), once the window is made for its page; before that, and on a page
// without the home library, the workspace's defaults answer (nothing archived).
class PageFolderArchiveProjection : public WorkspaceArchiveProjection
{
public:
    void bind(KorvaneViewerPage &page) { m_page = &page; }

    void refresh() override;
    QSet<QString> archivedCaptureIds() const override;
    QSet<QString> hiddenFolderIds() const override;
    FolderVisiblePackage visiblePackage(
        const std::shared_ptr<const ViewerProjectPackage> &package) const override;
    bool folderArchiveAvailable() const override;
    std::optional<int> archivedFolderCount() const override;
    bool folderArchiveBusy() const override;
    void setFolderArchived(const KorvaneFolder &folder, bool archived) override;
    void showFolderArchive() override;
    void showPhotoArchive(const QList<ViewerCapture> &captures) override;

private:
    FolderArchiveController *controller() const;

    KorvaneViewerPage *m_page = nullptr;
};

// Gives each window's workspace the page's folder archive.
void usePageFolderArchives(KorvaneWorkspaceSeams &seams);

} // namespace korvane
