// A new project's first package published through the real gateway: the identity check
// before anything is sent, the first revision, and a second create of the same project.
#include "base/failure.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "transfer/viewer_cloud_project_create.h"
#include "transfer/viewer_cloud_project_package.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer_machine.h"

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_project_create_end_to_end_test {
namespace {

using namespace korvane::testing;

// Adds a publisher to the transfer machine. It is built from `downloads`, which belongs to the
// base and is therefore constructed first; the platform name comes from a future that is already
// finished.
struct CreateMachine : TransferMachine
{
    ViewerCloudRevisionPublish publish{ downloads, std::make_shared<NoPreviewRenderer>(),
        [] { return QtFuture::makeReadyFuture(QStringLiteral("viewer-windows")); } };

    // Id and name are passed apart from the artifact, so a test can claim an identity that differs
    // from the one in the package file.
    QFuture<ViewerCloudBackup> create(const ViewerCloudInitialProjectArtifact &artifact,
        const QString &projectId, const QString &name)
    {
        return createViewerCloudProjectPackage(downloads, publish, artifact.byteLength,
            artifact.file, projectId, name, artifact.createdAt, artifact.sha256);
    }
};

TEST(ProjectCreateEndToEnd, TheFirstRevisionOfANewProjectAndNoSecond)
{
    CreateMachine machine;
    const ViewerCloudInitialProjectArtifact artifact = ViewerCloudProjectPackageService().create(
        QStringLiteral("Hiša Novak"), { QStringLiteral("Kuhinja") });

    const int writesBefore = machine.objectWrites();
    // Each row breaks one part of the identity: an id of 101 characters, ids that would act as
    // path segments, a blank name and a name of 81 characters.
    const QList<std::pair<QString, QString>> refused = {
        { QString(101, u'p'), QStringLiteral("Hiša") },
        { QStringLiteral(".."), QStringLiteral("Hiša") },
        { QStringLiteral("a/b"), QStringLiteral("Hiša") },
        { artifact.project.id, QStringLiteral("   ") },
        { artifact.project.id, QString(81, u'n') },
    };
    for (const auto &[projectId, name] : refused) {
        SCOPED_TRACE(projectId.toStdString());
        try {
            awaitLong(machine.create(artifact, projectId, name));
            ADD_FAILURE() << "published";
        } catch (const FormatException &error) {
            EXPECT_EQ(
                error.message(), QStringLiteral("Novi Cloud projekt nima veljavne identitete."));
        }
    }
    // An unchanged count after all the refusals shows that the identity is checked before an
    // object is stored.
    EXPECT_EQ(machine.objectWrites(), writesBefore);

    const ViewerCloudBackup head =
        awaitLong(machine.create(artifact, artifact.project.id, artifact.project.name));
    EXPECT_EQ(head.projectId, artifact.project.id);
    EXPECT_EQ(head.projectName, QStringLiteral("Hiša Novak"));
    EXPECT_EQ(head.sha256, artifact.sha256);
    EXPECT_EQ(head.byteLength, artifact.byteLength);

    // The same id and the same bytes are still refused: the first create left a head, and creating
    // a project requires that none exists.
    EXPECT_THROW(awaitLong(machine.create(artifact, artifact.project.id, artifact.project.name)),
        ViewerCloudHeadConflictException);
    // Comes last because both creates read the artifact's file.
    artifact.dispose();
}

} // namespace
} // namespace korvane::viewer_cloud_project_create_end_to_end_test
