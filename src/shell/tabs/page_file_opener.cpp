/*
 * Turns a path into a tab of the page: a file that is already open has its tab activated, a
 * package or a single photo is read and added as a new session, and other kinds end as a status
 * message. A package goes through asynchronous steps that share one KorvaneOpening: read and
 * check, install the tab, refresh the linked structure, choose the first view, restore the draft,
 * then queue the photos and record the recent entry. A photo needs one background read. The page's
 * busy flag keeps openings apart, as one requested meanwhile returns at once. Callbacks carry a
 * QPointer to the opener and a PageGuard because either can go stale during a wait.
 */
#include "shell/tabs/page_file_opener.h"

#include "base/async.h"
#include "cloud/viewer_team_exception.h"
#include "model/viewer_source_store.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/tabs/initial_project_capture.h"
#include "shell/tabs/page_sessions.h"
#include "shell/tabs/page_steps_p.h"
#include "shell/tabs/standalone_photo.h"
#include "shell/tabs/viewer_open_paths.h"
#include "teams/viewer_team_opened_project.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QPromise>

namespace korvane {

namespace {

// Width of the plain thumbnail of a recent photo.
constexpr int kThumbnailWidth = 320;

QString unsupportedText()
{
    return QStringLiteral("Vrsta datoteke ni podprta. Uporabi .korvane, JPG, PNG ali WebP.");
}

QFuture<void> readyOpenFuture()
{
    return QtFuture::makeReadyFuture();
}

// Shared because QPromise can only be moved, while several callbacks of one opening each need to
// hold it. It is already started, so a caller only has to finish it.
std::shared_ptr<QPromise<void>> startedPromise()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

} // namespace

// One package opening across its waits.
struct PageFileOpener::KorvaneOpening
{
    QString path;
    PageOpenRequest request;
    std::optional<QString> draftWriterId;
    // Taken when the opening starts; once it is no longer current, later steps leave the page
    // alone and just finish the promise.
    PageGuard guard;
    // Value at the start of the read, compared after it to notice that team access changed in
    // between.
    quint64 teamAccessGeneration = 0;
    QString projectId; // of the package opened, once it is
    // Backs the future given to the caller, so it is finished on failure and on a stale guard as
    // well as on success.
    std::shared_ptr<QPromise<void>> done;
};

// The page is the QObject parent and so owns the opener; `sessions` is kept by reference and has
// to outlive its use here.
PageFileOpener::PageFileOpener(KorvaneViewerPage &page, PageSessions &sessions, Rebuild rebuild)
    : QObject(&page)
    , m_page(page)
    , m_sessions(sessions)
    , m_rebuild(std::move(rebuild))
{
}

PageFileOpener::~PageFileOpener() = default;

// Evaluated on each call, so while no folder is set a later change of the process's current folder
// is followed.
QString PageFileOpener::workingDirectory() const
{
    return m_workingDirectory.value_or(QDir::currentPath());
}

// Compares identities instead of raw strings, so spellings that the policy maps to one identity
// find the same tab. The tab's path is compared and not its id, so a tab opened for a draft, whose
// id carries a suffix, is found too.
QFuture<void> PageFileOpener::openPath(const QString &path, const PageOpenRequest &request)
{
    const PathPolicy &policy = m_sessions.pathPolicy();
    const QString absolute = policy.absolute(path, workingDirectory());
    const QString identity = policy.identity(absolute);
    const PageTabs::TabList &tabs = m_page.tabs().tabs();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (policy.identity(tabs.at(i)->path) == identity) {
            // activateSession ignores the call while the page is busy, and for a team-shared tab
            // it starts an opening of its own. The ready future therefore says only that this call
            // has nothing more to wait for.
            m_sessions.activateSession(int(i));
            return readyOpenFuture();
        }
    }
    if (isKorvanePath(path)) {
        return openKorvanePath(absolute, request);
    }
    if (isImagePath(path)) {
        // Cleaned as the package reader cleans a package's path, so that both kinds of tab and
        // their recent files carry one form.
        return openImagePath(QFileInfo(absolute).absoluteFilePath());
    }
    if (m_page.liveness().isActive()) {
        m_page.status().setStatus(unsupportedText(), true);
    }
    return readyOpenFuture();
}

