// The background tasks of the perspective dialog: automatic analysis, edge snapping, the
// preview, the full-resolution render and the loupe's picture.
#include "editing/perspective_editor/perspective_editor_state.h"

#include "base/async.h"
#include "base/failure.h"
#include "editing/perspective/photo_decoder.h"
#include "editing/perspective/photo_edge_guide_detector.h"
#include "editing/perspective/ultra_wide_hint.h"
#include "editing/perspective/viewer_perspective_geometry.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The preview is rendered at most this long on its longer side; the full resolution only
// for Apply.
constexpr int kPreviewLongerSide = 1400;
// The loupe's picture is decoded once per dialog, at most this long on its longer side.
constexpr int kLoupeLongerSide = 2000;

// Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be null,
// so call this only with the failure of an outcome that did not succeed.
bool isFormatFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FormatException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Calls that may throw before they hand back a future give their failure as the outcome.
template <typename T, typename Call>
QFuture<BackgroundOutcome<T>> startTask(Call &&call)
{
    try {
        return call();
    } catch (...) {
        // The exception is wrapped while the catch block still holds it, so a call that fails at
        // once reaches the same callback through deliverTo as one that fails later.
        return QtFuture::makeReadyFuture(BackgroundOutcome<T>::failure(std::current_exception()));
    }
}

} // namespace

void PerspectiveEditorState::runAuto()
{
    if (m_fields.action == ViewerPerspectiveAction::alignKorvanes) {
        snapGuide();
    } else {
        analyzePlane();
    }
}

// Looks for the plane's four corners in the photo. Taking a ticket first makes the callbacks of
// earlier ticketed tasks fail isCurrent: a preview started as 5 is dropped once this run holds 6.
void PerspectiveEditorState::analyzePlane()
{
    const quint64 ticket = nextTicket();
    m_fields.manual = false;
    m_fields.analyzing = true;
    m_fields.showingPreview = false;
    // Suggestion, message and preview belong to what came before. They are cleared ahead of the
    // search, so a run that fails or finds nothing leaves no old suggestion or picture behind.
    m_fields.suggestion.reset();
    m_fields.statusMessage.reset();
    m_fields.previewResult.reset();
    notify();

    using Detected = std::optional<PhotoPerspectiveSuggestion>;
    const PhotoPerspectiveAutoMode mode = m_fields.autoMode;
    // startTask calls this lambda before it returns, so the lambda reads its by-reference captures
    // while the locals still exist. An exception from the hint's computation also becomes a failed
    // outcome.
    auto detected = startTask<Detected>([&] {
        return m_services.autoDetector->detect(
            mode, m_inputs.sourceBytes, detectUltraWidePhotoHint(m_inputs.sourceBytes));
    });
    deliverTo(this, detected, [this, ticket](const BackgroundOutcome<Detected> &outcome) {
        if (!isCurrent(ticket)) {
            return;
        }
        m_fields.analyzing = false;
        if (!outcome.isSuccess()) {
            m_fields.statusMessage =
                QStringLiteral("Samodejna analiza ni uspela. Vogale lahko nastaviš ročno.");
        } else if (!outcome.value()) {
            m_fields.statusMessage = QStringLiteral("Ni dovolj zanesljivih robov. Izberi Ročno in "
                                                    "postavi štiri vogale na isto ravno površino.");
        } else if (outcome.value()->confidence == PhotoPerspectiveConfidence::high) {
            // Only high confidence replaces the corners. Other levels fall to the last branch,
            // which changes the message alone and keeps the corners as they were.
            m_fields.corners = outcome.value()->correction.corners();
            m_fields.suggestion = outcome.value();
            m_fields.statusMessage =
                QStringLiteral("Predlog je pripravljen. Preveri vogale in predogled pred uporabo.");
        } else {
            m_fields.statusMessage = QStringLiteral(
                "Samodejni predlog ni dovolj zanesljiv. Vogali ostanejo nespremenjeni; označi "
                "robove izbrane površine ročno.");
        }
        notify();
        // The suggestion was cleared when the run began, and only the high-confidence branch sets
        // it here. The preview starts last because generatePreview takes a new ticket and uses the
        // corners just adopted.
        if (m_fields.suggestion && m_fields.action == ViewerPerspectiveAction::correctPhoto) {
            generatePreview();
        }
    });
}

