#pragma once

#include "editing/perspective/perspective_analysis.h"
#include "editing/perspective/photo_edge_guide.h"
#include "editing/perspective/photo_perspective_auto_detector.h"
#include "editing/perspective/viewer_perspective_edit_result.h"
#include "editing/perspective_editor/perspective_editor_inputs.h"

#include <QImage>
#include <QObject>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// What the perspective dialog shows and edits, as plain values.
struct PerspectiveEditorFields
{
    // Top-left, top-right, bottom-right, bottom-left.
    std::array<NormalizedPoint, 4> corners{ NormalizedPoint{ 0, 0 }, NormalizedPoint{ 1, 0 },
        NormalizedPoint{ 1, 1 }, NormalizedPoint{ 0, 1 } };
    ViewerPerspectiveAction action = ViewerPerspectiveAction::correctPhoto;
    PhotoPerspectiveAutoMode autoMode = PhotoPerspectiveAutoMode::automatic;
    bool manual = true;
    std::optional<PhotoPerspectiveSuggestion> suggestion;
    bool analyzing = false;
    bool preparingPreview = false;
    bool applying = false;
    bool showingPreview = false;
    std::optional<PhotoPerspectiveRenderResult> previewResult;
    bool showGrid = true;
    bool alignBeforeCorrection = true;
    PhotoEdgeAxis axis = PhotoEdgeAxis::horizontal;
    PhotoEdgeGuide guide;
    // Confirmed guides, at most one per axis, in the order their axes were first confirmed.
    std::vector<PhotoEdgeGuide> guides;
    bool placingGuide = true;
    std::optional<NormalizedPoint> pendingGuidePoint;
    bool showBefore = false;
    std::optional<int> activeIndex; // into the edit points
    bool dragging = false;
    std::optional<QString> statusMessage;
    QImage loupeImage; // null until decoded
    quint64 generation = 0;

    bool isBusy() const { return analyzing || preparingPreview || applying; }
    const PhotoEdgeGuide *confirmedGuide(PhotoEdgeAxis of) const;
};

// The state of one perspective dialog and every operation on it: the panel's controls, the
// canvas's moves and clicks, and the background tasks (analysis, snapping, preview, the full
// render). A background result is taken only while the dialog is open and the generation it
// started with is still current; every change that could make it stale moves the generation
// on. Emits `changed` after each change and `finished` once, with the result to return.
class PerspectiveEditorState : public QObject
{
    Q_OBJECT

public:
    PerspectiveEditorState(ViewerPerspectiveEditorInputs inputs,
        ViewerPerspectiveEditorServices services, ViewerPerspectiveEditorShellParts shell,
        QObject *parent = nullptr);

    const ViewerPerspectiveEditorInputs &inputs() const { return m_inputs; }
    const PerspectiveEditorFields &fields() const { return m_fields; }
    const ViewerPerspectiveEditorShellParts &shell() const { return m_shell; }
    bool isClosed() const { return m_closed; }

    // Line rules over the inputs.
    bool hasEligibleLine() const;
    bool hasOffsetKorvanes() const;
    PhotoEdgeGuide seedGuide(PhotoEdgeAxis axis) const;

    // The correction of the given corners (the current ones by default), applied now.
    PhotoPerspectiveCorrection correction(
        const std::optional<std::array<NormalizedPoint, 4>> &corners = std::nullopt) const;
    // The document as the chosen action delivers it, before any warp; throws the geometry's
    // FormatException.
    MeasurementDocument alignedSourceDocument() const;
    // The corners, or the guide's start and end.
    std::vector<NormalizedPoint> editPoints() const;

    // Panel controls.
    void setAction(ViewerPerspectiveAction action);
    void chooseAxis(PhotoEdgeAxis axis);
    void startNewGuide();
    void chooseManual();
    void chooseAutoMode(PhotoPerspectiveAutoMode mode);
    void setAlignBeforeCorrection(bool on);
    void setShowGrid(bool on);
    void reset();
    void runAuto();
    void apply();

    // Canvas view switch.
    void setShowBefore(bool on);
    void showCorners();
    void showPreview();

    // Canvas input.
    void setActiveIndex(std::optional<int> index);
    void setDragging(bool dragging);
    void placeGuidePoint(const NormalizedPoint &point);
    void moveCorner(int index, const NormalizedPoint &point);

    // The preview render of the current corners; nothing in alignKorvanes.
    void generatePreview();

    // The dialog goes: late results are dropped from now on.
    void close();

Q_SIGNALS:
    void changed();
    void finished(const ViewerPerspectiveEditResult &result);

private:
    void snapGuide();
    void analyzePlane();
    void decodeLoupe();
    bool isCurrent(quint64 ticket) const { return !m_closed && m_fields.generation == ticket; }
    quint64 nextTicket() { return ++m_fields.generation; }
    void confirmGuide(const PhotoEdgeGuide &guide);
    MeasurementDocument correctedPreviewDocument(
        const PhotoPerspectiveCorrection &correction) const;
    QString wordFailure(const std::exception_ptr &failure) const;
    void notify() { Q_EMIT changed(); }

    ViewerPerspectiveEditorInputs m_inputs;
    ViewerPerspectiveEditorServices m_services;
    ViewerPerspectiveEditorShellParts m_shell;
    PerspectiveEditorFields m_fields;
    bool m_closed = false;
};

} // namespace korvane
