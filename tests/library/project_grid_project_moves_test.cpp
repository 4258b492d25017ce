#include "library/project_grid_project_moves.h"
#include "library/viewer_project_grid.h"
#include "project_grid_fixtures.h"
#include "workspace/layout/workspace_layout_page.h"

#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace Qt::StringLiterals;

namespace korvane::project_grid_project_moves_test {
namespace {

using korvane::testing::GridPackageBuilder;

struct RecordedMoves : ViewerProjectGridProjectMoves
{
    bool busy = false;
    QList<QStringList> moved;

    bool running() const override { return busy; }
    void moveCapturesToProject(const ViewerCaptureIdSet &captureIds) override
    {
        QStringList ids(captureIds.cbegin(), captureIds.cend());
        ids.sort();
        moved.append(ids);
    }
};

GridPackageBuilder movableHouse()
{
    return GridPackageBuilder().root().folder(u"kuhinja"_s, u"Kuhinja"_s, u"root"_s).photo(u"p1"_s, u"kuhinja"_s);
}

// The owner's own cloud project, signed in and idle.
WorkspaceLayoutFacts ownersCloudProject(const GridPackageBuilder &builder)
{
    WorkspaceLayoutFacts facts;
    facts.package = builder.shared();
    facts.hasCloudService = true;
    facts.hasCloudProject = true;
    facts.cloudProjectRecord = true;
    facts.cloudProjectId = u"projekt-a"_s;
    facts.canMutateCloudProject = true;
    facts.accountId = u"lastnik"_s;
    return facts;
}

} // namespace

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
        WorkspaceLayoutFacts facts = ownersCloudProject(builder);
        c.change(facts);
        EXPECT_EQ(projectMoveOffered(facts), c.offered);
        auto moves = std::make_shared<RecordedMoves>();
        ViewerProjectGridInputs inputs;
        addProjectMoves(inputs, facts, moves);
        EXPECT_EQ(inputs.canMoveToProject, c.offered);
        EXPECT_EQ(static_cast<bool>(inputs.onMoveCapturesToProject), c.offered);
    }
}

TEST(ProjectGridProjectMoves, ChoiceReachesTheMovesUnlessOneRuns)
{
    const GridPackageBuilder builder = movableHouse();
    const WorkspaceLayoutFacts facts = ownersCloudProject(builder);
    ViewerProjectGridInputs hidden;
    addProjectMoves(hidden, facts, nullptr);
    EXPECT_FALSE(hidden.canMoveToProject);

    auto moves = std::make_shared<RecordedMoves>();
    ViewerProjectGridInputs inputs;
    addProjectMoves(inputs, facts, moves);
    ASSERT_TRUE(inputs.onMoveCapturesToProject);
    inputs.onMoveCapturesToProject({ u"p1"_s });
    moves->busy = true;
    inputs.onMoveCapturesToProject({ u"p1"_s });
    ASSERT_EQ(moves->moved.size(), 1);
    EXPECT_EQ(moves->moved.front(), QStringList { u"p1"_s });

    ViewerProjectGridInputs whileRunning;
    addProjectMoves(whileRunning, facts, moves);
    EXPECT_FALSE(whileRunning.canMoveToProject);
}

TEST(ProjectGridProjectMoves, GalleryShowsTheMoveButtonInSelectionMode)
{
    const GridPackageBuilder builder = movableHouse();
    auto moves = std::make_shared<RecordedMoves>();
    ViewerProjectGridInputs inputs;
    inputs.package = builder.shared();
    addProjectMoves(inputs, ownersCloudProject(builder), moves);
    ViewerProjectGrid grid(std::move(inputs));
    grid.resize(900, 560);
    grid.show();
    grid.select(u"p1"_s, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(grid.selection().isActive());
    korvane::testing::saveGallery(grid, u"project-grid-move-to-project"_s, u"library"_s);
}

} // namespace korvane::project_grid_project_moves_test
