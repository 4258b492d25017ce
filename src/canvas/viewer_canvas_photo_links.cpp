// Photo links on the photo view: the document marker under the pointer, the hover that
// the workspace is told of once per change, and the pulsing glow over the hovered marker.
#include "base/guarded_call.h"
#include "canvas/canvas_edit_session.h"
#include "canvas/sketch_colors.h"
#include "canvas/viewer_canvas.h"

#include <QFont>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr double kMarkerOuterRadius =
    17; // the drawn marker's outer radius, times the drawing scale
// The layer-coloured disc sits inside the dark outer disc and leaves a rim of 3 units at scale 1.
constexpr double kMarkerDiscRadius = 14;
// Equals the largest factor the pulse in paintPhotoLinkGlow reaches, 1.04 + 0.12, so the reported
// radius covers the enlarged marker. Change the two together.
constexpr double kHoverRadiusGrowth = 1.16;
constexpr double kHoverRadiusMargin = 4;
constexpr double kReferenceSide = 800; // photo side at which markers are drawn at scale 1
constexpr char16_t kPhotoLinkGlyph = 61000; // add_photo_alternate in the Material Icons font

} // namespace

// Inside the class this name hides the free function of the same name, and both follow the same
// rule. The result is a reference, not a copy, so don't keep it across a change of the inputs or
// the session.
const MeasurementDocument &KorvaneViewerCanvas::shownDocument() const
{
    return m_inputs.editController ? m_inputs.editController->document() : m_inputs.document;
}

// Screen pixels per unit of marker size. The photo's shorter side over 800, held between 1 and 5,
// gives the drawing scale; dividing by the zoom cancels magnification up to 5. A 4000 by 3000
// photo gives 3.75, so zoom 1 at scale 0.25 and zoom 2 at scale 0.5 both yield 0.9375.
double KorvaneViewerCanvas::markerViewportScale() const
{
    const double drawing = std::clamp(
        std::min(m_sourceSize.width(), m_sourceSize.height()) / kReferenceSide, 1.0, 5.0);
    return drawing / std::clamp(m_relativeZoom, 1.0, 5.0) * m_transform.scale;
}

// Asked by the hover refresh, the target lookup and both glow painters, so a glow disappears at
// the next repaint once another mode takes the pointer, even before the hover is worked out again.
bool KorvaneViewerCanvas::photoLinksEnabled() const
{
    // Review placements and edit tools other than pan take the pointer for themselves.
    return !m_drawingReviewLine && !m_inputs.placingComment && !m_commentAnchor && !m_movingComment
        && !m_requestMovePointer
        && (!m_inputs.editController || m_inputs.editController->tool() == ViewerEditorTool::pan);
}

// A marker is a link when it has a non-blank target other than the shown capture, the target may
// be opened, and its layer can be seen.
bool KorvaneViewerCanvas::isLinkMarker(const SketchMarker &marker) const
{
    if (marker.symbol != SketchMarkerSymbol::photoLink || !marker.targetCaptureId
        || marker.targetCaptureId->trimmed().isEmpty()
        || *marker.targetCaptureId == m_inputs.captureId) {
        return false;
    }
    // An absent set allows every target, while an empty set allows none.
    if (m_inputs.availableCaptureIds
        && !m_inputs.availableCaptureIds->contains(*marker.targetCaptureId)) {
        return false;
    }
    const MeasurementDocument &document = shownDocument();
    const SketchLayer *layer = document.layerById(marker.layerId);
    return layer && document.isLayerVisible(marker.layerId) && layer->opacity > 0;
}

// Marker positions are fractions of the unturned photo, so they are scaled to source pixels first,
// then turned, then moved into the view.
QPointF KorvaneViewerCanvas::markerViewportPoint(const SketchMarker &marker) const
{
    const QPointF source(
        marker.position.x * m_sourceSize.width(), marker.position.y * m_sourceSize.height());
    return imageToViewport(rotatedPointFor(source, m_sourceSize, m_quarterTurns));
}

