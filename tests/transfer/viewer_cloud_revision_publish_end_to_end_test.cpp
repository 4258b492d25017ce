// Publishing revisions against the real gateway: the identity check before any upload, one
// object or parts by size, the head's compare-and-set, owned paths, the cache copy and the
// generated preview, which never fails a publish.
#include "base/failure.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer_machine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_revision_publish_end_to_end_test {
namespace {

using namespace korvane::testing;

// Draws a fixed picture, or throws when told to.
class FixedPreviewRenderer : public ViewerCloudPreviewRenderer
{
public:
    // Tests set this through the machine's `renderer`, the same object that the publisher holds.
    bool throws = false;
    QFuture<std::optional<ViewerCloudGeneratedPreview>> renderPackage(
        const QString &, const QString &) override
    {
        // The exception leaves the call itself rather than travelling in the returned future, so
        // the publisher has to cope with a renderer that never gives it a future.
        if (throws) {
            throw std::runtime_error("the renderer broke");
        }
        // The 3 has to come back as captureCount in the stored description.
        return QtFuture::makeReadyFuture(
            std::optional(ViewerCloudGeneratedPreview{ QByteArray("\xFF\xD8jpeg\xFF\xD9"), 3 }));
    }
};

// Adds a publisher to the transfer machine. Member order matters: `publish` is built from the
// base's `downloads` and from `renderer`, so both must exist before it. The writer id it is given
// is the one the head row must show.
struct PublishMachine : TransferMachine
{
    std::shared_ptr<FixedPreviewRenderer> renderer = std::make_shared<FixedPreviewRenderer>();
    ViewerCloudRevisionPublish publish{ downloads, renderer,
        [] { return QtFuture::makeReadyFuture(QStringLiteral("viewer-windows")); } };
    QTemporaryDir files;

    // Writing the same name again replaces the earlier file, so packages that must exist side by
    // side need different names. The QFile closes on return, which flushes the bytes before a
    // publish reads them.
    QString packageFile(
        const QByteArray &bytes, const QString &name = QStringLiteral("revision.korvane"))
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Dereferences the service's account, so the machine has to be signed in.
    ViewerCloudAccount account() const { return *service->account(); }

    // Publishes the first revision of a project: no previous head is given, and the length and
    // hash are taken from the same bytes as the file.
    ViewerCloudBackup create(
        const QByteArray &bytes, const QString &projectId = QStringLiteral("hisa"))
    {
        return awaitLong(publish.publishVerifiedPackage(bytes.size(), std::nullopt,
            ViewerCloudRevisionPublish::projectCreateKind(), account(), packageFile(bytes),
            projectId, QStringLiteral("Hiša"), Instant{ 1765800000000000, true },
            sha256Hex(bytes)));
    }

