/*
 * Runs selection, clearing and loading of a project's card image against canned HTTP answers and a
 * cache folder on disk. Handlers go into cloud.http->routes, await runs a call to its end, and
 * failureTextOf gives the message of a refused one. A generation number ties the calls together:
 * the project carries the one it starts from, and the answer's number is judged against it. A
 * result affects the next call only once withCardImageSelection has put it into the project that
 * is passed.
 */
#include "base/backend_failures.h"
#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/previews/viewer_cloud_card_images.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "cloud_picture_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_card_images_test {
namespace {

using testing::await;
using testing::CloudPictureFixture;
using testing::failureTextOf;
using testing::fakeJpeg;
using testing::jsonReply;
using testing::kOwnerId;

// Route keys are the HTTP method, a space and the path.
const QString kSetRoute = u"POST /rest/v1/rpc/set_korvane_viewer_card_image"_qs;
const QString kClearRoute = u"POST /rest/v1/rpc/clear_korvane_viewer_card_image"_qs;
const QString kAssetId = u"9b2f7c1e-5d3a-4e8f-a1b2-c3d4e5f60718"_qs;

struct CardImagesFixture : CloudPictureFixture
{
    std::unique_ptr<ViewerCloudCardImages> cardImages;
    ViewerCloudProject project;

    CardImagesFixture()
    {
        // The base class is built first and destroyed last, so transport exists here and outlives
        // cardImages. The lambda captures this, which ties the service to this one fixture object.
        cardImages =
            std::make_unique<ViewerCloudCardImages>(*transport, [this] { return cacheRoot(); });
        // Lets fakeJpeg bytes pass as pictures, so no real 720 × 405 JPEG is needed.
        cardImages->setJpegCheck(testing::fakeJpegCheck);
        project.projectId = u"p1"_qs;
        project.projectName = u"Hiša"_qs;
        // assetRow hashes the same "package" text for source_revision_key; keep the two in step.
        project.latestBackup = revisionOf("package");
        project.backups = { project.latestBackup };
        signIn();
    }

