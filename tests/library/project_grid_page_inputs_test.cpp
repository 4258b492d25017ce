/*
 * Checks how a layout page's facts and actions become the inputs of the project grid. Fake
 * operations write each call down as a line of text, so a test can compare what was reached with
 * one expected string. Two tests look at the inputs alone, calling their callbacks or checking
 * which are offered. The last drives a real grid and replaces the package while a menu is open,
 * after which the choice must reach no operation.
 */
#include "library/grid_window/project_grid_page_inputs.h"
#include "library/viewer_project_grid.h"
#include "look/viewer_downward_menu.h"
#include "project_grid_fixtures.h"
#include "workspace/layout/grid_actions.h"
#include "workspace/layout/workspace_layout_page.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace Qt::StringLiterals;

namespace korvane::project_grid_page_inputs_test {
namespace {

using korvane::testing::GridPackageBuilder;

// Every operation the grid reached, as "name:arguments".
struct PageOperations : WorkspaceGridStructureActions, WorkspaceGridExports
{
    bool allowed = true;
    bool archiveBusy = false;
    QStringList calls;

    // A QSet has no fixed order, so the ids are sorted first: a set of p2 and p1 always reads
    // "p1,p2".
    static QString ids(const QSet<QString> &set)
    {
        QStringList sorted(set.cbegin(), set.cend());
        sorted.sort();
        return sorted.join(u',');
    }

    bool canMoveGridCaptures() const override { return allowed; }
    bool folderArchiveBusy() const override { return archiveBusy; }
    void moveGridCapturesToFolder(
        const QSet<QString> &captureIds, const std::optional<QString> &folderId) override
    {
        // A dash stands for no folder, so moving p2 out of its folder reads "move:p2>-".
        calls.append(u"move:"_s + ids(captureIds) + u">"_s + folderId.value_or(u"-"_s));
    }
    void createProjectFolder(const std::optional<QString> &parentFolderId) override
    {
        calls.append(u"create:"_s + parentFolderId.value_or(u"-"_s));
    }
    void renameProjectFolder(const KorvaneFolder &folder) override
    {
        calls.append(u"rename:"_s + folder.id);
    }
    void deleteProjectFolder(const KorvaneFolder &folder) override
    {
        calls.append(u"deleteFolder:"_s + folder.id);
    }
    void moveProjectFolder(
        const QString &folderId, const std::optional<QString> &newParentId) override
    {
        calls.append(u"moveFolder:"_s + folderId + u">"_s + newParentId.value_or(u"-"_s));
    }
    void deleteGridCaptures(const QSet<QString> &captureIds) override
    {
        calls.append(u"deletePhotos:"_s + ids(captureIds));
    }
    void exportGridCaptures(const QSet<QString> &captureIds, const QString &format) override
    {
        calls.append(u"export:"_s + ids(captureIds) + u":"_s + format);
    }
};

// Plays the page. Both getters return the same member, so the pointers are valid only as long as
// this object; with given set to false they return null, as for a page that offers no operations.
class FakeLayoutActions : public WorkspaceLayoutActions
{
public:
    PageOperations operations;
    bool given = true;
    QStringList opened;

