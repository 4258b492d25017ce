// The cloud screens over the program's cloud service: a download chosen in the cloud dialog
// goes to the revision downloads the package transfer gave the service, and the downloaded
// package opens in a tab as the owner's cloud project.
#include "cloud/cloud_library_fixture.h"
#include "cloud/fake_revision_downloads.h"

#include "base/failure.h"
#include "cloud/previews/viewer_cloud_projected_preview.h"
#include "cloud/screens/live_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_dialog.h"
#include "cloud/screens/window/viewer_cloud_screens_window.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/page/page_tabs.h"
#include "workspace/layout/main_window_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace korvane::live_cloud_screen_service_test {
namespace {

using namespace korvane::testing;

// Success gives the text "no failure", so a comparison with an expected message shows plainly that
// nothing was thrown.
QString failureTextOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QStringLiteral("no failure");
}

// Builds a project with a single revision, which is both the latest and the whole list. The hash
// also serves as the revision key and as the file name in the storage path, so different hashes
// give different revisions.
ViewerCloudProject projectOf(const QString &sha256)
{
    ViewerCloudBackup latest;
    latest.id = QStringLiteral("7d1c3e52-1b7a-4a55-9a36-2f3f0d7f7a11");
    latest.userId = kOwnerId;
    latest.projectId = QStringLiteral("hisa");
    latest.projectName = QStringLiteral("Hiša");
    latest.sha256 = sha256;
    latest.revisionKey = sha256;
    // Matches the four bytes "pkg!" that the download test puts under this revision's hash.
    latest.byteLength = 4;
    latest.storagePath = kOwnerId + QStringLiteral("/hisa/") + sha256 + QStringLiteral(".korvane");
    return ViewerCloudProject{ latest.projectId, latest.projectName, latest, { latest },
        std::nullopt };
}

TEST(LiveCloudScreenService, DownloadsGoToTheRevisionDownloadsTheServiceWasGiven)
{
    CloudLibraryFixture fixture;
    fixture.signIn();
    // Copied out first, so that the service's callback owns its string and does not refer back to
    // the fixture.
    const QString cacheRoot = fixture.cacheRoot();
    // The transport leaves the fixture here, so the fixture must be signed in before this and not
    // used for cloud calls after it. The fixture stays in scope because its cache folder is still
    // needed.
    ViewerCloudService cloud(std::move(fixture.transport), [cacheRoot] { return cacheRoot; });
    LiveCloudScreenService screens(cloud);
    const ViewerCloudProject project = projectOf(QString(64, u'a'));
    // Until setRevisionDownloads() is called, a download and a preview fail with the same message,
    // even a preview that may not download.
    EXPECT_EQ(failureTextOf([&] { await(screens.downloadLatest(project)); }),
        QStringLiteral("Revision downloads are not available."));
    EXPECT_EQ(failureTextOf(
                  [&] { await(cloud.loadProjectedPreview(project.latestBackup, {}, {}, false)); }),
        QStringLiteral("Revision downloads are not available."));

    auto given = std::make_unique<FakeRevisionDownloads>(cacheRoot, kOwnerId);
    // Taken before the pointer is moved into the service, so the test can still read the counter;
    // it is valid for as long as the service keeps the object.
    FakeRevisionDownloads &downloads = *given;
    downloads.packages.insert(project.latestBackup.sha256, QByteArray("pkg!"));
    // The owner's folder is made before the first download, whose result is a path beneath it.
    QDir().mkpath(QDir(cacheRoot).filePath(kOwnerId));
    cloud.setRevisionDownloads(std::move(given));
    EXPECT_EQ(await(screens.downloadLatest(project)),
        viewerCloudCachedPackagePath(cacheRoot, kOwnerId, project.latestBackup.sha256));
    EXPECT_EQ(downloads.downloads, 1);
    // A revision not in the cache gives no projected preview without a download.
    EXPECT_EQ(
        await(cloud.loadProjectedPreview(projectOf(QString(64, u'b')).latestBackup, {}, {}, false)),
        std::nullopt);
    // Still 1: looking for the second revision fetched nothing.
    EXPECT_EQ(downloads.downloads, 1);
    cloud.dispose();
}

TEST(LiveCloudScreenService, TheChosenDownloadOpensAsTheOwnersCloudProject)
{
    MainWindowFixture window;
    window.make();
    const QString file =
        writeProject(window.dir, QStringLiteral("prenos.korvane"), QStringLiteral("Hiša"), 2, 3);
    // Pairs a local file with a cloud project, as if the dialog had just downloaded it; no service
    // takes part in this test.
    ViewerCloudOpenSelection selection{ file, projectOf(QString(64, u'c')) };
    const QFuture<void> opened = openViewerCloudSelection(*window.page, selection);
    ASSERT_TRUE(waitFor(opened));
    // The page may still be busy when the future ends, so its view is read only once it has
    // settled.
    ASSERT_TRUE(runUntil([&] { return !window.page->status().isBusy(); }));
    const PageViewState &view = window.page->tabs().view();
    ASSERT_TRUE(view.package);
    // The tab carries the id given by projectOf(), which ties the opened file to the cloud
    // project.
    EXPECT_EQ(view.cloudProjectId, std::optional(QStringLiteral("hisa")));
}

} // namespace
} // namespace korvane::live_cloud_screen_service_test
