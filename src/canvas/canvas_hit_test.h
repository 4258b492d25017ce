#pragma once

#include "canvas/edit_drag_target.h"
#include "model/normalized_point.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace korvane {

struct MeasurementDocument;
class MissingMeasurementRequest;
class ReviewComment;
class ReviewLineGeometry;
class ReviewPoint;
struct MeasurementLine;
struct SketchMarker;

// Hit tests of the photo view. Points and distances are in the source frame (the photo at
// its display size); tolerances are viewport units divided by the view scale, so they stay
// the same on screen at every zoom.

// Tolerances in viewport units.
inline constexpr double kEditHitTolerance = 15; // a line's body
inline constexpr double kEditHandleFactor = 1.35; // line ends, anchors and area vertices
inline constexpr double kEditMarkerFactor = 1.8; // markers are drawn larger than handles
inline constexpr double kEditTextFactor = 2.2; // a note's text spreads around its point
inline constexpr double kLineSelectTolerance = 14;
inline constexpr double kRequestHitTolerance = 14;
inline constexpr double kCommentLeaderTolerance = 10;
// A press that moves further than this before its release is a pan, not a click; screen
// units, whatever the zoom.
inline constexpr double kClickSlop = 6;
// A missing-measurement line must be longer than this (|dx| + |dy|, normalized) to finish.
inline constexpr double kMinReviewLineLength = 0.002;
// Samples of a comment's leader curve in its hit test.
inline constexpr int kLeaderSamples = 16;
// A photo-link marker is hit within its drawn outer radius (this many units at the marker's
// drawing scale), but never less than the minimum, in viewport units.
inline constexpr double kPhotoLinkMarkerRadius = 17;
inline constexpr double kMinPhotoLinkHitRadius = 18;

// Distance from `point` to the segment from `a` to `b` (to `a` when they coincide).
double distanceToSegment(const QPointF &point, const QPointF &a, const QPointF &b);

// Distance from `point` to a line, its extension lines included when it has both anchors.
double distanceToLineGeometry(
    const QPointF &point, const MeasurementLine &line, const QSizeF &sourceSize);

// Even-odd rule.
bool pointInPolygon(const QPointF &point, const std::vector<QPointF> &vertices);

QPointF sourcePointOf(const NormalizedPoint &point, const QSizeF &sourceSize);
QPointF sourcePointOf(const ReviewPoint &point, const QSizeF &sourceSize);
ReviewPoint reviewPointOf(const NormalizedPoint &point);

// What the select tool grabs at `sourcePos`: lines (ends before body), then markers, text
// notes and areas (vertices before the inside), each list from the topmost element down.
// `working` is the edited document; layers are looked up in `shown`, the capture's own.
std::optional<ViewerEditDragTarget> editHitAt(const MeasurementDocument &working,
    const MeasurementDocument &shown, const QPointF &sourcePos, const QSizeF &sourceSize,
    double viewScale);

// The line nearest to `sourcePos` within the selection tolerance; on equal distance the
// earlier line. Hidden lines (own flag, layer, or review) never count.
std::optional<int> nearestLineAt(const MeasurementDocument &document,
    const QSet<QString> &hiddenLineIds, const QPointF &sourcePos, const QSizeF &sourceSize,
    double viewScale);

// Which part of a request a press grabs: 1 its start, 2 its end, 0 the whole line.
struct RequestGrab
{
    int index = 0; // in the request list
    int handle = 0;

    bool operator==(const RequestGrab &) const = default;
};

// The topmost request whose line passes within the tolerance of `sourcePos`. Withdrawn
// requests are never grabbed, resolved ones only by users who may edit.
std::optional<RequestGrab> requestGrabAt(const QList<MissingMeasurementRequest> &requests,
    bool canEdit, const QPointF &sourcePos, const QSizeF &sourceSize, double viewScale);

// A request's geometry moved by a drag: one end to `point`, or the whole line by the drag's
// offset, held on the photo without changing its shape. None when both ends would meet.
std::optional<ReviewLineGeometry> movedRequestGeometry(const ReviewLineGeometry &original,
    int handle, const NormalizedPoint &point, const ReviewPoint &moveStart);

// Whether an active comment's bubble or leader is under `sourcePos`.
bool reviewCommentContains(const ReviewComment &comment, const QPointF &sourcePos,
    const QSizeF &sourceSize, double viewScale);

// Whether a request's line or label is under `sourcePos`; never for a withdrawn one.
bool reviewRequestContains(const MissingMeasurementRequest &request, const QPointF &sourcePos,
    const QSizeF &sourceSize, double viewScale);

// The topmost comment, and the topmost request, under `sourcePos` (indices in their lists).
std::optional<int> reviewCommentAt(const QList<ReviewComment> &comments, const QPointF &sourcePos,
    const QSizeF &sourceSize, double viewScale);
std::optional<int> reviewRequestAt(const QList<MissingMeasurementRequest> &requests,
    const QPointF &sourcePos, const QSizeF &sourceSize, double viewScale);

// Whether a document marker is a photo link the view offers: it names a capture other than
// the shown one, among `availableCaptureIds` when they are given, and lies on a shown layer
// that is not fully transparent.
bool isOfferedPhotoLink(const SketchMarker &marker, const MeasurementDocument &document,
    const QString &shownCaptureId, const std::optional<QSet<QString>> &availableCaptureIds);

// The topmost offered photo link under `sourcePos` (its index in the document's markers).
// `markerViewportScale` is the markers' drawing scale in viewport units.
std::optional<int> photoLinkMarkerAt(const MeasurementDocument &document,
    const QString &shownCaptureId, const std::optional<QSet<QString>> &availableCaptureIds,
    const QPointF &sourcePos, const QSizeF &sourceSize, double viewScale,
    double markerViewportScale);

} // namespace korvane