// Starts the chain and returns before the package is read. While the page is busy the request is
// dropped, not queued, so a caller with several files must wait for each future before the next
// call.
QFuture<void> PageFileOpener::openKorvanePath(const QString &absolutePath,
    const PageOpenRequest &request, const std::optional<QString> &draftWriterId)
{
    PageStatus &status = m_page.status();
    if (status.isBusy()) {
        return readyOpenFuture();
    }
    // The live view still belongs to the tab being left, so it is saved before the space selection
    // is reset and the new package takes its place.
    m_sessions.saveActiveSession();
    m_page.tabs().view().selectedSpaceId.reset();
    status.setBusy(true);
    status.setStatus(QStringLiteral("Preverjam projekt in fotografije …"), false);

    auto opening = std::make_shared<KorvaneOpening>();
    opening->path = absolutePath;
    opening->request = request;
    opening->draftWriterId = draftWriterId;
    opening->guard = m_page.liveness().guard();
    opening->teamAccessGeneration = m_page.cloudSync().teamAccessGeneration();
    opening->done = startedPromise();

    QFuture<ViewerProjectPackage> reading;
    try {
        // A throw from the call itself never reaches the failure callback below, so it is sent to
        // failKorvane here; otherwise the page would stay busy and the promise unfinished.
        reading = m_reader.openProgressive(absolutePath);
    } catch (...) {
        failKorvane(opening, std::current_exception());
        return opening->done->future();
    }
    QPointer<PageFileOpener> self(this);
    continueStep<ViewerProjectPackage>(
        reading,
        [self, opening](ViewerProjectPackage package) {
            const auto opened = std::make_shared<const ViewerProjectPackage>(std::move(package));
            const std::shared_ptr<ViewerTeamOpenedProject> &shared = opening->request.sharedProject;
            try {
                if (!self || !opening->guard.isCurrent()) {
                    // No tab holds the package yet, so it is disposed of here and in both refusals
                    // below before the opening is given up.
                    opened->dispose();
                    opening->done->finish();
                    return;
                }
                // Applies to team-shared openings only: a package requested under an earlier
                // access generation must not be shown under the present one.
                if (shared
                    && self->m_page.cloudSync().teamAccessGeneration()
                        != opening->teamAccessGeneration) {
                    opened->dispose();
                    throw ViewerTeamException::accountChanged();
                }
                // The file has to contain the very project that the shared record names, or the
                // tab would join one project's content to another's identity.
                if (shared && opened->project.id != shared->project().project.projectId) {
                    opened->dispose();
                    throw ViewerTeamException::invalidData();
                }
            } catch (...) {
                self->failKorvane(opening, std::current_exception());
                return;
            }
            opening->projectId = opened->project.id;
            // installPackage and the later steps take the package from the live view, so it is
            // placed there first.
            self->m_page.tabs().view().package = opened;
            self->installPackage(opening);
        },
        [self, opening](std::exception_ptr failure) {
            if (self) {
                self->failKorvane(opening, failure);
            } else {
                opening->done->finish();
            }
        });
    return opening->done->future();
}

// The new tab, in one rebuild: the package on its project grid, a fresh view, the status.
void PageFileOpener::installPackage(const std::shared_ptr<KorvaneOpening> &opening)
{
    PageTabs &tabs = m_page.tabs();
    // Keeps a reference while the view is replaced below, since assigning the fresh PageViewState
    // drops the one the view held.
    const PagePackage package = tabs.view().package;
    m_page.workspace().clearGridSelection();
    tabs.setShowingHome(false);
    PageViewState view;
    view.package = package;
    view.projectGridOpen = true;
    view.cloudProjectId = opening->request.cloudProjectId;
    view.cloudOwnerId = opening->request.cloudOwnerId;
    view.sharedProject = opening->request.sharedProject;
    tabs.view() = view;
    // Comes before the session is added, because addCurrentAsSession copies the current view and
    // status text into the tab.
    m_page.status().setStatus(QStringLiteral("Projekt je preverjen in pripravljen."), false);
    const std::shared_ptr<PageTab> tab = m_sessions.addCurrentAsSession();
    tab->draftWriterId = opening->draftWriterId;
    if (opening->draftWriterId) {
        // Sets the draft tab's id apart from that of a plain tab on the same path: id "P" with
        // writer "w1" becomes "P|draft:w1". The path itself is unchanged.
        tab->id += QStringLiteral("|draft:") + *opening->draftWriterId;
    }
    // Shows the tab on its grid before the slower steps; the page stays busy until endKorvane.
    m_rebuild();

    QPointer<PageFileOpener> self(this);
    QFuture<void> refreshing;
    try {
        refreshing = m_page.cloudSync().refreshLinkedStructure(true);
    } catch (...) {
        failKorvane(opening, std::current_exception());
        return;
    }
    continueStep<void>(
        refreshing,
        [self, opening](std::monostate) {
            if (self) {
                self->continueAfterLinkedStructure(opening);
            } else {
                opening->done->finish();
            }
        },
        [self, opening](std::exception_ptr failure) {
            if (self) {
                self->failKorvane(opening, failure);
            } else {
                opening->done->finish();
            }
        });
}

