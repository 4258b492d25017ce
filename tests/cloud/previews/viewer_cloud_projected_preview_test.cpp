/*
 * Checks which captures the preview loader shows, which photo becomes the cover, when a package is
 * downloaded and which revisions are refused. A test may edit the fixture's three-capture package;
 * publish() then builds it and files the bytes with the fake downloads under their hash, and
 * load() or failureOf() runs the loader on the returned revision. The sample photos are flat
 * colours, so the colour of the cover tells which capture it came from. Edits to the package must
 * come before publish(), which turns it into bytes.
 */
#include "cloud/previews/preview_test_images.h"

#include "base/sha256.h"
#include "cloud/cloud_library_fixture.h"
#include "cloud/fake_revision_downloads.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/previews/preview_jpeg.h"
#include "cloud/previews/viewer_cloud_projected_preview.h"
#include "support/package_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_projected_preview_test {

using namespace korvane::testing;

// Indexed by capture: capture-0 is red, capture-1 green, capture-2 blue, far enough apart that the
// tolerance of 8 left for JPEG loss cannot mix them up.
const QColor kPhotoColors[] = { QColor(200, 30, 30), QColor(30, 180, 60), QColor(30, 40, 200) };

class ProjectedPreview : public ::testing::Test
{
protected:
    ProjectedPreview()
        : m_downloads(m_cloud.cacheRoot(), kOwnerId)
        , m_loader(*m_cloud.transport, m_downloads)
    {
        m_cloud.signIn();
        QDir().mkpath(QDir(m_cloud.cacheRoot()).filePath(kOwnerId));
        m_package = PackageFixture::sample(3);
        for (size_t index = 0; index < 3; ++index) {
            m_package.captures[index].photo =
                toStd(jpegOf(solidImage({ 48, 27 }, kPhotoColors[index])));
            // Captures start at revision 1; the inbox test sets one back to 0 to have it hidden.
            m_package.captures[index].capture.document.revision = 1;
        }
    }

    // Publishes the fixture's package as a revision of the signed-in owner.
    ViewerCloudBackup publish()
    {
        // Length and hash are taken from these very bytes, and the hash is also the key the fake
        // stores them under, so the three agree for one build.
        const std::string bytes = m_package.build();
        const QByteArray content(bytes.data(), qsizetype(bytes.size()));
        ViewerCloudBackup revision;
        revision.id = QStringLiteral("revision-1");
        revision.userId = kOwnerId;
        revision.projectId = QStringLiteral("project-1");
        revision.byteLength = content.size();
        revision.sha256 = sha256Hex(content);
        m_downloads.packages.insert(revision.sha256, content);
        return revision;
    }

    std::optional<ViewerCloudProjectedPreview> load(const ViewerCloudBackup &revision,
        const QSet<QString> &archivedPhotos = {}, bool download = true)
    {
        return await(m_loader.loadProjectedPreview(revision, {}, archivedPhotos, download));
    }

    // The "load:" prefix tells the loader's own exception from a plain failure, whose message
    // comes back bare. A load that succeeds gives an empty string, so a comparison with an
    // expected text then fails.
    std::string failureOf(const ViewerCloudBackup &revision)
    {
        try {
            load(revision);
        } catch (const ViewerCloudLoadException &failure) {
            return "load:" + viewerCloudLoadIssueText(failure.issue()).toStdString();
        } catch (const Failure &failure) {
            return failure.message().toStdString();
        }
        return {};
    }

    static QColor coverColor(const ViewerCloudProjectedPreview &preview)
    {
        return decodeJpegRgb(preview.coverJpeg.value_or(QByteArray())).pixelColor(360, 200);
    }

    // Members are built in this order: m_downloads reads the cache root of m_cloud, and m_loader
    // takes both m_cloud's transport and m_downloads, so moving either up would use an object not
    // yet built.
    CloudLibraryFixture m_cloud;
    FakeRevisionDownloads m_downloads;
    ViewerCloudProjectedPreviewLoader m_loader;
    PackageFixture m_package;
};