    // Size, hash and storage path all derive from jpeg and captureId, so the row agrees with
    // itself. For c-1 the file name is c-1-, the hash of the bytes and .jpg.
    static Json assetRow(const QString &captureId, const QByteArray &jpeg, qint64 generation)
    {
        Json row = Json::object();
        row["asset_id"] = jsonString(kAssetId);
        row["user_id"] = jsonString(kOwnerId);
        row["project_id"] = "p1";
        row["source_backup_id"] = jsonString(testing::revisionId(1));
        row["source_revision_key"] = jsonString(sha256Hex(QByteArray("package")));
        row["capture_id"] = jsonString(captureId);
        row["storage_path"] = jsonString(
            kOwnerId + u"/p1/card-images/v1/"_qs + captureId + u'-' + sha256Hex(jpeg) + u".jpg"_qs);
        row["byte_length"] = jpeg.size();
        row["sha256"] = jsonString(sha256Hex(jpeg));
        row["media_type"] = "image/jpeg";
        row["width"] = 720;
        row["height"] = 405;
        row["variant_version"] = 1;
        row["generation"] = generation;
        row["asset_created_at"] = "2026-03-01T10:00:00Z";
        row["selected_at"] = "2026-03-01T10:00:00Z";
        return row;
    }
    // The answer to a clear, with a null asset and no image fields. cleared is true when the call
    // removed a selection and false when there was none to remove.
    static Json tombstoneRow(qint64 generation, bool cleared)
    {
        return Json{ { "asset_id", nullptr }, { "user_id", kOwnerId.toStdString() },
            { "project_id", "p1" }, { "generation", generation },
            { "selected_at", "2026-03-01T11:00:00Z" }, { "cleared", cleared } };
    }
};

TEST(ViewerCloudCardImages, SelectingStoresTheObjectOnceAndChecksTheAnswer)
{
    CardImagesFixture cloud;
    const QByteArray jpeg = fakeJpeg("cover");
    const QString path = kOwnerId + u"/p1/card-images/v1/c-1-"_qs + sha256Hex(jpeg) + u".jpg"_qs;
    int uploads = 0;
    // x-upsert false asks storage not to overwrite an existing object, so a repeated upload to the
    // same path gets 409. The counter plays that out: 200 first, then 409.
    cloud.http->routes.insert(u"POST /storage/v1/object/korvane-project-backups/"_qs + path,
        [&uploads](const BackendHttpRequest &request) {
            EXPECT_EQ(request.header("x-upsert"), QByteArray("false"));
            return ++uploads == 1 ? jsonReply(200, Json::object())
                                  : jsonReply(409, Json{ { "error", "Duplicate" } });
        });
    Json sent;
    qint64 answerGeneration = 1;
    cloud.http->routes.insert(kSetRoute, [&](const BackendHttpRequest &request) {
        sent = parseJson(request.body);
        return jsonReply(200, CardImagesFixture::assetRow(u"c-1"_qs, jpeg, answerGeneration));
    });

    const ViewerCloudProjectCardImageMetadata asset =
        await(cloud.cardImages->selectProjectCardImage(u"c-1"_qs, jpeg, cloud.project));
    EXPECT_EQ(asset.generation, 1);
    // The project has no selection yet, so the expected generation is 0 and an answer of 1 is
    // accepted.
    EXPECT_EQ(sent["p_expected_generation"], 0);
    EXPECT_EQ(sent["p_source_backup_id"], jsonString(cloud.project.latestBackup.id));
    EXPECT_EQ(sent["p_storage_path"], jsonString(path));
    EXPECT_EQ(CloudPictureFixture::readFile(ViewerCloudCardImages::projectCardImageFile(
                  cloud.cacheRoot(), kOwnerId, sha256Hex(jpeg))),
        jpeg);

    // The same photo again: the object is there (409) and verified by download; the backend
    // may leave the generation as it was.
    cloud.project = cloud.project.withCardImageSelection(
        ViewerCloudProjectCardImageSelection::fromImage(asset));
    cloud.putObject(path, jpeg);
    EXPECT_EQ(
        await(cloud.cardImages->selectProjectCardImage(u"c-1"_qs, jpeg, cloud.project)).generation,
        1);
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(cloud.downloads(path), 1);

    // The project stands at generation 1. An unchanged 1 was accepted above, but 3 skips a step
    // and is refused.
    answerGeneration = 3;
    EXPECT_EQ(failureTextOf([&] {
        await(cloud.cardImages->selectProjectCardImage(u"c-1"_qs, jpeg, cloud.project));
    }),
        u"Cloud odgovor za projektno sliko vsebuje napačno generacijo."_qs);
    // The backend would still answer 3, yet the integrity message comes out: the stored object is
    // checked before the generation is judged.
    cloud.putObject(path, fakeJpeg("covXr")); // same length, other bytes
    EXPECT_EQ(failureTextOf([&] {
        await(cloud.cardImages->selectProjectCardImage(u"c-1"_qs, jpeg, cloud.project));
    }),
        u"Obstoječa projektna slika ni prestala preverjanja celovitosti."_qs);
}

TEST(ViewerCloudCardImages, InvalidChoicesAreRefusedBeforeAnythingIsWritten)
{
    CardImagesFixture cloud;
    ViewerCloudProject foreign = cloud.project;
    foreign.latestBackup.userId = testing::kOtherOwnerId;
    struct Case
    {
        const char *name;
        QString captureId;
        QByteArray jpeg;
        ViewerCloudProject project;
        QString text;
    };
    const QString invalid = u"Projektna slika ni veljaven 720 × 405 JPEG."_qs;
    // Each row breaks one rule. The oversized one starts as a valid fake JPEG and adds 524288
    // bytes, which takes it over 512 KiB, so only its size can be the reason.
    const QList<Case> cases{
        { "161 characters", QString(161, u'a'), fakeJpeg("x"), cloud.project, invalid },
        { "dot dot", u".."_qs, fakeJpeg("x"), cloud.project, invalid },
        { "slash", u"a/b"_qs, fakeJpeg("x"), cloud.project, invalid },
        { "not a JPEG", u"c-1"_qs, "GIF89a", cloud.project, invalid },
        { "too large", u"c-1"_qs, fakeJpeg("x") + QByteArray(524288, 'x'), cloud.project, invalid },
        { "foreign project", u"c-1"_qs, fakeJpeg("x"), foreign,
            u"Projekt za izbiro slike ne pripada prijavljenemu računu."_qs },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const int before = cloud.http->requests.size();
        EXPECT_EQ(failureTextOf([&] {
            await(
                cloud.cardImages->selectProjectCardImage(test.captureId, test.jpeg, test.project));
        }),
            test.text);
        // Refusal comes before any network call, so the request count must not move.
        EXPECT_EQ(cloud.http->requests.size(), before);
    }
    EXPECT_FALSE(QFileInfo::exists(cloud.cacheRoot()));
    // Switched off last, since it makes select and clear refuse even valid input.
    cloud.transport->cardImagesSupported = false;
    EXPECT_EQ(failureTextOf([&] {
        await(cloud.cardImages->selectProjectCardImage(u"c-1"_qs, fakeJpeg("x"), cloud.project));
    }),
        u"Izbira projektne slike v tem Cloud okolju še ni na voljo."_qs);
    EXPECT_EQ(failureTextOf([&] { await(cloud.cardImages->clearProjectCardImage(cloud.project)); }),
        u"Izbira projektne slike v tem Cloud okolju še ni na voljo."_qs);
}

TEST(ViewerCloudCardImages, ConflictsNameWhetherTheHeadMoved)
{
    struct Case
    {
        const char *name;
        int status;
        Json body;
        std::optional<bool> headChanged; // none: not a conflict
    };
    // Either the code 40001 or the marker in the message makes a refusal a conflict. Of these
    // rows, only those ending in :head report a moved head; :4, :none and a bare 40001 do not. The
    // P0001 row shows that the marker is enough, even with status 400 and text before it.
    const QList<Case> cases{
        { "stale generation", 409,
            Json{
                { "code", "40001" }, { "message", "korvane_cloud_project_card_image_conflict:4" } },
            false },
        { "no selection any more", 409,
            Json{ { "code", "40001" },
                { "message", "korvane_cloud_project_card_image_conflict:none" } },
            false },
        { "head moved", 409,
            Json{ { "code", "40001" },
                { "message", "korvane_cloud_project_card_image_conflict:head" } },
            true },
        { "marker under another code", 400,
            Json{ { "code", "P0001" },
                { "message", "x korvane_cloud_project_card_image_conflict:head" } },
            true },
        { "code alone", 409, Json{ { "code", "40001" }, { "message", "serialization failure" } },
            false },
        { "other refusal", 400, Json{ { "code", "22023" }, { "message", "Invalid card image" } },
            std::nullopt },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        CardImagesFixture cloud;
        cloud.http->routes.insert(kClearRoute,
            [&](const BackendHttpRequest &) { return jsonReply(test.status, test.body); });
        try {
            await(cloud.cardImages->clearProjectCardImage(cloud.project));
            ADD_FAILURE() << "cleared";
        } catch (const ViewerCloudProjectCardImageConflictException &conflict) {
            // Guards the dereference below and also catches a plain refusal that was reported as a
            // conflict.
            ASSERT_TRUE(test.headChanged);
            EXPECT_EQ(conflict.headChanged(), *test.headChanged);
        } catch (const BackendDatabaseFailure &failure) {
            EXPECT_FALSE(test.headChanged);
            EXPECT_EQ(failure.code(), u"22023"_qs);
        }
    }
}

TEST(ViewerCloudCardImages, ClearingExpectsTheTombstoneOfItsStartingState)
{
    CardImagesFixture cloud;
    Json answer;
    cloud.http->routes.insert(
        kClearRoute, [&](const BackendHttpRequest &) { return jsonReply(200, answer); });

    // Without a selection the start is generation 0. A tombstone at 1 is accepted, but only with
    // cleared false; true would claim a removal that could not have happened.
    answer = CardImagesFixture::tombstoneRow(1, false);
    EXPECT_EQ(await(cloud.cardImages->clearProjectCardImage(cloud.project)).generation, 1)
        << "never had one";
    answer = CardImagesFixture::tombstoneRow(1, true);
    EXPECT_EQ(failureTextOf([&] { await(cloud.cardImages->clearProjectCardImage(cloud.project)); }),
        u"Cloud tombstone projektne slike se ne ujema z zahtevo."_qs);

    const QByteArray jpeg = fakeJpeg("cover");
    const ViewerCloudProject selected =
        cloud.project.withCardImageSelection(ViewerCloudProjectCardImageSelection::fromImage(
            ViewerCloudProjectCardImageMetadata::fromJson(
                CardImagesFixture::assetRow(u"c-1"_qs, jpeg, 2), kOwnerId)));
    // Removing the image selected at generation 2 gives a tombstone at 3, with cleared true.
    answer = CardImagesFixture::tombstoneRow(3, true);
    const ViewerCloudProjectCardImageSelection tombstone =
        await(cloud.cardImages->clearProjectCardImage(selected));
    EXPECT_FALSE(tombstone.image);
    EXPECT_EQ(tombstone.generation, 3);

    const ViewerCloudProject cleared = cloud.project.withCardImageSelection(tombstone);
    // Clearing what is already cleared leaves the generation at 3, with cleared false.
    answer = CardImagesFixture::tombstoneRow(3, false);
    EXPECT_EQ(await(cloud.cardImages->clearProjectCardImage(cleared)).generation, 3)
        << "a tombstone stays";
    // Text where a boolean belongs makes the answer malformed, which has its own message, apart
    // from that of a well-formed mismatch.
    answer = Json{ { "cleared", "no" } };
    EXPECT_EQ(failureTextOf([&] { await(cloud.cardImages->clearProjectCardImage(cleared)); }),
        u"Cloud odgovor za odstranitev projektne slike je neveljaven."_qs);
}

TEST(ViewerCloudCardImages, ADamagedLocalFileIsDeletedAndTheImageDownloadedAgain)
{
    CardImagesFixture cloud;
    const QByteArray jpeg = fakeJpeg("cover");
    const ViewerCloudProjectCardImageMetadata asset = ViewerCloudProjectCardImageMetadata::fromJson(
        CardImagesFixture::assetRow(u"c-1"_qs, jpeg, 2), kOwnerId);
    const ViewerCloudProject project = cloud.project.withCardImageSelection(
        ViewerCloudProjectCardImageSelection::fromImage(asset));
    const QString file =
        ViewerCloudCardImages::projectCardImageFile(cloud.cacheRoot(), kOwnerId, asset.sha256);
    // Same length as the real image, so a size check alone would not notice the damage.
    cloud.writeFile(file, fakeJpeg("covXr"));
    cloud.putObject(asset.storagePath, jpeg);

    const auto loaded = await(cloud.cardImages->loadProjectCardImage(project));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->jpegBytes, jpeg);
    EXPECT_EQ(cloud.downloads(asset.storagePath), 1);
    // The image may be handed out before the cache file is replaced, so pending work gets to run
    // before the file is read.
    testing::settle();
    EXPECT_EQ(CloudPictureFixture::readFile(file), jpeg);
    // Served from the repaired file: the download count stays at 1.
    EXPECT_EQ(await(cloud.cardImages->loadProjectCardImage(project))->jpegBytes, jpeg);
    EXPECT_EQ(cloud.downloads(asset.storagePath), 1);

    cloud.putObject(asset.storagePath, fakeJpeg("coveX"));
    // Both copies are bad now, so the load must fail rather than return bytes that do not match
    // the hash.
    cloud.writeFile(file, "broken");
    EXPECT_EQ(failureTextOf([&] { await(cloud.cardImages->loadProjectCardImage(project)); }),
        u"Cloud projektna slika ni prestala preverjanja celovitosti."_qs);
    // cloud.project never received the selection, so the result is empty and not a failure.
    EXPECT_EQ(await(cloud.cardImages->loadProjectCardImage(cloud.project)), std::nullopt)
        << "no selection";
    // The hash becomes part of a file path, so a value such as ../x, which would climb out of its
    // folder, is rejected.
    EXPECT_THROW(
        ViewerCloudCardImages::projectCardImageFile(cloud.cacheRoot(), kOwnerId, u"../x"_qs),
        FormatException);
}

} // namespace
} // namespace korvane::viewer_cloud_card_images_test
