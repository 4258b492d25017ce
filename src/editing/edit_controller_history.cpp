// Undo and redo, the change log, the saved states and the results that arrive from outside
// the session (a recovered draft, re-aligned lines).

#include "editing/edit_controller.h"

#include "base/failure.h"
#include "base/json.h"

#include <QHash>

#include <cmath>

namespace korvane {

QString ViewerEditController::contentSignature(const MeasurementDocument &document)
{
    Json json = document.toJson();
    json.erase("revision");
    json.erase("updatedAt");
    return QString::fromStdString(writeJson(json));
}

QList<ViewerEditChange> ViewerEditController::changes() const
{
    return QList<ViewerEditChange>(m_changeLog.rbegin(), m_changeLog.rend());
}

QString ViewerEditController::effectivePhotoSha256() const
{
    return m_photoEdit ? m_photoEdit->capture.sha256 : m_basePhotoSha256;
}

std::pair<double, double> ViewerEditController::photoSize() const
{
    if (m_photoEdit) {
        const KorvaneCapture &capture = m_photoEdit->capture.capture;
        return { static_cast<double>(capture.imageWidth),
            static_cast<double>(capture.imageHeight) };
    }
    return { m_imageWidth, m_imageHeight };
}

bool ViewerEditController::isDirty() const
{
    return contentSignature(m_document) != m_savedSignature
        || effectivePhotoSha256() != m_savedPhotoSha256;
}

bool ViewerEditController::hasUnpublishedChanges() const
{
    return m_requiresCloudCreate || contentSignature(m_document) != m_cloudSignature
        || effectivePhotoSha256() != m_cloudPhotoSha256;
}

// ---- undo and redo --------------------------------------------------------------------

// Both are refused while a drag runs: the drag's end would commit on top of the restored
// document, or its cancel would bring back the document the step left.
void ViewerEditController::undo()
{
    if (isDragging()) {
        return;
    }
    restoreSnapshot(m_undoStack, m_redoStack, QStringLiteral("Razveljavi: "));
}

void ViewerEditController::redo()
{
    if (isDragging()) {
        return;
    }
    restoreSnapshot(m_redoStack, m_undoStack, QStringLiteral("Ponovi: "));
}

// Steps once through the history. The restored content gets a new revision, so revisions
// only grow, and it is not validated again: it was valid when it was committed.
void ViewerEditController::restoreSnapshot(
    std::deque<EditSnapshot> &from, std::deque<EditSnapshot> &to, const QString &logPrefix)
{
    if (from.empty()) {
        return;
    }
    EditSnapshot snapshot = std::move(from.back());
    from.pop_back();
    to.push_back({ m_document, snapshot.label, m_photoEdit });
    m_photoEdit = std::move(snapshot.photoEdit);

    const Instant now = Instant::now();
    MeasurementDocument restored = std::move(snapshot.document);
    restored.revision = m_document.revision + 1;
    restored.updatedAt = now;
    m_document = std::move(restored);
    m_selection.reset();
    appendChange(logPrefix + snapshot.label, now, m_document.revision);
    Q_EMIT changed();
}

QSet<QString> ViewerEditController::photoFiles() const
{
    QSet<QString> files;
    const auto add = [&files](const std::optional<ViewerPhotoEdit> &photoEdit) {
        if (photoEdit) {
            files.insert(photoEdit->capture.sourcePath);
        }
    };
    add(m_photoEdit);
    add(m_cloudPhotoEdit);
    for (const auto *stack : { &m_undoStack, &m_redoStack }) {
        for (const EditSnapshot &snapshot : *stack) {
            add(snapshot.photoEdit);
        }
    }
    return files;
}

// ---- saved states ---------------------------------------------------------------------

void ViewerEditController::requireCapture(
    const MeasurementDocument &document, const QString &message) const
{
    if (document.captureId != m_document.captureId) {
        throw FormatException(message);
    }
}

// The document passed is the one that was written, which may be older than the current one
// when the user kept editing meanwhile; the session then stays dirty.
void ViewerEditController::markSnapshotSaved(
    const MeasurementDocument &document, const std::optional<QString> &photoSha256)
{
    requireCapture(document, QStringLiteral("Shranjeni dokument ne pripada fotografiji."));
    m_savedSignature = contentSignature(document);
    m_savedDocument = document;
    m_savedPhotoSha256 = photoSha256.value_or(m_basePhotoSha256);
    Q_EMIT changed();
}

void ViewerEditController::markCloudSnapshotSaved(const MeasurementDocument &document,
    const std::optional<ViewerPhotoEdit> &photoEdit, const QString &photoSha256)
{
    requireCapture(document, QStringLiteral("Cloud dokument ne pripada fotografiji."));
    m_cloudSignature = contentSignature(document);
    m_cloudDocument = document;
    m_cloudPhotoEdit = photoEdit;
    m_cloudPhotoSha256 = photoSha256;
    m_requiresCloudCreate = false;
    markSnapshotSaved(document, photoSha256);
}

void ViewerEditController::restoreDraft(const MeasurementDocument &document,
    const MeasurementDocument &savedDocument, const std::optional<QString> &savedPhotoSha256,
    const std::optional<ViewerPhotoEdit> &photoEdit)
{
    const QString message = QStringLiteral("Osnutek ne pripada fotografiji.");
    requireCapture(document, message);
    requireCapture(savedDocument, message);
    document.validate();
    savedDocument.validate();
    // History, change log, tool, selection and the cloud state stay; the draft keeps its
    // own revision.
    m_document = document;
    m_photoEdit = photoEdit;
    m_savedDocument = savedDocument;
    m_savedSignature = contentSignature(savedDocument);
    m_savedPhotoSha256 = savedPhotoSha256.value_or(m_basePhotoSha256);
    Q_EMIT changed();
}

// ---- perspective results -------------------------------------------------------------

void ViewerEditController::applyPhotoCorrection(const MeasurementDocument &document,
    const QByteArray &photoBytes, const ViewerPhotoEdit &photoEdit)
{
    const QString message = QStringLiteral("Popravek ne pripada izbrani fotografiji.");
    requireCapture(document, message);
    if (photoEdit.capture.capture.id != m_document.captureId) {
        throw FormatException(message);
    }
    document.validate();
    // The page shows these bytes whenever undo takes the photo edit away again.
    if (!m_uncorrectedPhotoBytes) {
        m_uncorrectedPhotoBytes = photoBytes;
    }
    recordCommit(m_document, document, QStringLiteral("Popravljena perspektiva fotografije"),
        std::optional<ViewerPhotoEdit>(photoEdit));
    Q_EMIT changed();
}

// ---- line alignment -------------------------------------------------------------------

bool ViewerEditController::applyKorvaneAlignment(
    const MeasurementDocument &alignedDocument, const QSet<QString> &hiddenLineIds)
{
    requireCapture(alignedDocument, QStringLiteral("Poravnava ne pripada izbrani fotografiji."));
    alignedDocument.validate();

    QHash<QString, const MeasurementLine *> alignedById;
    for (const MeasurementLine &line : alignedDocument.lines) {
        alignedById.insert(line.id, &line);
    }
    const std::optional<MeasurementLine> selected = selectedLine();
    const auto isLockedNode = [this](const std::optional<QString> &nodeId) {
        return nodeId && m_document.lockedNodeIds.count(*nodeId) > 0;
    };

    std::vector<MeasurementLine> lines = m_document.lines;
    QSet<QString> changedIds;
    for (MeasurementLine &line : lines) {
        const MeasurementLine *aligned = alignedById.value(line.id);
        // While a line is selected only that line follows the photo's edges.
        if (!aligned || hiddenLineIds.contains(line.id) || (selected && selected->id != line.id)
            || line.isLocked || !line.isVisible || !m_document.isLayerVisible(line.layerId)
            || m_document.isLayerLocked(line.layerId) || isLockedNode(line.startNodeId)
            || isLockedNode(line.endNodeId)) {
            continue;
        }
        const double distance = std::abs(aligned->start.x - line.start.x)
            + std::abs(aligned->start.y - line.start.y) + std::abs(aligned->end.x - line.end.x)
            + std::abs(aligned->end.y - line.end.y);
        if (distance < kAlignmentTolerance) {
            continue;
        }
        line = line.copyWith({
            .start = aligned->start,
            .end = aligned->end,
            .isOrthogonalKorvane = false,
            .clearKorvaneAnchors = true,
            .clearStartNodeId = true,
            .clearEndNodeId = true,
        });
        changedIds.insert(line.id);
    }
    if (changedIds.isEmpty()) {
        return false;
    }

    // A moved reference line no longer calibrates its area.
    std::vector<SketchArea> areas = m_document.areas;
    for (SketchArea &area : areas) {
        if (area.referenceLineId && changedIds.contains(*area.referenceLineId)) {
            area = area.copyWith({ .clearCalibration = true });
        }
    }
    commit(m_document.copyWith({ .lines = std::move(lines), .areas = std::move(areas) }),
        QStringLiteral("Kotirne črte poravnane z robom fotografije"));
    Q_EMIT changed();
    return true;
}

} // namespace korvane
