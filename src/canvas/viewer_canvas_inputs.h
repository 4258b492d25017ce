#pragma once

#include "canvas/prepared_photo_links.h"
#include "canvas/sketch_selection.h"
#include "model/measurement_document.h"
#include "model/normalized_point.h"
#include "review/review_rows.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSet>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class CanvasEditSession;
class FloorPlanOverlayLayer;
class TarnelIconPictureCache;

// A photo link under the pointer, as the workspace is told of it.
struct PhotoLinkHoverData
{
    QString targetCaptureId;
    QString markerId;
    QPointF globalCenter;
    double radius = 0; // the marker's radius on screen plus a margin of 4

    bool operator==(const PhotoLinkHoverData &) const = default;
};

// Everything the workspace gives the photo view. The workspace hands a new set whenever
// its own state changes; the view compares it with the previous one to decide what to
// keep (zoom and position survive an edit of the shown document, not another photo).
struct KorvaneViewerCanvasInputs
{
    QByteArray imageBytes;
    QString captureId;
    int imageWidth = 0; // the capture's recorded image size
    int imageHeight = 0;
    MeasurementDocument document;
    int quarterTurns = 0; // only the two low bits count
    std::function<void(int)> onQuarterTurnsChanged;
    std::optional<SketchSelection> selection;
    std::function<void(std::optional<int>, bool)> onSelectLine;
    QSet<QString> hiddenLineIds;
    QSet<int> highlightedLineIndices;
    bool dimUnhighlighted = false;
    bool showMeasurementUnits = false;
    CanvasEditSession *editController = nullptr; // not owned
    TarnelIconPictureCache *iconPictures = nullptr; // not owned
    bool showMiniMap = true;
    QList<MissingMeasurementRequest> reviewRequests;
    QList<ReviewComment> reviewComments;
    bool placingComment = false;
    double commentFontSize = 16;
    qint64 commentColor = 0xFFFFFFFF;
    bool canEdit = false;
    std::optional<QString> reviewActorId;
    std::function<void(const QString &)> onOpenPhotoLink;
    std::function<void(const QString &)> onOpenFloorPlanMarker;
    std::function<void(const std::optional<PhotoLinkHoverData> &)> onPhotoLinkHover;
    std::optional<QSet<QString>> availableCaptureIds; // captures links may open; absent: all
    // A floor plan's door, measure and stairs markers, worked out by the floor-plan code, and
    // the photos linked to each marker by its id.
    QList<FloorPlanLinkMarker> floorPlanMarkers;
    QHash<QString, QSet<QString>> anchorPhotoCaptureIds;
    // A floor plan's room badges, text notes and door, measure and stairs markers, laid over
    // the plan image below the document (turning with it) and over the mini map. A tap on a
    // note opens it. None for photos.
    std::shared_ptr<const FloorPlanOverlayLayer> floorPlanOverlays;
    // Clicks of the text and marker tools on the photo.
    std::function<void(const NormalizedPoint &)> onPlaceText;
    std::function<void(const NormalizedPoint &)> onPlaceMarker;
    // Review placement and the review context menu. An absent callback disables its entry.
    std::function<void()> onStartMissingMeasurement;
    std::function<void(const ReviewLineGeometry &)> onMissingMeasurementDrawn;
    std::function<void(const ReviewCommentPresentation &)> onPlaceComment;
    std::function<void(const ReviewComment &)> onEditComment;
    std::function<void(const ReviewComment &, const ReviewCommentPresentation &)> onMoveComment;
    std::function<void(const ReviewComment &)> onWithdrawComment;
    std::function<void(const MissingMeasurementRequest &)> onWithdrawRequest;
    std::function<void(const MissingMeasurementRequest &, const ReviewLineGeometry &)>
        onMoveRequest;
    std::function<void()> onChoosePhotoMeasurement;
    std::function<void()> onReviewPlacementCancelled;
    // A failure the view caught in its own event handling (an edit the session rejected, a
    // callback that threw), for the page's status line to word. Without it the failure is
    // logged. No exception leaves the view's event handlers, slots or timers.
    std::function<void(std::exception_ptr failure)> onError;
    QColor accentColor = QColor(0x5D, 0x5F, 0xEF); // the theme's primary colour
};

// The document the view shows: the edit session's working copy while there is a session,
// else the capture's own.
const MeasurementDocument &shownDocument(const KorvaneViewerCanvasInputs &inputs);

// In view mode and with the session's pan tool a drag pans the view and a click selects a
// line or opens a link; the other edit tools take the pointer for themselves.
bool isPanToolSelected(const KorvaneViewerCanvasInputs &inputs);

// Whether two byte arrays share one buffer: the workspace hands the same photo object on,
// and a new photo is a new object even when its bytes are equal.
bool isSameBytesObject(const QByteArray &a, const QByteArray &b);

} // namespace korvane
