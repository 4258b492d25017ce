// Project covers against the real gateway: a cover chosen on one machine reaches a second one
// at its refresh; the open latest revision gives the candidates without a download; a reset
// without a selection sends nothing; a stale selection is refused and nothing changes here;
// only archived photos end before the picker; and an archived cover gives way to the preview.
#include "base/background_work.h"
#include "cloud/library/viewer_cloud_library_actions.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/previews/viewer_cloud_projected_preview.h"
#include "cloud/viewer_cloud_configuration.h"
#include "home/cloud_cover_controller.h"
#include "home/page_home.h"
#include "library/viewer_project_cover_store.h"
#include "model/korvane_viewer_package_reader.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "support/event_waits.h"
#include "support/package_fixture.h"
#include "sync/cloud_library_state.h"
#include "transfer/transfer_machine.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane::cloud_covers_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

const QString kProject = u"hisa"_s;

std::string photoOf(const QColor &colour)
{
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}

// A package of the house with three real photos, "capture-0" to "capture-2".
QByteArray housePackage()
{
    PackageFixture fixture = PackageFixture::sample(3);
    fixture.project.id = kProject;
    fixture.project.name = u"Hiša"_s;
    for (KorvaneFolder &folder : fixture.folders) {
        folder.projectId = kProject;
    }
    for (KorvaneSpace &space : fixture.spaces) {
        space.projectId = kProject;
    }
    const QColor colours[] = { QColor(180, 60, 40), QColor(40, 120, 190), QColor(60, 160, 80) };
    for (size_t i = 0; i < fixture.captures.size(); ++i) {
        fixture.captures[i].capture.projectId = kProject;
        fixture.captures[i].photo = photoOf(colours[i]);
    }
    return QByteArray::fromStdString(fixture.build());
}

// The published revision of `bytes` with its head, and its package where the row says.
void publishProject(TransferMachine &machine, const QByteArray &bytes)
{
    const ViewerCloudBackup revision = machine.revisionOf(bytes, kProject);
    const std::string user = machine.userId.toStdString();
    const SqlRows rows = machine.server.sql(
        "INSERT INTO public.korvane_project_backups (user_id, project_id, project_name,"
        " storage_path, revision_key, byte_length, sha256, project_updated_at, created_at)"
        " VALUES ($1::uuid, $2::text, 'Hiša', $3::text, $4::text, $5::bigint, $4::text, now(),"
        " now()) RETURNING id::text",
        { user, kProject.toStdString(), revision.storagePath.toStdString(),
            revision.sha256.toStdString(), std::to_string(bytes.size()) });
    machine.server.sql(
        "INSERT INTO public.korvane_project_heads (user_id, project_id, backup_id, revision_key,"
        " generation) VALUES ($1::uuid, $2::text, $3::uuid, $4::text, 1)",
        { user, kProject.toStdString(), *rows.at(0).at(0), revision.sha256.toStdString() });
    machine.storeObject(revision.storagePath, bytes);
}

// The picker's answer, and what it was offered.
struct Picker
{
    int shown = 0;
    QStringList offered;
    std::optional<ProjectCoverChoice> answer;
};

// The rendered preview of the project as the cloud makes it: the photos it counts.
struct ProjectedPreviews : CloudCoverPreviews
{
    QHash<QString, QSet<QString>> counted;
    std::optional<QSet<QString>> previewCaptureIds(const ViewerCloudProject &project) const override
    {
        const auto found = counted.constFind(project.projectId);
        return found == counted.constEnd() ? std::nullopt : std::optional(*found);
    }
};