// Hit test in source pixels. Returns a copy of the marker, so the hover state can outlive a change
// to the document's list.
std::optional<SketchMarker> KorvaneViewerCanvas::photoLinkAt(const QPointF &viewPos) const
{
    if (!QRectF(QPointF(0, 0), m_viewportSize).contains(viewPos)) {
        return std::nullopt;
    }
    const auto point = normalizedPointAt(viewPos);
    if (!point) {
        return std::nullopt;
    }
    const QPointF q(point->x * m_sourceSize.width(), point->y * m_sourceSize.height());
    // The radius is chosen in screen pixels, with a minimum that keeps small markers reachable,
    // then divided by the scale to match the source distances below. A screen radius of 20 at
    // scale 0.25 becomes 80 source pixels.
    const double radius =
        std::max(kMarkerOuterRadius * markerViewportScale(), kMinPhotoLinkHitRadius)
        / m_transform.scale;
    const auto &markers = shownDocument().markers;
    // Walks from the end, so where markers overlap the later one in the list wins.
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        if (!isLinkMarker(*it)) {
            continue;
        }
        const QPointF p(
            it->position.x * m_sourceSize.width(), it->position.y * m_sourceSize.height());
        if (std::hypot(p.x() - q.x(), p.y() - q.y()) <= radius) {
            return *it;
        }
    }
    return std::nullopt;
}

// Built afresh from the current inputs on each call, so callers see changed markers or
// availability at once. Unlinked markers are asked for by the hit test alone; the glow and the
// target lookup leave them out.
QList<PreparedPhotoLink> KorvaneViewerCanvas::currentPreparedPhotoLinks(
    bool includeUnlinked, const std::optional<QString> &target) const
{
    PreparedPhotoLinkQuery query;
    query.shownCaptureId = m_inputs.captureId;
    query.availableCaptureIds = m_inputs.availableCaptureIds;
    query.anchorPhotoCaptureIds = m_inputs.anchorPhotoCaptureIds;
    query.includeUnlinked = includeUnlinked;
    query.targetCaptureId = target;
    return preparedPhotoLinks(m_inputs.floorPlanMarkers, query);
}

QPointF KorvaneViewerCanvas::preparedViewportPoint(const PreparedPhotoLink &link) const
{
    return imageToViewport(rotatedPointFor(link.center, m_sourceSize, m_quarterTurns));
}

std::optional<PreparedPhotoLink> KorvaneViewerCanvas::preparedPhotoLinkAt(
    const QPointF &viewPos, bool includeUnlinked) const
{
    const auto point = normalizedPointAt(viewPos);
    if (!point || !QRectF(QPointF(0, 0), m_viewportSize).contains(viewPos)) {
        return std::nullopt;
    }
    const QPointF source(point->x * m_sourceSize.width(), point->y * m_sourceSize.height());
    // The namespace is spelled out because the member of the same name would hide the free
    // function.
    return korvane::preparedPhotoLinkAt(
        currentPreparedPhotoLinks(includeUnlinked), source, m_transform.scale);
}

// Works the hover out again from the last global pointer position, so the result stays right when
// the view or its content moves under a still pointer. While a button is down there is no hover.
void KorvaneViewerCanvas::refreshPhotoLinkHover()
{
    m_hoverPosition = m_hoverGlobalPosition && hasPositiveSides(m_viewportSize)
        ? std::optional<QPointF>(mapFromGlobal(QPointF(*m_hoverGlobalPosition)))
        : std::nullopt;
    if (!m_pointerPressed && m_hoverPosition && photoLinksEnabled()) {
        // A document link wins over a floor-plan marker under the same point.
        if (auto marker = photoLinkAt(*m_hoverPosition)) {
            setPhotoLinkHover(marker);
        } else {
            // Markers without a photo can be hovered only when there is a callback to open them.
            setPhotoLinkHover(std::nullopt,
                preparedPhotoLinkAt(
                    *m_hoverPosition, static_cast<bool>(m_inputs.onOpenFloorPlanMarker)));
        }
    } else {
        setPhotoLinkHover(std::nullopt);
    }
}

