/*
 * Supplies the do-nothing behaviour behind the cloud refresh cycle's interfaces. The defaults that
 * return a future give one that has already finished, so a caller that waits on a part goes
 * straight on to its next step. Filling the parts puts such a default object in each empty slot
 * and leaves the slots already set alone.
 */
#include "sync/page/cloud_sync_parts.h"

namespace korvane {

namespace {

// Already finished and without an exception, so continuations chained to it take their success
// path.
QFuture<void> endedSyncStep()
{
    return QtFuture::makeReadyFuture();
}

// The part type itself is constructed, so an interface must stay concrete: a pure virtual method
// added to one would stop this from compiling.
template <typename Part>
void fillPart(std::shared_ptr<Part> &part)
{
    if (!part) {
        part = std::make_shared<Part>();
    }
}

} // namespace

// Out of line, so that each interface's table of virtual functions has one home.
CloudInboxSync::~CloudInboxSync() = default;
CloudPendingMoves::~CloudPendingMoves() = default;
CloudHeadRefresh::~CloudHeadRefresh() = default;
CloudDraftSync::~CloudDraftSync() = default;
CloudLinkedStructure::~CloudLinkedStructure() = default;
CloudTeamProjects::~CloudTeamProjects() = default;
CloudTeamInvitations::~CloudTeamInvitations() = default;
CloudHomeState::~CloudHomeState() = default;
CloudProjectPictures::~CloudProjectPictures() = default;
CloudInstallationReporter::~CloudInstallationReporter() = default;

QFuture<void> CloudInboxSync::closeInactiveCaptureMoveTabs(
    const QString &ownerId, const QSet<QString> &projectIds)
{
    Q_UNUSED(ownerId);
    Q_UNUSED(projectIds);
    return endedSyncStep();
}

QFuture<void> CloudHeadRefresh::refreshOpenCloudHead(
    const ViewerCloudProject &project, const ViewerCloudAccount &account, bool allowBusy)
{
    Q_UNUSED(project);
    Q_UNUSED(account);
    Q_UNUSED(allowBusy);
    return endedSyncStep();
}

QFuture<void> CloudDraftSync::restoreSessionDraft(std::shared_ptr<PageTab> tab)
{
    Q_UNUSED(tab);
    return endedSyncStep();
}

QFuture<void> CloudLinkedStructure::refreshLinkedStructure(bool allowBusy)
{
    Q_UNUSED(allowBusy);
    return endedSyncStep();
}

QFuture<void> CloudTeamProjects::refreshTeamProjects(bool background)
{
    Q_UNUSED(background);
    return endedSyncStep();
}

QFuture<void> CloudTeamProjects::openSharedProject(const ViewerTeamSharedProject &project)
{
    Q_UNUSED(project);
    return endedSyncStep();
}

void CloudSyncParts::fillEmpty()
{
    // Parts given earlier keep their object, so calling this again changes nothing.
    fillPart(inbox);
    fillPart(pendingMoves);
    fillPart(headRefresh);
    fillPart(drafts);
    fillPart(linkedStructure);
    fillPart(teams);
    fillPart(invitations);
    fillPart(home);
    fillPart(pictures);
    fillPart(reporter);
}

} // namespace korvane
