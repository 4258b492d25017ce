// The move's checks that the account, the tab or the inbox, and the pinned projects still stand.
#include "transfer/moves/viewer_capture_move_flow.h"

#include "transfer/moves/capture_move_attempt_p.h"
#include "transfer/moves/capture_move_listing.h"
#include "transfer/moves/capture_move_ports.h"

#include <algorithm>

namespace korvane {

namespace {

// Both flags must agree: a listing marked fresh still fails here when its library came from the
// cache.
bool isFreshListing(const CaptureMoveListing &listing)
{
    return listing.fresh && !listing.library.fromCache;
}

} // namespace

bool ViewerCaptureMoveFlow::sameScope(const CaptureMoveAttempt &attempt) const
{
    // Every other check of an attempt builds on this one. The ticket ends a superseded attempt: if
    // it holds ticket 3 and `m_ticket` is 4, it fails although account and page are unchanged. The
    // generation is compared beside the id, so an attempt also ends when the generation moved on
    // but the same account is signed in.
    return m_page.isActive() && m_page.accountGeneration() == attempt.accountGeneration
        && m_page.accountId() == attempt.accountId && m_ticket == attempt.ticket;
}

bool ViewerCaptureMoveFlow::current(const CaptureMoveAttempt &attempt) const
{
    if (!sameScope(attempt)) {
        return false;
    }
    // A move out of the inbox belongs to no tab, so it returns before the tab's tests below.
    if (attempt.inboxSource) {
        return m_page.inboxShown();
    }
    // The packages are compared as pointers, so a reloaded package with equal content counts as a
    // change.
    return m_page.canMutateCloudProject() && m_page.openPackage() == attempt.sourcePackage
        && m_page.activeIndex() == attempt.activeIndex
        && m_page.openCloudProjectId() == attempt.pinnedSource.projectId;
}

// The inbox still holds the source with the very package the move reads, the listing still has
// the source's revision, and none of the chosen photos was archived meanwhile, by itself or
// with its folder.
bool ViewerCaptureMoveFlow::inboxSourceCurrent(const CaptureMoveAttempt &attempt) const
{
    // A move from a tab passes, which lets `pinnedSourceCurrent` ask without knowing the kind of
    // source.
    if (!attempt.inboxSource) {
        return true;
    }
    const QString &projectId = attempt.inboxSource->project.projectId;
    const std::optional<ViewerCloudInboxSource> registered = m_page.inboxSource(projectId);
    // Copied once, so the revision test and the archive test below judge the same listing.
    const ViewerCloudLibrary listing = m_cloud.listing().library;
    if (!registered || registered->package != attempt.sourcePackage
        || !isStillListedAs(listing, attempt.inboxSource->project, attempt.accountId)) {
        return false;
    }
    // The listing's entry wins even when it is an empty set; the folders recorded with the
    // registered source count only when the listing has no entry for the project.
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
    // One archived photo fails the whole check; it is not dropped from the selection.
    return std::none_of(attempt.selection.cbegin(), attempt.selection.cend(),
        [&](const QString &id) { return archive.excludedCaptureIds.contains(id); });
}

bool ViewerCaptureMoveFlow::pinnedSourceCurrent(const CaptureMoveAttempt &attempt) const
{
    // The account and page test runs first, so no listing is read for an attempt that has already
    // ended.
    return current(attempt) && isFreshListing(m_cloud.listing()) && inboxSourceCurrent(attempt);
}

bool ViewerCaptureMoveFlow::pinnedProjectsCurrent(const CaptureMoveAttempt &attempt) const
{
    // The target's edits count only once its package is loaded; until then the source's edits
    // alone decide.
    if (!pinnedSourceCurrent(attempt) || m_page.hasUnsentEdits(attempt.pinnedSource.projectId)
        || (attempt.targetPackage && m_page.hasUnsentEdits(attempt.targetPackage->project.id))) {
        return false;
    }
    const ViewerCloudLibrary listing = m_cloud.listing().library;
    // Without a pinned target only the source must still be listed at its pinned revision.
    return isStillListedAs(listing, attempt.pinnedSource, attempt.accountId)
        && (!attempt.pinnedTarget
            || isStillListedAs(listing, *attempt.pinnedTarget, attempt.accountId));
}

bool ViewerCaptureMoveFlow::projectMovesAllowed() const
{
    const std::optional<QString> accountId = m_page.accountId();
    const std::optional<QString> projectId = m_page.openCloudProjectId();
    const std::shared_ptr<const ViewerProjectPackage> package = m_page.openPackage();
    if (!accountId || !projectId || !package || !m_page.canMutateCloudProject()
        || m_pending.contains(*accountId)) {
        return false;
    }
    const CaptureMoveListing listing = m_cloud.listing();
    if (!isFreshListing(listing)) {
        return false;
    }
    // Listed active, and the tab shows its head.
    const ViewerCloudProject *listed = listedCloudProject(listing.library, *projectId);
    // If the tab shows package A and the listing already names B as the latest backup, the hashes
    // differ and no move is allowed. A project that is not listed gives null and is refused too.
    return listed && listed->latestBackup.sha256 == package->sha256;
}

bool ViewerCaptureMoveFlow::canMoveProjectCaptures() const
{
    return m_cloud.canPublishMoves() && projectMovesAllowed();
}

bool ViewerCaptureMoveFlow::canMoveUnorganizedCaptures() const
{
    return m_page.isUnorganizedPackage() && canMoveProjectCaptures();
}

bool ViewerCaptureMoveFlow::canMoveGridCaptures() const
{
    return projectMovesAllowed() && !hasCaptureMoveEditsForProject(m_page.openCloudProjectId());
}

bool ViewerCaptureMoveFlow::canMoveCloudInboxCaptures() const
{
    const std::optional<QString> accountId = m_page.accountId();
    // The account is tested first because the last operand dereferences it.
    return accountId && m_cloud.canPublishMoves() && isFreshListing(m_cloud.listing())
        && !m_pending.contains(*accountId);
}

bool ViewerCaptureMoveFlow::hasCaptureMoveEditsForProject(
    const std::optional<QString> &projectId) const
{
    // No project means no edits, so `canMoveGridCaptures` relies on `projectMovesAllowed` to
    // refuse a missing project.
    return projectId && m_page.hasUnsentEdits(*projectId);
}

} // namespace korvane
