#pragma once

#include "library/viewer_project_grid_inputs.h"

#include <memory>

namespace korvane {

struct ViewerUnorganizedGridInputs;
struct WorkspaceLayoutFacts;

// Moving chosen photos to another of the owner's cloud projects, which the move code above the
// library gives the project grid. It runs the whole move itself (destination, checks, commit,
// reload) and reports failures through the page; the grid only offers it while `offered` holds.
class ViewerProjectGridProjectMoves
{
public:
    virtual ~ViewerProjectGridProjectMoves() = default;

    virtual bool running() const = 0;
    virtual void moveCapturesToProject(const ViewerCaptureIdSet &captureIds) = 0;
    // Whether the moves' own rules offer moving out of the open project, or out of the open
    // inbox package of unorganized photos, now (the listing, the open revision, the publisher).
    virtual bool canMoveProjectCaptures() const { return true; }
    virtual bool canMoveUnorganizedCaptures() const { return true; }

    // A move of the signed-in account whose outcome is not known yet; while it holds no other
    // move is offered and the inbox grid shows its notice.
    virtual bool hasUnconfirmedMove() const { return false; }
    // Reads the cloud projects again, which settles the unconfirmed move either way.
    virtual void recheckUnconfirmedMove() { }
};

// Whether the open tab may move photos out: the owner's own cloud project (not a team-shared or
// inbox one, nor a local package) while signed in and nothing else runs.
bool projectMoveOffered(const WorkspaceLayoutFacts &facts);

// Whether the open inbox package of unorganized photos may move photos out: the owner's own
// cloud project while signed in and the page is not busy at all.
bool unorganizedMoveOffered(const WorkspaceLayoutFacts &facts);

// Fills the grid's move-to-project entry from `moves` while `projectMoveOffered` holds, no
// move runs and no earlier move's outcome is unknown; leaves it hidden without `moves`.
void addProjectMoves(ViewerProjectGridInputs &inputs, const WorkspaceLayoutFacts &facts,
    const std::shared_ptr<ViewerProjectGridProjectMoves> &moves);

// The same for the grid of unorganized photos under `unorganizedMoveOffered`; while an earlier
// move's outcome is unknown the grid gets its notice with the action that checks it instead.
void addUnorganizedMoves(ViewerUnorganizedGridInputs &inputs, const WorkspaceLayoutFacts &facts,
    const std::shared_ptr<ViewerProjectGridProjectMoves> &moves);

} // namespace korvane
