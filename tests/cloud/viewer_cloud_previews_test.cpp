/*
 * Follows the preview of a cloud revision through its possible sources: the published JPEG on disk
 * or in the store, the preview generated on this device, and the cached package from which one can
 * be rendered. The fixture joins the preview service to a fake store, HTTP routes, renderer and
 * clock, while the cache holds files that the tests write and inspect directly. The later tests
 * cover the backfill, in which a generated preview is uploaded, then published by a procedure
 * call, and its generated copy is replaced by a published one. Cache writes can end after a load
 * has returned, so several tests settle before they look at the disk.
 */
#include "base/service_failures.h"
#include "cloud/previews/viewer_cloud_preview_files.h"
#include "cloud/previews/viewer_cloud_previews.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "cloud_picture_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_previews_test {
namespace {

using testing::await;
using testing::CloudPictureFixture;
using testing::failureTextOf;
using testing::fakeJpeg;
using testing::jsonReply;
using testing::kOwnerId;

// The SHA-256 of these bytes identifies the revision in the cache, which lets the record test work
// out the same file names with sha256Hex(kPackage).
const QByteArray kPackage("the revision's package");
const ViewerCloudAccount kAccount{ kOwnerId, u"ana@example.com"_qs };

// A signed-in cloud with one preview service. The capture count tells the tests which source
// answered: 4 for the published preview, 3 for the one from writeGenerated and 7 for a picture
// made by the fake renderer.
struct PreviewsFixture : CloudPictureFixture
{
    // Shared with the service, so that a test can read the number of renderings and the JPEG it
    // produced after a load.
    std::shared_ptr<testing::FakePreviewRenderer> renderer =
        std::make_shared<testing::FakePreviewRenderer>();
    // As a member it is destroyed before the base class, which owns the transport it was built on.
    std::unique_ptr<ViewerCloudPreviews> previews;
    // Milliseconds. The service reads it through the clock callback, so a test moves time by
    // adding to it: 299'000 is 299 seconds.
    qint64 now = 1'700'000'000'000;

    // The cache root and the clock go in as callbacks that capture this, so a later change of now
    // is seen without setting the clock again. The fixture must therefore stay at its address
    // while the service exists.
    PreviewsFixture()
    {
        previews =
            std::make_unique<ViewerCloudPreviews>(*transport, [this] { return cacheRoot(); });
        previews->setRenderer(renderer);
        previews->setJpegCheck(testing::fakeJpegCheck);
        previews->setClock([this] { return now; });
        signIn();
    }