// Gathers several requests into one refresh on a later pass of the event loop. With the view as
// its context, the timer does not fire once the view is destroyed.
void KorvaneViewerCanvas::schedulePhotoLinkHoverRefresh()
{
    if (m_photoLinkRefreshScheduled) {
        return;
    }
    m_photoLinkRefreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a failure in it cannot block later requests and the
        // refresh itself may schedule another.
        m_photoLinkRefreshScheduled = false;
        guardedCall(errorReporter(), [this] { refreshPhotoLinkHover(); });
    });
}

// Sets the hover state, restarts or stops the pulse, and reports the change. A document marker
// rules out a floor-plan marker, so at most one of the two is kept.
void KorvaneViewerCanvas::setPhotoLinkHover(
    const std::optional<SketchMarker> &found, const std::optional<PreparedPhotoLink> &foundPrepared)
{
    // Without a viewport size nothing can be placed, so the previous hover stays as it is and
    // nothing is reported.
    if (!hasPositiveSides(m_viewportSize)) {
        return;
    }
    std::optional<SketchMarker> marker = found;
    std::optional<PreparedPhotoLink> prepared = marker ? std::nullopt : foundPrepared;
    std::optional<QPointF> point;
    if (marker) {
        point = markerViewportPoint(*marker);
    } else if (prepared) {
        point = preparedViewportPoint(*prepared);
    }
    // The pointer can touch the rim of a marker whose centre lies outside the view. Such a marker
    // counts as not hovered.
    if (point && !QRectF(QPointF(0, 0), m_viewportSize).contains(*point)) {
        marker.reset();
        prepared.reset();
        point.reset();
    }
    std::optional<PhotoLinkHoverData> hover;
    // A floor-plan marker without a target is still stored as hovered but yields no hover data, so
    // the workspace hears of no link.
    if (marker && point && marker->targetCaptureId) {
        // At a viewport scale of 0.9375 the radius is 17 * 0.9375 * 1.16 + 4, about 22.5 pixels.
        hover = PhotoLinkHoverData{ *marker->targetCaptureId, marker->id, mapToGlobal(*point),
            kMarkerOuterRadius * markerViewportScale() * kHoverRadiusGrowth + kHoverRadiusMargin };
    } else if (prepared && point && prepared->targetCaptureId) {
        const QRectF &rect = prepared->markerRect;
        // Uses half the longer side on screen: a 40 by 60 rectangle at scale 0.5 gives 60 * 0.5 /
        // 2 + 4 = 19.
        hover = PhotoLinkHoverData{ *prepared->targetCaptureId, prepared->markerId(),
            mapToGlobal(*point),
            std::max(rect.width(), rect.height()) * m_transform.scale / 2 + kHoverRadiusMargin };
    }
    const auto idOf = [](const std::optional<PreparedPhotoLink> &link) {
        return link ? std::optional<QString>(link->id) : std::nullopt;
    };
    // Repeated moves over the same marker end here, without a repaint or a report. The point is
    // compared too, so panning or zooming under the pointer still moves the glow.
    if (hover == m_photoLinkHover && marker == m_hoveredPhotoLinkMarker
        && idOf(prepared) == idOf(m_hoveredPreparedPhotoLink) && point == m_photoLinkHoverPoint) {
        return;
    }
    const auto markerIdOf = [](const std::optional<PhotoLinkHoverData> &data) {
        return data ? std::optional<QString>(data->markerId) : std::nullopt;
    };
    // Compares ids alone, so the pulse starts over for another marker but runs on when the same
    // one merely moves or changes size.
    const bool markerChanged = markerIdOf(hover) != markerIdOf(m_photoLinkHover);
    m_hoveredPhotoLinkMarker = marker;
    m_hoveredPreparedPhotoLink = prepared;
    m_photoLinkHoverPoint = point;
    m_photoLinkHover = hover;
    update();
    updateCursor();
    if (!hover) {
        m_photoLinkAnimation->stop();
    } else if (markerChanged) {
        m_photoLinkAnimation->stop();
        m_photoLinkAnimation->start();
    }
    // Comes last because it may call out to the workspace, which then finds the new hover already
    // in place.
    reportPhotoLinkHover();
}

