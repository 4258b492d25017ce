/*
 * Runs a project export as a chain of asynchronous steps: pick the candidates, ask for a selection
 * unless a mode is given, ask for a folder, reload the review if there is one, export, show the
 * result. Each call makes its own Run, whose callbacks hold a shared pointer to it and so keep it
 * alive between steps. Since the user can close the page or open another package meanwhile, a
 * callback checks the state again before it touches the page. A run that stops goes through end(),
 * which finishes the future given to the caller.
 */
#include "workspace/export/viewer_project_export_flow.h"

#include "base/service_failures.h"
#include "base/when_finished.h"
#include "look/viewer_modal_dialog.h"
#include "shell/error_message.h"
#include "workspace/export/export_file_dialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace korvane {

ExportReviewSource::~ExportReviewSource() = default;
ProjectExportPage::~ProjectExportPage() = default;
ProjectExportDialogs::~ProjectExportDialogs() = default;

void ProjectExportDialogs::chooseSelection(const QList<ViewerCapture> &candidates,
    ViewerImageExportFormat format, const std::optional<QString> &currentCaptureId,
    const std::optional<QString> &folderName, QWidget *parent, Selected selected)
{
    createProjectExportDialog(
        candidates, format, currentCaptureId, folderName, parent, std::move(selected))
        ->open();
}

void ProjectExportDialogs::showResult(
    const ViewerProjectExportResult &result, QWidget *parent, std::function<void()> closed)
{
    createProjectExportResultDialog(result, parent, std::move(closed))->open();
}

// The result contains `folderId` even if the package has no such folder. With C (parent B) listed
// before B (parent A), a start at A adds B in the first pass and C in the second; the third adds
// nothing and ends the loop. Folders already in the tree are skipped, so a circular parent chain
// ends as well.
QSet<QString> folderTreeIds(const ViewerProjectPackage &package, const QString &folderId)
{
    QSet<QString> tree{ folderId };
    // Folders nest at most a few levels; repeat until no folder joins.
    for (bool grew = true; grew;) {
        grew = false;
        for (const KorvaneFolder &folder : package.folders) {
            if (folder.parentFolderId && tree.contains(*folder.parentFolderId)
                && !tree.contains(folder.id)) {
                tree.insert(folder.id);
                grew = true;
            }
        }
    }
    return tree;
}

namespace {

QFuture<void> waitOnUiThread(std::chrono::milliseconds limit)
{
    // QPromise can't be copied; the shared pointer lets the timer's callback own it until it
    // fires. With qApp as context the callback runs in the application's thread.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(limit, qApp, [promise] { promise->finish(); });
    return promise->future();
}

} // namespace

// One export from its start to its end; it holds itself alive through its continuations and
// drops everything once the page or the package it started on has gone.
class ViewerProjectExportFlow::Run : public std::enable_shared_from_this<Run>
{
public:
    Run(ViewerProjectExportFlow &flow, Request request)
        : m_flow(&flow)
        , m_page(flow.m_page)
        , m_request(std::move(request))
    {
        m_promise.start();
    }

    QFuture<void> future() { return m_promise.future(); }

    void start()
    {
        m_package = m_page.package();
        if (m_page.isBusy() || !m_package || m_package->captures.isEmpty()) {
            return end();
        }
        // Binding and account are noted before the first dialog, because both can change while it
        // is open; reviewLoaded compares with what held at the start.
        m_hasBinding = m_page.review().rememberBinding();
        m_accountGeneration = m_page.accountGeneration();
        const QList<ViewerCapture> candidates = candidatesOf();
        if (candidates.isEmpty()) {
            m_page.setStatus(
                QStringLiteral("Izbrana mapa nima fotografij ali meritev za izvoz."), true);
            return end();
        }
        if (m_request.mode) {
            QSet<QString> ids;
            for (const ViewerCapture &capture : candidates) {
                ids.insert(capture.capture.id);
            }
            return chooseFolder({ *m_request.mode, ids });
        }
        auto self = shared_from_this();
        m_flow->m_dialogs->chooseSelection(candidates, m_page.settings().imageExportFormat,
            m_page.selectedCaptureId(), folderName(), m_page.dialogParent(),
            [self](std::optional<ProjectExportSelection> selection) {
                if (!selection || !self->stillCurrent()) {
                    return self->end();
                }
                self->chooseFolder(*selection);
            });
    }

private:
    // `m_flow` comes first: with the flow gone the page is not touched. Packages are compared by
    // pointer, so the same project opened again as a new object ends the run.
    bool stillCurrent() const
    {
        return m_flow && m_page.isActive() && m_page.package() == m_package;
    }