void PerspectiveEditorState::snapGuide()
{
    const quint64 ticket = nextTicket();
    m_fields.analyzing = true;
    m_fields.manual = false;
    m_fields.statusMessage.reset();
    notify();

    using Snapped = std::optional<PhotoEdgeGuide>;
    // The hint is the guide as shown; a pending first click plays no part.
    const PhotoEdgeGuide hint = m_fields.guide;
    auto snapped = startTask<Snapped>(
        [&] { return m_services.edgeGuideDetector->detect(hint, m_inputs.sourceBytes); });
    deliverTo(this, snapped, [this, ticket](const BackgroundOutcome<Snapped> &outcome) {
        if (!isCurrent(ticket)) {
            return;
        }
        m_fields.analyzing = false;
        if (!outcome.isSuccess()) {
            m_fields.statusMessage =
                QStringLiteral("Roba ni mogoče preveriti. Označi ga z dvema klikoma.");
        } else if (!outcome.value()) {
            m_fields.statusMessage = QStringLiteral(
                "Ob označeni črti ni dovolj jasnega roba. Klikni dve točki na robu stene ali "
                "odprtine; samodejna analiza nato preveri samo njegovo bližino.");
        } else {
            PhotoEdgeGuide guide = *outcome.value();
            // Guides are kept one per axis, so the result is labelled with the axis chosen in the
            // panel, whatever axis the detector gave it.
            guide.axis = m_fields.axis;
            confirmGuide(guide);
            m_fields.placingGuide = false;
            m_fields.statusMessage = QStringLiteral(
                "Bližnji rob je zaznan. Preveri modro referenco in predogled kot pred uporabo.");
        }
        notify();
    });
}

void PerspectiveEditorState::generatePreview()
{
    if (m_fields.action == ViewerPerspectiveAction::alignKorvanes) {
        return;
    }
    // Taken after the early return, so a call while aligning leaves a running edge search current.
    const quint64 ticket = nextTicket();
    const PhotoPerspectiveCorrection planned = correction();
    m_fields.preparingPreview = true;
    // The returned document is discarded; the call is made for the exceptions it may throw. A
    // correction the measurements cannot follow ends here with a message, and no render starts.
    try {
        correctedPreviewDocument(planned); // the document must go along before a render
    } catch (...) {
        m_fields.preparingPreview = false;
        m_fields.statusMessage = wordFailure(std::current_exception());
        notify();
        return;
    }
    notify();

    using Rendered = PhotoPerspectiveRenderResult;
    auto rendered = startTask<Rendered>(
        [&] { return m_services.render(planned, m_inputs.sourceBytes, kPreviewLongerSide); });
    deliverTo(this, rendered, [this, ticket](const BackgroundOutcome<Rendered> &outcome) {
        if (!isCurrent(ticket)) {
            return;
        }
        m_fields.preparingPreview = false;
        if (outcome.isSuccess()) {
            m_fields.previewResult = outcome.value();
            m_fields.showingPreview = true;
        } else if (isFormatFailure(outcome.failure())) {
            m_fields.statusMessage = wordFailure(outcome.failure());
        } else {
            m_fields.statusMessage =
                QStringLiteral("Predogleda ni mogoče pripraviti. Preveri fotografijo in vogale.");
        }
        notify();
    });
}

