/*
 * Decides whether the open tab's cloud project may be edited, and publishes an edit against the
 * revision the open package came from. Answers are worked out anew on each call from the service's
 * account, the tab and the library view, so two calls can differ when one of these changes in
 * between. `publishPackage` therefore repeats the ownership and record checks instead of relying
 * on an earlier query.
 */
#include "transfer/structure/viewer_structure_cloud.h"

#include "base/failure.h"
#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "cloud/viewer_cloud_gateway.h"
#include "transfer/viewer_cloud_revision_publish.h"

#include <algorithm>

namespace korvane {

namespace {

// The project as it stood when the open package was its head: the backend then takes the edit
// only while that revision is still the head. A package that is none of the project's
// revisions cannot be the head either.
ViewerCloudProject projectAtOpenRevision(ViewerCloudProject project, const QString &packageSha256)
{
    if (project.latestBackup.sha256 == packageSha256) {
        return project;
    }
    // For example, with revisions A, B and C, head C and a tab opened from B, the returned copy
    // names B as its latest backup, so the publish expects B although the library already lists C.
    for (const ViewerCloudBackup &revision : project.backups) {
        if (revision.sha256 == packageSha256) {
            project.latestBackup = revision;
            return project;
        }
    }
    throw ViewerCloudHeadConflictException();
}

} // namespace

ViewerStructureCloudTab::~ViewerStructureCloudTab() = default;
ViewerStructureCloudService::~ViewerStructureCloudService() = default;

// A null `library` is replaced by the default view, so the other methods use `m_library`
// unchecked. `service` and `tab` have no such fallback and must not be null.
ViewerStructureCloud::ViewerStructureCloud(std::unique_ptr<ViewerStructureCloudService> service,
    std::unique_ptr<ViewerStructureCloudTab> tab, std::unique_ptr<ViewerCloudLibraryView> library,
    ViewerStructureCloudActivity activity)
    : m_service(std::move(service))
    , m_tab(std::move(tab))
    , m_library(library ? std::move(library) : std::make_unique<ViewerCloudLibraryView>())
    , m_activity(std::move(activity))
{
}

ViewerStructureCloud::~ViewerStructureCloud() = default;

bool ViewerStructureCloud::hasCloudService() const
{
    return !m_service->gateway().isDisposed();
}

std::optional<QString> ViewerStructureCloud::signedInAccountId() const
{
    if (!hasCloudService()) {
        return std::nullopt;
    }
    const std::optional<ViewerCloudAccount> account = m_service->gateway().account();
    return account ? std::optional(account->id) : std::nullopt;
}

bool ViewerStructureCloud::canMutateCloudProject() const
{
    const std::optional<QString> accountId = signedInAccountId();
    // `accountId` holds a value at this point, so a tab without an owner compares unequal and is
    // refused.
    return accountId && m_tab->canMutateCloudProject() && m_tab->cloudOwnerId() == accountId;
}

std::optional<QString> ViewerStructureCloud::cloudProjectId() const
{
    return m_tab->cloudProjectId();
}

std::optional<QString> ViewerStructureCloud::cloudOwnerId() const
{
    return m_tab->cloudOwnerId();
}

std::optional<ViewerCloudProject> ViewerStructureCloud::openCloudProjectRecord() const
{
    const std::optional<QString> projectId = m_tab->cloudProjectId();
    return projectId ? m_library->project(*projectId) : std::nullopt;
}

bool ViewerStructureCloud::hasOpenCloudProjectRecord() const
{
    return openCloudProjectRecord().has_value();
}

bool ViewerStructureCloud::hasCurrentCloudHead() const
{
    const std::optional<ViewerCloudProject> record = openCloudProjectRecord();
    const std::optional<QString> packageSha256 = m_tab->packageSha256();
    // An unlisted project or a tab without a package gives false: an unknown head counts as not
    // current.
    return record && packageSha256 && record->latestBackup.sha256 == *packageSha256;
}

bool ViewerStructureCloud::isListedActive() const
{
    const std::optional<QString> projectId = m_tab->cloudProjectId();
    // Only `projects` is searched, while `openCloudProjectRecord` finds archived projects too.
    // This is the check that keeps captures from being moved in an archived project.
    const ViewerCloudLibrary listing = m_library->listing();
    return projectId
        && std::any_of(listing.projects.cbegin(), listing.projects.cend(),
            [&](const ViewerCloudProject &project) { return project.projectId == *projectId; });
}

bool ViewerStructureCloud::hasCaptureMoveEditsForProject() const
{
    const std::optional<QString> projectId = m_tab->cloudProjectId();
    return projectId && m_activity.captureMoveEdits && m_activity.captureMoveEdits(*projectId);
}

bool ViewerStructureCloud::folderArchiveBusy() const
{
    return m_activity.folderArchiveBusy && m_activity.folderArchiveBusy();
}

bool ViewerStructureCloud::canMoveGridCaptures() const
{
    if (!canMutateCloudProject() || !hasCurrentCloudHead() || !m_library->isLive()
        || !isListedActive() || hasCaptureMoveEditsForProject()) {
        return false;
    }
    // The first check above implies a signed-in account, which the dereference of `accountId`
    // below relies on.
    const std::optional<QString> accountId = signedInAccountId();
    // The callback gets the account and not the project, so one move of unknown outcome blocks
    // moves in all of the account's projects.
    return !(m_activity.pendingCaptureMoves && m_activity.pendingCaptureMoves(*accountId));
}

QFuture<void> ViewerStructureCloud::publishPackage(
    const ViewerCloudRevisionArtifact &artifact, const QString &cloudProjectId)
{
    // Whatever the checks or the service call throw becomes a failed future, so callers have one
    // failure path to handle.
    try {
        const std::optional<ViewerCloudProject> record = openCloudProjectRecord();
        const std::optional<QString> packageSha256 = m_tab->packageSha256();
        // A tab that has meanwhile moved to another project fails the id comparison, so the
        // artifact is not published to a project other than the one the caller named.
        if (!canMutateCloudProject() || !record || record->projectId != cloudProjectId
            || !packageSha256) {
            throw StateFailure(QStringLiteral("Korvane Cloud ni na voljo."));
        }
        const ViewerCloudProject expected = projectAtOpenRevision(*record, *packageSha256);
        // The publish finishes on this thread (its steps run here): then is safe.
        return m_service->publishPackage(artifact, expected)
            .then([artifact, cloudProjectId](const ViewerCloudBackup &revision) {
                // An exception from this check fails the returned future, even though the
                // service's publish itself succeeded.
                requirePublishedRevision(revision, artifact, cloudProjectId);
            });
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

QFuture<void> ViewerStructureCloud::refreshCloudProjects()
{
    if (!signedInAccountId()) {
        return QtFuture::makeReadyFuture();
    }
    try {
        return m_library->refresh();
    } catch (...) {
        return QtFuture::makeReadyFuture(); // a refresh never fails
    }
}

} // namespace korvane