TEST_F(ProjectedPreview, ArchivedPhotosAreNeitherCountedNorCovered)
{
    const ViewerCloudBackup revision = publish();
    const std::optional<ViewerCloudProjectedPreview> preview =
        load(revision, { QStringLiteral("capture-0") });
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->visibleCaptureIds,
        QList<QString>({ QStringLiteral("capture-1"), QStringLiteral("capture-2") }));
    EXPECT_TRUE(nearColor(coverColor(*preview), kPhotoColors[1], 8));
    EXPECT_EQ(m_downloads.downloads, 1);

    // With every capture archived the result is still a preview, with no ids and no cover; the
    // empty optional is kept for a package that is not cached.
    const std::optional<ViewerCloudProjectedPreview> allArchived = load(revision,
        { QStringLiteral("capture-0"), QStringLiteral("capture-1"), QStringLiteral("capture-2") });
    ASSERT_TRUE(allArchived.has_value());
    EXPECT_TRUE(allArchived->visibleCaptureIds.isEmpty());
    EXPECT_FALSE(allArchived->coverJpeg.has_value());
}

TEST_F(ProjectedPreview, InboxCapturesNeverSavedAreHiddenAndHeicIsCountedButNotTried)
{
    m_package.project.isInbox = true;
    // Revision 0 in an inbox project drops capture-0 from the visible ids, and its red photo from
    // the choice of cover.
    m_package.captures[0].capture.document.revision = 0;
    FixtureCapture &heic = m_package.captures[1];
    heic.capture.imageAssetName = QStringLiteral("captures/capture-1/source.heic");
    heic.mediaType = QStringLiteral("image/heic");
    heic.photo = "heic bytes";
    const std::optional<ViewerCloudProjectedPreview> preview = load(publish());
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->visibleCaptureIds,
        QList<QString>({ QStringLiteral("capture-1"), QStringLiteral("capture-2") }));
    // The HEIC capture-1 stays among the visible ids but gives no cover, so the choice moves on to
    // capture-2, blue.
    EXPECT_TRUE(nearColor(coverColor(*preview), kPhotoColors[2], 8));
}

TEST_F(ProjectedPreview, APhotoThatMakesNoCoverIsSkipped)
{
    m_package.captures[0].photo = "not a photo";
    const std::optional<ViewerCloudProjectedPreview> preview = load(publish());
    ASSERT_TRUE(preview.has_value());
    // The unreadable capture-0 still counts, so three ids remain while the cover falls to
    // capture-1.
    EXPECT_EQ(preview->visibleCaptureIds.size(), 3);
    EXPECT_TRUE(nearColor(coverColor(*preview), kPhotoColors[1], 8));
}

TEST_F(ProjectedPreview, APackageNotCachedIsNoneUnlessDownloaded)
{
    const ViewerCloudBackup revision = publish();
    // The order of the three loads matters: the first finds no package and may not fetch it, the
    // second fetches it, and the third finds it in the cache, leaving the download count at 1.
    EXPECT_FALSE(load(revision, {}, false).has_value());
    EXPECT_EQ(m_downloads.downloads, 0);
    EXPECT_TRUE(load(revision, {}, true).has_value());
    EXPECT_TRUE(load(revision, {}, false).has_value());
    EXPECT_EQ(m_downloads.downloads, 1);
}

TEST_F(ProjectedPreview, RefusesOtherOwnersAndPackagesOfAnotherRevision)
{
    ViewerCloudBackup foreign = publish();
    foreign.userId = kOtherOwnerId;
    EXPECT_EQ(failureOf(foreign), "Cloud preview belongs to another account.");
    ViewerCloudBackup otherProject = publish();
    // The same bytes load under project-1 in the other tests, so the changed project id alone
    // causes the refusal.
    otherProject.projectId = QStringLiteral("project-2");
    EXPECT_EQ(failureOf(otherProject), "Cloud preview package does not match.");
}

TEST_F(ProjectedPreview, SigningOutWhileAPhotoIsAwaitedEndsWithTheLoadException)
{
    const ViewerCloudBackup revision = publish();
    // The loader waits on the future this hook returns for a photo, so the session ends in the
    // middle of the load and not before it.
    m_loader.setPhotoReadiness([this](const QString &) { return m_cloud.transport->signOut(); });
    EXPECT_EQ(failureOf(revision),
        "load:" + viewerCloudLoadIssueText(ViewerCloudLoadIssue::signInRequired).toStdString());
}

} // namespace korvane::viewer_cloud_projected_preview_test
