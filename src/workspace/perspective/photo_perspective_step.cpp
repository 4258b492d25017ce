/*
 * Runs one perspective edit from the open dialog to the changed document. editPhotoPerspective()
 * records the page's state in a Run, marks the page busy and waits for the dialog; the result then
 * goes to align(), which is immediate, or to correct(), which prepares a new photo first. After
 * each wait isCurrent() compares the Run with the page, and a result that no longer fits is
 * dropped. The branches meet in finish(), which clears the busy state.
 */
#include "workspace/perspective/photo_perspective_step.h"

#include "base/async.h"
#include "base/background_outcome.h"
#include "editing/edit_controller.h"
#include "editing/perspective/viewer_perspective_geometry.h"
#include "shell/error_message.h"

namespace korvane {

// The headers only declare these two destructors; classes derived from the interfaces need the
// definitions to link.
PerspectiveEditPage::~PerspectiveEditPage() = default;
PerspectiveEditorLauncher::~PerspectiveEditorLauncher() = default;

// The page is kept by reference, so it must outlive this step.
PhotoPerspectiveStep::PhotoPerspectiveStep(
    PerspectiveEditPage &page, std::shared_ptr<PerspectiveEditorLauncher> editor, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_editor(std::move(editor))
    , m_preparer(
          [](const ViewerProjectPackage &package, const ViewerCapture &capture,
              const QByteArray &png, int width, int height,
              const PhotoPerspectiveCorrection &correction, const MeasurementDocument &document) {
              return ViewerPhotoEditService().prepare(
                  package, capture, png, width, height, correction, document);
          })
{
}

// The editor is a QPointer that turns null when the editor is destroyed, so it is tested before
// its document is read. If the dialog opened at revision 7 and the document is now at 8, the
// result counts as stale.
bool PhotoPerspectiveStep::isCurrent(const Run &run) const
{
    const std::optional<ViewerCapture> selected = m_page.selectedCapture();
    return m_page.isMounted() && m_page.package() == run.package && selected
        && selected->capture.id == run.capture.capture.id && run.editor
        && m_page.activeEditor() == run.editor.data()
        && run.editor->document().revision == run.revision;
}

void PhotoPerspectiveStep::editPhotoPerspective()
{
    if (!m_page.requireEditAccess()) {
        return;
    }
    const std::optional<ViewerCapture> capture = m_page.selectedCapture();
    const PagePackage package = m_page.package();
    ViewerEditController *editor = m_page.activeEditor();
    const std::optional<QByteArray> photo = m_page.loadedPhoto();
    if (m_page.isBusy() || !capture || !package || !editor || !photo) {
        return;
    }
    // Comes before the revision and the document are read, so that both reflect the state after
    // the draft is dropped.
    editor->cancelDraft();
    auto run = std::make_shared<Run>(Run{ package, editor, *capture, editor->document().revision,
        m_page.hiddenLineIds(capture->capture.id), *photo });
    // From here a second call stops at the isBusy() test until finish() has run.
    m_page.setBusy(true);

    const std::optional<MeasurementLine> selectedLine = editor->selectedLine();
    const PerspectiveEditorRequest request{ editor->document(), run->hiddenLineIds,
        static_cast<int>(capture->capture.imageWidth),
        static_cast<int>(capture->capture.imageHeight),
        selectedLine ? std::optional<QString>(selectedLine->id) : std::nullopt,
        m_page.showsMeasurementUnits(), *photo };
    using Chosen = BackgroundOutcome<std::optional<ViewerPerspectiveEditResult>>;
    QFuture<Chosen> chosen;
    // open() may throw before it returns a future. Turning that into a failed outcome sends it
    // down the same path as a failure inside the dialog.
    try {
        chosen = outcomeOf(this, m_editor->open(request, m_page.dialogParent()));
    } catch (...) {
        chosen = QtFuture::makeReadyFuture(Chosen::failure(std::current_exception()));
    }
    deliverTo(this, chosen, [this, run](Chosen outcome) {
        if (!outcome.isSuccess()) {
            fail(outcome.failure());
            finish();
        } else if (outcome.value() && isCurrent(*run)) {
            apply(run, *outcome.value());
        } else {
            // Leaving the dialog without a result and coming back to a changed page both end here,
            // with no status text.
            finish();
        }
    });
}

// Alignment is done when align() returns, so finish() follows at once. A correction is still
// running when correct() returns, and it calls finish() itself.
void PhotoPerspectiveStep::apply(
    const std::shared_ptr<Run> &run, const ViewerPerspectiveEditResult &result)
{
    if (result.action == ViewerPerspectiveAction::alignKorvanes) {
        align(*run, result);
        finish();
        return;
    }
    correct(run, result);
}

// A false return means that nothing was changed, which is shown as an error status; an exception
// is reported through fail().
void PhotoPerspectiveStep::align(const Run &run, const ViewerPerspectiveEditResult &result)
{
    try {
        if (run.editor->applyKorvaneAlignment(result.document, run.hiddenLineIds)) {
            m_page.setStatus(
                QStringLiteral(
                    "Kotirne črte sledijo izbranemu robu. Merjene vrednosti so ohranjene."),
                false);
        } else {
            m_page.setStatus(
                QStringLiteral(
                    "Ni sprememb za poravnavo. Izberi črto in označi rob na fotografiji."),
                true);
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

void PhotoPerspectiveStep::correct(
    const std::shared_ptr<Run> &run, const ViewerPerspectiveEditResult &result)
{
    QFuture<BackgroundOutcome<ViewerPhotoEdit>> prepared;
    // Shared, because it must survive until the preparation ends: the document given to the
    // preparer is the one applied afterwards.
    auto corrected = std::make_shared<MeasurementDocument>();
    try {
        *corrected = ViewerPerspectiveGeometry(result.correction).correctDocument(result.document);
        prepared = outcomeOf(this,
            m_preparer(*run->package, run->capture, result.pngBytes, result.width, result.height,
                result.correction, *corrected));
    } catch (...) {
        fail(std::current_exception());
        finish();
        return;
    }
    deliverTo(this, prepared, [this, run, corrected](BackgroundOutcome<ViewerPhotoEdit> outcome) {
        if (!outcome.isSuccess()) {
            // The page is checked again because it may have changed during preparation: if another
            // capture was selected meanwhile, the prepared photo is discarded and only the busy
            // state is cleared.
            fail(outcome.failure());
        } else if (isCurrent(*run)) {
            try {
                run->editor->applyPhotoCorrection(*corrected, run->photoBytes, outcome.value());
            } catch (...) {
                fail(std::current_exception());
            }
        }
        finish();
    });
}

// Only reports; the caller still has to call finish(). Once the page is unmounted the failure is
// dropped silently.
void PhotoPerspectiveStep::fail(const std::exception_ptr &failure)
{
    if (m_page.isMounted()) {
        m_page.setStatus(
            QStringLiteral("Perspektive ni bilo mogoče uporabiti: ") + viewerErrorMessage(failure),
            true);
    }
}

// Looks at the page's dirty state and not at this run's result, so edits pending from before are
// scheduled even when the dialog was cancelled.
void PhotoPerspectiveStep::finish()
{
    if (!m_page.isMounted()) {
        return;
    }
    m_page.setBusy(false);
    if (m_page.hasDirtyEdits()) {
        m_page.scheduleAutomaticCloudPublish();
    }
}

} // namespace korvane