    WorkspaceGridStructureActions *gridStructureActions() override
    {
        return given ? &operations : nullptr;
    }
    WorkspaceGridExports *gridExports() override { return given ? &operations : nullptr; }
    void openGridCapture(const ViewerCapture &capture) override
    {
        // Opening a capture is asked of the page itself, so it is noted here and not among the
        // calls of the operations.
        opened.append(capture.capture.id);
    }
};

// The pantry lies inside the kitchen and the kitchen inside the root, with one photo in each of
// the two rooms. The chain yields a reference to a temporary, so returning by value is what keeps
// the result alive.
GridPackageBuilder smallHouse()
{
    return GridPackageBuilder()
        .root()
        .folder(u"kuhinja"_s, u"Kuhinja"_s, u"root"_s)
        .folder(u"shramba"_s, u"Shramba"_s, u"kuhinja"_s)
        .photo(u"p1"_s, u"kuhinja"_s)
        .photo(u"p2"_s, u"shramba"_s);
}

// Runs the events of the turn, the deletions of closed menus among them.
void settleGrid()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        // Without a running event loop, processEvents() leaves deferred deletions waiting, so they
        // are sent explicitly. The rounds repeat because handling one event can post another.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

KorvaneFolder folderOf(const ViewerProjectPackage &package, const QString &id)
{
    for (const KorvaneFolder &folder : package.folders) {
        if (folder.id == id) {
            return folder;
        }
    }
    // An unknown id gives a default folder with an empty id, which would show up as an empty name
    // in the recorded call.
    return {};
}

} // namespace

TEST(ProjectGridPageInputs, EachChoiceReachesItsPageOperation)
{
    const GridPackageBuilder builder = smallHouse();
    const ViewerProjectPackage package = builder.package();
    FakeLayoutActions actions;
    WorkspaceLayoutFacts facts;
    facts.package = builder.shared();
    const ViewerProjectGridInputs inputs = projectGridPageInputs(facts, actions);
    EXPECT_TRUE(inputs.canMoveCaptures);
    EXPECT_TRUE(inputs.canEditFolders);
    // The facts hold nothing but the package here, and these three offers stay off.
    EXPECT_FALSE(inputs.canMoveToProject);
    EXPECT_FALSE(inputs.onArchiveCaptures);
    EXPECT_FALSE(inputs.onArchiveFolder);

    // Each row pairs one choice with the single record it should leave. The callbacks hold
    // references to the inputs and the package, so both must outlive the table.
    const struct
    {
        std::function<void()> choose;
        QString reached;
    } cases[] = {
        { [&] {
             inputs.onMoveCapturesToFolder({ u"p2"_s, u"p1"_s }, u"shramba"_s);
         },
            u"move:p1,p2>shramba"_s },
        { [&] { inputs.onMoveCapturesToFolder({ u"p2"_s }, std::nullopt); }, u"move:p2>-"_s },
        { [&] { inputs.onCreateFolder(u"kuhinja"_s); }, u"create:kuhinja"_s },
        { [&] { inputs.onCreateFolder(std::nullopt); }, u"create:-"_s },
        { [&] { inputs.onRenameFolder(folderOf(package, u"kuhinja"_s)); }, u"rename:kuhinja"_s },
        { [&] { inputs.onDeleteFolder(folderOf(package, u"shramba"_s)); },
            u"deleteFolder:shramba"_s },
        { [&] { inputs.onMoveFolder(u"shramba"_s, std::nullopt); }, u"moveFolder:shramba>-"_s },
        { [&] { inputs.onDeleteCaptures({ u"p1"_s }); }, u"deletePhotos:p1"_s },
        { [&] {
             inputs.onExportCaptures({ u"p1"_s, u"p2"_s }, u"jpg"_s);
         },
            u"export:p1,p2:jpg"_s },
        { [&] { inputs.onOpenCapture(package.captures[1]); }, u"open:p2"_s },
    };
    for (const auto &entry : cases) {
        actions.operations.calls.clear();
        actions.opened.clear();
        entry.choose();
        QStringList reached = actions.operations.calls;
        // Opened captures are added to the same list, so the comparison also fails when a choice
        // reaches a second operation besides its own.
        for (const QString &id : actions.opened) {
            reached.append(u"open:"_s + id);
        }
        EXPECT_EQ(reached, QStringList{ entry.reached }) << entry.reached.toStdString();
    }
}

TEST(ProjectGridPageInputs, EditsAreOfferedOnlyWhileThePageAllowsThem)
{
    // The first four columns are the page's state, the last three what should be offered. A busy
    // page or a busy archive stops folder edits and moves but not deleting photos; a page that
    // does not allow moves also loses the deletion and keeps only the export; without operations
    // nothing is left, even with allowed set.
    const struct
    {
        bool given, allowed, archiveBusy, busy;
        bool canEdit, canDeletePhotos, canExport;
    } cases[] = {
        { true, true, false, false, true, true, true },
        { true, true, false, true, false, true, true },
        { true, true, true, false, false, true, true },
        { true, false, false, false, false, false, true },
        { false, true, false, false, false, false, false },
    };
    for (const auto &c : cases) {
        FakeLayoutActions actions;
        actions.given = c.given;
        actions.operations.allowed = c.allowed;
        actions.operations.archiveBusy = c.archiveBusy;
        WorkspaceLayoutFacts facts;
        facts.package = smallHouse().shared();
        facts.busy = c.busy;
        const ViewerProjectGridInputs inputs = projectGridPageInputs(facts, actions);
        EXPECT_EQ(inputs.canEditFolders, c.canEdit);
        EXPECT_EQ(inputs.canMoveCaptures, c.canEdit);
        // Deleting and exporting have no flag in these checks: a callback that is set is the
        // offer, and an empty one withdraws it.
        EXPECT_EQ(bool(inputs.onDeleteCaptures), c.canDeletePhotos);
        EXPECT_EQ(bool(inputs.onExportCaptures), c.canExport);
    }
}

TEST(ProjectGridPageInputs, AChoiceAfterThePackageChangedCallsNothing)
{
    const GridPackageBuilder builder = smallHouse();
    FakeLayoutActions actions;
    WorkspaceLayoutFacts facts;
    facts.package = builder.shared();
    ViewerProjectGrid grid(projectGridPageInputs(facts, actions));
    grid.resize(1000, 700);
    grid.show();
    settleGrid();

    for (const QString &choice : { u"rename"_s, u"create"_s, u"delete"_s }) {
        actions.operations.calls.clear();
        settleGrid();
        grid.openFolderMenu(u"kuhinja"_s, QPoint(40, 40));
        ASSERT_TRUE(grid.openMenu());
        ViewerProjectPackage replaced = builder.package();
        // Only the checksum changes. The folder is still there under the same id, so finding it
        // again would not reveal that the package is another one.
        replaced.sha256 = u"ffff"_s + choice;
        facts.package = std::make_shared<const ViewerProjectPackage>(replaced);
        grid.setInputs(projectGridPageInputs(facts, actions));
        // The menu was opened for the old package and is answered only after the new inputs have
        // arrived.
        grid.openMenu()->finish(choice);
        settleGrid();
        EXPECT_TRUE(actions.operations.calls.isEmpty()) << choice.toStdString();
        // Puts the first package back, so that each round opens its menu on the same starting
        // state.
        facts.package = builder.shared();
        grid.setInputs(projectGridPageInputs(facts, actions));
        settleGrid();
    }

    // The photo menu's export choice after the package changed exports nothing.
    actions.operations.calls.clear();
    grid.openPhotoMenu(u"p1"_s, QPoint(40, 40));
    ASSERT_TRUE(grid.openMenu());
    // This choice is still made on the unchanged package and opens a second menu, the one with the
    // formats. The package is replaced between the two, so only the answer "png" comes too late.
    grid.openMenu()->finish(u"export"_s);
    settleGrid();
    ASSERT_TRUE(grid.openMenu());
    ViewerProjectPackage replaced = builder.package();
    replaced.sha256 = u"eeee"_s;
    facts.package = std::make_shared<const ViewerProjectPackage>(replaced);
    grid.setInputs(projectGridPageInputs(facts, actions));
    grid.openMenu()->finish(u"png"_s);
    settleGrid();
    EXPECT_TRUE(actions.operations.calls.isEmpty());
}

} // namespace korvane::project_grid_page_inputs_test
