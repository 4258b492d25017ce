// Segmented revisions against the real gateway: the server-side writer cuts packages along
// their ZIP entries and publishes them, the revision download rebuilds them from segments,
// and a later revision with one photo changed fetches only the segments that are new.
#include "cloud/korvane_sync_catalog.h"
#include "segments/gateway_segment_store.h"
#include "support/package_fixture.h"
#include "transfer/korvane_segment_plan.h"
#include "transfer/korvane_segmented_revision.h"
#include "transfer_machine.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

namespace korvane::segmented_revision_end_to_end_test {
namespace {

using namespace korvane::testing;

// Writes packages of one project as segmented revisions through the gateway, as the machine's user.
struct SegmentedProjectWriter
{
    TransferMachine &machine;
    QTemporaryDir folder;
    server::GatewaySegmentStore store{ server::GatewayEndpoint{ machine.server.url(),
                                           machine.server.publishableKey(),
                                           machine.server.sslConfiguration() },
        machine.bearer };
    std::optional<QString> head;

    server::WrittenSegmentedRevision publish(const PackageFixture &package)
    {
        server::SegmentedRevisionRequest request;
        request.packageFile = package.writeTo(folder.filePath(QStringLiteral("project.korvane")));
        request.ownerId = machine.userId;
        request.projectId = QStringLiteral("hisa");
        request.projectName = QStringLiteral("Hiša");
        request.projectUpdatedAt =
            QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
        request.expectedRevisionKey = head;
        request.writerDeviceId = QStringLiteral("viewer-3f0c2b9e-8d1a-4c57-9e2b-5a7d6c4e1f08");
        server::WrittenSegmentedRevision written = server::writeSegmentedRevision(request, store);
        head = QString::fromStdString(written.manifest["sha256"].get<std::string>());
        return written;
    }
};

ViewerCloudBackup revisionOf(
    const server::WrittenSegmentedRevision &written, const QString &ownerId)
{
    return ViewerCloudBackup::fromJson(Json::parse(written.revisionRow.dump()), ownerId);
}

QSet<QString> segmentDigests(const server::WrittenSegmentedRevision &written)
{
    QSet<QString> digests;
    for (const auto &segment : written.manifest["segments"]) {
        digests.insert(QString::fromStdString(segment["sha256"].get<std::string>()));
    }
    return digests;
}

QByteArray packageFileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The catalog as the server answers it, decoded: changed when `known` is none, else unchanged.
KorvaneSyncCatalog catalogOf(SegmentedProjectWriter &writer, std::optional<qint64> known)
{
    const nlohmann::ordered_json reply =
        writer.store.call(QStringLiteral("korvane_sync_catalog_v1"),
            { { "p_known_generation",
                known ? nlohmann::ordered_json(*known) : nlohmann::ordered_json(nullptr) } });
    if (known) {
        EXPECT_FALSE(reply.contains("backups") || reply.contains("archives")) << reply.dump();
    }
    return KorvaneSyncCatalog::decode(Json::parse(reply.dump()), writer.machine.userId);
}

TEST(SegmentedRevisionEndToEnd, ARevisionDownloadsThroughItsSegmentsAndTheNextFetchesOnlyItsNewOnes)
{
    TransferMachine machine;
    useSegmentTransfer(machine.downloads);
    SegmentedProjectWriter writer{ machine };
    PackageFixture package = PackageFixture::sample(3, 48 * 1024);
    const server::WrittenSegmentedRevision first = writer.publish(package);

    // The manifest is one the client accepts, with a body segment for each photo.
    const ViewerCloudBackup revision = revisionOf(first, machine.userId);
    EXPECT_TRUE(revision.storagePath.endsWith(revision.sha256 + QStringLiteral("/manifest.json")));
    const KorvaneSegmentPlan plan = KorvaneSegmentPlan::decode(Json::parse(first.manifest.dump()),
        { revision.byteLength, revision.storagePath, machine.userId, revision.projectId,
            revision.sha256 });
    EXPECT_EQ(std::count_if(plan.segments().begin(), plan.segments().end(),
                  [](const KorvaneCloudSegment &segment) { return segment.kind == u"photoBody"; }),
        3);
    EXPECT_EQ(first.storedSegments, segmentDigests(first).size());
    EXPECT_EQ(first.keptSegments, 0);

    // The server's catalog lists the segmented revision, and then answers unchanged.
    const KorvaneSyncCatalog changed = catalogOf(writer, std::nullopt);
    ASSERT_EQ(changed.backups.size(), 1);
    EXPECT_EQ(changed.backups[0]["storage_path"], revision.storagePath.toStdString());
    EXPECT_TRUE(catalogOf(writer, changed.generation).unchanged);

    const QString firstFile = awaitLong(machine.downloads.downloadBackup(revision));
    EXPECT_EQ(packageFileBytes(firstFile), QByteArray::fromStdString(package.build()));
    EXPECT_EQ(machine.objectReads(QStringLiteral(".bin")), segmentDigests(first).size());
    EXPECT_EQ(machine.objectReads(QStringLiteral("manifest.json")), 1);
    const int firstReads = machine.objectReads(QStringLiteral(".bin"));

    // One photo changes: only it and the ZIP records and manifest that describe it are new.
    package.captures[2].photo = PackageFixture::photoBytes(91, 48 * 1024);
    const server::WrittenSegmentedRevision second = writer.publish(package);
    const QSet<QString> added = segmentDigests(second) - segmentDigests(first);
    EXPECT_EQ(second.storedSegments, added.size());
    EXPECT_LE(added.size(), 6);
    EXPECT_GE(second.keptSegments, 4);

    const QString secondFile =
        awaitLong(machine.downloads.downloadBackup(revisionOf(second, machine.userId)));
    EXPECT_EQ(packageFileBytes(secondFile), QByteArray::fromStdString(package.build()));
    EXPECT_EQ(machine.objectReads(QStringLiteral(".bin")) - firstReads, added.size());
    for (const QString &digest : segmentDigests(first) & segmentDigests(second)) {
        EXPECT_EQ(machine.objectReads(u'/' + digest + QStringLiteral(".bin")), 1)
            << digest.toStdString();
    }

    // A writer that started from the first revision finds the head moved and publishes nothing.
    writer.head = QString::fromStdString(first.manifest["sha256"].get<std::string>());
    package.captures[1].photo = PackageFixture::photoBytes(92, 48 * 1024);
    try {
        writer.publish(package);
        ADD_FAILURE() << "published over a moved head";
    } catch (const std::runtime_error &failure) {
        EXPECT_NE(
            std::string(failure.what()).find("korvane_cloud_head_conflict:"), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(catalogOf(writer, std::nullopt).backups[0]["revision_key"],
        second.manifest["sha256"].get<std::string>());
}

} // namespace
} // namespace korvane::segmented_revision_end_to_end_test