// The first view: the unorganized grid, or the initial capture selected behind the project
// grid, which stays in front.
void PageFileOpener::continueAfterLinkedStructure(const std::shared_ptr<KorvaneOpening> &opening)
{
    // Read again from the view instead of carried over, as the view may hold another package
    // object after the refresh. The project id decides whether it is still the project being
    // opened; if not, the chain ends without a message.
    const PagePackage package = m_page.tabs().view().package;
    if (!opening->guard.isCurrent() || !package || package->project.id != opening->projectId) {
        endKorvane(opening);
        return;
    }
    QPointer<PageFileOpener> self(this);
    const auto next = [self, opening](std::monostate) {
        if (self && opening->guard.isCurrent()) {
            self->restoreDraft(opening);
        } else {
            opening->done->finish();
        }
    };
    // Used both as the failure callback and from the catch block, so a throw while choosing the
    // capture and a failed selection end alike.
    const auto failed = [self, opening](std::exception_ptr failure) {
        if (self) {
            self->failKorvane(opening, failure);
        } else {
            opening->done->finish();
        }
    };
    try {
        QList<ViewerCapture> candidates;
        const auto &shared = opening->request.sharedProject;
        for (const ViewerCapture &capture : package->captures) {
            // Archived photos are left out only for a team-shared project, whose record lists
            // them; for other packages each capture is a candidate.
            if (!shared || !shared->project().archivedPhotoIds.contains(capture.capture.id)) {
                candidates.append(capture);
            }
        }
        const std::optional<ViewerCapture> initial =
            selectInitialProjectCapture(candidates, package->folders);
        PageWorkspaceHooks &workspace = m_page.workspace();
        // Starts out ready, so the grid case and a package without an initial capture continue
        // through the same step as a real selection.
        QFuture<void> selecting = readyOpenFuture();
        if (workspace.isUnorganizedPackage()) {
            workspace.showUnorganizedGrid();
        } else if (initial) {
            selecting = workspace.selectCapture(*initial);
        }
        continueStep<void>(selecting, next, failed);
    } catch (...) {
        failed(std::current_exception());
    }
}

void PageFileOpener::restoreDraft(const std::shared_ptr<KorvaneOpening> &opening)
{
    QPointer<PageFileOpener> self(this);
    try {
        // The tab was added before the linked structure and the first capture were in place, so
        // the session is saved again before its draft is restored.
        m_sessions.saveActiveSession();
        const PageTab *active = m_page.tabs().activeTab();
        std::shared_ptr<PageTab> tab;
        // activeTab gives a plain pointer, but the restore is handed shared ownership, so the list
        // is searched for the owner of that same object. With no active tab there is nothing to
        // restore and the chain moves on.
        for (const std::shared_ptr<PageTab> &candidate : m_page.tabs().tabs()) {
            if (candidate.get() == active) {
                tab = candidate;
            }
        }
        QFuture<void> restoring =
            tab ? m_page.cloudSync().restoreSessionDraft(tab) : readyOpenFuture();
        continueStep<void>(
            restoring,
            [self, opening](std::monostate) {
                if (self && opening->guard.isCurrent()) {
                    self->finishKorvane(opening);
                } else {
                    opening->done->finish();
                }
            },
            [self, opening](std::exception_ptr failure) {
                if (self) {
                    self->failKorvane(opening, failure);
                } else {
                    opening->done->finish();
                }
            });
    } catch (...) {
        failKorvane(opening, std::current_exception());
    }
}