// One device of the owner: its cloud service, its page with its cover store and its covers.
struct Device
{
    Device(ViewerCloudService &cloud, const QString &folder)
        : service(cloud)
    {
        useViewerCloudTransfers(service);
        PageServices services;
        services.home = pageHomeFactory();
        services.projectCoverStore = [folder] {
            return std::make_unique<ViewerProjectCoverStore>(folder);
        };
        ViewerPageInputs inputs;
        inputs.cloudService = &service;
        page = std::make_unique<KorvaneViewerPage>(inputs, services);
        page->setAccount(*service.account());
        CloudCoverController::Sources sources;
        sources.cloud = pageCloudCoverCloud(*page);
        sources.previews = previews;
        sources.library = [this] { return &library; };
        sources.picker = [this](QWidget *, const QString &, const QList<ViewerCapture> &offered,
                             const std::optional<QString> &) {
            ++picker.shown;
            picker.offered.clear();
            for (const ViewerCapture &capture : offered) {
                picker.offered.append(capture.capture.id);
            }
            return QtFuture::makeReadyFuture(picker.answer);
        };
        covers = new CloudCoverController(*page, std::move(sources));
    }

    ~Device()
    {
        page.reset();
        korvane::backgroundPool()->waitForDone();
        QApplication::processEvents();
    }

    // A refresh: the library installed, then the stored covers loaded and synchronised.
    ViewerCloudProject refresh()
    {
        const ViewerCloudLibrary loaded = await(service.library().loadLibrary());
        library.update(
            [&](CloudLibraryFields &fields) { CloudLibraryState::install(fields, loaded); });
        const QString accountId = service.account()->id;
        EXPECT_TRUE(waitFor(covers->loadStoredProjectCovers(loaded.projects, accountId)));
        return project();
    }
    ViewerCloudProject project() const { return library.project(kProject).value(); }
    void choose(const ViewerCloudProject &project, std::optional<ProjectCoverChoice> answer)
    {
        picker.answer = std::move(answer);
        EXPECT_TRUE(waitFor(covers->chooseCloudProjectCover(project)));
    }
    QString status() const { return page->status().text(); }

    ViewerCloudService &service;
    GenerationTicket ticket;
    CloudLibraryState library{ ticket };
    std::shared_ptr<ProjectedPreviews> previews = std::make_shared<ProjectedPreviews>();
    Picker picker;
    std::unique_ptr<KorvaneViewerPage> page;
    CloudCoverController *covers = nullptr;
};