    // Builds a project whose latest and only revision is `head`, the state from which
    // publishPackage moves the head on.
    static ViewerCloudProject projectAt(const ViewerCloudBackup &head)
    {
        return ViewerCloudProject{ head.projectId, head.projectName, head, { head }, std::nullopt };
    }
};

QByteArray bytesOf(qint64 size, char seed)
{
    QByteArray bytes(size, seed);
    // Changes one byte in 997, so even a package of 40 MiB needs only about 42,000 writes. Byte
    // 997 becomes 997 - 768 = 229; the bytes between keep the seed, which sets packages of
    // different seeds apart.
    for (qint64 index = 0; index < size; index += 997) {
        bytes[index] = char(index);
    }
    return bytes;
}

TEST(RevisionPublishEndToEnd, APublishedRevisionIsCachedWithItsGeneratedPreview)
{
    PublishMachine machine;
    const QByteArray bytes = bytesOf(3000, 'a');
    const ViewerCloudBackup row = machine.create(bytes);
    EXPECT_EQ(row.sha256, sha256Hex(bytes));
    EXPECT_EQ(row.storagePath,
        machine.userId + QStringLiteral("/hisa/") + row.sha256 + QStringLiteral(".korvane"));
    const QDir account(machine.accountFolder());
    // Checks length and hash of the cached copy, not just that a file of that name exists.
    EXPECT_TRUE(ViewerCloudRevisionDownload::isVerifiedPathNow(
        account.filePath(row.sha256 + QStringLiteral(".korvane")), row.byteLength, row.sha256));
    EXPECT_TRUE(QFile::exists(account.filePath(
        QStringLiteral("previews-v1/generated/") + row.sha256 + QStringLiteral(".jpg"))));
    QFile json(account.filePath(
        QStringLiteral("previews-v1/generated/") + row.sha256 + QStringLiteral(".json")));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const Json description = parseJson(json.readAll());
    EXPECT_EQ(description["captureCount"], 3);
    EXPECT_EQ(description["width"], 720);

    // The next edit moves the head; its key is what the server keeps.
    const QByteArray edited = bytesOf(3001, 'b');
    // Starts from the row just created, so the head it expects is the current one. The file has
    // its own name and leaves the first package in place.
    const ViewerCloudBackup next = await(
        machine.publish.publishPackage(machine.packageFile(edited, QStringLiteral("e.korvane")),
            edited.size(), sha256Hex(edited), Instant{ 1765800000000000, true },
            PublishMachine::projectAt(row), ViewerCloudRevisionPublish::photoImportKind()));
    const SqlRows head = machine.server.sql(
        "SELECT revision_key, generation, writer_device_id FROM public.korvane_project_heads");
    // Stops the test before head[0] is read if there is no row; two publishes to one project must
    // share a single head.
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(QString::fromStdString(*head[0][0]), next.sha256);
    // Creating the project and the edit after it make two generations.
    EXPECT_EQ(*head[0][1], "2");
    EXPECT_EQ(*head[0][2], "viewer-windows");
}

TEST(RevisionPublishEndToEnd, TheSecondWriterFromOneHeadGetsTheConflict)
{
    PublishMachine machine;
    const ViewerCloudBackup head = machine.create(bytesOf(2000, 'c'));
    // Both writers start from the same `head`, and the seed doubles as the file name, so neither
    // overwrites the other's package.
    const auto publishFrom = [&](char seed) {
        const QByteArray bytes = bytesOf(2100, seed);
        return machine.publish.publishPackage(
            machine.packageFile(bytes, QString(QLatin1Char(seed))), bytes.size(), sha256Hex(bytes),
            Instant{ 1765800000000000, true }, PublishMachine::projectAt(head),
            ViewerCloudRevisionPublish::photoImportKind());
    };
    // Awaited to the end, so the head has certainly moved when the second writer still names the
    // old one.
    await(publishFrom('d'));
    EXPECT_THROW(await(publishFrom('e')), ViewerCloudHeadConflictException);
    // A first revision of a project that has one already conflicts as well.
    EXPECT_THROW(machine.create(bytesOf(2200, 'f')), ViewerCloudHeadConflictException);
}

TEST(RevisionPublishEndToEnd, SizesChooseOneObjectOrParts)
{
    PublishMachine machine;
    // 41943040 is 40 * 1024 * 1024, the largest size here that stays one object; one byte more is
    // stored in parts. Separate project ids keep the second create from conflicting with the
    // first.
    const ViewerCloudBackup single =
        machine.create(bytesOf(41943040, 'g'), QStringLiteral("velik"));
    EXPECT_TRUE(single.storagePath.endsWith(QStringLiteral(".korvane")));
    const ViewerCloudBackup parted =
        machine.create(bytesOf(41943041, 'h'), QStringLiteral("vecji"));
    EXPECT_TRUE(parted.storagePath.endsWith(QStringLiteral("/manifest.json")));
    // One write for the single object leaves three for the other package: two parts and the
    // manifest.
    EXPECT_EQ(machine.objectWrites(), 4);
}

TEST(RevisionPublishEndToEnd, RefusalsBeforeAnyUpload)
{
    PublishMachine machine;
    const QByteArray bytes = bytesOf(1500, 'i');
    const QString file = machine.packageFile(bytes);
    // Varies the recorded length, the project id and the kind, while file and hash stay correct,
    // so a refusal comes from the argument a case changes.
    const auto publishAs = [&](qint64 recordedLength, const QString &projectId,
                               const QString &kind) {
        return machine.publish.publishVerifiedPackage(recordedLength, std::nullopt, kind,
            machine.account(), file, projectId, QStringLiteral("Hiša"),
            Instant{ 1765800000000000, true }, sha256Hex(bytes));
    };
    struct Refusal
    {
        const char *name;
        std::function<QFuture<ViewerCloudBackup>()> publish;
        const char *message;
    };
    const Refusal refusals[] = {
        { "a file one byte longer than recorded",
            [&] {
                // Records 1499 for a file of 1500 bytes, although the hash is that of the whole
                // file.
                return publishAs(bytes.size() - 1, QStringLiteral("hisa"),
                    ViewerCloudRevisionPublish::projectCreateKind());
            },
            "Nova Cloud revizija nima veljavne identitete." },
        { "a dot segment in the path",
            [&] {
                // The project id becomes a segment of the storage path, where ".." would point out
                // of the account's folder.
                return publishAs(bytes.size(), QStringLiteral(".."),
                    ViewerCloudRevisionPublish::projectCreateKind());
            },
            "Cloud pot ne pripada prijavljenemu računu." },
        { "an unknown mutation kind",
            [&] {
                return machine.publish.publishPackage(file, bytes.size(), sha256Hex(bytes),
                    Instant{}, PublishMachine::projectAt(machine.revisionOf(bytes)),
                    QStringLiteral("viewer_other"));
            },
            "Neveljavna vrsta Viewer spremembe." },
        { "a latest revision of another project",
            [&] {
                // The head keeps its own project id while the project around it is renamed to
                // "druga", so the two disagree.
                ViewerCloudProject project = PublishMachine::projectAt(machine.revisionOf(bytes));
                project.projectId = QStringLiteral("druga");
                return machine.publish.publishPackage(file, bytes.size(), sha256Hex(bytes),
                    Instant{}, project, ViewerCloudRevisionPublish::photoImportKind());
            },
            "Nova Cloud revizija nima veljavne identitete." },
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        try {
            // The call stands inside the try as well, so a refusal counts whether it is thrown at
            // once or arrives through the future.
            await(refusal.publish());
            ADD_FAILURE() << "published";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.message(), QString::fromUtf8(refusal.message));
        }
    }
    // The machine is shared by the four cases, so one count covers them all.
    EXPECT_EQ(machine.objectWrites(), 0);
    // The path is well formed apart from its first segment, a new id that is not the signed-in
    // user's.
    EXPECT_THROW(
        SupabaseViewerCloudTransport::requireOwnedStoragePath(
            QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("/hisa/x.korvane"),
            machine.userId),
        FormatException);
}

TEST(RevisionPublishEndToEnd, AThrowingPreviewRendererStillPublishesAndWritesNoPreview)
{
    PublishMachine machine;
    // Set before the publish, since the renderer is asked while the revision is being published.
    machine.renderer->throws = true;
    const ViewerCloudBackup row = machine.create(bytesOf(1200, 'j'));
    EXPECT_EQ(row.byteLength, 1200);
    // Not even the preview folder may be made when there is no picture to put in it.
    EXPECT_FALSE(QDir(machine.accountFolder()).exists(QStringLiteral("previews-v1")));
}

} // namespace
} // namespace korvane::viewer_cloud_revision_publish_end_to_end_test
