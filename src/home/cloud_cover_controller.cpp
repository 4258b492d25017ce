/*
 * Keeps the covers of cloud projects in memory and runs the user's choice of a new one. A load
 * goes from the local store to m_covers, then downloads the selected images for which no stored
 * cover was kept. A choice goes from a package's photos through the picker to the cloud, then to
 * the store, and last to m_covers and the library. Both are chains of futures, so after waiting
 * they check that the account, and for a load its ticket, is still current before they change what
 * is shown. Failures of a load stay silent; those of a choice go to the page's status.
 */
#include "home/cloud_cover_controller.h"

#include "base/failure.h"
#include "base/when_finished.h"
#include "home/cloud_action_markers.h"
#include "home/cloud_cover_rules.h"
#include "home/page_home.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "sync/cloud_library_state.h"
#include "workspace/workspace_edit_rules.h"

#include <QPromise>

namespace korvane {

CloudCoverPreviews::~CloudCoverPreviews() = default;

namespace {

const QString kCoverControllerKey = QStringLiteral("cloud-cover-controller");
const QString kCoverPreparingText =
    QStringLiteral("Varno pripravljam fotografije za izbiro naslovne slike…");
const QString kCoverChooseText = QStringLiteral("Izberi eno fotografijo za projektno kartico.");
const QString kCoverResetText =
    QStringLiteral("Projektna kartica ponovno uporablja prvo fotografijo projekta.");
const QString kCoverFailedText = QStringLiteral("Projektne slike ni bilo mogoče nastaviti: ");

} // namespace

// One stored-cover load: its ticket and account, and what each project's load kept.
struct CloudCoverController::Load
{
    // Goes stale when a later load takes the next ticket or clearAccountState invalidates it.
    quint64 ticket = 0;
    QString accountId;
    QList<ViewerCloudProject> projects;
    QHash<QString, ViewerProjectCover> kept;
    // Stored covers still being read.
    qsizetype pending = 0;
    // Ends when the stored covers are in and every selected image was synchronised.
    qsizetype pendingImages = 0;
    std::shared_ptr<QPromise<void>> done = std::make_shared<QPromise<void>>();