    // A failed load leaves here as an exception, which failureTextOf turns into its text. An empty
    // optional is no failure: it means that there is nothing to show.
    std::optional<ViewerCloudProjectPreview> load(const ViewerCloudBackup &revision)
    {
        return await(previews->loadProjectPreview(revision));
    }
    void writeGenerated(const ViewerCloudBackup &revision, const QByteArray &jpeg)
    {
        await(previews->writeGeneratedPreviewCache(
            kAccount, ViewerCloudProjectPreview{ revision.sha256, 3, jpeg }, revision.sha256));
    }
    // True when either file is left. A false result thus proves that both the JPEG and its record
    // are gone, while a true result proves only that one of them exists.
    bool hasGenerated(const ViewerCloudBackup &revision) const
    {
        return QFileInfo::exists(generatedPreviewJpegFile(cacheRoot(), kOwnerId, revision.sha256))
            || QFileInfo::exists(
                generatedPreviewRecordFile(cacheRoot(), kOwnerId, revision.sha256));
    }
    // Puts the package where the service looks for a cached one, so a preview can be rendered
    // without fetching the package.
    void cachePackage(const ViewerCloudBackup &revision)
    {
        writeFile(viewerCloudCachedPackagePath(cacheRoot(), kOwnerId, revision.sha256), kPackage);
    }
    // Scheduling returns before the work is done. The future is taken after scheduling so that it
    // covers this run, and settling lets follow-up work end before the caller counts requests or
    // looks for files.
    void reconcile(const ViewerCloudBackup &revision)
    {
        previews->scheduleGeneratedPreviewReconciliation({ revision }, kAccount);
        await(previews->reconciliation());
        testing::settle();
    }
};

TEST(ViewerCloudPreviews, ATruncatedPublishedFileIsFetchedAgainAndThenServedFromDisk)
{
    PreviewsFixture cloud;
    const QByteArray jpeg = fakeJpeg("published sheet");
    // The published metadata is built from the same plain revision and from the JPEG, so its
    // digest and byte length describe exactly the bytes put in the store below.
    const ViewerCloudBackup revision = CloudPictureFixture::revisionOf(kPackage).withPreview(
        CloudPictureFixture::publishedPreviewOf(CloudPictureFixture::revisionOf(kPackage), jpeg));
    const QString cached =
        publishedPreviewFile(cloud.cacheRoot(), kOwnerId, revision.preview->sha256);
    // Five bytes under the right name: the file exists, so a check for existence alone would serve
    // the broken picture.
    cloud.writeFile(cached, jpeg.left(5));
    cloud.putObject(revision.preview->storagePath, jpeg);

    const auto preview = cloud.load(revision);
    ASSERT_TRUE(preview);
    EXPECT_EQ(*preview, (ViewerCloudProjectPreview{ revision.sha256, 4, jpeg }));
    EXPECT_EQ(cloud.downloads(revision.preview->storagePath), 1);
    // The fetched file may still be on its way to the disk when the load returns.
    testing::settle();
    EXPECT_EQ(CloudPictureFixture::readFile(cached), jpeg);
    EXPECT_EQ(cloud.load(revision), preview);
    EXPECT_EQ(cloud.downloads(revision.preview->storagePath), 1)
        << "the second load reads the disk";
    // The download is capped at the length that the metadata promises, so a larger object cannot
    // be read in full.
    EXPECT_EQ(cloud.store->requests.first().byteLimit, jpeg.size());
}

TEST(ViewerCloudPreviews, AWrongByteFallsBackToTheGeneratedPreviewThenToTheCachedPackage)
{
    const QByteArray jpeg = fakeJpeg("published sheet");
    QByteArray damaged = jpeg;
    // One byte changes and the length stays the same, so a check of the length alone would let the
    // damaged picture through.
    damaged[5] = 'X';
    enum class Local { generated, package, nothing };
    for (const Local local : { Local::generated, Local::package, Local::nothing }) {
        SCOPED_TRACE(int(local));
        // A new cloud for each source, so that files left by one round cannot answer the next.
        PreviewsFixture cloud;
        const ViewerCloudBackup plain = CloudPictureFixture::revisionOf(kPackage);
        const ViewerCloudBackup revision =
            plain.withPreview(CloudPictureFixture::publishedPreviewOf(plain, jpeg));
        cloud.putObject(revision.preview->storagePath, damaged);
        if (local == Local::generated) {
            cloud.writeGenerated(revision, fakeJpeg("generated here"));
            EXPECT_EQ(cloud.load(revision),
                (ViewerCloudProjectPreview{ revision.sha256, 3, fakeJpeg("generated here") }));
            // The generated preview is tried ahead of the package, so no rendering takes place.
            EXPECT_EQ(cloud.renderer->rendered, 0);
        } else if (local == Local::package) {
            cloud.cachePackage(revision);
            // Nothing generated exists yet, so the package is rendered once; the 7 shows that the
            // result came from the renderer.
            EXPECT_EQ(cloud.load(revision),
                (ViewerCloudProjectPreview{ revision.sha256, 7, cloud.renderer->jpeg }));
            EXPECT_EQ(cloud.renderer->rendered, 1);
            EXPECT_TRUE(cloud.hasGenerated(revision)) << "the made preview is kept as generated";
        } else {
            // With no local source left, the integrity failure of the download is reported. An
            // empty result here would hide that a published preview exists but is damaged.
            EXPECT_EQ(failureTextOf([&] { cloud.load(revision); }),
                u"Cloud predogled ni prestal preverjanja celovitosti."_qs);
        }
        // Holds for all three sources: the rejected bytes must not reach the published cache,
        // where a later load would find them.
        EXPECT_FALSE(QFileInfo::exists(
            publishedPreviewFile(cloud.cacheRoot(), kOwnerId, revision.preview->sha256)));
    }
}

TEST(ViewerCloudPreviews, TwoLoadsOfOneRevisionMakeOneDownload)
{
    PreviewsFixture cloud;
    // Holds the reply back, so the second load starts while the first download is still open. With
    // an immediate reply the second could be answered from the disk and the test would not show
    // that the download is shared.
    cloud.store->deferReplies = true;
    const QByteArray jpeg = fakeJpeg("published sheet");
    const ViewerCloudBackup plain = CloudPictureFixture::revisionOf(kPackage);
    const ViewerCloudBackup revision =
        plain.withPreview(CloudPictureFixture::publishedPreviewOf(plain, jpeg));
    cloud.putObject(revision.preview->storagePath, jpeg);

    QFuture<std::optional<ViewerCloudProjectPreview>> first =
        cloud.previews->loadProjectPreview(revision);
    QFuture<std::optional<ViewerCloudProjectPreview>> second =
        cloud.previews->loadProjectPreview(revision);
    EXPECT_EQ(await(first), await(second));
    EXPECT_EQ(await(first)->jpegBytes, jpeg);
    EXPECT_EQ(cloud.downloads(revision.preview->storagePath), 1);
}

TEST(ViewerCloudPreviews, NothingToShowGivesNoneAndAForeignRevisionIsRefused)
{
    PreviewsFixture cloud;
    const ViewerCloudBackup revision = CloudPictureFixture::revisionOf(kPackage);
    // The revision has no published preview, and neither a generated one nor a package is cached.
    // That is an ordinary empty result, found without asking the store.
    EXPECT_EQ(cloud.load(revision), std::nullopt);
    EXPECT_TRUE(cloud.store->requests.isEmpty());

    // Only the owner differs, so the refusal can come from nothing but the comparison with the
    // signed-in account.
    ViewerCloudBackup foreign = revision;
    foreign.userId = testing::kOtherOwnerId;
    EXPECT_EQ(failureTextOf([&] { cloud.load(foreign); }),
        u"Izbrani predogled ne pripada prijavljenemu računu."_qs);
    // The same revision gave an empty result while signed in. Now it must fail, so the session is
    // checked before the lack of sources is reported.
    cloud.signOut();
    EXPECT_EQ(
        failureTextOf([&] { cloud.load(revision); }), u"Prijava v Korvane račun je potrebna."_qs);
}

TEST(ViewerCloudPreviews, AGeneratedRecordWithAnyDefectIsDeletedWithItsJpeg)
{
    const QString sha = sha256Hex(kPackage);
    const QByteArray jpeg = fakeJpeg("generated");
    // Writes the record as text instead of building it with the JSON library, so that a case can
    // control how a number is spelled and how long the text is. The length and digest of the JPEG
    // are right in every record made here, which leaves the count and the revision as the possible
    // defects.
    const auto record = [&](int captureCount, const QString &revisionSha) {
        return u"{\"revisionSha256\":\""_qs + revisionSha
            + u"\",\"variantVersion\":1,\"width\":720,\"height\":405,\"captureCount\":"_qs
            + QString::number(captureCount) + u",\"byteLength\":"_qs + QString::number(jpeg.size())
            + u",\"sha256\":\""_qs + sha256Hex(jpeg) + u"\"}"_qs;
    };
    struct Case
    {
        const char *name;
        QByteArray recordText;
        bool kept;
    };
    // A capture count of 3.0 is accepted because it is whole. The 4,097-byte case pads a valid
    // record with trailing spaces, which JSON allows, so only its size can make it fail. "[1]"
    // parses as well, but is not an object.
    const QList<Case> cases{
        { "valid", record(3, sha).toUtf8(), true },
        { "count as a whole real",
            record(3, sha).replace(u"\"captureCount\":3"_qs, u"\"captureCount\":3.0"_qs).toUtf8(),
            true },
        { "no captures", record(0, sha).toUtf8(), false },
        { "another revision", record(3, testing::digestOf('b')).toUtf8(), false },
        { "4,097 bytes", record(3, sha).toUtf8() + QByteArray(4097 - record(3, sha).size(), ' '),
            false },
        { "not an object", "[1]", false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        PreviewsFixture cloud;
        const ViewerCloudBackup revision = CloudPictureFixture::revisionOf(kPackage);
        cloud.writeFile(generatedPreviewJpegFile(cloud.cacheRoot(), kOwnerId, sha), jpeg);
        cloud.writeFile(
            generatedPreviewRecordFile(cloud.cacheRoot(), kOwnerId, sha), test.recordText);
        cloud.transport->previewsSupported = false; // no backfill in this test
        const auto preview = cloud.load(revision);
        // The deletion may finish after the load has returned its empty result.
        testing::settle();
        EXPECT_EQ(preview.has_value(), test.kept);
        EXPECT_EQ(cloud.hasGenerated(revision), test.kept);
    }
}

// The upload and publication routes of a revision's generated preview.
struct BackfillRoutes
{
    int uploads = 0;
    int publishes = 0;
    // Read at the time of each request, because the routes hold this struct by reference. A test
    // can register them with 403 and switch to 200 later.
    int uploadStatus = 200;
    // The body of the latest publish call, kept so that a test can check what was sent.
    Json lastParameters;
};

// Registers both steps of a backfill. The upload route matches only the exact path made of owner,
// project, revision key and JPEG digest, so an upload under another name is not counted.
void routeBackfill(PreviewsFixture &cloud, const ViewerCloudBackup &revision,
    const QByteArray &jpeg, BackfillRoutes &routes)
{
    const QString path = kOwnerId + u"/p1/"_qs + revision.revisionKey + u"/preview-v1-"_qs
        + sha256Hex(jpeg) + u".jpg"_qs;
    cloud.http->routes.insert(u"POST /storage/v1/object/korvane-project-backups/"_qs + path,
        [&routes](const BackendHttpRequest &request) {
            ++routes.uploads;
            // With upsert, an upload can be repeated after an attempt that stored the object but
            // got no further.
            EXPECT_EQ(request.header("x-upsert"), QByteArray("true"));
            return jsonReply(routes.uploadStatus, Json::object());
        });
    cloud.http->routes.insert(u"POST /rest/v1/rpc/publish_korvane_viewer_preview"_qs,
        [&routes, revision, path, jpeg](const BackendHttpRequest &request) {
            ++routes.publishes;
            routes.lastParameters = parseJson(request.body);
            // The reply describes the preview that was just uploaded, under the same path and
            // digest. Its capture count of 3 agrees with the one that writeGenerated stores, so
            // change the two together.
            Json row = Json::object();
            row["backup_id"] = jsonString(revision.id);
            row["user_id"] = jsonString(kOwnerId);
            row["project_id"] = "p1";
            row["revision_key"] = jsonString(revision.revisionKey);
            row["storage_path"] = jsonString(path);
            row["byte_length"] = jpeg.size();
            row["sha256"] = jsonString(sha256Hex(jpeg));
            row["media_type"] = "image/jpeg";
            row["width"] = 720;
            row["height"] = 405;
            row["capture_count"] = 3;
            row["variant_version"] = 1;
            row["created_at"] = "2026-03-01T10:00:00Z";
            return jsonReply(200, row);
        });
}

TEST(ViewerCloudPreviews, AFailedBackfillWaitsThreeHundredSecondsAndASuccessfulOnePublishes)
{
    PreviewsFixture cloud;
    const ViewerCloudBackup revision = CloudPictureFixture::revisionOf(kPackage);
    const QByteArray jpeg = fakeJpeg("generated here");
    cloud.writeGenerated(revision, jpeg);
    BackfillRoutes routes;
    routes.uploadStatus = 403;
    routeBackfill(cloud, revision, jpeg, routes);

    // The upload is refused with 403, which starts the waiting time at the current value of now.
    cloud.reconcile(revision);
    EXPECT_EQ(routes.uploads, 1);
    EXPECT_EQ(cloud.load(revision)->jpegBytes, jpeg) << "a load starts no backfill while it waits";
    // Two more attempts, at 0 and 299 seconds after the failure, both fall inside the wait, so the
    // upload count stays at 1.
    cloud.reconcile(revision);
    cloud.now += 299'000;
    cloud.reconcile(revision);
    EXPECT_EQ(routes.uploads, 1);

    routes.uploadStatus = 200;
    // 299 + 2 = 301 seconds since the failure, just past the wait of 300.
    cloud.now += 2'000;
    cloud.reconcile(revision);
    EXPECT_EQ(routes.uploads, 2);
    // Two uploads but one publication: the refused upload must not go on to publish a path that
    // holds no picture.
    ASSERT_EQ(routes.publishes, 1);
    EXPECT_EQ(routes.lastParameters["p_capture_count"], 3);
    EXPECT_EQ(routes.lastParameters["p_backup_id"], jsonString(revision.id));
    EXPECT_EQ(routes.lastParameters["p_byte_length"], jpeg.size());
    // The move from the generated to the published cache may still be running.
    testing::settle();
    EXPECT_EQ(CloudPictureFixture::readFile(
                  publishedPreviewFile(cloud.cacheRoot(), kOwnerId, sha256Hex(jpeg))),
        jpeg);
    EXPECT_FALSE(cloud.hasGenerated(revision)) << "published: the generated copy goes";
}

TEST(ViewerCloudPreviews, WithoutThePreviewProceduresNothingIsBackfilled)
{
    PreviewsFixture cloud;
    const ViewerCloudBackup revision = CloudPictureFixture::revisionOf(kPackage);
    const QByteArray jpeg = fakeJpeg("generated here");
    cloud.writeGenerated(revision, jpeg);
    BackfillRoutes routes;
    // The routes are there although no call is expected, so that an upload would be counted and
    // fail the test.
    routeBackfill(cloud, revision, jpeg, routes);
    cloud.transport->previewsSupported = false;
    cloud.reconcile(revision);
    EXPECT_EQ(routes.uploads, 0);
    // Nothing was published, so the generated copy must stay: it is still the only preview of this
    // revision.
    EXPECT_TRUE(cloud.hasGenerated(revision));
}

} // namespace
} // namespace korvane::viewer_cloud_previews_test
