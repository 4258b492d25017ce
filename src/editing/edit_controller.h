#pragma once

#include "canvas/canvas_edit_session.h"
#include "canvas/edit_drag_target.h"
#include "canvas/editor_tool.h"
#include "canvas/sketch_selection.h"
#include "editing/edit_change.h"
#include "editing/selected_line_update.h"
#include "model/measurement_document.h"
#include "model/viewer_photo_edit_service.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// The editing session of one capture's measurement document. The page creates one per
// capture opened for editing in a tab and hands it to the canvas, the toolbar, the
// inspector and the layer panel; it emits changed() once after every change of its state.
//
// The document is an immutable value that every change replaces. Each change except the
// live movement of a drag passes through one commit step: the next document gets the next
// revision and the current time, is validated (a FormatException leaves the state as it
// was), and the document before it goes onto the undo stack. Operations the user may not
// perform (hidden or locked layer, wrong tool, empty text, limit reached) are refused
// silently: nothing changes and an operation with a result returns false.
//
// Besides the history the controller tracks two saved states, the last local save and the
// last state the cloud acknowledged, compared with the document by content (see
// contentSignature), so undoing back to a saved state makes the session clean again.
class ViewerEditController : public QObject, public CanvasEditSession
{
    Q_OBJECT

public:
    static constexpr int kMaxUndoEntries = 200;
    static constexpr int kMaxChangeLogEntries = 500;
    static constexpr int kMaxDraftAreaPoints = 50; // the most corners an area may have
    static constexpr int kMaxLineHistoryEntries = 100; // value changes kept per line
    static constexpr double kMinDraftLineLength = 0.002; // shorter drafts are clicks, not lines
    static constexpr double kAlignmentTolerance = 1e-7; // smaller moves are not changes
    static constexpr qsizetype kMaxMarkerLabelLength = 50;
    static constexpr qsizetype kMaxMarkerNoteLength = 800;
    static constexpr qsizetype kMaxTextNoteLength = 120;
    static constexpr qsizetype kMaxAreaLabelLength = 80;
    static constexpr qsizetype kMaxLayerNameLength = 40;
    static constexpr int kMaxLayers = 32;

    // Validates the document last; an invalid one makes construction throw its
    // FormatException.
    ViewerEditController(MeasurementDocument document, QString photoSha256, double imageWidth,
        double imageHeight, bool requiresCloudCreate = false, QObject *parent = nullptr);
    ~ViewerEditController() override;

    // The document's JSON without "revision" and "updatedAt", as compact text: two documents
    // have equal content exactly when their signatures are equal.
    static QString contentSignature(const MeasurementDocument &document);

    // State
    const MeasurementDocument &document() const override { return m_document; }
    double imageWidth() const { return m_imageWidth; }
    double imageHeight() const { return m_imageHeight; }
    bool requiresCloudCreate() const { return m_requiresCloudCreate; }
    const QString &basePhotoSha256() const { return m_basePhotoSha256; }
    // A pending perspective-corrected photo, and the bytes shown before the first correction.
    const std::optional<ViewerPhotoEdit> &photoEdit() const { return m_photoEdit; }
    const std::optional<QByteArray> &uncorrectedPhotoBytes() const
    {
        return m_uncorrectedPhotoBytes;
    }
    const MeasurementDocument &savedDocument() const { return m_savedDocument; }
    const QString &savedSignature() const { return m_savedSignature; }
    const QString &savedPhotoSha256() const { return m_savedPhotoSha256; }
    const MeasurementDocument &cloudDocument() const { return m_cloudDocument; }
    const QString &cloudSignature() const { return m_cloudSignature; }
    const std::optional<ViewerPhotoEdit> &cloudPhotoEdit() const { return m_cloudPhotoEdit; }
    const QString &cloudPhotoSha256() const { return m_cloudPhotoSha256; }
    // The files of every corrected photo the session may still show, save or publish: the
    // pending and the published one and those its undo and redo steps bring back.
    QSet<QString> photoFiles() const;
    ViewerEditorTool tool() const override { return m_tool; }
    const std::optional<SketchSelection> &selection() const override { return m_selection; }
    const std::optional<NormalizedPoint> &draftLineStart() const override
    {
        return m_draftLineStart;
    }
    const std::optional<NormalizedPoint> &draftLineEnd() const override { return m_draftLineEnd; }
    std::vector<NormalizedPoint> draftAreaPoints() const override { return m_draftAreaPoints; }
    bool isDragging() const override { return m_dragOrigin.has_value(); }
    // A drag in progress: the document when it began, where it began (clamped) and what it
    // moves.
    const std::optional<MeasurementDocument> &dragOrigin() const { return m_dragOrigin; }
    const std::optional<NormalizedPoint> &dragAnchor() const { return m_dragAnchor; }
    const std::optional<ViewerEditDragTarget> &dragTarget() const { return m_dragTarget; }