void PerspectiveEditorState::apply()
{
    if (m_fields.isBusy() || m_closed) {
        return;
    }
    const PhotoPerspectiveCorrection chosen = correction();
    const bool aligning = m_fields.action == ViewerPerspectiveAction::alignKorvanes;
    MeasurementDocument document;
    try {
        // Checked for both actions, because the correction is part of the result even when the
        // photo is not warped.
        chosen.validate();
        if (aligning) {
            if (m_fields.guides.empty()) {
                throw FormatException(QStringLiteral(
                    "Označi rob z dvema klikoma ali izberi Samodejno ob bližnjem robu."));
            }
            document = alignedSourceDocument();
            // Equal lines mean that no line would turn, so this is reported instead of finishing
            // with nothing changed.
            if (document.lines == m_inputs.document.lines) {
                throw FormatException(QStringLiteral(
                    "Ciljne kote že sledijo tej smeri. Izberi drug rob ali drugo koto."));
            }
        } else {
            document = alignedSourceDocument();
            ViewerPerspectiveGeometry(chosen).correctDocument(document);
        }
    } catch (...) {
        m_fields.statusMessage = wordFailure(std::current_exception());
        notify();
        return;
    }
    if (aligning) {
        // Aligning needs no render: the image bytes stay empty and the size is that of the input
        // photo, so finished can be emitted at once.
        Q_EMIT finished(ViewerPerspectiveEditResult{ ViewerPerspectiveAction::alignKorvanes, chosen,
            QByteArray(), m_inputs.imageWidth, m_inputs.imageHeight, document });
        return;
    }

    // No ticket: nothing that could change the render's inputs is enabled while it runs.
    m_fields.applying = true;
    m_fields.statusMessage.reset();
    notify();
    using Rendered = PhotoPerspectiveRenderResult;
    auto rendered = startTask<Rendered>(
        [&] { return m_services.render(chosen, m_inputs.sourceBytes, std::nullopt); });
    deliverTo(this, rendered, [this, chosen, document](const BackgroundOutcome<Rendered> &outcome) {
        // Without a ticket, closing the dialog is the one thing that drops this result.
        if (m_closed) {
            return;
        }
        if (!outcome.isSuccess()) {
            // Cleared on failure only, so the user can try again. After success it stays set, and
            // the busy check at the top of apply then stops a second finished.
            m_fields.applying = false;
            m_fields.statusMessage =
                QStringLiteral("Fotografije ni mogoče obdelati v izvorni ločljivosti. Spremembe "
                               "niso bile uporabljene.");
            notify();
            return;
        }
        const Rendered &render = outcome.value();
        Q_EMIT finished(ViewerPerspectiveEditResult{ ViewerPerspectiveAction::correctPhoto, chosen,
            render.pngBytes, render.width, render.height, document });
    });
}

void PerspectiveEditorState::decodeLoupe()
{
    const int width = m_inputs.imageWidth;
    const int height = m_inputs.imageHeight;
    if (width <= 0 || height <= 0 || m_inputs.sourceBytes.isEmpty()) {
        return;
    }
    // The factor is capped at 1, so small photos are not enlarged. A 4000 x 3000 photo gets 0.5
    // and is read at 2000 x 1500.
    const double scale = std::min(1.0, double(kLoupeLongerSide) / std::max(width, height));
    // Very narrow photos would round to zero on the short side: 10000 x 2 gets the factor 0.2, and
    // 0.4 rounds to 0, which is raised to 1.
    const QSize target(std::max(1, int(std::lround(width * scale))),
        std::max(1, int(std::lround(height * scale))));
    // The task holds its own copy of the bytes and no pointer to this object, so it can run on
    // after the dialog has gone.
    auto decoded = runInBackground([bytes = m_inputs.sourceBytes, target] {
        try {
            return PhotoDecoder(bytes).read(target);
        } catch (...) {
            return QImage(); // no loupe, no message
        }
    });
    deliverTo(this, decoded, [this](QImage image) {
        if (!m_closed && !image.isNull()) {
            m_fields.loupeImage = std::move(image);
            notify();
        }
    });
}

} // namespace korvane