    std::optional<QString> folderName() const
    {
        if (!m_request.folderId) {
            return std::nullopt;
        }
        for (const KorvaneFolder &folder : m_package->folders) {
            if (folder.id == *m_request.folderId) {
                return folder.name;
            }
        }
        return std::nullopt;
    }

    // The conditions only narrow: a requested id that is hidden or archived stays out. With a
    // folder given, captures without a folder are left out; an empty `captureIds` set matches
    // none, whereas a missing one lets all through.
    QList<ViewerCapture> candidatesOf() const
    {
        const QSet<QString> archived = m_page.archivedCaptureIds();
        const std::optional<QSet<QString>> tree = m_request.folderId
            ? std::optional(folderTreeIds(*m_package, *m_request.folderId))
            : std::nullopt;
        QList<ViewerCapture> candidates;
        for (const ViewerCapture &capture : m_page.effectiveCaptures()) {
            const KorvaneCapture &record = capture.capture;
            if (!m_page.isCaptureVisible(capture) || archived.contains(record.id)) {
                continue;
            }
            if (tree && !(record.folderId && tree->contains(*record.folderId))) {
                continue;
            }
            if (m_request.captureIds && !m_request.captureIds->contains(record.id)) {
                continue;
            }
            candidates.append(capture);
        }
        return candidates;
    }

    void chooseFolder(const ProjectExportSelection &selection)
    {
        if (!stillCurrent()) {
            return end();
        }
        m_selection = selection;
        auto self = shared_from_this();
        m_flow->m_fileDialogs->chooseFolder(QStringLiteral("Izberi mapo za izvoz"),
            m_page.dialogParent(), [self](const std::optional<QString> &folder) {
                if (!folder || !self->stillCurrent()) {
                    return self->end();
                }
                self->m_folder = *folder;
                self->checkReview();
            });
    }

    void checkReview()
    {
        if (!m_hasBinding) {
            return startExport();
        }
        auto self = shared_from_this();
        // Load and time limit race, and the one that sets this shared flag first decides. A review
        // that arrives after the limit is ignored, so no export starts once the failure has been
        // reported.
        auto decided = std::make_shared<bool>(false);
        whenFinished(m_flow, m_page.review().loadFresh(), [self, decided](QFuture<bool> loaded) {
            if (std::exchange(*decided, true)) {
                return;
            }
            try {
                self->reviewLoaded(finishedResult(loaded));
            } catch (...) {
                self->reviewFailed(std::current_exception());
            }
        });
        whenFinished(m_flow, m_flow->m_timer(kReviewLimit), [self, decided](QFuture<void> waited) {
            // A cancelled wait must not set the flag, or the load could no longer decide; hence
            // the order of the two tests.
            if (waited.isCanceled() || std::exchange(*decided, true)) {
                return;
            }
            self->reviewFailed(std::make_exception_ptr(TimeoutFailure()));
        });
    }

    void reviewLoaded(bool stillBound)
    {
        if (!stillBound || !stillCurrent() || m_page.accountGeneration() != m_accountGeneration) {
            return end();
        }
        startExport();
    }

    void reviewFailed(std::exception_ptr failure)
    {
        if (stillCurrent()) {
            m_page.setStatus(QStringLiteral("Pregleda za izvoz ni mogoče preveriti: ")
                    + viewerErrorMessage(failure),
                true);
        }
        end();
    }

