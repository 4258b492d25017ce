/*
 * Lets a workspace ask the page's home library what is archived, although the workspace's seams
 * are filled before its page is known. usePageFolderArchives installs the projection and hooks the
 * layout step, which binds it to the page; from then on each call finds the
 * FolderArchiveController through PageHome. Until then, or without a home library, commands do
 * nothing.
 */
#include "home/page_folder_archive_projection.h"

#include "home/folder_archive_controller.h"
#include "home/page_home.h"
#include "workspace/korvane_workspace_controller.h"

namespace korvane {

// Null covers both an unbound projection and a page whose home is no PageHome, so callers must
// check the result.
FolderArchiveController *PageFolderArchiveProjection::controller() const
{
    PageHome *home = m_page ? PageHome::of(*m_page) : nullptr;
    return home ? &home->folderArchives() : nullptr;
}

void PageFolderArchiveProjection::refresh()
{
    if (FolderArchiveController *archives = controller()) {
        archives->refresh();
    }
}

QSet<QString> PageFolderArchiveProjection::archivedCaptureIds() const
{
    const FolderArchiveController *archives = controller();
    return archives ? archives->archivedCaptureIds() : QSet<QString>();
}

QSet<QString> PageFolderArchiveProjection::hiddenFolderIds() const
{
    const FolderArchiveController *archives = controller();
    return archives ? archives->hiddenFolderIds() : QSet<QString>();
}

FolderVisiblePackage PageFolderArchiveProjection::visiblePackage(
    const std::shared_ptr<const ViewerProjectPackage> &package) const
{
    const FolderArchiveController *archives = controller();
    // The qualified call runs the base class's version; an unqualified one would come back here
    // without end.
    return archives ? archives->visiblePackage(package)
                    : WorkspaceArchiveProjection::visiblePackage(package);
}

bool PageFolderArchiveProjection::folderArchiveAvailable() const
{
    const FolderArchiveController *archives = controller();
    return archives && archives->folderArchiveAvailable();
}

std::optional<int> PageFolderArchiveProjection::archivedFolderCount() const
{
    const FolderArchiveController *archives = controller();
    // Without a controller the count is unset rather than 0, so a caller can tell "not known" from
    // "none".
    return archives ? archives->archivedFolderCount() : std::nullopt;
}

bool PageFolderArchiveProjection::folderArchiveBusy() const
{
    const FolderArchiveController *archives = controller();
    return archives && archives->folderArchiveBusy();
}

void PageFolderArchiveProjection::setFolderArchived(const KorvaneFolder &folder, bool archived)
{
    if (FolderArchiveController *archives = controller()) {
        archives->setFolderArchived(folder, archived);
    }
}

void PageFolderArchiveProjection::showFolderArchive()
{
    if (FolderArchiveController *archives = controller()) {
        archives->showFolderArchive();
    }
}

void PageFolderArchiveProjection::showPhotoArchive(const QList<ViewerCapture> &captures)
{
    if (FolderArchiveController *archives = controller()) {
        archives->showPhotoArchive(captures);
    }
}

void usePageFolderArchives(KorvaneWorkspaceSeams &seams)
{
    auto projection = std::make_unique<PageFolderArchiveProjection>();
    // Taken before the move below, which leaves `projection` null.
    PageFolderArchiveProjection *bound = projection.get(); // the workspace owns it
    seams.archive = std::move(projection);
    // The earlier hook is moved into the new one before the assignment replaces it, so hooks
    // chain. `bound` does not own the projection, which must live as long as this hook can run.
    seams.layoutParts = [previous = std::move(seams.layoutParts), bound](
                            WorkspaceLayoutParts &parts, KorvaneViewerPage &page,
                            KorvaneWorkspaceController &workspace) {
        // Bound before the earlier hook runs, so that hook can already reach the page's archive.
        bound->bind(page);
        if (previous) {
            previous(parts, page, workspace);
        }
    };
}

} // namespace korvane