    const SketchLayer &activeLayer() const { return m_document.activeLayer(); }
    bool canEditActiveLayer() const;
    // The selected element of that kind, when the selection has that kind and is valid.
    std::optional<MeasurementLine> selectedLine() const;
    std::optional<SketchArea> selectedArea() const;
    std::optional<SketchTextNote> selectedText() const;
    std::optional<SketchMarker> selectedMarker() const;
    // A draft line end, draft area points or a drag in progress.
    bool hasPendingDraft() const;

    // History and saved states
    bool canUndo() const { return !m_undoStack.empty(); }
    bool canRedo() const { return !m_redoStack.empty(); }
    int undoCount() const { return static_cast<int>(m_undoStack.size()); }
    int redoCount() const { return static_cast<int>(m_redoStack.size()); }
    // Newest first.
    QList<ViewerEditChange> changes() const;
    bool isDirty() const;
    bool hasUnpublishedChanges() const;

    // Tools, selection and drafts
    void setTool(ViewerEditorTool tool);
    void select(const std::optional<SketchSelection> &selection) override;
    void beginLineDraft(const NormalizedPoint &point) override;
    void updateLineDraft(const NormalizedPoint &point) override;
    bool commitLineDraft() override;
    void addAreaPoint(const NormalizedPoint &point) override;
    bool commitArea();
    void cancelDraft() override;
    bool addMarker(const NormalizedPoint &point, SketchMarkerKind kind, const QString &label,
        const QString &note, SketchMarkerSymbol symbol);
    bool addText(const NormalizedPoint &point, const QString &text);

    // Edits of the selected element
    bool updateSelectedMarker(SketchMarkerKind kind, const QString &label, const QString &note,
        SketchMarkerSymbol symbol);
    bool updateSelectedText(const QString &text);
    bool updateSelectedArea(const QString &label);
    bool updateSelectedLine(const ViewerSelectedLineUpdate &update);
    bool removeSelected();

    // Dragging a handle of an element in the select tool. The live updates are not checked;
    // endDrag commits them, and when the moved element breaks a rule it puts the document
    // back as it was before the drag, ends the drag and throws the check's FormatException.
    bool beginDrag(const ViewerEditDragTarget &target, const NormalizedPoint &point) override;
    void updateDrag(const NormalizedPoint &point) override;
    void endDrag() override;
    void cancelDrag() override;

    // Layers
    bool createLayer(const QString &name, SketchLineColor color);
    bool deleteLayer(const QString &layerId);
    void updateLayer(const QString &layerId, const SketchLayerChanges &changes);
    void setActiveLayer(const QString &layerId);
    void setSelectedLayer(const QString &layerId);
    bool restoreLayerVisibility(const QHash<QString, bool> &visibleById);