// Every photo queued for extraction in package order, archived ones too, and the recent entry
// (not for a team-shared project) left to run on.
void PageFileOpener::finishKorvane(const std::shared_ptr<KorvaneOpening> &opening)
{
    try {
        const PageViewState &view = m_page.tabs().view();
        if (const PagePackage package = view.package) {
            QStringList sources;
            for (const ViewerCapture &capture : package->captures) {
                sources.append(capture.sourcePath);
            }
            ViewerSourceStore::preload(sources);
            if (!opening->request.sharedProject) {
                // The returned future is dropped on purpose of order: the opening ends without
                // waiting for the recent files. If the view has no photo bytes, the entry is
                // written without a thumbnail.
                recordRecent(view.selectedCapture, package->project.name, view.photoBytes,
                    ViewerRecentFileKind::korvane, package->path, opening->request);
            }
        }
    } catch (...) {
        failKorvane(opening, std::current_exception());
        return;
    }
    endKorvane(opening);
}

// Reports and then ends the opening. With a stale guard the message is skipped, but endKorvane
// still finishes the promise.
void PageFileOpener::failKorvane(
    const std::shared_ptr<KorvaneOpening> &opening, std::exception_ptr failure)
{
    if (opening->guard.isCurrent()) {
        m_page.status().setStatus(
            QStringLiteral("Projekta ni mogoče odpreti: ") + viewerErrorMessage(failure), true);
    }
    endKorvane(opening);
}

// Common end of success, failure and abandonment. Busy is cleared before the rebuild so that the
// page is drawn in its idle state, and the promise is finished last, so whoever waits on it can
// start the next opening.
void PageFileOpener::endKorvane(const std::shared_ptr<KorvaneOpening> &opening)
{
    if (opening->guard.isCurrent()) {
        m_page.status().setBusy(false);
        m_rebuild();
    }
    opening->done->finish();
}

QFuture<void> PageFileOpener::openImagePath(const QString &absolutePath)
{
    PageStatus &status = m_page.status();
    if (status.isBusy()) {
        return readyOpenFuture();
    }
    m_sessions.saveActiveSession();
    status.setBusy(true);
    status.setStatus(QStringLiteral("Preverjam fotografijo …"), false);
    const PageGuard guard = m_page.liveness().guard();
    const auto done = startedPromise();
    QPointer<PageFileOpener> self(this);
    // Shared by each outcome of the read, so busy is released and the promise finished in one
    // place.
    const auto end = [self, guard, done] {
        if (self && guard.isCurrent()) {
            self->m_page.status().setBusy(false);
            self->m_rebuild();
        }
        done->finish();
    };
    // The worker captures only the path by value and touches neither the page nor this object; the
    // result is applied in the callback.
    continueStep<StandalonePhoto>(
        runInBackground([absolutePath] { return readStandalonePhoto(absolutePath); }),
        [self, guard, end, absolutePath](StandalonePhoto photo) {
            if (!self || !guard.isCurrent()) {
                end();
                return;
            }
            try {
                PageTabs &tabs = self->m_page.tabs();
                self->m_page.workspace().invalidateCaptureSelection();
                self->m_page.workspace().clearGridSelection();
                tabs.setShowingHome(false);
                PageViewState view;
                view.imagePath = absolutePath;
                view.imageSha256 = photo.capture.sha256;
                view.selectedCapture = photo.capture;
                view.photoBytes = photo.bytes;
                view.photoMetadata = photo.metadata;
                // Makes the photo's active layer visible from the start, under the fixed capture
                // id used for standalone photos.
                view.visibleLayerIds.insert(
                    standaloneCaptureId(), { photo.capture.capture.document.activeLayerId });
                tabs.view() = view;
                self->m_page.status().setStatus(
                    QStringLiteral(
                        "Fotografija je odprta. Za odpiranje naslednje spusti novo datoteko."),
                    false);
                // The view and the status are complete by now, which matters because the session
                // is a copy of both.
                self->m_sessions.addCurrentAsSession();
                self->m_rebuild();
                self->recordRecent(photo.capture, fileNameOf(absolutePath), photo.bytes,
                    ViewerRecentFileKind::image, absolutePath);
            } catch (...) {
                self->m_page.status().setStatus(QStringLiteral("Fotografije ni mogoče odpreti: ")
                        + viewerErrorMessage(std::current_exception()),
                    true);
            }
            end();
        },
        [self, guard, end](std::exception_ptr failure) {
            if (self && guard.isCurrent()) {
                self->m_page.status().setStatus(
                    QStringLiteral("Fotografije ni mogoče odpreti: ") + viewerErrorMessage(failure),
                    true);
            }
            end();
        });
    return done->future();
}

