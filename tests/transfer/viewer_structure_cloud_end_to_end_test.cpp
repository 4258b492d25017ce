// A structure edit of the owner's cloud project through the real gateway: the edit written
// from the open package becomes the project's new head, and an edit of a package whose
// revision is no longer the head is refused.
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "floorplans/structure/viewer_project_structure_editor.h"
#include "model/korvane_viewer_package_reader.h"
#include "model/viewer_edited_package_service.h"
#include "structure_cloud_fakes.h"
#include "support/package_fixture.h"
#include "transfer/structure/viewer_structure_cloud_window.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"
#include "transfer_machine.h"
#include "workspace/structure/structure_draft_publisher.h"

#include "../workspace/structure/structure_fakes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_structure_cloud_end_to_end_test {
namespace {

using namespace korvane::testing;

// The page's library kept as the refresh cycle would: each refresh loads it from the service.
class LoadingLibraryView : public ViewerCloudLibraryView
{
public:
    explicit LoadingLibraryView(ViewerCloudService &service)
        : m_service(service)
    {
    }

    std::optional<ViewerCloudProject> project(const QString &projectId) const override
    {
        for (const ViewerCloudProject &project : m_library.projects) {
            if (project.projectId == projectId) {
                return project;
            }
        }
        return std::nullopt;
    }
    bool isLive() const override { return !m_library.fromCache && !m_library.loadIssue; }
    ViewerCloudLibrary listing() const override { return m_library; }
    QFuture<void> refresh() override
    {
        m_library = awaitLong(m_service.library().loadLibrary());
        return QtFuture::makeReadyFuture();
    }

private:
    ViewerCloudService &m_service;
    ViewerCloudLibrary m_library;
};

struct StructureEditMachine : TransferMachine
{
    ViewerCloudTransfers &transfers =
        useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>());
    QTemporaryDir files;
    std::shared_ptr<FakeStructureCloudTab::State> tab =
        std::make_shared<FakeStructureCloudTab::State>();
    ViewerStructureCloud cloud{ viewerStructureCloudServiceOf(*service),
        std::make_unique<FakeStructureCloudTab>(tab),
        std::make_unique<LoadingLibraryView>(*service) };
    FakeStructurePage page;
    StructureDraftPublisher publisher{ page, cloud };
    ViewerProjectPackage opened;

    // Publishes a two-photo package as the project's first revision and opens it in the tab.
    void openFirstRevision()
    {
        const QString file =
            PackageFixture::sample(2).writeTo(files.filePath(QStringLiteral("first.korvane")));
        opened = awaitLong(KorvaneViewerPackageReader().open(file));
        awaitLong(transfers.publish().publishVerifiedPackage(QFileInfo(file).size(), std::nullopt,
            ViewerCloudRevisionPublish::projectCreateKind(), *service->account(), file,
            opened.project.id, opened.project.name, opened.project.updatedAt, opened.sha256));
        page.account = userId;
        page.openPackage(opened);
        *tab = {
            .projectId = opened.project.id, .ownerId = userId, .packageSha256 = opened.sha256
        };
        await(cloud.refreshCloudProjects());
    }

    QString head() const
    {
        const SqlRows rows = server.sql("SELECT revision_key FROM public.korvane_project_heads");
        return rows.size() == 1 ? QString::fromStdString(*rows[0][0]) : QString();
    }
};

TEST(StructureCloudEndToEnd, AFolderCreatedInTheOpenProjectBecomesItsHeadAndAStaleEditIsRefused)
{
    StructureEditMachine machine;
    machine.openFirstRevision();
    ASSERT_TRUE(machine.cloud.canMoveGridCaptures());
    ASSERT_EQ(machine.head(), machine.opened.sha256);

    const ViewerProjectStructureDraft draft = ViewerProjectStructureEditor().createFolder(
        machine.opened, QStringLiteral("Podstrešje"), std::nullopt);
    awaitLong(machine.publisher.publish(
        draft, QStringLiteral("Objavljam…"), QStringLiteral("Mapa je ustvarjena.")));
    EXPECT_EQ(machine.page.status, u"Mapa je ustvarjena.");
    EXPECT_FALSE(machine.page.error);
    const QString edited = machine.head();
    EXPECT_NE(edited, machine.opened.sha256);
    // The refresh after the publish brought the new head.
    EXPECT_EQ(machine.cloud.openCloudProjectRecord()->latestBackup.sha256, edited);

    // The published revision holds the new folder.
    const QString cached =
        QDir(machine.accountFolder()).filePath(edited + QStringLiteral(".korvane"));
    const ViewerProjectPackage published = awaitLong(KorvaneViewerPackageReader().open(cached));
    EXPECT_TRUE(std::any_of(published.folders.begin(), published.folders.end(),
        [](const KorvaneFolder &folder) { return folder.name == u"Podstrešje"; }));
    awaitLong(published.dispose());

    // An edit of the first revision (a tab that stayed on it) is refused: its head moved.
    machine.tab->packageSha256 = machine.opened.sha256;
    ViewerRevisionOverrides overrides;
    overrides.folders = ViewerProjectStructureEditor()
                            .createFolder(machine.opened, QStringLiteral("Klet"), std::nullopt)
                            .folders;
    const ViewerCloudRevisionArtifact stale =
        awaitLong(ViewerEditedPackageService().create(machine.opened, {}, QString(), overrides));
    EXPECT_THROW(awaitLong(machine.cloud.publishPackage(stale, machine.opened.project.id)),
        ViewerCloudHeadConflictException);
    EXPECT_EQ(machine.head(), edited);
    awaitLong(stale.dispose());
    awaitLong(machine.opened.dispose());
}

} // namespace
} // namespace korvane::viewer_structure_cloud_end_to_end_test