    void imageEnded()
    {
        // The count starts at 1 for the stored covers. With two images to synchronise it rises to
        // 3, drops to 2 when storedCoversLoaded ends, and the second image to end brings it to 0
        // and finishes the future. Each count added must be taken off exactly once, on failure
        // paths too, or the future never finishes or finishes early.
        if (--pendingImages == 0) {
            done->finish();
        }
    }
};

// One cover action: the project as it was chosen, the account, and the package the photos
// come from (disposed at the end when the action opened it).
struct CloudCoverController::Choice
{
    ViewerCloudProject project;
    QString accountId;
    std::optional<ViewerProjectPackage> package;
    // Stays false for an open tab's package, which the tab goes on using.
    bool ownsPackage = false;
    // The photos offered in the picker; only an id from this list is accepted back.
    QList<ViewerCapture> candidates;
    std::shared_ptr<QPromise<void>> done = std::make_shared<QPromise<void>>();
};

CloudCoverController::CloudCoverController(KorvaneViewerPage &page, Sources sources)
    : QObject(&page)
    , m_page(&page)
    , m_sources(std::move(sources))
{
    setObjectName(kCoverControllerKey);
    // Previews and picker get defaults, so the code below uses them without a check. The library
    // and the cloud may be left empty and are tested before use.
    if (!m_sources.previews) {
        m_sources.previews = std::make_shared<CloudCoverPreviews>();
    }
    if (!m_sources.picker) {
        m_sources.picker = showCloudProjectCoverPicker;
    }
}

CloudCoverController::~CloudCoverController() = default;

CloudCoverController *CloudCoverController::of(const KorvaneViewerPage &page)
{
    // Works because the constructor makes the controller a direct child of the page under this
    // name; gives null when the page has none.
    return page.findChild<CloudCoverController *>(kCoverControllerKey, Qt::FindDirectChildrenOnly);
}

bool CloudCoverController::isCurrentAccount(const QString &accountId) const
{
    // A true result also means that the page exists and is active, which is why the code after
    // this check uses m_page directly.
    return m_page && m_page->liveness().isActive() && m_page->account()
        && m_page->account()->id == accountId;
}

bool CloudCoverController::isLoadCurrent(const Load &load) const
{
    // The account alone is not enough: two loads for the same account can overlap, and only the
    // newer one may write.
    return isCurrentAccount(load.accountId) && m_loadTicket.isCurrent(load.ticket);
}

std::optional<ViewerCloudProject> CloudCoverController::listedProject(
    const QString &projectId) const
{
    // The library is asked for on each call and may be null, in which case no project is listed
    // and nothing counts as archived.
    CloudLibraryState *library = m_sources.library ? m_sources.library() : nullptr;
    return library ? library->project(projectId) : std::nullopt;
}

QSet<QString> CloudCoverController::archivedPhotoIds(const QString &projectId) const
{
    CloudLibraryState *library = m_sources.library ? m_sources.library() : nullptr;
    return library ? library->fields().archivedPhotoIdsByProject.value(projectId) : QSet<QString>();
}

QSet<QString> CloudCoverController::archivedFolderIds(const QString &projectId) const
{
    CloudLibraryState *library = m_sources.library ? m_sources.library() : nullptr;
    return library ? library->fields().archivedFolderIdsByProject.value(projectId)
                   : QSet<QString>();
}

bool CloudCoverController::usesProjection(const ViewerCloudProject &project) const
{
    // The cloud's availability is part of the decision, so the answer for the same project can
    // change when the service comes or goes.
    return cloudCardUsesProjection(project, archivedPhotoIds(project.projectId),
        archivedFolderIds(project.projectId), m_sources.cloud && m_sources.cloud->isAvailable());
}

void CloudCoverController::coversChanged()
{
    // The controller's own listeners are told even when the page is no longer active; the home is
    // told only while it is.
    Q_EMIT changed();
    if (m_page && m_page->liveness().isActive()) {
        if (PageHome *home = PageHome::of(*m_page)) {
            home->notifyChanged();
        }
    }
}

// Loading the stored covers.

QFuture<void> CloudCoverController::loadStoredProjectCovers(
    const QList<ViewerCloudProject> &projects, const QString &accountId)
{
    auto load = std::make_shared<Load>();
    // Taking a new ticket makes any load still running stale, so its results are dropped.
    load->ticket = m_loadTicket.next();
    load->accountId = accountId;
    load->projects = projects;
    load->done->start();
    load->pendingImages = 1; // the stored covers themselves
    PageProjectCoverStore *store = m_page ? m_page->stores().projectCoverStore() : nullptr;
    if (!store || projects.isEmpty()) {
        // With nothing to read the load still goes on with no kept covers: the listed projects
        // lose their covers in memory, and selected images of the given projects may still be
        // fetched.
        storedCoversLoaded(load);
        return load->done->future();
    }
    // Set to the full number before the first read starts, so that a read that ends at once cannot
    // bring it to zero while others are still to come.
    load->pending = projects.size();
    for (const ViewerCloudProject &project : projects) {
        QFuture<std::optional<ViewerProjectCover>> stored;
        try {
            stored = store->load(accountId, project.projectId);
        } catch (...) {
            // A read that throws right away counts as no cover, so its callback still runs and
            // takes one off pending.
            stored = QtFuture::makeReadyFuture(std::optional<ViewerProjectCover>());
        }
        whenFinished(
            this, stored, [this, load, project](QFuture<std::optional<ViewerProjectCover>> done) {
                try {
                    const std::optional<ViewerProjectCover> cover = done.result();
                    // A stored cover is kept only if it passes the selection check for this
                    // project; otherwise it is treated as missing and the selected image is
                    // fetched again.
                    if (cover && isStoredCoverSelected(project, *cover)) {
                        load->kept.insert(project.projectId, *cover);
                    }
                } catch (...) {
                    // An unreadable cover is no cover.
                }
                // Must be reached after a failure too, which is why the catch above does not
                // return.
                if (--load->pending == 0) {
                    storedCoversLoaded(load);
                }
            });
    }
    return load->done->future();
}

void CloudCoverController::storedCoversLoaded(const std::shared_ptr<Load> &load)
{
    CloudLibraryState *library = m_sources.library ? m_sources.library() : nullptr;
    if (!isLoadCurrent(*load)) {
        // A stale load changes nothing but still gives up its first count, so whoever waits on its
        // future is released.
        load->imageEnded();
        return;
    }
    if (library) {
        const CloudLibraryFields &fields = library->fields();
        // Goes through the projects listed now, not those the load started with. A listed project
        // without a kept cover loses its old one; covers of projects no longer listed are left to
        // prune.
        for (const QList<ViewerCloudProject> *list :
            { &fields.projects, &fields.archivedProjects }) {
            for (const ViewerCloudProject &project : *list) {
                const auto kept = load->kept.constFind(project.projectId);
                if (kept != load->kept.constEnd()) {
                    m_covers.insert(project.projectId, *kept);
                } else {
                    m_covers.remove(project.projectId);
                }
            }
        }
    }
    // Shown before the downloads start, so stored covers do not wait for the network.
    coversChanged();
    if (m_sources.cloud && m_sources.cloud->isAvailable()) {
        for (const ViewerCloudProject &project : std::as_const(load->projects)) {
            const auto &selection = project.cardImageSelection;
            if (!selection || !selection->image) {
                continue;
            }
            // A cover stored from this very image needs no second write.
            const auto kept = load->kept.constFind(project.projectId);
            if (kept != load->kept.constEnd()) {
                continue;
            }
            syncSelectedImage(load, project);
        }
    }
    // Gives up the first count only after the loop has added one for each download; earlier, a
    // download that ends at once could finish the future too soon.
    load->imageEnded();
}

// Brings one selected image from the cloud into the store and onto the card. Failures are
// silent: the card shows the automatic preview until a later refresh succeeds.
void CloudCoverController::syncSelectedImage(
    const std::shared_ptr<Load> &load, const ViewerCloudProject &project)
{
    // Counted before the request, so each way out below can end with imageEnded.
    ++load->pendingImages;
    QFuture<std::optional<ViewerCloudProjectCardImage>> loaded;
    try {
        loaded = m_sources.cloud->loadProjectCardImage(project);
    } catch (...) {
        load->imageEnded();
        return;
    }
    whenFinished(this, loaded,
        [this, load, projectId = project.projectId](
            QFuture<std::optional<ViewerCloudProjectCardImage>> done) {
            std::optional<ViewerCloudProjectCardImage> image;
            try {
                image = done.result();
            } catch (...) {
            }
            // The project is looked up again, because its selection may have changed during the
            // download.
            const std::optional<ViewerCloudProject> listed = listedProject(projectId);
            const auto &selection = listed ? listed->cardImageSelection : std::nullopt;
            PageProjectCoverStore *store = m_page ? m_page->stores().projectCoverStore() : nullptr;
            // The image is stored only if the listed project still selects the same asset in the
            // same generation. If generation 4 was downloaded and the library now says 5, the
            // bytes are dropped.
            if (!image || !store || !isLoadCurrent(*load) || !selection || !selection->image
                || selection->image->assetId != image->metadata.assetId
                || selection->image->generation != image->metadata.generation) {
                load->imageEnded();
                return;
            }
            QFuture<ViewerProjectCover> saved;
            try {
                // The cloud's own selection time goes into the store with the image, unlike in
                // coverSelected, which passes none.
                saved = store->save(load->accountId, projectId, image->metadata.captureId,
                    image->jpegBytes, image->metadata.selectedAt);
            } catch (...) {
                load->imageEnded();
                return;
            }
            whenFinished(this, saved, [this, load, projectId](QFuture<ViewerProjectCover> done) {
                try {
                    const ViewerProjectCover cover = done.result();
                    // Checked again after the write: the file was saved under the load's own
                    // account, but the covers in memory may by now belong to another account or a
                    // newer load.
                    if (isLoadCurrent(*load)) {
                        m_covers.insert(projectId, cover);
                        coversChanged();
                    }
                } catch (...) {
                }
                load->imageEnded();
            });
        });
}

std::optional<ViewerProjectCover> CloudCoverController::cloudCardCover(
    const ViewerCloudProject &project) const
{
    const auto stored = m_covers.constFind(project.projectId);
    // Without a cover in memory there is no answer here, whatever the cloud has selected.
    if (stored == m_covers.constEnd()) {
        return std::nullopt;
    }
    const bool projection = usesProjection(project);
    // The preview's capture ids are asked for only when the card uses a projection; otherwise the
    // rule gets none.
    return cloudCardCoverOf(project, *stored, projection,
        projection ? m_sources.previews->previewCaptureIds(project) : std::nullopt);
}

void CloudCoverController::prune(const ViewerCloudLibrary &library)
{
    QSet<QString> listed;
    for (const QList<ViewerCloudProject> *list : { &library.projects, &library.archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            listed.insert(project.projectId);
        }
    }
    const qsizetype before = m_covers.size();
    // Only the covers in memory go; the files in the store stay. Archived projects count as
    // listed, so their covers are kept.
    m_covers.removeIf([&listed](const auto &entry) { return !listed.contains(entry.key()); });
    if (m_covers.size() != before) {
        coversChanged();
    }
}

void CloudCoverController::clearAccountState()
{
    // Comes first and without a condition: even with no covers in memory a load may be running,
    // and its results must not arrive after the clearing.
    m_loadTicket.invalidate();
    if (!m_covers.isEmpty()) {
        m_covers.clear();
        coversChanged();
    }
}

// Choosing a cover.

bool CloudCoverController::mayChoose(const ViewerCloudProject &project)
{
    Q_UNUSED(project);
    if (!m_page || !m_page->liveness().isActive()) {
        return false;
    }
    WorkspaceEditFacts facts;
    if (m_page->account()) {
        facts.accountId = m_page->account()->id;
    }
    // This refusal puts its reason in the status; the conditions checked after it turn the choice
    // down without a message.
    if (const std::optional<QString> refusal = workspaceEditRefusal(facts, true)) {
        m_page->status().setStatus(*refusal, true);
        return false;
    }
    const PageHome *home = PageHome::of(*m_page);
    // One action at a time: a project being acted on or opened, or a busy page, blocks a new
    // choice for any project.
    return home && m_sources.cloud && m_sources.cloud->isAvailable() && !home->markers().actingId()
        && !home->markers().openingId() && !m_page->status().isBusy();
}

QFuture<void> CloudCoverController::chooseCloudProjectCover(const ViewerCloudProject &chosen)
{
    if (!mayChoose(chosen)) {
        // A refused choice gives a finished future, not a failed one.
        return QtFuture::makeReadyFuture();
    }
    auto choice = std::make_shared<Choice>();
    choice->project = chosen;
    // The choice's copy from here on: the mark and the status rebuild the screen at once, which
    // may free what the caller handed over (the project a card holds).
    const ViewerCloudProject &project = choice->project;
    choice->accountId = m_page->account()->id;
    choice->done->start();
    // The home is used without a check, as mayChoose needs one to agree. From here on each way out
    // must go through finish, or the mark stays and mayChoose refuses further choices.
    PageHome::of(*m_page)->markers().beginAction(project.projectId);
    m_page->status().setStatus(kCoverPreparingText, false);

    // The open tab's package, as shown, when it is this account's latest revision.
    const PageViewState &view = m_page->tabs().view();
    // Account, project and checksum must all match. A tab showing an older revision has another
    // sha256, so the latest one is opened instead.
    if (view.package && view.cloudOwnerId == choice->accountId
        && view.cloudProjectId == project.projectId
        && view.package->sha256 == project.latestBackup.sha256) {
        // Taken without ownsPackage, so finish leaves the tab's package alone.
        choice->package = *m_page->displayPackage(view.package);
        sourceReady(choice);
        return choice->done->future();
    }
    QFuture<ViewerProjectPackage> opened;
    try {
        opened = m_sources.cloud->openLatestRevision(project);
    } catch (...) {
        failed(choice, std::current_exception());
        return choice->done->future();
    }
    whenFinished(this, opened, [this, choice](QFuture<ViewerProjectPackage> done) {
        try {
            choice->package = done.result();
            // Set together with the package, so that finish disposes it however the action ends,
            // also when the account has changed meanwhile.
            choice->ownsPackage = true;
        } catch (...) {
            failed(choice, std::current_exception());
            return;
        }
        sourceReady(choice);
    });
    return choice->done->future();
}

void CloudCoverController::sourceReady(const std::shared_ptr<Choice> &choice)
{
    // A changed account ends the action without a message, since the status now belongs to someone
    // else's session.
    if (!isCurrentAccount(choice->accountId)) {
        finish(choice);
        return;
    }
    try {
        const ViewerProjectPackage &package = *choice->package;
        // Both sources are checked against the project as it was chosen, so photos of another
        // project or revision are never offered. The exceptions thrown here are caught below and
        // end in the status.
        if (package.project.id != choice->project.projectId
            || package.sha256 != choice->project.latestBackup.sha256) {
            throw FormatException(
                QStringLiteral("Preverjena revizija ne pripada izbranemu projektu."));
        }
        choice->candidates =
            projectCoverCandidates(package, archivedFolderIds(choice->project.projectId),
                archivedPhotoIds(choice->project.projectId));
        if (choice->candidates.isEmpty()) {
            throw FormatException(QStringLiteral(
                "Projekt nima fotografije JPEG, PNG ali WebP, ki jo Viewer lahko uporabi."));
        }
        m_page->status().setStatus(kCoverChooseText, false);
        // The picker marks the current cover from the project's selection and the cover in memory,
        // which may be missing.
        const auto stored = m_covers.constFind(choice->project.projectId);
        const std::optional<QString> marked = markedProjectCoverCapture(
            choice->project, stored != m_covers.constEnd() ? std::optional(*stored) : std::nullopt);
        whenFinished(this,
            m_sources.picker(m_page, choice->project.projectName, choice->candidates, marked),
            [this, choice](QFuture<std::optional<ProjectCoverChoice>> done) {
                std::optional<ProjectCoverChoice> result;
                try {
                    // A picker that fails leaves the result empty, which chosen treats like
                    // closing it without a choice.
                    result = done.result();
                } catch (...) {
                }
                chosen(choice, result);
            });
    } catch (...) {
        failed(choice, std::current_exception());
    }
}

void CloudCoverController::chosen(
    const std::shared_ptr<Choice> &choice, const std::optional<ProjectCoverChoice> &result)
{
    // No choice is not an error: the action ends, and the current cover stays.
    if (!result || !isCurrentAccount(choice->accountId)) {
        finish(choice);
        return;
    }
    if (result->reset) {
        resetCover(choice);
        return;
    }
    for (const ViewerCapture &capture : std::as_const(choice->candidates)) {
        if (result->captureId == capture.capture.id) {
            selectCover(choice, capture);
            return;
        }
    }
    finish(choice); // a capture that was not offered
}

void CloudCoverController::resetCover(const std::shared_ptr<Choice> &choice)
{
    const auto &selection = choice->project.cardImageSelection;
    // With no image selected in the cloud there is nothing to clear there, so only the local cover
    // is removed and the selection stays as it was.
    if (!selection || !selection->image) {
        resetSettled(choice, selection);
        return;
    }
    QFuture<ViewerCloudProjectCardImageSelection> cleared;
    try {
        // The cloud goes first: if it refuses, the stored cover and the one on the card are still
        // untouched.
        cleared = m_sources.cloud->clearProjectCardImage(choice->project);
    } catch (...) {
        failed(choice, std::current_exception());
        return;
    }
    whenFinished(this, cleared, [this, choice](QFuture<ViewerCloudProjectCardImageSelection> done) {
        try {
            resetSettled(choice, done.result());
        } catch (...) {
            failed(choice, std::current_exception());
        }
    });
}

void CloudCoverController::resetSettled(const std::shared_ptr<Choice> &choice,
    const std::optional<ViewerCloudProjectCardImageSelection> &selection)
{
    PageProjectCoverStore *store = m_page ? m_page->stores().projectCoverStore() : nullptr;
    // Already finished by default, so without a store the steps below run just the same.
    QFuture<void> removed = QtFuture::makeReadyFuture();
    try {
        if (store) {
            removed = store->remove(choice->accountId, choice->project.projectId);
        }
    } catch (...) {
        failed(choice, std::current_exception());
        return;
    }
    whenFinished(this, removed, [this, choice, selection](QFuture<void> done) {
        try {
            // Does not block, as the future has finished; it rethrows a failed removal.
            done.waitForFinished();
        } catch (...) {
            failed(choice, std::current_exception());
            return;
        }
        if (isCurrentAccount(choice->accountId)) {
            const QString &projectId = choice->project.projectId;
            if (CloudLibraryState *library = m_sources.library ? m_sources.library() : nullptr) {
                // Done before the change is announced, so listeners and listedProject below read
                // the library after the new selection has been handed to it.
                library->replaceCloudProjectCardImageSelection(projectId, selection);
            }
            m_covers.remove(projectId);
            m_page->status().setStatus(kCoverResetText, false);
            coversChanged();
            // Uses the project as the library lists it now; if it is no longer listed, the chosen
            // copy with the new selection stands in.
            m_sources.previews->retryPreview(
                listedProject(projectId).value_or(choice->project.withCardImage(selection)));
        }
        finish(choice);
    });
}

void CloudCoverController::selectCover(
    const std::shared_ptr<Choice> &choice, const ViewerCapture &capture)
{
    // Three waits follow: making the JPEG, selecting it in the cloud, and saving it in the store.
    // The store comes last, so it gets only an image the cloud has accepted.
    QFuture<QByteArray> made;
    try {
        made = m_sources.cloud->coverFromPhoto(capture.sourcePath);
    } catch (...) {
        failed(choice, std::current_exception());
        return;
    }
    const QString captureId = capture.capture.id;
    whenFinished(this, made, [this, choice, captureId](QFuture<QByteArray> done) {
        QByteArray jpeg;
        QFuture<ViewerCloudProjectCardImageMetadata> selected;
        try {
            jpeg = done.result();
            // Checked before the upload, so that nothing is sent after the user has signed out or
            // changed account while the JPEG was being made.
            if (!isCurrentAccount(choice->accountId)) {
                finish(choice);
                return;
            }
            selected = m_sources.cloud->selectProjectCardImage(captureId, jpeg, choice->project);
        } catch (...) {
            failed(choice, std::current_exception());
            return;
        }
        whenFinished(this, selected,
            [this, choice, jpeg](QFuture<ViewerCloudProjectCardImageMetadata> answer) {
                try {
                    // Inside the try because coverSelected throws when there is no store, and that
                    // must end the action through failed.
                    coverSelected(choice, answer.result(), jpeg);
                } catch (...) {
                    failed(choice, std::current_exception());
                }
            });
    });
}

void CloudCoverController::coverSelected(const std::shared_ptr<Choice> &choice,
    const ViewerCloudProjectCardImageMetadata &image, const QByteArray &jpeg)
{
    PageProjectCoverStore *store = m_page ? m_page->stores().projectCoverStore() : nullptr;
    if (!store) {
        throw StateFailure(QStringLiteral("The project cover store is not available."));
    }
    const QString projectId = choice->project.projectId;
    // Saved under the account that made the choice, so the file lands in the right place even if
    // another account is current by now.
    whenFinished(this, store->save(choice->accountId, projectId, image.captureId, jpeg),
        [this, choice, image, projectId](QFuture<ViewerProjectCover> done) {
            ViewerProjectCover cover;
            try {
                cover = done.result();
            } catch (...) {
                failed(choice, std::current_exception());
                return;
            }
            // Only what is shown depends on the current account; with another one the saved file
            // stays and the action just ends.
            if (isCurrentAccount(choice->accountId)) {
                if (CloudLibraryState *library =
                        m_sources.library ? m_sources.library() : nullptr) {
                    library->replaceCloudProjectCardImage(projectId, image);
                }
                m_covers.insert(projectId, cover);
                m_page->status().setStatus(QStringLiteral("Projektna slika za »")
                        + choice->project.projectName + QStringLiteral("« je sinhronizirana."),
                    false);
                coversChanged();
                m_sources.previews->retryPreview(
                    listedProject(projectId).value_or(choice->project.withCardImage(
                        ViewerCloudProjectCardImageSelection::fromImage(image))));
            }
            finish(choice);
        });
}

void CloudCoverController::failed(const std::shared_ptr<Choice> &choice, std::exception_ptr failure)
{
    // Called with the exception being handled. The message is shown only on an active page, but
    // the action is ended in either case.
    if (m_page && m_page->liveness().isActive()) {
        m_page->status().setStatus(kCoverFailedText + viewerErrorMessage(failure), true);
    }
    finish(choice);
}

void CloudCoverController::finish(const std::shared_ptr<Choice> &choice)
{
    // The package is disposed first and the flag cleared, so a second call would not dispose it
    // again. This does not depend on the page still being there.
    if (choice->ownsPackage && choice->package) {
        choice->package->dispose();
        choice->ownsPackage = false;
    }
    if (m_page && m_page->liveness().isActive()) {
        if (PageHome *home = PageHome::of(*m_page)) {
            home->markers().endAction(choice->project.projectId);
        }
    }
    // The future ends the same way after success, cancelling and failure; a waiting caller learns
    // that the action is over, not how it went.
    choice->done->finish();
}

} // namespace korvane
