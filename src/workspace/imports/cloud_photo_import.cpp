/*
 * Leads one photo from a request to a published revision. addPhotoToCloudProject checks that the
 * project may be changed, withPhoto settles the space, and withSpace reads the image size and
 * hands a capture to CloudRevisionPublish. A shared Run travels through the callbacks between
 * these steps and holds the package the import began on. Answers from the dialogs are dropped once
 * the page has gone or shows another package. The caller's end callback hangs on the Run's
 * lifetime, so a step ends the import by letting go of it.
 */
#include "workspace/imports/cloud_photo_import.h"

#include "base/async.h"
#include "shell/page/file_dialog_service.h"
#include "shell/tabs/viewer_open_paths.h"
#include "workspace/imports/cloud_import_dialogs.h"
#include "workspace/imports/cloud_import_gateway.h"
#include "workspace/imports/cloud_import_page.h"
#include "workspace/imports/cloud_revision_publish.h"
#include "workspace/imports/import_files.h"

namespace korvane {

namespace {

// In order: success, conflict suffix, failure prefix. The suffix starts with a space and the
// prefix ends with one because each is joined directly to the mapped error text.
const CloudPublishTexts publishTexts = {
    QStringLiteral("Fotografija je varno dodana. Odpiram novo Cloud revizijo…"),
    QStringLiteral(" Osveži projekt in poskusi znova."),
    QStringLiteral("Fotografije ni bilo mogoče dodati: "),
};

// Returns a pointer into the package's own list, valid only while that package lives, or null when
// no space has the id.
const KorvaneSpace *spaceById(const ViewerProjectPackage &package, const QString &spaceId)
{
    for (const KorvaneSpace &space : package.spaces) {
        if (space.id == spaceId) {
            return &space;
        }
    }
    return nullptr;
}

// Each space with the folder that holds it, the project's name standing for a folder the
// package does not have.
QList<PhotoSpaceChoice> spaceChoices(const ViewerProjectPackage &package)
{
    QList<PhotoSpaceChoice> choices;
    for (const KorvaneSpace &space : package.spaces) {
        QString folderName = package.project.name;
        for (const KorvaneFolder &folder : package.folders) {
            if (folder.id == space.folderId) {
                folderName = folder.name;
                break;
            }
        }
        choices.append({ space.id, space.name, folderName });
    }
    return choices;
}

} // namespace

// One import: what it started on, and what runs when it ends (on every path, once its last
// step has let go of it).
struct CloudPhotoImport::Run
{
    // Keeps the package alive while dialogs are open, and is the object isCurrent compares the
    // page with.
    PagePackage package;
    QString projectId;
    // None until a caller names a space; withPhoto then picks or asks.
    std::optional<QString> targetSpaceId;
    // Carries no data. Its deleter is the end callback, which runs when the last copy of the Run's
    // pointer is released.
    std::shared_ptr<void> ended;
};

CloudPhotoImport::CloudPhotoImport(CloudImportPage &page, CloudImportGateway &gateway,
    CloudImportDialogs &dialogs, std::shared_ptr<FileDialogService> fileDialog,
    CloudRevisionPublish &publish, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_gateway(gateway)
    , m_dialogs(dialogs)
    , m_fileDialog(std::move(fileDialog))
    , m_publish(publish)
{
}

void CloudPhotoImport::importDroppedPhoto(const QString &path, const PagePhotoDropTarget &target)
{
    if (m_page.isActive()) {
        m_page.setPhotoDropTarget(target);
    }
    // The callback clears the mark also when the import is refused straight away, since the Run
    // dies on return.
    addPhotoToCloudProject(path, target.spaceId, [this] {
        if (m_page.isActive()) {
            m_page.setPhotoDropTarget(std::nullopt);
        }
    });
}

void CloudPhotoImport::addPhotoToCloudProject(const std::optional<QString> &photoPath,
    const std::optional<QString> &targetSpaceId, std::function<void()> done)
{
    auto run = std::make_shared<Run>();
    // A shared_ptr built from a null pointer and a deleter still calls that deleter when its last
    // owner goes. Setting it before the first check lets each early return below report the end
    // without calling done itself.
    run->ended = std::shared_ptr<void>(nullptr, [done = std::move(done)](void *) {
        if (done) {
            done();
        }
    });
    // Leaves without a status of its own: the edit gate has already shown one, and a busy page
    // keeps the text of the work in progress. The gate is asked first, so its text can appear on a
    // busy page too.
    if (!m_page.requireEditAccess() || m_page.isBusy()) {
        return;
    }
    const PagePackage package = m_page.package();
    const std::optional<QString> projectId = m_page.cloudProjectId();
    auto refuse = [this](const QString &text) { m_page.setStatus(text, true); };
    if (!package || !projectId) {
        refuse(QStringLiteral("Fotografijo lahko dodaš samo v projekt, odprt iz Korvane Cloud."));
        return;
    }
    const std::optional<QString> account = m_page.accountId();
    // A missing owner id also differs from a signed-in account, so a project without a known owner
    // is refused here.
    if (!account || m_page.cloudOwnerId() != account) {
        refuse(QStringLiteral("Za dodajanje fotografije se prijavi v račun, ki je lastnik "
                              "projekta."));
        return;
    }
    if (!m_gateway.hasService()) {
        refuse(QStringLiteral("Cloud dodajanje fotografij v tej namestitvi ni na voljo."));
        return;
    }
    // The new revision is built from the displayed package, so that package has to be the latest
    // one the library knows. Publishing checks the head again, as it can move after this point.
    if (m_gateway.latestRevisionSha256(*projectId) != package->sha256) {
        refuse(QStringLiteral("Pred dodajanjem fotografije odpri najnovejšo Cloud revizijo."));
        return;
    }
    if (package->spaces.isEmpty()) {
        refuse(QStringLiteral("Projekt nima prostora, kamor bi lahko dodal fotografijo."));
        return;
    }
    // Filled only after the checks; a refused import ends with an empty Run.
    run->package = package;
    run->projectId = *projectId;
    run->targetSpaceId = targetSpaceId;
    if (photoPath) {
        // A given path, such as a dropped file, has not passed the chooser's extension filter, so
        // it is tested here.
        if (!isImagePath(*photoPath)) {
            refuse(QStringLiteral("Spusti fotografijo JPG, PNG ali WebP."));
            return;
        }
        withPhoto(run, *photoPath);
        return;
    }
    const FileOpenRequest request{ QStringLiteral("Izberi fotografijo"),
        { { QStringLiteral("Fotografije"),
            { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                QStringLiteral("webp") } } } };
    m_fileDialog->chooseFileToOpen(request, m_page.dialogParent(),
        [this, run, guard = QPointer<QObject>(this)](const std::optional<QString> &path) {
            // The guard comes first because isCurrent uses this object, which may be gone by the
            // time the user answers. A dismissed chooser ends the import silently.
            if (guard && path && isCurrent(*run)) {
                withPhoto(run, *path);
            }
        });
}

void CloudPhotoImport::withPhoto(const std::shared_ptr<Run> &run, const QString &photoPath)
{
    const ViewerProjectPackage &package = *run->package;
    // A requested space wins, then a sole space, and only then is the user asked. An unknown
    // requested id is refused and does not fall back to the other two.
    if (run->targetSpaceId) {
        if (!spaceById(package, *run->targetSpaceId)) {
            m_page.setStatus(
                QStringLiteral("Izbrani prostor ne pripada odprtemu Cloud projektu."), true);
            return;
        }
        withSpace(run, photoPath, *run->targetSpaceId);
        return;
    }
    if (package.spaces.size() == 1) {
        withSpace(run, photoPath, package.spaces.first().id);
        return;
    }
    const std::optional<ViewerCapture> selected = m_page.selectedCapture();
    const std::optional<QString> selectedSpace =
        selected ? selected->capture.spaceId : std::nullopt;
    // The dialog starts on the selected capture's space if the package has it, otherwise on the
    // first. With spaces A, B and C and a selected capture in B it marks B; with nothing selected
    // it marks A.
    const QString defaultSpaceId = selectedSpace && spaceById(package, *selectedSpace)
        ? *selectedSpace
        : package.spaces.first().id;
    m_dialogs.choosePhotoSpace(m_page.dialogParent(), spaceChoices(package), defaultSpaceId,
        [this, run, photoPath, guard = QPointer<QObject>(this)](
            const std::optional<QString> &spaceId) {
            if (guard && spaceId && isCurrent(*run)) {
                withSpace(run, photoPath, *spaceId);
            }
        });
}

void CloudPhotoImport::withSpace(
    const std::shared_ptr<Run> &run, const QString &photoPath, const QString &spaceId)
{
    // The id is looked up again because it may come from the dialog; one the package does not hold
    // ends the import before the page turns busy.
    const KorvaneSpace *space = spaceById(*run->package, spaceId);
    if (!space || !m_page.isActive()) {
        return;
    }
    // From here the page stays busy until CloudRevisionPublish clears it, so both outcomes of the
    // size reading must end there.
    m_page.setBusy(true);
    m_page.setStatus(QStringLiteral("Preverjam fotografijo in jo dodajam v prostor ") + space->name
            + QStringLiteral("…"),
        false);
    const KorvaneSpace target = *space;
    // The size is read asynchronously, and the capture is built only once it is known, since it
    // carries width and height.
    deliverTo(this, readImportPhotoSize(photoPath),
        [this, run, photoPath, target](const BackgroundOutcome<QSize> &size) {
            if (!size.isSuccess()) {
                m_publish.fail(size.failure(), publishTexts);
                return;
            }
            CloudRevisionCapture capture;
            capture.photoPath = photoPath;
            capture.width = size.value().width();
            capture.height = size.value().height();
            capture.folderId = target.folderId;
            capture.spaceId = target.id;
            // The empty callback is there for what it captures: it holds the Run until publishing
            // and the library refresh are over, which delays the end callback until then. The
            // displayed package is fetched only now, so it includes the tab's edits at this
            // moment.
            m_publish.run(m_page.displayPackage(), capture, run->projectId, publishTexts,
                [run](const QString &) {});
        });
}

bool CloudPhotoImport::isCurrent(const Run &run) const
{
    // Compares with the package open at the start, so a reopened or replaced project makes a late
    // answer stale.
    return m_page.isActive() && m_page.package() == run.package;
}

} // namespace korvane
