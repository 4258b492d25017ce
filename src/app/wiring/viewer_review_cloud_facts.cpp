/*
 * Reads every answer afresh from the attached page and keeps no copy, so two calls can differ when
 * the tab on screen or the account changes in between.
 */
#include "app/wiring/viewer_review_cloud_facts.h"

#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_tabs.h"
#include "sync/cloud_library_state.h"
#include "sync/page/page_cloud_sync.h"
#include "teams/viewer_team_opened_project.h"

namespace korvane {

std::optional<ReviewShareRecord> ViewerReviewCloudFacts::share() const
{
    if (!m_page) {
        return std::nullopt;
    }
    const std::shared_ptr<ViewerTeamOpenedProject> &opened = m_page->tabs().view().sharedProject;
    if (!opened) {
        return std::nullopt;
    }
    const ViewerTeamSharedProject &shared = opened->project();
    ReviewShareRecord record;
    record.ownerId = shared.project.ownerId;
    record.projectId = shared.project.projectId;
    record.revisionSha256 = shared.backup.sha256;
    // The share's own expiry wins even when the project's is earlier; the project's counts only
    // when the share has none.
    record.accessEnd = shared.accessExpiresAt ? shared.accessExpiresAt : shared.project.expiresAt;
    record.teamId = shared.teamId;
    return record;
}

std::optional<QString> ViewerReviewCloudFacts::latestRevisionSha256(const QString &projectId) const
{
    // A page without cloud synchronisation is answered like no page at all: with no revision.
    PageCloudSync *sync = m_page ? PageCloudSync::of(*m_page) : nullptr;
    if (!sync) {
        return std::nullopt;
    }
    const std::optional<ViewerCloudProject> project = sync->library().project(projectId);
    return project ? std::optional<QString>(project->latestBackup.sha256) : std::nullopt;
}

quint64 ViewerReviewCloudFacts::accountGeneration() const
{
    // Without a page the generation is 0.
    return m_page ? m_page->cloudSync().syncGeneration() : 0;
}

} // namespace korvane
