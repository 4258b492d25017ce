/*
 * Renders the move of photos out of the project grid as two gallery images: the grid with a photo
 * selected, then the destination dialog over it. The grid, the dialog and the backdrop are the
 * program's own widgets, while the page and the cloud behind the move flow are fakes. A click on
 * the grid's button reaches the flow through the inputs that addProjectMoves fills, the flow asks
 * the page for a destination, and the page opens the dialog. The event loop has to run between
 * these steps, and rejecting the dialog at the end stops the flow.
 */
#include "capture_move_flow_fakes.h"

#include "../../library/project_grid_fixtures.h"
#include "library/grid_window/project_grid_project_moves.h"
#include "library/viewer_capture_move_destination_dialog.h"
#include "library/viewer_project_grid.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_backdrop.h"
#include "support/gallery.h"
#include "transfer/moves/viewer_capture_move_flow.h"
#include "workspace/layout/workspace_layout_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace korvane::capture_move_gallery_test {
namespace {

using namespace korvane::testing;

// The page side that opens the real destination dialog over the window.
struct DialogMovePage : FakeMovePage
{
    // Has to be set before a move starts, because the dialog opens over it.
    QWidget *window = nullptr;
    // Turns null by itself once the dialog is destroyed, so the test can check it before use.
    QPointer<ViewerModalDialog> shown;

    QFuture<std::optional<ViewerCaptureMoveDestination>> chooseDestination(
        ViewerCaptureMoveDestinationInputs inputs) override
    {
        // Copied before the inputs are moved into the dialog below.
        dialog = inputs;
        // Must come before the dialog opens, as the future returned below is taken from this slot.
        dialogAnswer.emplace();
        shown = openCaptureMoveDestinationDialog(window, std::move(inputs),
            [this](
                std::optional<ViewerCaptureMoveDestination> destination) { answer(destination); });
        return dialogAnswer->future();
    }
};

void settleGallery()
{
    // One round is not enough, since handling an event can post further ones.
    for (int round = 0; round < 10; ++round) {
        QApplication::processEvents();
    }
}

TEST(CaptureMoveGallery, GridMoveButtonOpensTheDestinationDialogWithTheOwnersProjects)
{
    const GridPackageBuilder builder = GridPackageBuilder(u"hisa"_s)
                                           .root()
                                           .folder(u"kuhinja"_s, u"Kuhinja"_s, u"root"_s)
                                           .photo(u"p1"_s, u"kuhinja"_s)
                                           .photo(u"p2"_s, u"kuhinja"_s);
    ViewerTarnelBackdrop backdrop;
    DialogMovePage page;
    page.window = &backdrop;
    page.package = builder.shared();
    page.cloudProjectId = u"hisa"_s;
    FakeMoveCloud cloud;
    // "hisa" is listed under the hash of the open package, so the tab counts as showing the latest
    // revision; with another hash no move would be offered.
    cloud.library.projects = { moveProject(u"hisa"_s, u"Hiša Novak"_s, page.package->sha256),
        moveProject(u"vila"_s, u"Vila Bled"_s, shaOf('b')),
        moveProject(u"pisarna"_s, u"Pisarna Kranj"_s, shaOf('c')),
        moveProject(u"inbox"_s, u"Neurejeno"_s, shaOf('e')) };
    ViewerProjectPackage vila = movePackage(u"vila"_s, u"Vila Bled"_s, shaOf('b'), {});
    // Only the folders come from the builder. The hash stays shaOf('b'), which matches the listed
    // head of "vila".
    vila.folders = GridPackageBuilder(u"vila"_s)
                       .root()
                       .folder(u"terasa"_s, u"Terasa"_s, u"root"_s)
                       .shared()
                       ->folders;
    // The fake cloud finds a package in two steps, project to path and path to package, so both
    // entries are needed.
    cloud.latestFiles.insert(u"vila"_s, u"/cache/vila.korvane"_s);
    cloud.packages.insert(u"/cache/vila.korvane"_s, vila);
    auto flow = std::make_shared<ViewerCaptureMoveFlow>(page, cloud);

    WorkspaceLayoutFacts facts;
    facts.package = page.package;
    facts.hasCloudService = true;
    facts.hasCloudProject = true;
    facts.cloudProjectRecord = true;
    facts.cloudProjectId = u"hisa"_s;
    facts.canMutateCloudProject = true;
    facts.accountId = kMoveOwner;
    ViewerProjectGridInputs inputs;
    inputs.package = builder.shared();
    // Has to run before the inputs are moved into the grid.
    addProjectMoves(inputs, facts, flow);
    auto *grid = new ViewerProjectGrid(std::move(inputs));
    backdrop.setChild(grid);
    backdrop.resize(900, 640);
    backdrop.show();
    grid->select(u"p1"_s, Qt::ControlModifier);
    settleGallery();
    saveGallery(backdrop, u"capture-move-grid"_s, u"transfer"_s);

    auto *move = grid->findChild<QToolButton *>(u"viewer-grid-move-project"_s);
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(move->isVisible());
    move->click();
    settleGallery();
    ASSERT_TRUE(page.shown);
    // The search goes by object name alone; the cast gives null for a widget of another type,
    // which the assertion below catches.
    auto *form = dynamic_cast<ViewerCaptureMoveDestinationForm *>(
        page.shown->findChild<QWidget *>(u"viewer-capture-move-form"_s));
    ASSERT_NE(form, nullptr);
    form->chooseProject(u"vila"_s);
    settleGallery();
    // The root and "terasa", so the folders of the chosen project have arrived in the form.
    EXPECT_EQ(form->folders().size(), 2);
    saveGalleryImage(
        renderWithPopup(backdrop, page.shown), u"capture-move-destination"_s, u"transfer"_s);
    page.shown->reject();
    settleGallery();
    EXPECT_FALSE(flow->running());
}

} // namespace
} // namespace korvane::capture_move_gallery_test
