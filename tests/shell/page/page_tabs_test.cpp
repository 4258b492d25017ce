/*
 * Checks how PageTabs keeps the shown state and the tabs' own state apart. view() is what is shown
 * now, and each PageTab has a view of its own; saveActiveSession copies the shown one, together
 * with the status text and error flag, into the tab at the active index. filesInUse gathers paths
 * from both sides, so a file counts even before the shown view has been saved into a tab.
 */
#include "editing/edit_controller.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<PageTab> tabAt(const QString &path)
{
    auto tab = std::make_shared<PageTab>();
    // The id is the path in lower case, so paths that differ only in case would give tabs with
    // equal ids.
    tab->id = path.toLower();
    tab->path = path;
    tab->status = u"Odprto"_s;
    return tab;
}

} // namespace

TEST(PageTabsTest, SavingCopiesTheViewAndStatusIntoTheActiveTab)
{
    PageTabs tabs;
    tabs.tabs() = { tabAt(u"/a.korvane"_s), tabAt(u"/b.korvane"_s) };
    tabs.setActiveIndex(1);
    tabs.view().quarterTurns = 3;
    tabs.view().hiddenLineIds.insert(u"c1"_s, { u"l1"_s });
    tabs.view().editMode = true;
    PageStatus status;
    status.setStatus(u"Ni mogoče"_s, true);

    tabs.saveActiveSession(status);
    const PageTab &active = *tabs.tabs().at(1);
    EXPECT_EQ(active.view.quarterTurns, 3);
    EXPECT_EQ(active.view.hiddenLineIds.value(u"c1"_s), QSet<QString>{ u"l1"_s });
    EXPECT_TRUE(active.view.editMode);
    EXPECT_EQ(active.status, u"Ni mogoče"_s);
    EXPECT_TRUE(active.statusIsError);
    // The inactive tab must keep its defaults; only the tab at index 1 is written.
    EXPECT_EQ(tabs.tabs().at(0)->view.quarterTurns, 0);
    EXPECT_EQ(tabs.activeTab(), &active);
}

TEST(PageTabsTest, HomeScreenKeepsTheTabsOwnStatus)
{
    PageTabs tabs;
    tabs.tabs() = { tabAt(u"/a.korvane"_s) };
    tabs.setActiveIndex(0);
    // While the home screen shows, the status text speaks for that screen. The rotation is still
    // saved into the tab, but its own status stays.
    tabs.setShowingHome(true);
    tabs.view().quarterTurns = 1;
    PageStatus status;
    status.setStatus(u"Knjižnica je osvežena."_s, false);
    tabs.saveActiveSession(status);
    EXPECT_EQ(tabs.tabs().at(0)->view.quarterTurns, 1);
    EXPECT_EQ(tabs.tabs().at(0)->status, u"Odprto"_s);
}

TEST(PageTabsTest, WithoutAnActiveTabNothingIsSaved)
{
    // One index lies below the list and one past the end of its single tab. Both must count as no
    // active tab, without reading out of range.
    for (const int index : { -1, 2 }) {
        SCOPED_TRACE(index);
        PageTabs tabs;
        tabs.tabs() = { tabAt(u"/a.korvane"_s) };
        tabs.setActiveIndex(index);
        tabs.view().quarterTurns = 2;
        tabs.saveActiveSession(PageStatus());
        EXPECT_EQ(tabs.activeTab(), nullptr);
        EXPECT_EQ(tabs.tabs().at(0)->view.quarterTurns, 0);
    }
}

TEST(PageTabsTest, CanvasKeyChangesEachTimeItIsRenewed)
{
    PageTabs tabs;
    // Only a difference is checked, so the key need not follow any particular sequence.
    const quint64 first = tabs.canvasKey();
    tabs.renewCanvasKey();
    EXPECT_NE(tabs.canvasKey(), first);
}

// The draft journal keeps those of its files that a tab still reads, so every place a tab
// holds a file counts, the shown view's and the editors' undo steps too.
TEST(PageTabsTest, FilesInUseAreEveryFileATabStillReads)
{
    // The captures made here share the id c1 and differ only in path. A collection keyed by
    // capture id would therefore lose files and fail the comparison at the end.
    const auto captureAt = [](const QString &path) {
        ViewerCapture capture;
        capture.capture.id = u"c1"_s;
        capture.sourcePath = path;
        return capture;
    };
    const auto packageAt = [&](const QString &path, const QString &photo) {
        auto package = std::make_shared<ViewerProjectPackage>();
        package->path = path;
        package->captures = { captureAt(photo) };
        return package;
    };
    auto editor = std::make_shared<ViewerEditController>(
        MeasurementDocument::createEmpty(u"c1"_s, Instant{}), QString(64, u'a'), 640, 480);
    // Two corrections are needed to fill both sides of the history: after the undo below, the
    // first is the one in effect and the second can be reached only by redo.
    editor->applyPhotoCorrection(editor->document(), QByteArray("prej"),
        ViewerPhotoEdit{ captureAt(u"/popravek-1.png"_s), QByteArray("1") });
    editor->applyPhotoCorrection(editor->document(), QByteArray("prej"),
        ViewerPhotoEdit{ captureAt(u"/popravek-2.png"_s), QByteArray("2") });
    editor->undo(); // the second correction waits in the redo step

    PageTabs tabs;
    const std::shared_ptr<PageTab> tab = tabAt(u"/objavljeno.korvane"_s);
    tab->view.package = packageAt(u"/objavljeno.korvane"_s, u"/foto.jpg"_s);
    tab->view.editors.insert(u"c1"_s, editor);
    // A retired package counts with its photos as well as its own path, so this line adds two
    // files.
    tab->retiredPackages = { packageAt(u"/prej.korvane"_s, u"/prej.jpg"_s) };
    tab->pendingUpload = ViewerDraftUpload{ .file = u"/objava.korvane"_s };
    ViewerDraftCapture sent;
    // Both sides of a sent capture count, the one it started from and the one being sent.
    sent.base = captureAt(u"/poslano-prej.jpg"_s);
    sent.current = captureAt(u"/poslano.jpg"_s);
    tab->pendingUpload->captures = { sent };
    tabs.tabs() = { tab };
    // Set on the shown view alone, with no saveActiveSession afterwards, so the path must be found
    // there and not in the tab.
    tabs.view().imagePath = u"/prikazana.jpg"_s;

    // Compared as a whole set of ten paths, so a file too many fails just like a missing one. The
    // tab and its package name the same file, which appears once.
    EXPECT_EQ(tabs.filesInUse(),
        (QSet<QString>{ u"/objavljeno.korvane"_s, u"/foto.jpg"_s, u"/popravek-1.png"_s,
            u"/popravek-2.png"_s, u"/prej.korvane"_s, u"/prej.jpg"_s, u"/objava.korvane"_s,
            u"/poslano-prej.jpg"_s, u"/poslano.jpg"_s, u"/prikazana.jpg"_s }));
}
