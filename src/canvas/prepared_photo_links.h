#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QStringList>

#include <optional>

namespace korvane {

// A floor-plan marker (door, measure or stairs) as the photo view sees it, in the source
// frame of the plan photo. The floor-plan and marker code work these out (the markers after
// the plan's own edits, their centres, sizes and door captions) and hand them in.
struct FloorPlanLinkMarker
{
    QString id;
    QPointF center;
    double scale = 1; // the marker's extent in the plan rectangle divided by 60
    QStringList surveyPhotoIds; // "photoCaptureIds" of the marker's survey, in order
    bool edited = false; // added, patched or taken from a phone snapshot by the plan's edits
    std::optional<QRectF> captionRect; // a door's caption badge

    bool operator==(const FloorPlanLinkMarker &) const = default;
};

// A floor-plan marker prepared for hovering and opening.
struct PreparedPhotoLink
{
    QString id;
    std::optional<QString> targetCaptureId; // none for an unlinked marker
    bool edited = false;
    QPointF center; // source frame
    QRectF markerRect; // the square of the marker's extent around the centre
    std::optional<QRectF> captionRect;

    bool operator==(const PreparedPhotoLink &) const = default;
    QString markerId() const { return QStringLiteral("prepared:") + id; }
};

struct PreparedPhotoLinkQuery
{
    QString shownCaptureId;
    std::optional<QSet<QString>> availableCaptureIds;
    QHash<QString, QSet<QString>> anchorPhotoCaptureIds; // marker id -> linked photos
    bool includeUnlinked = false;
    std::optional<QString> targetCaptureId;
};

// The marker's rectangle grown to at least 44 viewport units on each side around its centre
// (a scale that is not a positive finite number counts as 1); the zero rectangle for a
// marker rectangle that is not finite or has no area.
QRectF viewerTarnelMarkerHitRect(const QRectF &markerRect, double viewScale);

// The floor-plan markers that lead to a photo (or, with includeUnlinked, edited ones that
// lead nowhere), in marker order. The target is the first candidate (survey photos,
// then linked photos, each once) that is not the shown capture and is available.
QList<PreparedPhotoLink> preparedPhotoLinks(
    const QList<FloorPlanLinkMarker> &markers, const PreparedPhotoLinkQuery &query);

// The link under a source-frame point: ranked by being in its caption, in its marker, or
// only in its grown hit rectangle; then by distance from its centre; then by id.
std::optional<PreparedPhotoLink> preparedPhotoLinkAt(
    const QList<PreparedPhotoLink> &links, const QPointF &sourcePos, double viewScale);

} // namespace korvane
