// Previews and card images against the real gateway: a generated preview published by the
// backfill and fetched again through a signed link, and card images selected, chosen again,
// cleared and refused as stale or after the head moved.
#include "base/sha256.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/previews/preview_canvas.h"
#include "cloud/previews/viewer_cloud_card_images.h"
#include "cloud/previews/viewer_cloud_preview_files.h"
#include "cloud/previews/viewer_cloud_previews.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "cloud_await.h"
#include "cloud_client_machine.h"
#include "cloud_server_seeds.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace korvane::cloud_pictures_end_to_end_test {
namespace {

using namespace korvane::testing;

QByteArray sheetJpeg(QColor color)
{
    QImage image(720, 405, QImage::Format_RGB888);
    image.fill(color);
    return encodePreviewCanvas(image);
}

struct PictureMachine : ClientMachine
{
    std::unique_ptr<ViewerCloudService> service = start();

    PictureMachine()
    {
        seedRevision(server, userId, QStringLiteral("hisa"), QStringLiteral("Hiša"), 'a');
        await(service->signIn(kEmail, kPassword));
    }

    ViewerCloudProject project() { return await(service->library().loadLibrary()).projects.at(0); }
    ViewerCloudAccount account() const { return *service->account(); }
    std::string count(const char *table) const
    {
        return *server.sql(std::string("SELECT count(*)::text FROM public.") + table).at(0).at(0);
    }
};

TEST(CloudPicturesEndToEnd, AGeneratedPreviewIsPublishedAndLoadsBackThroughASignedLink)
{
    PictureMachine machine;
    const QString revisionSha = QString(64, u'a'); // the seeded revision
    const QByteArray jpeg = sheetJpeg(QColor(40, 90, 160));
    await(machine.service->previews().writeGeneratedPreviewCache(
        machine.account(), ViewerCloudProjectPreview{ revisionSha, 2, jpeg }, revisionSha));

    // The library load hands its revisions to the reconciliation, which publishes the preview.
    ASSERT_EQ(machine.project().latestBackup.sha256, revisionSha);
    await(machine.service->previews().reconciliation());
    EXPECT_EQ(machine.count("korvane_project_previews"), "1");

    // The catalog now carries the preview; without the local copy it comes from storage.
    const ViewerCloudBackup published = machine.project().latestBackup;
    ASSERT_TRUE(published.preview);
    EXPECT_EQ(published.preview->sha256, sha256Hex(jpeg));
    EXPECT_EQ(published.preview->captureCount, 2);
    ASSERT_TRUE(QFile::remove(publishedPreviewFile(
        *machine.environment().cacheRoot, machine.userId, published.preview->sha256)));
    const auto preview = await(machine.service->previews().loadProjectPreview(published));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->jpegBytes, jpeg);
    EXPECT_EQ(preview->captureCount, 2);
}

TEST(CloudPicturesEndToEnd, CardImagesAreSelectedAgainClearedAndRefusedWhenStale)
{
    PictureMachine machine;
    ViewerCloudCardImages &cardImages = machine.service->cardImages();
    const ViewerCloudProject bare = machine.project();
    const QByteArray cover = sheetJpeg(QColor(200, 120, 40));

    const ViewerCloudProjectCardImageMetadata asset =
        await(cardImages.selectProjectCardImage(u"c-1"_qs, cover, bare));
    EXPECT_EQ(asset.generation, 1);
    const ViewerCloudProject selected = machine.project();
    ASSERT_TRUE(selected.cardImageSelection && selected.cardImageSelection->image);
    EXPECT_EQ(selected.cardImageSelection->image->assetId, asset.assetId);

    // The same photo again: the object exists, is verified by download, and nothing moves.
    EXPECT_EQ(await(cardImages.selectProjectCardImage(u"c-1"_qs, cover, selected)).generation, 1);
    const auto loaded = await(cardImages.loadProjectCardImage(selected));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->jpegBytes, cover);

    // A choice made from the record before the selection is stale.
    try {
        await(cardImages.selectProjectCardImage(u"c-2"_qs, sheetJpeg(QColor(10, 160, 60)), bare));
        ADD_FAILURE() << "a stale choice was accepted";
    } catch (const ViewerCloudProjectCardImageConflictException &conflict) {
        EXPECT_FALSE(conflict.headChanged());
    }

    const ViewerCloudProjectCardImageSelection tombstone =
        await(cardImages.clearProjectCardImage(selected));
    EXPECT_FALSE(tombstone.image);
    EXPECT_EQ(tombstone.generation, 2);
    const ViewerCloudProject cleared = machine.project();
    ASSERT_TRUE(cleared.cardImageSelection);
    EXPECT_FALSE(cleared.cardImageSelection->image);
    EXPECT_EQ(await(cardImages.clearProjectCardImage(cleared)).generation, 2)
        << "a tombstone stays";

    // Another device published a revision meanwhile: the head moved.
    seedRevision(machine.server, machine.userId, QStringLiteral("hisa"), QStringLiteral("Hiša"),
        'b', "2026-03-02T10:00:00Z");
    try {
        await(cardImages.selectProjectCardImage(u"c-1"_qs, cover, cleared));
        ADD_FAILURE() << "a choice from an old revision was accepted";
    } catch (const ViewerCloudProjectCardImageConflictException &conflict) {
        EXPECT_TRUE(conflict.headChanged());
    }
    EXPECT_EQ(
        await(cardImages.selectProjectCardImage(u"c-1"_qs, cover, machine.project())).generation,
        3);
}

} // namespace
} // namespace korvane::cloud_pictures_end_to_end_test