    // Undo, redo, saving and outside results. Undo and redo are refused while a drag runs.
    void undo();
    void redo();
    // Throws FormatException "Shranjeni dokument ne pripada fotografiji." for a document of
    // another capture.
    void markSnapshotSaved(const MeasurementDocument &document,
        const std::optional<QString> &photoSha256 = std::nullopt);
    // Throws FormatException "Cloud dokument ne pripada fotografiji." for a document of
    // another capture. A published state also counts as saved locally.
    void markCloudSnapshotSaved(const MeasurementDocument &document,
        const std::optional<ViewerPhotoEdit> &photoEdit, const QString &photoSha256);
    // Installs a recovered draft on a freshly made controller. Throws FormatException
    // "Osnutek ne pripada fotografiji." for documents of another capture.
    void restoreDraft(const MeasurementDocument &document, const MeasurementDocument &savedDocument,
        const std::optional<QString> &savedPhotoSha256,
        const std::optional<ViewerPhotoEdit> &photoEdit);
    // Commits a perspective correction: the re-projected document together with the
    // corrected photo, undone as one step. `photoBytes` are the bytes shown before. Throws
    // FormatException "Popravek ne pripada izbrani fotografiji." for another capture.
    void applyPhotoCorrection(const MeasurementDocument &document, const QByteArray &photoBytes,
        const ViewerPhotoEdit &photoEdit);
    // Takes the re-aligned lines of the perspective editor's line mode, leaving hidden,
    // locked and (while a line is selected) unselected lines alone. Throws FormatException
    // "Poravnava ne pripada izbrani fotografiji." for a document of another capture.
    bool applyKorvaneAlignment(
        const MeasurementDocument &alignedDocument, const QSet<QString> &hiddenLineIds);

    // The canvas listens through this; everyone else may connect to changed() directly.
    QMetaObject::Connection subscribe(QObject *receiver, std::function<void()> onChange) override;

Q_SIGNALS:
    void changed();

private:
    // One history entry: the document and the photo edit before a change, and the
    // change's label.
    struct EditSnapshot
    {
        MeasurementDocument document;
        QString label;
        std::optional<ViewerPhotoEdit> photoEdit;
    };

    // Selection rules, evaluated against the current document.
    bool isValid(const SketchSelection &selection) const;
    std::optional<QString> layerFor(const SketchSelection &selection) const;
    bool isVisible(const std::optional<SketchSelection> &selection) const;
    bool isEditable(const SketchSelection &selection) const;
    std::optional<SketchSelection> editableSelection(SketchElementKind kind) const;
    void clearSelectionUnlessVisible();

    void switchTool(ViewerEditorTool tool);
    void commit(const MeasurementDocument &next, const QString &label);
    // `nextPhoto`, when given, replaces the photo edit in the same step.
    void recordCommit(const MeasurementDocument &previous, const MeasurementDocument &next,
        const QString &label,
        const std::optional<std::optional<ViewerPhotoEdit>> &nextPhoto = std::nullopt);
    void appendChange(const QString &label, const Instant &at, qint64 revision);
    void restoreSnapshot(
        std::deque<EditSnapshot> &from, std::deque<EditSnapshot> &to, const QString &logPrefix);
    void requireCapture(const MeasurementDocument &document, const QString &message) const;

    QString effectivePhotoSha256() const;
    std::pair<double, double> photoSize() const; // pixel size the drags re-project with
    MeasurementDocument draggedDocument(const NormalizedPoint &point) const;
    void forgetDrag();

    MeasurementDocument m_document;
    double m_imageWidth = 0;
    double m_imageHeight = 0;
    bool m_requiresCloudCreate = false;
    QString m_basePhotoSha256;
    std::optional<ViewerPhotoEdit> m_photoEdit;
    std::optional<QByteArray> m_uncorrectedPhotoBytes;
    MeasurementDocument m_savedDocument;
    QString m_savedSignature;
    QString m_savedPhotoSha256;
    MeasurementDocument m_cloudDocument;
    QString m_cloudSignature;
    std::optional<ViewerPhotoEdit> m_cloudPhotoEdit;
    QString m_cloudPhotoSha256;

    ViewerEditorTool m_tool = ViewerEditorTool::pan;
    std::optional<SketchSelection> m_selection;
    std::optional<NormalizedPoint> m_draftLineStart;
    std::optional<NormalizedPoint> m_draftLineEnd;
    std::vector<NormalizedPoint> m_draftAreaPoints;

    std::deque<EditSnapshot> m_undoStack; // oldest first
    std::deque<EditSnapshot> m_redoStack;
    std::deque<ViewerEditChange> m_changeLog; // oldest first

    std::optional<MeasurementDocument> m_dragOrigin;
    std::optional<NormalizedPoint> m_dragAnchor;
    std::optional<ViewerEditDragTarget> m_dragTarget;
};

} // namespace korvane