    void startExport()
    {
        QList<ViewerProjectExportItem> items;
        QHash<QString, QSet<QString>> measured;
        ExportReviewSource &review = m_page.review();
        // Walks the package and not the selection, so the items follow package order. Visibility
        // is asked again as it can change while the dialogs are open.
        for (const ViewerCapture &capture : m_package->captures) {
            if (!m_selection.captureIds.contains(capture.capture.id)
                || !m_page.isCaptureVisible(capture)) {
                continue;
            }
            const ViewerCapture effective = m_page.effectiveCapture(capture);
            const KorvaneCapture visible = m_page.visibleCapture(effective);
            items.append({ effective, visible, review.hiddenLineIds(visible),
                review.overlayPainter(visible) });
            measured.insert(visible.id, m_page.measuredAnchorIds(visible));
        }
        m_page.setBusy(true);
        // Records that this run set the page's busy flag; a run that ended in start() because the
        // page was busy must not clear another's.
        m_busy = true;
        m_page.setStatus(
            QStringLiteral("Pripravljam %1 fotografij za izvoz …").arg(items.size()), false);
        auto self = shared_from_this();
        const QPointer<ViewerProjectExportFlow> flow = m_flow;
        const ViewerSettings settings = m_page.settings();
        QFuture<ViewerProjectExportResult> exported = flow->m_service.exportCaptures(
            m_folder, items, measured, m_selection.mode,
            [self](const ViewerProjectExportProgress &progress) {
                if (self->m_flow && self->m_page.isActive()) {
                    self->m_page.setStatus(QStringLiteral("Izvažam %1/%2: %3…")
                                               .arg(progress.current)
                                               .arg(progress.total)
                                               .arg(progress.label),
                        false);
                }
            },
            *m_package, settings.showMeasurementUnits);
        whenFinished(flow, exported, [self](QFuture<ViewerProjectExportResult> done) {
            try {
                self->exported(finishedResult(done));
            } catch (...) {
                self->exportFailed(std::current_exception());
            }
        });
    }

    void exported(const ViewerProjectExportResult &result)
    {
        // Unlike stillCurrent(), this leaves the package out: the export is finished by now, and
        // its result is shown even if another package has been opened.
        if (!m_flow || !m_page.isActive()) {
            return end();
        }
        m_page.setStatus(QStringLiteral("Izvožene datoteke: %1. Mapa: ").arg(result.files.size())
                + result.directory,
            false);
        // The run ends when the dialog closes, so the page stays busy and the future open until
        // then.
        auto self = shared_from_this();
        m_flow->m_dialogs->showResult(result, m_page.dialogParent(), [self] { self->end(); });
    }

    void exportFailed(std::exception_ptr failure)
    {
        if (m_flow && m_page.isActive()) {
            m_page.setStatus(
                QStringLiteral("Izvoz projekta ni uspel: ") + viewerErrorMessage(failure), true);
        }
        end();
    }

    void end()
    {
        // Lets a second call pass without effect. Below, busy is cleared before the future
        // finishes, so code waiting on it no longer meets this run's busy flag on an active page.
        if (m_ended) {
            return;
        }
        m_ended = true;
        if (m_busy && m_flow && m_page.isActive()) {
            m_page.setBusy(false);
        }
        m_promise.finish();
    }

    // Turns null when the flow is deleted. `m_page` has no such guard, so callbacks test this
    // first, and the page must outlive the flow.
    QPointer<ViewerProjectExportFlow> m_flow;
    ProjectExportPage &m_page;
    Request m_request;
    QPromise<void> m_promise;
    // Holding the package also keeps its address from being reused, which the pointer comparison
    // in stillCurrent() relies on.
    std::shared_ptr<const ViewerProjectPackage> m_package;
    bool m_hasBinding = false;
    quint64 m_accountGeneration = 0;
    ProjectExportSelection m_selection;
    QString m_folder;
    bool m_busy = false;
    bool m_ended = false;
};

// Without `dialogs` or `timer` the standard ones are used; `fileDialogs` has no default and must
// be given.
ViewerProjectExportFlow::ViewerProjectExportFlow(ProjectExportPage &page,
    ViewerProjectExportService service, std::shared_ptr<ExportFileDialogs> fileDialogs,
    std::shared_ptr<ProjectExportDialogs> dialogs, Timer timer, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_service(std::move(service))
    , m_fileDialogs(std::move(fileDialogs))
    , m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<ProjectExportDialogs>())
    , m_timer(timer ? std::move(timer) : Timer(waitOnUiThread))
{
}

QFuture<void> ViewerProjectExportFlow::exportProject(const Request &request)
{
    auto run = std::make_shared<Run>(*this, request);
    QFuture<void> done = run->future();
    // The callbacks handed out by start() keep the run alive after this local pointer goes. If
    // start() ends the run at once, the returned future is already finished.
    run->start();
    return done;
}

void ViewerProjectExportFlow::exportGridCaptures(
    const QSet<QString> &captureIds, const QString &format)
{
    // The comparison is exact, so "PNG" gives JPGs. A mode is set, which skips the selection
    // dialog.
    exportProject({ captureIds, std::nullopt,
        format == QStringLiteral("png") ? ViewerProjectExportMode::annotatedPngs
                                        : ViewerProjectExportMode::annotatedJpgs });
}

} // namespace korvane
