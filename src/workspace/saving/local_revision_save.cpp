/*
 * Saves the tab's edited captures as a new package revision at a path the user picks. The work
 * passes through asynchronous steps: choosing the path, writing the artifact, placing it, then
 * marking the editors as saved. One shared Run carries the documents, path and artifact between
 * them, and isCurrent checks whether the page still is the one the save began on. The page is busy
 * from write until end, which each path after write must reach.
 */
#include "workspace/saving/local_revision_save.h"

#include "base/async.h"
#include "base/background_outcome.h"
#include "base/save_path.h"
#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "workspace/export/export_file_dialogs.h"
#include "workspace/export/viewer_export_file_names.h"
#include "workspace/saving/verified_revision_copy.h"

namespace korvane {

namespace {

const QString kExtension = QStringLiteral("korvane");

} // namespace

LocalSavePage::~LocalSavePage() = default;

LocalRevisionSave::LocalRevisionSave(
    LocalSavePage &page, std::shared_ptr<ExportFileDialogs> dialogs, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_dialogs(std::move(dialogs))
    , m_writer([](const ViewerProjectPackage &base,
                   const ViewerEditedPackageService::Documents &documents,
                   const QString &selectedCaptureId, const ViewerRevisionOverrides &overrides) {
        return ViewerEditedPackageService().create(base, documents, selectedCaptureId, overrides);
    })
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

QString LocalRevisionSave::proposedFileName(
    const ViewerProjectPackage &package, const QDateTime &now)
{
    // The label has minute precision: a save at 14:07 ends in -1407, and a second one within that
    // minute proposes the same label.
    return ViewerExportFileNames::projectFileName(package,
        QStringLiteral("Urejeno - ") + now.toString(QStringLiteral("yyyyMMdd-HHmm")), kExtension);
}

QString LocalRevisionSave::withPackageExtension(const QString &path)
{
    return pathWithExtension(path, kExtension);
}

// True only while the page still shows the state captured at the start: same sync generation,
// account, package and active editor, and still editable. The editor is tested for null first,
// because a vanished editor would otherwise equal a page with no active one.
bool LocalRevisionSave::isCurrent(const Context &context) const
{
    return m_page.isMounted() && m_page.isEditMode() && m_page.canEdit()
        && m_page.syncGeneration() == context.syncGeneration
        && m_page.accountId() == context.accountId && m_page.package() == context.package
        && context.editor && m_page.activeEditor() == context.editor.data();
}

void LocalRevisionSave::saveEditedPackageLocally()
{
    if (!m_page.requireEditAccess()) {
        return;
    }
    const PagePackage package = m_page.package();
    ViewerEditController *editor = m_page.activeEditor();
    if (m_page.isBusy() || !package || !m_page.selectedCaptureId() || !editor) {
        return;
    }
    auto run = std::make_shared<Run>();
    // Captured before the dialog opens, since the page can change while the user is choosing.
    run->context = Context{ package, editor, m_page.syncGeneration(), m_page.accountId() };
    const ExportSaveRequest request{ QStringLiteral("Projekt Korvane"), kExtension,
        QStringLiteral("Shrani novo revizijo"), proposedFileName(*package, m_clock()) };
    QPointer<LocalRevisionSave> self(this);
    // The path comes with the extension, and a file it would replace was confirmed.
    m_dialogs->chooseSavePathWithExtension(
        request, m_page.dialogParent(), [self, run](const std::optional<QString> &path) {
            // A destroyed saver, a cancelled dialog and a changed page all stop silently. Nothing
            // needs undoing, as the page isn't busy yet.
            if (!self || !path || !self->isCurrent(run->context)) {
                return;
            }
            run->path = *path;
            self->write(run);
        });
}

void LocalRevisionSave::write(std::shared_ptr<Run> run)
{
    // Every edited capture of the tab, with the digest of its pending photo edit, so that
    // only what was written counts as saved afterwards.
    const PageEditors editors = m_page.editors();
    for (const auto &editor : editors) {
        if (!editor) {
            continue;
        }
        const QString captureId = editor->document().captureId;
        run->documents.insert(captureId, editor->document());
        // A capture without a photo edit is entered with an empty digest, so each document has its
        // counterpart when finishPlaced looks it up.
        run->photoDigests.insert(captureId,
            editor->photoEdit() ? std::optional<QString>(editor->photoEdit()->capture.sha256)
                                : std::nullopt);
    }
    m_page.setBusy(true);
    m_page.setStatus(
        QStringLiteral("Preverjam spremembe in pripravljam novo V4/V7 revizijo…"), false);

    using Written = BackgroundOutcome<ViewerCloudRevisionArtifact>;
    QFuture<Written> written;
    // The writer can throw before it returns a future. Turning that into a finished failure sends
    // both kinds of error through the one handler below.
    try {
        ViewerRevisionOverrides overrides;
        overrides.captures = m_page.effectiveCaptures();
        written = outcomeOf(this,
            m_writer(*run->context.package, run->documents,
                m_page.selectedCaptureId().value_or(QString()), overrides));
    } catch (...) {
        written = QtFuture::makeReadyFuture(Written::failure(std::current_exception()));
    }
    deliverTo(this, written, [this, run](Written outcome) {
        if (!outcome.isSuccess()) {
            fail(run, outcome.failure());
            return;
        }
        // Stored before the check, so that end can dispose the artifact even when the page has
        // moved on and nothing is placed.
        run->artifact = outcome.value();
        if (!isCurrent(run->context)) {
            end(run);
        } else {
            place(run);
        }
    });
}

void LocalRevisionSave::place(std::shared_ptr<Run> run)
{
    // The background task works on its own copies of artifact and path and touches neither the run
    // nor the page.
    const ViewerCloudRevisionArtifact artifact = *run->artifact;
    const QString path = run->path;
    // An exception is carried back as the result; null means the file was placed.
    QFuture<std::exception_ptr> placed = runInBackground([artifact, path]() -> std::exception_ptr {
        try {
            placeVerifiedRevision(artifact, path);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
    deliverTo(this, placed, [this, run](std::exception_ptr failure) {
        if (failure) {
            fail(run, failure);
        } else {
            finishPlaced(run);
        }
    });
}

void LocalRevisionSave::finishPlaced(std::shared_ptr<Run> run)
{
    // With the page gone there is no status to show, but the artifact still has to be released.
    if (!m_page.isMounted()) {
        end(run);
        return;
    }
    if (isCurrent(run->context)) {
        try {
            const PageEditors editors = m_page.editors();
            // Goes through the documents written, not the open editors: a capture first edited
            // after the write began is left unmarked, and one whose editor has closed is skipped.
            for (auto it = run->documents.cbegin(); it != run->documents.cend(); ++it) {
                const auto editor = editors.value(it.key());
                if (editor) {
                    // Passes the document and digest as they were written, not the editor's
                    // present content, so later edits aren't taken for saved.
                    editor->markSnapshotSaved(it.value(), run->photoDigests.value(it.key()));
                }
            }
        } catch (...) {
            fail(run, std::current_exception());
            return;
        }
        m_page.recordRecentPackage(run->path);
    }
    // The file stands verified at its place even when the page moved on meanwhile; only the
    // editors stay unmarked then, since they may no longer hold what was written.
    m_page.setStatus(QStringLiteral("Nova preverjena revizija je shranjena: ") + run->path, false);
    end(run);
}

void LocalRevisionSave::fail(const std::shared_ptr<Run> &run, const std::exception_ptr &failure)
{
    // An unmounted page gets no message, yet the run is ended all the same.
    if (m_page.isMounted()) {
        m_page.setStatus(QStringLiteral("Urejene revizije ni bilo mogoče shraniti: ")
                + viewerErrorMessage(failure),
            true);
    }
    end(run);
}

// Releases what the run holds and frees the page. Resetting the artifact after disposal keeps a
// repeated call from disposing it twice; a path that skipped this method would leave the page
// busy.
void LocalRevisionSave::end(const std::shared_ptr<Run> &run)
{
    if (run->artifact) {
        run->artifact->dispose();
        run->artifact.reset();
    }
    if (m_page.isMounted()) {
        m_page.setBusy(false);
    }
}

} // namespace korvane
