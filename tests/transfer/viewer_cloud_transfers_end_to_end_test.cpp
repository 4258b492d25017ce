// The cloud service with the package transfer the program gives it, against the real gateway:
// downloads through the service reach every caller, and a publish writes as this
// installation.
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud/viewer_installation_identity.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"
#include "transfer_machine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_transfers_end_to_end_test {
namespace {

using namespace korvane::testing;

// Attaches the package transfer to the cloud service and uses it through that service, as the
// program does. One test publishes a first revision and follows the writer id from the service to
// its file and to the head row; the other starts two downloads of one revision and counts answers
// and reads. The base class has to be built first, because `transfers` is made from its `service`,
// and both tests share the server and cache folder that the machine provides.
struct ServiceTransfersMachine : TransferMachine
{
    ViewerCloudTransfers &transfers =
        useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>());
    QTemporaryDir files;

    // Uses one fixed name, so a second call replaces the first package.
    QString packageFile(const QByteArray &bytes)
    {
        const QString path = files.filePath(QStringLiteral("revision.korvane"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
};

TEST(CloudServiceTransfersEndToEnd, APublishWritesAsThisInstallation)
{
    ServiceTransfersMachine machine;
    // Looking the transfers up from the service has to give the very object that was attached, not
    // an equal one.
    ASSERT_EQ(viewerCloudTransfersOf(*machine.service), &machine.transfers);
    const QByteArray bytes(2500, 'w');
    const ViewerCloudBackup row = awaitLong(machine.transfers.publish().publishVerifiedPackage(
        bytes.size(), std::nullopt, ViewerCloudRevisionPublish::projectCreateKind(),
        *machine.service->account(), machine.packageFile(bytes), QStringLiteral("hisa"),
        QStringLiteral("Hiša"), Instant{ 1765800000000000, true }, sha256Hex(bytes)));
    EXPECT_EQ(row.sha256, sha256Hex(bytes));
    // Asked after the publish, so the id has to be the one already used for writing and not a
    // newly made one.
    const QString installationId = await(machine.service->installationClientId());
    EXPECT_TRUE(ViewerInstallationIdentity::valid(installationId));
    QFile idFile(
        QDir(machine.cacheRoot()).filePath(QStringLiteral("installation/installation-v1.txt")));
    ASSERT_TRUE(idFile.open(QIODevice::ReadOnly));
    // The comparison covers the whole file, so even a trailing line break beside the id would fail
    // it.
    EXPECT_EQ(QString::fromUtf8(idFile.readAll()), installationId);
    const SqlRows head =
        machine.server.sql("SELECT writer_device_id FROM public.korvane_project_heads");
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(QString::fromStdString(*head[0][0]), installationId);
}

TEST(CloudServiceTransfersEndToEnd, TwoCallersOfOneDownloadAreBothAnswered)
{
    ServiceTransfersMachine machine;
    const QByteArray bytes(4000, 'd');
    const ViewerCloudBackup revision = machine.revisionOf(bytes);
    machine.storeObject(revision.storagePath, bytes);
    ViewerCloudRevisionDownloads &downloads = *machine.service->revisionDownloads();
    QStringList answers;
    // Appends on each run, so the list shows how often the callers were answered and not just that
    // they were.
    const auto answer = [&answers](const QString &file) { answers.append(file); };
    // The service is the context of both continuations, so they run in its thread and need it
    // alive. Both are attached before anything is awaited, which makes the downloads overlap.
    QFuture<void> first = downloads.downloadBackup(revision).then(machine.service.get(), answer);
    QFuture<void> second = downloads.downloadBackup(revision).then(machine.service.get(), answer);
    awaitLong(first);
    awaitLong(second);
    const QString cached =
        QDir(machine.accountFolder()).filePath(revision.sha256 + QStringLiteral(".korvane"));
    // Two equal entries mean that each caller was answered once; a lost answer or a repeated one
    // changes the length.
    EXPECT_EQ(answers, QStringList({ cached, cached }));
    EXPECT_EQ(machine.objectReads(QStringLiteral(".korvane")), 1);
    // The download left the table once it ended: a later call finds the verified file.
    EXPECT_EQ(awaitLong(downloads.downloadBackup(revision)), cached);
    EXPECT_EQ(machine.objectReads(QStringLiteral(".korvane")), 1);
}

} // namespace
} // namespace korvane::viewer_cloud_transfers_end_to_end_test