TEST(CloudCoversEndToEnd, ACoverIsChosenSharedResetRefusedWhenStaleAndGivesWayToArchives)
{
    TransferMachine machine;
    const QByteArray package = housePackage();
    publishProject(machine, package);
    QTemporaryDir folders;
    Device first(*machine.service, folders.filePath(u"first"_s));

    // A reset without a selection sends nothing.
    ViewerCloudProject house = first.refresh();
    const int writesBefore = machine.objectWrites();
    first.choose(house, ProjectCoverChoice{ std::nullopt, true });
    EXPECT_EQ(first.status(), u"Projektna kartica ponovno uporablja prvo fotografijo projekta."_s);
    EXPECT_FALSE(first.refresh().cardImageSelection) << "no tombstone was written";
    EXPECT_EQ(
        first.picker.offered, (QStringList{ u"capture-0"_s, u"capture-1"_s, u"capture-2"_s }));

    // A capture chosen here is selected in the cloud, stored and shown.
    first.choose(first.project(), ProjectCoverChoice{ u"capture-1"_s, false });
    ASSERT_EQ(first.status(), u"Projektna slika za »Hiša« je sinhronizirana."_s);
    EXPECT_GT(machine.objectWrites(), writesBefore) << "the JPEG was uploaded";
    house = first.refresh();
    ASSERT_TRUE(house.cardImageSelection && house.cardImageSelection->image);
    EXPECT_EQ(house.cardImageSelection->image->captureId, u"capture-1"_s);
    const std::optional<ViewerProjectCover> chosen = first.covers->cloudCardCover(house);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->captureId, u"capture-1"_s);

    // A second device of the owner shows it after its refresh.
    ClientMachine &server = machine;
    ViewerCloudEnvironment elsewhere = server.environment();
    QTemporaryDir secondHome;
    elsewhere.paths = AppPaths(PathPolicy::portable(), secondHome.path());
    elsewhere.cacheRoot = secondHome.filePath(u"cache"_s);
    std::unique_ptr<ViewerCloudService> secondService =
        ViewerCloudConfiguration::initializeIfConfigured(server.settings(), elsewhere);
    await(secondService->signIn(kEmail, kPassword));
    {
        Device second(*secondService, folders.filePath(u"second"_s));
        const ViewerCloudProject seen = second.refresh();
        const std::optional<ViewerProjectCover> shown = second.covers->cloudCardCover(seen);
        ASSERT_TRUE(shown) << "the cloud image became the stored cover";
        EXPECT_EQ(shown->sha256, chosen->sha256);

        // The second device moves the selection on; the first one's generation is stale.
        second.choose(seen, ProjectCoverChoice{ u"capture-2"_s, false });
        ASSERT_EQ(second.status(), u"Projektna slika za »Hiša« je sinhronizirana."_s);
    }
    first.choose(house, ProjectCoverChoice{ u"capture-0"_s, false });
    EXPECT_EQ(first.status(),
        u"Projektne slike ni bilo mogoče nastaviti: Slika projekta se je spremenila na drugi "
        u"napravi. Osveži projekt in ponovno izberi sliko."_s);
    EXPECT_TRUE(first.page->status().isError());
    EXPECT_EQ(first.project(), house) << "the list keeps the old selection";
    EXPECT_EQ(first.covers->cloudCardCover(house), chosen) << "the card keeps its cover";

    // The open latest revision, with a photo added in the tab, is offered without a download.
    house = first.refresh();
    const QString packageFile = await(machine.service->revisionDownloads()->downloadLatest(house));
    ViewerProjectPackage open = await(KorvaneViewerPackageReader().open(packageFile));
    ViewerCapture added = open.captures.first();
    added.capture.id = u"capture-new"_s;
    open.captures.append(added);
    first.page->tabs().view().package = std::make_shared<const ViewerProjectPackage>(open);
    first.page->tabs().view().cloudOwnerId = machine.userId;
    first.page->tabs().view().cloudProjectId = kProject;
    const int readsBefore = machine.objectReads(u".korvane"_s);
    first.choose(house, std::nullopt);
    EXPECT_EQ(machine.objectReads(u".korvane"_s), readsBefore);
    EXPECT_EQ(first.picker.offered.last(), u"capture-new"_s);
    first.page->tabs().view() = PageViewState();
    await(open.dispose());

    // The cover's photo archived: the card shows the preview though the cover stays selected.
    await(machine.service->libraryActions().setPhotoArchived(kProject, u"capture-2"_s, true));
    house = first.refresh();
    const auto projected = await(
        machine.service->loadProjectedPreview(house.latestBackup, {}, { u"capture-2"_s }, true));
    ASSERT_TRUE(projected);
    first.previews->counted.insert(kProject,
        QSet<QString>(projected->visibleCaptureIds.cbegin(), projected->visibleCaptureIds.cend()));
    ASSERT_TRUE(house.cardImageSelection && house.cardImageSelection->image);
    EXPECT_EQ(house.cardImageSelection->image->captureId, u"capture-2"_s);
    EXPECT_TRUE(first.covers->covers().contains(kProject));
    EXPECT_FALSE(first.covers->cloudCardCover(house));

    // Only archived photos: the action ends before any dialog.
    for (const QString &photo : { u"capture-0"_s, u"capture-1"_s }) {
        await(machine.service->libraryActions().setPhotoArchived(kProject, photo, true));
    }
    house = first.refresh();
    const int shown = first.picker.shown;
    first.choose(house, ProjectCoverChoice{ u"capture-0"_s, false });
    EXPECT_EQ(first.status(),
        u"Projektne slike ni bilo mogoče nastaviti: Projekt nima fotografije JPEG, PNG ali WebP, "
        u"ki jo Viewer lahko uporabi."_s);
    EXPECT_EQ(first.picker.shown, shown);
}

} // namespace
} // namespace korvane::cloud_covers_end_to_end_test
