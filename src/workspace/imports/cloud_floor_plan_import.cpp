/*
 * Adds captures to a cloud project in two ways: a floor plan read from a file, or a photo linked
 * to a point on the selected plan. The plan import is a chain of callbacks, from file to floor
 * level, space, preparation and perhaps a PDF page, that passes one shared Run along and checks
 * between steps that the page still shows the package it began with. Both ways end in m_publish,
 * whose callback selects the new capture. The page is marked busy only once the slow work starts.
 */
#include "workspace/imports/cloud_floor_plan_import.h"

#include "base/async.h"
#include "floorplans/import/floor_plan_import_exception.h"
#include "floorplans/import/floor_plan_import_service.h"
#include "shell/page/file_dialog_service.h"
#include "workspace/imports/cloud_import_dialogs.h"
#include "workspace/imports/cloud_import_gateway.h"
#include "workspace/imports/cloud_import_page.h"
#include "workspace/imports/cloud_revision_publish.h"
#include "workspace/imports/import_choices.h"
#include "workspace/imports/import_files.h"
#include "workspace/imports/import_names.h"

#include <QFileInfo>

namespace korvane {

namespace {

const CloudPublishTexts planTexts = {
    QStringLiteral("Tloris je uvožen. Odpiram novo Cloud revizijo…"),
    QStringLiteral(" Osveži projekt in ponovno uvozi tloris."),
    QStringLiteral("Tlorisa ni bilo mogoče uvoziti: "),
};

// A floor-plan failure shows the import service's own text alone.
const CloudPublishTexts planFileTexts = { planTexts.success, planTexts.conflictSuffix, QString() };

const CloudPublishTexts linkTexts = {
    QStringLiteral("Povezana fotografija je dodana. Odpiram novo revizijo…"),
    QStringLiteral(" Osveži projekt in ponovno spusti fotografijo."),
    QStringLiteral("Povezane fotografije ni bilo mogoče dodati: "),
};

// An exception_ptr reveals its type only by being rethrown and caught. The pointer must not be
// null, as rethrowing a null one is undefined.
bool isFloorPlanFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FloorPlanImportException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Reads the file and prepares it, both in one task off the UI thread.
QFuture<BackgroundOutcome<PreparedFloorPlan>> readAndPrepare(
    const QString &path, const QString &fileName, int pdfPageNumber)
{
    // The arguments are captured by value because the task may run after the caller's strings are
    // gone.
    return runInBackground([path, fileName, pdfPageNumber] {
        return BackgroundOutcome<PreparedFloorPlan>::capture([&] {
            return FloorPlanImportService::prepareNow(
                readFloorPlanFile(path), fileName, pdfPageNumber);
        });
    });
}

} // namespace

// One floor-plan import: what it started on and what the user chose so far.
struct CloudFloorPlanImport::Run
{
    // Compared with the page's package in isCurrent; a difference ends the import.
    PagePackage package;
    QString projectId;
    QString path;
    QString fileName;
    // Level and space are filled in before prepare is called, and publishPlan relies on both.
    std::optional<FloorLevelForImport> level;
    KorvaneSpace space;
    QString pngPath; // the temporary folder's PNG, removed when the import ends
};

CloudFloorPlanImport::CloudFloorPlanImport(CloudImportPage &page, CloudImportGateway &gateway,
    CloudImportDialogs &dialogs, CloudImportChoices &choices,
    std::shared_ptr<FileDialogService> fileDialog, CloudRevisionPublish &publish, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_gateway(gateway)
    , m_dialogs(dialogs)
    , m_choices(choices)
    , m_fileDialog(std::move(fileDialog))
    , m_publish(publish)
{
}

void CloudFloorPlanImport::importFloorPlanToCloudProject()
{
    if (!m_page.requireEditAccess() || m_page.isBusy() || !m_page.package()) {
        return;
    }
    const PagePackage package = m_page.package();
    const std::optional<QString> projectId = currentCloudProject(
        { QStringLiteral("Tloris lahko uvozi lastnik projekta, odprtega iz Korvane Cloud."),
            QStringLiteral("Pred uvozom tlorisa najprej objavi ali zavrzi neshranjene spremembe."),
            QStringLiteral("Pred uvozom tlorisa odpri najnovejšo Cloud revizijo.") });
    if (!projectId) {
        return;
    }
    // Shared, because the callbacks may run after this function has returned and the later steps
    // add to the same Run.
    auto run = std::make_shared<Run>();
    run->package = package;
    run->projectId = *projectId;
    const FileOpenRequest request{ QStringLiteral("Uvozi tloris"),
        { { QStringLiteral("Tlorisi"),
            { QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                QStringLiteral("webp"), QStringLiteral("pdf"), QStringLiteral("dxf"),
                QStringLiteral("dwg") } } } };
    m_fileDialog->chooseFileToOpen(request, m_page.dialogParent(),
        [this, run, guard = QPointer<QObject>(this)](const std::optional<QString> &path) {
            // guard is tested first: isCurrent reads members, which are gone if this object was
            // destroyed while the dialog was open. A cancelled dialog ends the import without a
            // message.
            if (guard && path && isCurrent(*run)) {
                run->path = *path;
                // The name without folders, whatever separator the platform uses.
                run->fileName = QFileInfo(*path).fileName();
                chooseLevel(run);
            }
        });
}

void CloudFloorPlanImport::chooseLevel(const std::shared_ptr<Run> &run)
{
    m_choices.chooseFloorLevelForImport(run->package->project,
        [this, run, guard = QPointer<QObject>(this)](
            const std::optional<FloorLevelForImport> &level) {
            if (!guard || !level || !isCurrent(*run)) {
                return;
            }
            run->level = level;
            m_choices.chooseTargetSpace(
                *run->package, [this, run, guard](const std::optional<QString> &spaceId) {
                    if (!guard || !spaceId || !isCurrent(*run)) {
                        return;
                    }
                    const ViewerProjectPackage &package = *run->package;
                    // The chosen id is looked up in the package the run began with. If no space
                    // has it, the import just ends; this import has not marked the page busy yet,
                    // so nothing has to be undone.
                    for (const KorvaneSpace &space : package.spaces) {
                        if (space.id == *spaceId) {
                            run->space = space;
                            prepare(run);
                            return;
                        }
                    }
                });
        });
}

void CloudFloorPlanImport::prepare(const std::shared_ptr<Run> &run)
{
    // From here on the page stays busy across the waits and the PDF dialog. The steps below that
    // stop without going through m_publish have to clear the flag themselves, or the page would
    // refuse further imports.
    m_page.setBusy(true);
    m_page.setStatus(QStringLiteral("Pripravljam in preverjam tloris…"), false);
    deliverTo(this, readAndPrepare(run->path, run->fileName, 1),
        [this, run](const BackgroundOutcome<PreparedFloorPlan> &plan) {
            if (!plan.isSuccess()) {
                m_publish.fail(
                    plan.failure(), isFloorPlanFailure(plan.failure()) ? planFileTexts : planTexts);
                return;
            }
            prepared(run, plan.value());
        });
}

void CloudFloorPlanImport::prepared(const std::shared_ptr<Run> &run, const PreparedFloorPlan &plan)
{
    if (!isCurrent(*run)) {
        m_page.setBusy(false);
        return;
    }
    // An image or a one-page PDF goes straight to publishing. With a 5-page PDF the user is asked:
    // choosing the page already prepared publishes this plan, choosing page 3 instead prepares the
    // file again for page 3.
    if (plan.format != FloorPlanSourceFormat::pdf || plan.pageCount <= 1) {
        publishPlan(run, plan);
        return;
    }
    m_dialogs.choosePdfPage(m_page.dialogParent(), plan.pageNumber, plan.pageCount,
        [this, run, plan, guard = QPointer<QObject>(this)](const std::optional<int> &page) {
            if (!guard) {
                return;
            }
            if (!page || !isCurrent(*run)) {
                m_page.setBusy(false);
                return;
            }
            if (*page == plan.pageNumber) {
                publishPlan(run, plan);
                return;
            }
            deliverTo(this, readAndPrepare(run->path, run->fileName, *page),
                [this, run](const BackgroundOutcome<PreparedFloorPlan> &again) {
                    if (!again.isSuccess()) {
                        m_publish.fail(again.failure(),
                            isFloorPlanFailure(again.failure()) ? planFileTexts : planTexts);
                    } else if (!isCurrent(*run)) {
                        m_page.setBusy(false);
                    } else {
                        publishPlan(run, again.value());
                    }
                });
        });
}

void CloudFloorPlanImport::publishPlan(
    const std::shared_ptr<Run> &run, const PreparedFloorPlan &plan)
{
    // Reads pngPath when it is called, not when it is made, so it can be created before the PNG is
    // written. Holding run keeps the path available until the publishing is over.
    auto removeFolder = [run] { removeFloorPlanFolder(run->pngPath); };
    try {
        run->pngPath = writeFloorPlanPng(plan.pngBytes);
    } catch (...) {
        m_publish.fail(std::current_exception(), planTexts, removeFolder);
        return;
    }
    CloudRevisionCapture capture;
    capture.photoPath = run->pngPath;
    capture.width = plan.width;
    capture.height = plan.height;
    capture.folderId = run->space.folderId;
    capture.spaceId = run->space.id;
    capture.floorLevelId = run->level->level.id;
    capture.kind = KorvaneCaptureKind::floorPlan;
    capture.project = run->level->project;
    capture.name = floorPlanCaptureName(run->fileName);
    capture.originalFileName = run->fileName;
    m_publish.run(
        m_page.displayPackage(), capture, run->projectId, planTexts,
        [this](const QString &newCaptureId) {
            // The selection moves only if the page holds the new capture by then. The back stack
            // is emptied here, whereas a linked photo adds its plan to it.
            if (m_page.holdsCapture(newCaptureId)) {
                m_page.clearBackStack();
                m_page.selectCapture(newCaptureId);
            }
        },
        removeFolder);
}

void CloudFloorPlanImport::addLinkedPhotoToFloorPlan(
    const QString &photoPath, const NormalizedPoint &point)
{
    if (!m_page.requireEditAccess() || m_page.isBusy() || !m_page.package()) {
        return;
    }
    const std::optional<ViewerCapture> selected = m_page.selectedCapture();
    if (!selected) {
        return;
    }
    const std::optional<QString> projectId = currentCloudProject(
        { QStringLiteral("Povezovanje je na voljo v najnovejši Cloud reviziji projekta lastnika."),
            QStringLiteral("Pred povezovanjem najprej objavi ali zavrzi neshranjene spremembe."),
            QStringLiteral("Pred povezovanjem odpri najnovejšo Cloud revizijo.") });
    if (!projectId) {
        return;
    }
    const KorvaneCapture &plan = selected->capture;
    // All three ids must be present: the folder and space ids are dereferenced after the photo
    // size has been read, and the new photo takes over the plan's level.
    if (plan.kind != KorvaneCaptureKind::floorPlan || !plan.floorLevelId || !plan.folderId
        || !plan.spaceId) {
        m_page.setStatus(
            QStringLiteral("Izbrani zajem ni veljaven tloris z dodeljeno etažo."), true);
        return;
    }
    m_page.setBusy(true);
    m_page.setStatus(
        QStringLiteral("Dodajam fotografijo in povezavo na izbrano točko tlorisa…"), false);
    // plan refers to the local selected capture; capturing it by value copies the capture, so the
    // callback can read it after this function has returned.
    deliverTo(this, readImportPhotoSize(photoPath),
        [this, photoPath, point, plan, projectId = *projectId](
            const BackgroundOutcome<QSize> &size) {
            if (!size.isSuccess()) {
                m_publish.fail(size.failure(), linkTexts);
                return;
            }
            CloudRevisionCapture capture;
            capture.photoPath = photoPath;
            capture.width = size.value().width();
            capture.height = size.value().height();
            capture.folderId = *plan.folderId;
            capture.spaceId = *plan.spaceId;
            capture.floorLevelId = plan.floorLevelId;
            capture.name = linkedPhotoName(plan);
            capture.linkedFromCaptureId = plan.id;
            capture.linkPosition = point;
            // No cleanup is passed, unlike for a plan: the photo is published from the path given
            // and no temporary file is made here.
            m_publish.run(m_page.displayPackage(), capture, projectId, linkTexts,
                [this, planId = plan.id](const QString &newCaptureId) {
                    if (m_page.holdsCapture(newCaptureId)) {
                        // Pushed before the selection changes, so that going back from the photo
                        // leads to the plan.
                        m_page.pushBackStack(planId);
                        m_page.selectCapture(newCaptureId);
                    }
                });
        });
}

// Returns the project id only for the latest revision without unsaved edits; otherwise it shows
// the matching refusal. The caller must have checked that a package is open, because its sha256 is
// read here.
std::optional<QString> CloudFloorPlanImport::currentCloudProject(const Refusals &refusals)
{
    const PagePackage package = m_page.package();
    const std::optional<QString> projectId = m_page.cloudProjectId();
    const std::optional<QString> latest =
        projectId ? m_gateway.latestRevisionSha256(*projectId) : std::nullopt;
    // latest is also empty when there is no project id, so the one test covers both.
    if (!m_page.canMutateCloudProject() || !latest || !m_gateway.hasService()) {
        m_page.setStatus(refusals.notOwner, true);
        return std::nullopt;
    }
    const bool dirty = m_page.hasDirtyEdits();
    if (*latest != package->sha256 || dirty) {
        // Unsaved edits take precedence: with both edits and an older revision, the user is told
        // about the edits.
        m_page.setStatus(dirty ? refusals.unsavedEdits : refusals.olderRevision, true);
        return std::nullopt;
    }
    return projectId;
}

// Another package ends the run even if it belongs to the same project, because the level and space
// were chosen from the first one.
bool CloudFloorPlanImport::isCurrent(const Run &run) const
{
    return m_page.isActive() && m_page.package() == run.package;
}

} // namespace korvane
