// The open tab moved on to a newer head of its cloud project, over the real page and window with
// revision downloads from a folder.
#include "../cloud/fake_revision_downloads.h"
#include "../workspace/layout/main_window_fixture.h"
#include "base/sha256.h"
#include "cloud/library/viewer_cloud_project.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "transfer/viewer_cloud_head_follow.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_head_follow_test {
namespace {

using namespace korvane::testing;

// Holds two package files of a project with the same name: `first` is opened in the tab and
// `second` is the newer revision that the fake downloads can deliver. Tests call openFirst(),
// describe a head with headAt() and pass both page and downloads to followViewerCloudHead.
struct HeadFollowRig : MainWindowFixture
{
    // These members are initialised in this order after the base class, so `dir` is ready when the
    // files are written.
    QString first =
        writeProject(dir, QStringLiteral("first.korvane"), QStringLiteral("Hiša"), 1, 1);
    QString second =
        writeProject(dir, QStringLiteral("second.korvane"), QStringLiteral("Hiša"), 2, 5);
    FakeRevisionDownloads downloads{ dir.filePath(QStringLiteral("cache")),
        QStringLiteral("user-1") };

    HeadFollowRig()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("cache/user-1")));
        QFile file(second);
        file.open(QIODevice::ReadOnly);
        // Stored under the SHA-256 of the file, the same value headAt() puts into a head, so a
        // head for `second` leads to these bytes.
        downloads.packages.insert(sha256HexOfFile(second), file.readAll());
        make();
    }

    // Opens the first revision as the owner's cloud project "cloud-1".
    void openFirst()
    {
        // The owner and project ids given here are what a head is later compared with; a head for
        // another owner or project leaves the tab alone.
        const QFuture<void> opened = page->openTabs().opener().openPath(first,
            { .cloudOwnerId = QStringLiteral("user-1"),
                .cloudProjectId = QStringLiteral("cloud-1"),
                .recentOrigin = ViewerRecentFileOrigin::korvaneCloud });
        // Waits for the page to become idle as well as for the open itself, because the tests go
        // on to compare the tab and its status text.
        ASSERT_TRUE(waitFor(opened) && runUntil([&] { return !page->status().isBusy(); }));
    }

    // Takes hash and length from the real file, so the described head agrees with the bytes that
    // would be downloaded. Only the project id can be varied here; the case with another owner
    // edits the returned value.
    ViewerCloudProject headAt(
        const QString &file, const QString &projectId = QStringLiteral("cloud-1")) const
    {
        ViewerCloudProject project;
        project.projectId = projectId;
        project.projectName = QStringLiteral("Hiša");
        project.latestBackup.userId = QStringLiteral("user-1");
        project.latestBackup.projectId = projectId;
        project.latestBackup.sha256 = sha256HexOfFile(file);
        project.latestBackup.byteLength = QFileInfo(file).size();
        project.backups = { project.latestBackup };
        return project;
    }
};

// Follows a head whose package can be downloaded and checks that the open tab shows it afterwards.
TEST(ViewerCloudHeadFollow, TheTabMovesOnToTheNewHeadInPlaceOfTheOlderRevision)
{
    HeadFollowRig rig;
    rig.openFirst();
    ASSERT_TRUE(waitFor(followViewerCloudHead(*rig.page, rig.downloads, rig.headAt(rig.second))));
    ASSERT_TRUE(runUntil([&] { return !rig.page->status().isBusy(); }));
    // Still a single tab: the new revision took the place of the old one instead of opening beside
    // it.
    ASSERT_EQ(rig.page->tabs().tabs().size(), 1);
    const PageViewState &view = rig.page->tabs().view();
    ASSERT_TRUE(view.package);
    EXPECT_EQ(view.package->sha256, sha256HexOfFile(rig.second));
    // Both cloud ids survive the change, so the tab still belongs to the same cloud project and
    // owner.
    EXPECT_EQ(view.cloudProjectId, u"cloud-1");
    EXPECT_EQ(view.cloudOwnerId, u"user-1");
    EXPECT_EQ(
        rig.page->status().text(), u"Cloud projekt je samodejno posodobljen na novo revizijo.");
    EXPECT_FALSE(rig.page->status().isError());
}

// Covers heads that must be ignored without a download, and one whose download fails. In all of
// them the first revision stays open.
TEST(ViewerCloudHeadFollow, TheTabStaysWhereNothingNewerIsItsOwnOrTheDownloadFails)
{
    // `project` is a function because a head is built from the rig made inside the loop, and the
    // last case also changes that rig. `downloads` tells whether a download is expected to be
    // tried.
    struct Case
    {
        const char *name;
        std::function<ViewerCloudProject(HeadFollowRig &)> project;
        bool downloads;
        const char *status; // none: untouched
    };
    const Case cases[] = {
        { "the head is the open revision", [](HeadFollowRig &rig) { return rig.headAt(rig.first); },
            false, nullptr },
        { "another project's head",
            [](HeadFollowRig &rig) { return rig.headAt(rig.second, QStringLiteral("cloud-2")); },
            false, nullptr },
        { "another owner's head",
            [](HeadFollowRig &rig) {
                // Only the owner differs; the project id and the package are those of a head that
                // would be followed.
                ViewerCloudProject project = rig.headAt(rig.second);
                project.latestBackup.userId = QStringLiteral("user-2");
                return project;
            },
            false, nullptr },
        { "a head that fails its download",
            [](HeadFollowRig &rig) {
                // Removes the package while the head still names it, so the download is attempted
                // and cannot deliver the expected file.
                rig.downloads.packages.clear();
                return rig.headAt(rig.second);
            },
            true,
            "Cloud revizije ni bilo mogoče varno odpreti: Prenesena Korvane datoteka ni prestala "
            "preverjanja." },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        HeadFollowRig rig;
        rig.openFirst();
        // Read after opening, so an ignored head can be shown to leave even the status text as it
        // was.
        const QString before = rig.page->status().text();
        ASSERT_TRUE(waitFor(followViewerCloudHead(*rig.page, rig.downloads, test.project(rig))));
        // Tells an ignored head from a failed one: the first three cases must stop before any
        // download, the last after exactly one.
        EXPECT_EQ(rig.downloads.downloads, test.downloads ? 1 : 0);
        EXPECT_EQ(rig.page->tabs().tabs().size(), 1);
        EXPECT_EQ(rig.page->tabs().view().package->sha256, sha256HexOfFile(rig.first));
        EXPECT_EQ(rig.page->status().text(), test.status ? QString::fromUtf8(test.status) : before);
    }
}

} // namespace
} // namespace korvane::viewer_cloud_head_follow_test
