// The move's checks that the account, the tab or the inbox, and the pinned projects still stand.
#include "transfer/moves/viewer_capture_move_flow.h"

#include "transfer/moves/capture_move_attempt_p.h"
#include "transfer/moves/capture_move_listing.h"
#include "transfer/moves/capture_move_ports.h"

#include <algorithm>

namespace korvane {

bool ViewerCaptureMoveFlow::sameScope(const CaptureMoveAttempt &attempt) const
{
    return m_page.isActive() && m_page.accountGeneration() == attempt.accountGeneration
        && m_page.accountId() == attempt.accountId && m_ticket == attempt.ticket;
}

bool ViewerCaptureMoveFlow::current(const CaptureMoveAttempt &attempt) const
{
    if (!sameScope(attempt)) {
        return false;
    }
    if (attempt.inboxSource) {
        return m_page.inboxShown();
    }
    return m_page.canMutateCloudProject() && m_page.openPackage() == attempt.sourcePackage
        && m_page.activeIndex() == attempt.activeIndex
        && m_page.openCloudProjectId() == attempt.pinnedSource.projectId;
}

// The inbox still holds the source with the very package the move reads, the listing still has
// the source's revision, and none of the chosen photos was archived meanwhile, by itself or
// with its folder.
bool ViewerCaptureMoveFlow::inboxSourceCurrent(const CaptureMoveAttempt &attempt) const
{
    if (!attempt.inboxSource) {
        return true;
    }
    const QString &projectId = attempt.inboxSource->project.projectId;
    const std::optional<ViewerCloudInboxSource> registered = m_page.inboxSource(projectId);
    if (!registered || registered->package != attempt.sourcePackage
        || !isStillListedAs(attempt.listing, attempt.inboxSource->project, attempt.accountId)) {
        return false;
    }
    const ViewerCloudLibrary &listing = attempt.listing;
    const QSet<QString> archivedFolders = listing.archivedFolderIdsByProject.contains(projectId)
        ? listing.archivedFolderIdsByProject.value(projectId)
        : registered->archive.hiddenFolderIds;
    QList<KorvaneCapture> captures;
    for (const ViewerCapture &capture : attempt.sourcePackage->captures) {
        captures.append(capture.capture);
    }
    const ViewerProjectArchiveProjection archive =
        viewerProjectArchiveProjection(attempt.sourcePackage->folders, captures, archivedFolders,
            listing.archivedPhotoIdsByProject.value(projectId));
    return std::none_of(attempt.selection.cbegin(), attempt.selection.cend(),
        [&](const QString &id) { return archive.excludedCaptureIds.contains(id); });
}

bool ViewerCaptureMoveFlow::pinnedSourceCurrent(const CaptureMoveAttempt &attempt) const
{
    return current(attempt) && isFreshCloudListing(attempt.listing) && inboxSourceCurrent(attempt);
}

bool ViewerCaptureMoveFlow::pinnedProjectsCurrent(const CaptureMoveAttempt &attempt) const
{
    if (!pinnedSourceCurrent(attempt) || m_page.hasUnsentEdits(attempt.pinnedSource.projectId)
        || (attempt.targetPackage && m_page.hasUnsentEdits(attempt.targetPackage->project.id))
        || !isStillListedAs(attempt.listing, attempt.pinnedSource, attempt.accountId)) {
        return false;
    }
    return !attempt.pinnedTarget
        || isStillListedAs(attempt.listing, *attempt.pinnedTarget, attempt.accountId);
}

} // namespace korvane
