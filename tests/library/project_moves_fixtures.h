#pragma once

#include "library/grid_window/project_grid_project_moves.h"
#include "workspace/layout/workspace_layout_page.h"

#include <QStringList>

#include <memory>

namespace korvane::testing {

// Moves that record what they were asked, with their state set by the test.
struct RecordedMoves : ViewerProjectGridProjectMoves
{
    bool busy = false;
    bool unconfirmed = false;
    int rechecks = 0;
    QList<QStringList> moved;

    bool running() const override { return busy; }
    void moveCapturesToProject(const ViewerCaptureIdSet &captureIds) override
    {
        QStringList ids(captureIds.cbegin(), captureIds.cend());
        ids.sort();
        moved.append(ids);
    }
    bool hasUnconfirmedMove() const override { return unconfirmed; }
    void recheckUnconfirmedMove() override { ++rechecks; }
};

// The owner's own cloud project holding `package`, signed in and idle.
inline WorkspaceLayoutFacts ownersCloudProject(std::shared_ptr<const ViewerProjectPackage> package)
{
    WorkspaceLayoutFacts facts;
    facts.package = std::move(package);
    facts.hasCloudService = true;
    facts.hasCloudProject = true;
    facts.cloudProjectRecord = true;
    facts.cloudProjectId = facts.package ? facts.package->project.id : QString();
    facts.canMutateCloudProject = true;
    facts.accountId = QStringLiteral("lastnik");
    return facts;
}

// The same for the owner's inbox package of unorganized photos, on its grid.
inline WorkspaceLayoutFacts ownersInboxPackage(std::shared_ptr<const ViewerProjectPackage> package)
{
    WorkspaceLayoutFacts facts = ownersCloudProject(std::move(package));
    facts.unorganizedPackage = true;
    facts.inboxProject = true;
    facts.projectGridShown = true;
    return facts;
}

} // namespace korvane::testing