void KorvaneViewerCanvas::reportPhotoLinkHover()
{
    if (m_photoLinkHover == m_reportedPhotoLinkHover) {
        return;
    }
    // Stored before the call, so a callback that leads back here with the same hover is not told
    // twice. It is also stored when no callback is set.
    m_reportedPhotoLinkHover = m_photoLinkHover;
    if (m_inputs.onPhotoLinkHover) {
        m_inputs.onPhotoLinkHover(m_photoLinkHover);
    }
}

// Finds where a given photo's link lies on screen without needing the pointer. Document markers
// are tried before floor-plan markers, and nothing is returned while links are disabled or the
// target may not be opened.
std::optional<PhotoLinkHoverData> KorvaneViewerCanvas::photoLinkForTarget(
    const QString &target) const
{
    if (!photoLinksEnabled() || target.isEmpty() || target == m_inputs.captureId
        || !hasPositiveSides(m_viewportSize)
        || (m_inputs.availableCaptureIds && !m_inputs.availableCaptureIds->contains(target))) {
        return std::nullopt;
    }
    const MeasurementDocument &document = shownDocument();
    for (const SketchMarker &marker : document.markers) {
        const SketchLayer *layer = document.layerById(marker.layerId);
        if (marker.symbol != SketchMarkerSymbol::photoLink || marker.targetCaptureId != target
            || !layer || layer->opacity <= 0 || !document.isLayerVisible(marker.layerId)) {
            continue;
        }
        const QPointF point = markerViewportPoint(marker);
        if (QRectF(QPointF(0, 0), m_viewportSize).contains(point)) {
            return PhotoLinkHoverData{ target, marker.id, mapToGlobal(point),
                kMarkerOuterRadius * markerViewportScale() * kHoverRadiusGrowth
                    + kHoverRadiusMargin };
        }
        // The first matching marker on a visible layer decides: if it is out of view, later
        // document markers are not tried and the search goes on with the floor plan.
        break;
    }
    // Else the floor-plan marker of that photo, the first by id that is in view.
    QList<PreparedPhotoLink> links = currentPreparedPhotoLinks(false, target);
    // Sorting makes the choice independent of the input order. Ids compare as text, so "m10" comes
    // before "m9".
    std::sort(links.begin(), links.end(),
        [](const PreparedPhotoLink &a, const PreparedPhotoLink &b) { return a.id < b.id; });
    for (const PreparedPhotoLink &link : links) {
        const QPointF point = preparedViewportPoint(link);
        if (QRectF(QPointF(0, 0), m_viewportSize).contains(point)) {
            return PhotoLinkHoverData{ target, link.markerId(), mapToGlobal(point),
                std::max(link.markerRect.width(), link.markerRect.height()) * m_transform.scale / 2
                    + kHoverRadiusMargin };
        }
    }
    return std::nullopt;
}

