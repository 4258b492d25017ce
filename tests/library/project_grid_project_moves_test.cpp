/*
 * Checks when the two photo grids offer to move photos into another project. The tests turn
 * workspace facts and a recording moves object into grid inputs through addProjectMoves or
 * addUnorganizedMoves, then read the offer flag and the callbacks off those inputs, and in some
 * cases call a callback to see what reached the recorder. The recorder is held by shared pointer,
 * so a test can change its busy or unconfirmed state after the inputs were built and see whether
 * an existing callback notices. The last test builds a real grid from such inputs and saves its
 * picture.
 */
#include "library/grid_window/project_grid_project_moves.h"
#include "library/viewer_project_grid.h"
#include "library/viewer_unorganized_grid.h"
#include "project_grid_fixtures.h"
#include "project_moves_fixtures.h"
#include "workspace/layout/workspace_layout_page.h"

#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace Qt::StringLiterals;

namespace korvane::project_grid_project_moves_test {
namespace {

using korvane::testing::GridPackageBuilder;
using korvane::testing::RecordedMoves;

// The photo id p1 is what the tests hand to the move callbacks and what the gallery test selects.
GridPackageBuilder movableHouse()
{
    return GridPackageBuilder()
        .root()
        .folder(u"kuhinja"_s, u"Kuhinja"_s, u"root"_s)
        .photo(u"p1"_s, u"kuhinja"_s);
}

// Argument-dependent lookup also finds the fixture of the same name in korvane::testing. Taking
// the builder instead of the package keeps the unqualified calls in the tests on this overload.
WorkspaceLayoutFacts ownersCloudProject(const GridPackageBuilder &builder)
{
    WorkspaceLayoutFacts facts = korvane::testing::ownersCloudProject(builder.shared());
    // A fixed id replaces the one the fixture copies from the package, so the facts do not depend
    // on the id the builder gives its project.
    facts.cloudProjectId = u"projekt-a"_s;
    return facts;
}

} // namespace

// The first row changes nothing and must be offered; without it, the refusing rows would also pass
// if no move were ever offered. The others each start from the same accepted facts and spoil them
// in one respect.
TEST(ProjectGridProjectMoves, OfferedOnlyForTheOwnersSignedInCloudProject)
{
    const GridPackageBuilder builder = movableHouse();
    const struct
    {
        const char *name;
        std::function<void(WorkspaceLayoutFacts &)> change;
        bool offered;
    } cases[] = {
        { "owner's cloud project", [](WorkspaceLayoutFacts &) {}, true },
        { "local package",
            [](WorkspaceLayoutFacts &f) {
                // These three facts go together for a package that exists only locally, so this
                // row does not tell which of them withholds the offer.
                f.hasCloudProject = false;
                f.cloudProjectId.reset();
                f.canMutateCloudProject = false;
            },
            false },
        { "signed out", [](WorkspaceLayoutFacts &f) { f.accountId.reset(); }, false },
        { "team-shared", [](WorkspaceLayoutFacts &f) { f.sharedProjectName = u"Tuja"_s; }, false },
        { "inbox project", [](WorkspaceLayoutFacts &f) { f.inboxProject = true; }, false },
        { "not editable", [](WorkspaceLayoutFacts &f) { f.canMutateCloudProject = false; }, false },
        { "busy", [](WorkspaceLayoutFacts &f) { f.busy = true; }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that one row's change cannot carry over into the next.
        WorkspaceLayoutFacts facts = ownersCloudProject(builder);
        c.change(facts);
        EXPECT_EQ(projectMoveOffered(facts), c.offered);
        auto moves = std::make_shared<RecordedMoves>();
        ViewerProjectGridInputs inputs;
        addProjectMoves(inputs, facts, moves);
        // The flag and the callback have to agree with the predicate: a flag without a callback
        // would offer a move that leads nowhere.
        EXPECT_EQ(inputs.canMoveToProject, c.offered);
        EXPECT_EQ(static_cast<bool>(inputs.onMoveCapturesToProject), c.offered);
    }
}

TEST(ProjectGridProjectMoves, ChoiceReachesTheMovesUnlessOneRuns)
{
    const GridPackageBuilder builder = movableHouse();
    const WorkspaceLayoutFacts facts = ownersCloudProject(builder);
    ViewerProjectGridInputs hidden;
    // The facts qualify here, so only the null moves object can be what withholds the offer.
    addProjectMoves(hidden, facts, nullptr);
    EXPECT_FALSE(hidden.canMoveToProject);

    auto moves = std::make_shared<RecordedMoves>();
    ViewerProjectGridInputs inputs;
    addProjectMoves(inputs, facts, moves);
    ASSERT_TRUE(inputs.onMoveCapturesToProject);
    inputs.onMoveCapturesToProject({ u"p1"_s });
    // The callback was made while the moves were idle and stays set, so it has to look at their
    // state again when called. The first call is recorded and this second one dropped, which
    // leaves one entry.
    moves->busy = true;
    inputs.onMoveCapturesToProject({ u"p1"_s });
    ASSERT_EQ(moves->moved.size(), 1);
    EXPECT_EQ(moves->moved.front(), QStringList{ u"p1"_s });

    // Fresh inputs, because the flag in the earlier ones was settled while no move was running.
    ViewerProjectGridInputs whileRunning;
    addProjectMoves(whileRunning, facts, moves);
    EXPECT_FALSE(whileRunning.canMoveToProject);
}

TEST(ProjectGridProjectMoves, ProjectGridOffersNoMoveWhileAnEarlierOutcomeIsUnknown)
{
    const GridPackageBuilder builder = movableHouse();
    auto moves = std::make_shared<RecordedMoves>();
    moves->unconfirmed = true;
    ViewerProjectGridInputs inputs;
    addProjectMoves(inputs, ownersCloudProject(builder), moves);
    EXPECT_FALSE(inputs.canMoveToProject);
    EXPECT_FALSE(inputs.onMoveCapturesToProject);

    // A choice made before the outcome became unknown is dropped when it arrives.
    moves->unconfirmed = false;
    // The same inputs are filled again: the callback left empty by the first call must be set now
    // that the outcome is known.
    addProjectMoves(inputs, ownersCloudProject(builder), moves);
    moves->unconfirmed = true;
    ASSERT_TRUE(inputs.onMoveCapturesToProject);
    inputs.onMoveCapturesToProject({ u"p1"_s });
    EXPECT_TRUE(moves->moved.isEmpty());
}

// Two results are checked for each state: whether a move is offered and whether the notice's
// recheck callback is set. No row expects both, since an unknown outcome replaces the offer with
// the notice.
TEST(ProjectGridProjectMoves, UnorganizedGridOffersMovesAndTheNoticeByState)
{
    const GridPackageBuilder builder = movableHouse();
    using Facts = WorkspaceLayoutFacts;
    const struct
    {
        const char *name;
        std::function<void(Facts &, RecordedMoves &)> change;
        bool offered;
        // Follows the unconfirmed state alone; the last row keeps it while the workspace is busy.
        bool notice;
    } cases[] = {
        { "owner's inbox package", [](Facts &, RecordedMoves &) {}, true, false },
        { "signed out", [](Facts &f, RecordedMoves &) { f.accountId.reset(); }, false, false },
        { "not the owner", [](Facts &f, RecordedMoves &) { f.canMutateCloudProject = false; },
            false, false },
        { "team-shared", [](Facts &f, RecordedMoves &) { f.sharedProjectName = u"Tuja"_s; }, false,
            false },
        { "local package",
            [](Facts &f, RecordedMoves &) {
                f.hasCloudProject = false;
                f.cloudProjectId.reset();
            },
            false, false },
        { "not the inbox package", [](Facts &f, RecordedMoves &) { f.unorganizedPackage = false; },
            false, false },
        { "busy", [](Facts &f, RecordedMoves &) { f.busy = true; }, false, false },
        { "busy with a grid operation",
            [](Facts &f, RecordedMoves &) {
                // A running grid operation does not lift the block: the expected result equals
                // that of the plain busy row.
                f.busy = true;
                f.gridOperationRunning = true;
            },
            false, false },
        { "move running", [](Facts &, RecordedMoves &m) { m.busy = true; }, false, false },
        { "outcome unknown", [](Facts &, RecordedMoves &m) { m.unconfirmed = true; }, false, true },
        { "outcome unknown, busy",
            [](Facts &f, RecordedMoves &m) {
                f.busy = true;
                m.unconfirmed = true;
            },
            false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // These facts have inboxProject set, which rules out a move from the project grid but is
        // the accepted starting point here.
        WorkspaceLayoutFacts facts = korvane::testing::ownersInboxPackage(builder.shared());
        auto moves = std::make_shared<RecordedMoves>();
        // Has to come before addUnorganizedMoves, which decides the flag and the callbacks from
        // the state it finds.
        c.change(facts, *moves);
        ViewerUnorganizedGridInputs inputs;
        addUnorganizedMoves(inputs, facts, moves);
        EXPECT_EQ(inputs.canMove, c.offered);
        EXPECT_EQ(static_cast<bool>(inputs.onMove), c.offered);
        EXPECT_EQ(static_cast<bool>(inputs.onRecheckMove), c.notice);
        if (inputs.onMove) {
            inputs.onMove({ u"p1"_s });
            EXPECT_EQ(moves->moved, QList<QStringList>{ QStringList{ u"p1"_s } });
        }
        if (inputs.onRecheckMove) {
            inputs.onRecheckMove();
            EXPECT_EQ(moves->rechecks, 1);
        }
    }
    ViewerUnorganizedGridInputs without;
    addUnorganizedMoves(without, korvane::testing::ownersInboxPackage(builder.shared()), nullptr);
    EXPECT_FALSE(without.canMove || without.onRecheckMove);
}

TEST(ProjectGridProjectMoves, GalleryShowsTheMoveButtonInSelectionMode)
{
    const GridPackageBuilder builder = movableHouse();
    auto moves = std::make_shared<RecordedMoves>();
    ViewerProjectGridInputs inputs;
    // The grid itself is built here, so the inputs need the package as well; the other tests read
    // only what the move functions add.
    inputs.package = builder.shared();
    addProjectMoves(inputs, ownersCloudProject(builder), moves);
    ViewerProjectGrid grid(std::move(inputs));
    grid.resize(900, 560);
    grid.show();
    // Selecting with Ctrl is what puts the grid into selection mode. The expectation below covers
    // the selection, while the button is left to the saved picture.
    grid.select(u"p1"_s, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(grid.selection().isActive());
    korvane::testing::saveGallery(grid, u"project-grid-move-to-project"_s, u"library"_s);
}

} // namespace korvane::project_grid_project_moves_test