// Runs in a fixed order: write the entry, refresh the card dates, make the thumbnail, write the
// entry again with it. The first write makes the file appear without waiting for the image work.
// Without a store the future ends at once.
QFuture<void> PageFileOpener::recordRecent(const std::optional<ViewerCapture> &capture,
    const QString &displayName, const std::optional<QByteArray> &photoBytes,
    ViewerRecentFileKind kind, const QString &path, const PageOpenRequest &request)
{
    const auto done = startedPromise();
    PageRecentFilesStore *store = m_page.stores().recentFilesStore();
    if (!store) {
        done->finish();
        return done->future();
    }
    const ViewerRecentFileEntry entry{ .path = path,
        .displayName = displayName,
        .kind = kind,
        .origin = request.recentOrigin,
        .cloudProjectId = request.cloudProjectId,
        .cloudOwnerId = request.cloudOwnerId };
    const PageGuard guard = m_page.liveness().guard();
    QPointer<PageFileOpener> self(this);
    // A failed write ends the future normally and shows no status, so the opening that started it
    // is not reported as failed.
    const auto stop = [done](const std::exception_ptr &) { done->finish(); };
    // The store is the page's for its whole life: asked only while the guard stands.
    const auto record = [self, guard, done, stop](
                            const ViewerRecentFileEntry &entry, std::function<void()> then) {
        if (!self || !guard.isCurrent()) {
            done->finish();
            return;
        }
        continueStep<QList<ViewerRecentFile>>(
            self->m_page.stores().recentFilesStore()->record(entry),
            [self, guard, done, then](QList<ViewerRecentFile> files) {
                if (!self || !guard.isCurrent()) {
                    done->finish();
                    return;
                }
                self->m_page.stores().setRecentFiles(files);
                then();
            },
            stop);
    };
    const auto withThumbnail = [record, entry, done](std::optional<QByteArray> png) {
        // Without an image the second write is left out, and the entry from the first one stands.
        if (!png || png->isEmpty()) {
            done->finish();
            return;
        }
        ViewerRecentFileEntry again = entry;
        again.thumbnailPng = png;
        record(again, [done] { done->finish(); });
    };
    const auto makeThumbnail = [self, guard, done, capture, photoBytes, withThumbnail] {
        if (!self || !guard.isCurrent() || !photoBytes) {
            done->finish();
            return;
        }
        QFuture<std::optional<QByteArray>> thumbnail;
        try {
            // With a capture the thumbnail includes its annotations and follows the measurement
            // unit setting; without one the plain photo is scaled.
            thumbnail = capture ? self->m_page.workspace().annotatedThumbnailPng(*capture,
                            *photoBytes, self->m_page.stores().settings().showMeasurementUnits)
                                : thumbnailPng(*photoBytes);
        } catch (...) {
            done->finish();
            return;
        }
        continueStep<std::optional<QByteArray>>(
            thumbnail, withThumbnail, [done](const std::exception_ptr &) { done->finish(); });
    };
    // Both outcomes of the date refresh lead to makeThumbnail, so a failed refresh does not cost
    // the entry its picture.
    record(entry, [self, guard, done, makeThumbnail] {
        continueStep<void>(
            self->m_page.home().refreshCardDates(),
            [makeThumbnail](std::monostate) { makeThumbnail(); },
            [makeThumbnail](const std::exception_ptr &) { makeThumbnail(); });
    });
    return done->future();
}

// The lambda holds its own QByteArray, so the caller's may go away while the worker runs.
QFuture<std::optional<QByteArray>> PageFileOpener::thumbnailPng(const QByteArray &imageBytes)
{
    return runInBackground([imageBytes]() -> std::optional<QByteArray> {
        QBuffer source;
        source.setData(imageBytes);
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source);
        const QSize size = reader.size();
        // Scales while decoding, keeping the proportions: 4000 x 3000 gives 3000 * 320 / 4000 =
        // 240, so 320 x 240. For 4000 x 10 the integer division gives 0, and the lower bound of 1
        // keeps the size usable. If the reader cannot tell the size beforehand, the image is
        // decoded unscaled.
        if (size.isValid() && size.width() > kThumbnailWidth) {
            reader.setScaledSize(QSize(
                kThumbnailWidth, std::max(1, size.height() * kThumbnailWidth / size.width())));
        }
        const QImage frame = reader.read(); // the first frame
        if (frame.isNull()) {
            return std::nullopt;
        }
        QByteArray png;
        QBuffer target(&png);
        target.open(QIODevice::WriteOnly);
        if (!frame.save(&target, "PNG") || png.isEmpty()) {
            return std::nullopt;
        }
        return png;
    });
}

} // namespace korvane