void KorvaneViewerCanvas::paintPreparedPhotoLinkGlow(QPainter &painter) const
{
    if (!m_hoveredPreparedPhotoLink || !m_photoLinkHoverPoint || !m_hoverPosition
        || !photoLinksEnabled()) {
        return;
    }
    const PreparedPhotoLink &hovered = *m_hoveredPreparedPhotoLink;
    const QList<PreparedPhotoLink> links = currentPreparedPhotoLinks(false);
    // The inputs may have changed since the hover was set, so the link must still exist with the
    // same target. Unlinked markers are not in this list and therefore get no glow.
    const bool stillLinked =
        std::any_of(links.begin(), links.end(), [&](const PreparedPhotoLink &link) {
            return link.id == hovered.id && link.targetCaptureId == hovered.targetCaptureId;
        });
    if (!stillLinked) {
        return;
    }
    const double value = m_photoLinkAnimation->state() == QAbstractAnimation::Running
        ? m_photoLinkAnimation->currentValue().toDouble()
        : 1.0;
    // A half wave: value 0.5 gives the peak of 1, while 1.0, used when the animation is not
    // running, gives practically 0, the resting look.
    const double t = std::sin(M_PI * value);
    const QSizeF size = hovered.markerRect.size() * m_transform.scale;
    const QRectF rect(*m_photoLinkHoverPoint - QPointF(size.width() / 2, size.height() / 2), size);
    const QRectF ring = rect.adjusted(-2, -2, 2, 2);
    // A quarter of the shorter side, at most 10: a 24 by 40 marker gets 6, an 80 by 80 one gets 10
    // instead of 20.
    const double radius = std::min(std::min(rect.width(), rect.height()) / 4, 10.0);
    QColor accent = m_inputs.accentColor;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Wider, fainter strokes stand in for the blurred ring.
    for (int i = 2; i >= 0; --i) {
        // At rest the widths run 7, 5, 3 with opacities 0.1, 0.15, 0.3. They share one outline, so
        // the colour builds up towards its middle.
        accent.setAlphaF(static_cast<float>((0.3 + 0.15 * t) / (i + 1)));
        painter.setPen(QPen(accent, 3 + 2 * i));
        painter.drawRoundedRect(ring, radius, radius);
    }
    accent.setAlphaF(0.85f);
    painter.setPen(QPen(accent, 1.5));
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

// Redraws the hovered marker enlarged at its stored point, with a glow around it, after checking
// that it can still be shown.
void KorvaneViewerCanvas::paintPhotoLinkGlow(QPainter &painter) const
{
    if (!m_hoveredPhotoLinkMarker || !m_photoLinkHoverPoint || !m_hoverPosition
        || !photoLinksEnabled()) {
        return;
    }
    const MeasurementDocument &document = shownDocument();
    // Compares the whole marker, not its id, so an edited marker loses its glow until the hover is
    // refreshed, rather than being drawn from an outdated copy.
    if (std::find(document.markers.begin(), document.markers.end(), *m_hoveredPhotoLinkMarker)
        == document.markers.end()) {
        return;
    }
    const SketchLayer *layer = document.layerById(m_hoveredPhotoLinkMarker->layerId);
    if (!layer || !document.isLayerVisible(layer->id) || layer->opacity <= 0) {
        return;
    }
    const double value = m_photoLinkAnimation->state() == QAbstractAnimation::Running
        ? m_photoLinkAnimation->currentValue().toDouble()
        : 1.0;
    const double t = std::sin(M_PI * value);
    // Swings between 1.04 and 1.16 times the normal size. At a viewport scale of 0.9375 the outer
    // radius goes from about 16.6 to 18.5 pixels.
    const double k = markerViewportScale() * (1.04 + 0.12 * t);
    const double r = kMarkerOuterRadius * k;
    const QPointF centre = *m_photoLinkHoverPoint;
    QColor accent = m_inputs.accentColor;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft ring: wider, fainter strokes stand in for the blur.
    for (int i = 3; i >= 0; --i) {
        accent.setAlphaF(static_cast<float>((0.7 + 0.2 * t) / (i + 1)));
        // At rest the widths run 12.5, 10, 7.5, 5; at the peak they run 20, 16, 12, 8.
        painter.setPen(QPen(accent, 5 + 3 * t + i * (5 + 3 * t) / 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, r + 2, r + 2);
    }
    painter.setPen(Qt::NoPen);
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    painter.setBrush(QColor::fromRgba(0xDD000000));
    painter.drawEllipse(centre, r, r);
    QColor fill = sketchLayerColorValue(*layer);
    fill.setAlphaF(static_cast<float>(layer->opacity));
    painter.setBrush(fill);
    painter.drawEllipse(centre, kMarkerDiscRadius * k, kMarkerDiscRadius * k);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_inputs.accentColor, 2));
    painter.drawEllipse(centre, r + 1, r + 1);

    QFont font(QStringLiteral("Material Icons"));
    // Qt needs a pixel size above zero, so a very small marker still asks for 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(19 * k))));
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.translate(centre);
    // Turns the glyph with the photo. The circles look the same at every angle, so they are drawn
    // before the painter is moved and turned.
    painter.rotate(90.0 * m_quarterTurns);
    painter.drawText(
        QRectF(-r, -r, 2 * r, 2 * r), Qt::AlignCenter, QString(QChar(kPhotoLinkGlyph)));
    painter.restore();
}

} // namespace korvane
