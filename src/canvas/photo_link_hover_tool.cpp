/*
 * Finds the photo link under the mouse, draws its glow and passes hover changes on to the
 * workspace. Pointer events store the mouse position and most lead to refresh(), which runs the
 * hit tests and hands the result to setHover(). That method compares it with the stored state,
 * updates the state, controls the pulse and ends in report(), which calls the workspace callback.
 * Painting works from the stored link and centre, but first checks the link against the current
 * inputs, because these can change between two refreshes. linkForTarget() stands apart: it
 * searches by capture id and neither reads nor changes the hover.
 */
#include "canvas/photo_link_hover_tool.h"

#include "canvas/canvas_hit_test.h"
#include "canvas/canvas_tool_host.h"
#include "canvas/canvas_view_geometry.h"
#include "canvas/photo_link_lookup.h"
#include "canvas/sketch_colors.h"

#include <QFont>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr double kMarkerDiscRadius = 14; // the marker's coloured disc at drawing scale 1
// Matches the largest growth in paintMarkerGlow(), 1.04 + 0.12 at the peak of the pulse, so the
// reported radius covers the dark disc at its widest.
constexpr double kHoverRadiusGrowth = 1.16;
constexpr double kHoverRadiusMargin = 4;
constexpr char16_t kPhotoLinkGlyph = 61000; // add_photo_alternate in the Material Icons font

std::optional<QString> preparedIdOf(const std::optional<PreparedPhotoLink> &link)
{
    return link ? std::optional<QString>(link->id) : std::nullopt;
}

std::optional<QString> hoveredMarkerIdOf(const std::optional<PhotoLinkHoverData> &data)
{
    return data ? std::optional<QString>(data->markerId) : std::nullopt;
}

} // namespace

// The widget is the animation's parent and deletes it. Each animation step only asks the widget to
// repaint; the paint methods read the current value themselves.
PhotoLinkHoverTool::PhotoLinkHoverTool(CanvasToolHost &host)
    : m_host(host)
    , m_animation(new QVariantAnimation(&host.widget()))
{
    m_animation->setDuration(kAnimationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, &host.widget(),
        qOverload<>(&QWidget::update));
}

double PhotoLinkHoverTool::markerHoverRadius() const
{
    return kPhotoLinkMarkerRadius * m_host.view().markerViewportScale() * kHoverRadiusGrowth
        + kHoverRadiusMargin;
}

// Half the longer side in viewport units plus the margin: a 60-unit square at view scale 0.5 gives
// 60 * 0.5 / 2 + 4 = 19.
double PhotoLinkHoverTool::preparedHoverRadius(const PreparedPhotoLink &link) const
{
    const QRectF &rect = link.markerRect;
    return std::max(rect.width(), rect.height()) * m_host.view().scale() / 2 + kHoverRadiusMargin;
}

void PhotoLinkHoverTool::refresh()
{
    const CanvasViewGeometry &view = m_host.view();
    // The global position is the lasting one. Mapping it again on each refresh keeps the viewport
    // position right when the widget has moved under a resting mouse.
    m_hoverPosition = m_hoverGlobalPosition && hasPositiveSides(view.viewportSize)
        ? std::optional<QPointF>(m_host.widget().mapFromGlobal(QPointF(*m_hoverGlobalPosition)))
        : std::nullopt;
    if (!m_host.isPointerPressed() && m_hoverPosition && m_host.isViewIdle()) {
        const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
        // A document link wins over a floor-plan marker under the same point.
        if (auto marker = photoLinkUnder(inputs, view, *m_hoverPosition)) {
            setHover(marker);
        } else {
            // Unlinked edited markers take part in the hit test only when there is a callback to
            // open them. One found this way is stored as hovered, but yields no hover data and no
            // glow.
            setHover(std::nullopt,
                preparedPhotoLinkUnder(inputs, view, *m_hoverPosition,
                    static_cast<bool>(inputs.onOpenFloorPlanMarker)));
        }
    } else {
        setHover(std::nullopt);
    }
}

void PhotoLinkHoverTool::scheduleRefresh()
{
    if (m_refreshScheduled) {
        return;
    }
    m_refreshScheduled = true;
    QTimer::singleShot(0, &m_host.widget(), [this] {
        // Cleared before the refresh runs, so that a request made during it schedules another one
        // instead of being lost.
        m_refreshScheduled = false;
        guardedCall(m_host.errorReporter(), [this] { refresh(); });
    });
}

// The one place that changes the hover state. Calling it without arguments ends the hover.
void PhotoLinkHoverTool::setHover(
    const std::optional<SketchMarker> &found, const std::optional<PreparedPhotoLink> &foundPrepared)
{
    const CanvasViewGeometry &view = m_host.view();
    // While the viewport has no area the stored state is left as it is, since no link centre can
    // be placed in it.
    if (!hasPositiveSides(view.viewportSize)) {
        return;
    }
    std::optional<SketchMarker> marker = found;
    std::optional<PreparedPhotoLink> prepared = marker ? std::nullopt : foundPrepared;
    std::optional<QPointF> point;
    if (marker) {
        point = view.viewportPointOfSource(view.sourcePointOf(marker->position));
    } else if (prepared) {
        point = view.viewportPointOfSource(prepared->center);
    }
    // A link whose centre lies outside the viewport counts as not hovered, even with the mouse
    // over its visible edge, because the reported position is that centre.
    if (point && !view.viewportRect().contains(*point)) {
        marker.reset();
        prepared.reset();
        point.reset();
    }
    std::optional<PhotoLinkHoverData> hover;
    if (marker && point && marker->targetCaptureId) {
        hover = PhotoLinkHoverData{ *marker->targetCaptureId, marker->id,
            m_host.widget().mapToGlobal(*point), markerHoverRadius() };
    } else if (prepared && point && prepared->targetCaptureId) {
        hover = PhotoLinkHoverData{ *prepared->targetCaptureId, prepared->markerId(),
            m_host.widget().mapToGlobal(*point), preparedHoverRadius(*prepared) };
    }
    // Most mouse moves stay on the same link or on none. Leaving here keeps them from notifying
    // the host and from disturbing a running pulse.
    if (hover == m_hover && marker == m_hoveredMarker
        && preparedIdOf(prepared) == preparedIdOf(m_hoveredPrepared) && point == m_hoverPoint) {
        return;
    }
    // Must be worked out before m_hover is overwritten. Only a different marker restarts the
    // pulse; a new position or radius of the same marker, as after a zoom, does not.
    const bool markerChanged = hoveredMarkerIdOf(hover) != hoveredMarkerIdOf(m_hover);
    m_hoveredMarker = marker;
    m_hoveredPrepared = prepared;
    m_hoverPoint = point;
    m_hover = hover;
    m_host.toolChanged();
    if (!hover) {
        m_animation->stop();
    } else if (markerChanged) {
        m_animation->stop();
        m_animation->start();
    }
    // Comes last so that the workspace, if it asks for currentHover() in its callback, already
    // sees the new state.
    report();
}

void PhotoLinkHoverTool::report()
{
    if (m_hover == m_reportedHover) {
        return;
    }
    // Stored before the call, so a nested report() from within the callback finds nothing new and
    // does not send the same hover twice.
    m_reportedHover = m_hover;
    invokeCallback(m_host.inputs().onPhotoLinkHover, m_hover);
}

void PhotoLinkHoverTool::viewClosing()
{
    // A failure is only logged: the page may be going away with the view.
    if (m_reportedHover && m_host.inputs().onPhotoLinkHover) {
        guardedCall(logFailure, [this] { m_host.inputs().onPhotoLinkHover(std::nullopt); });
    }
}

std::optional<PhotoLinkHoverData> PhotoLinkHoverTool::linkForTarget(const QString &target) const
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    const CanvasViewGeometry &view = m_host.view();
    // Without a set of available captures each other target passes this test, but the floor-plan
    // search below then finds nothing, so only document markers can match.
    if (!m_host.isViewIdle() || target.isEmpty() || target == inputs.captureId
        || !hasPositiveSides(view.viewportSize)
        || (inputs.availableCaptureIds && !inputs.availableCaptureIds->contains(target))) {
        return std::nullopt;
    }
    QWidget &widget = m_host.widget();
    const MeasurementDocument &document = shownDocument(inputs);
    for (const SketchMarker &marker : document.markers) {
        const SketchLayer *layer = document.layerById(marker.layerId);
        if (marker.symbol != SketchMarkerSymbol::photoLink || marker.targetCaptureId != target
            || !layer || layer->opacity <= 0 || !document.isLayerVisible(marker.layerId)) {
            continue;
        }
        const QPointF point = view.viewportPointOfSource(view.sourcePointOf(marker.position));
        if (view.viewportRect().contains(point)) {
            return PhotoLinkHoverData{ target, marker.id, widget.mapToGlobal(point),
                markerHoverRadius() };
        }
        // Only the first visible marker leading to the target is considered. If its centre is out
        // of view, the search moves on to the floor plan instead of trying later document markers.
        break;
    }
    // Else the floor-plan marker of that photo, the first by id that is in view.
    QList<PreparedPhotoLink> links = preparedPhotoLinksOf(inputs, false, target);
    std::sort(links.begin(), links.end(),
        [](const PreparedPhotoLink &a, const PreparedPhotoLink &b) { return a.id < b.id; });
    for (const PreparedPhotoLink &link : links) {
        const QPointF point = view.viewportPointOfSource(link.center);
        if (view.viewportRect().contains(point)) {
            return PhotoLinkHoverData{ target, link.markerId(), widget.mapToGlobal(point),
                preparedHoverRadius(link) };
        }
    }
    return std::nullopt;
}

void PhotoLinkHoverTool::pointerEntered(const CanvasPointerEvent &event)
{
    // refresh() derives this again from the global position, which is therefore the value that
    // counts.
    m_hoverPosition = event.viewPos;
    m_hoverGlobalPosition = event.globalPos;
    refresh();
}

void PhotoLinkHoverTool::hover(const CanvasPointerEvent &event)
{
    pointerEntered(event);
}

void PhotoLinkHoverTool::pointerLeft()
{
    m_hoverPosition.reset();
    m_hoverGlobalPosition.reset();
    setHover(std::nullopt);
}

void PhotoLinkHoverTool::pointerDown(const CanvasPointerEvent &)
{
    // The mouse position is kept, so the refresh after the release can find the link again without
    // another move.
    setHover(std::nullopt);
}

// Only records where the mouse is: refresh() finds no link while the pointer is pressed. Returns
// false whatever the move.
bool PhotoLinkHoverTool::pointerMove(const CanvasPointerEvent &move)
{
    m_hoverPosition = move.viewPos;
    m_hoverGlobalPosition = move.globalPos;
    return false;
}

void PhotoLinkHoverTool::pointerUp(const CanvasPointerEvent &release)
{
    m_hoverGlobalPosition = release.globalPos;
    // Put off to the event loop because refresh() gives no hover for as long as the host counts
    // the pointer as pressed.
    scheduleRefresh();
}

void PhotoLinkHoverTool::pointerCancel()
{
    // With both positions forgotten, later refreshes find nothing until a pointer event brings a
    // new position.
    m_hoverGlobalPosition.reset();
    m_hoverPosition.reset();
    setHover(std::nullopt);
}

std::optional<Qt::CursorShape> PhotoLinkHoverTool::cursor() const
{
    if (m_hoveredMarker && isPanToolSelected(m_host.inputs())) {
        return Qt::PointingHandCursor;
    }
    return std::nullopt;
}

// Runs from 0 to 1 during the pulse and is 1 at rest. The painters take sin(pi * value), which is
// 0 at both ends, so the glow settles without a jump.
double PhotoLinkHoverTool::animationValue() const
{
    return m_animation->state() == QAbstractAnimation::Running
        ? m_animation->currentValue().toDouble()
        : 1.0;
}

void PhotoLinkHoverTool::paint(QPainter &painter, const CanvasViewGeometry &view) const
{
    paintMarkerGlow(painter, view);
    paintPreparedGlow(painter, view);
}

void PhotoLinkHoverTool::paintPreparedGlow(QPainter &painter, const CanvasViewGeometry &view) const
{
    if (!m_hoveredPrepared || !m_hoverPoint || !m_hoverPosition || !m_host.isViewIdle()) {
        return;
    }
    const PreparedPhotoLink &hovered = *m_hoveredPrepared;
    // Rebuilt from the current inputs. A marker that has gone, or now leads to another photo,
    // loses its glow at once, before the next refresh clears the stored link.
    const QList<PreparedPhotoLink> links = preparedPhotoLinksOf(m_host.inputs(), false);
    const bool stillLinked =
        std::any_of(links.begin(), links.end(), [&](const PreparedPhotoLink &link) {
            return link.id == hovered.id && link.targetCaptureId == hovered.targetCaptureId;
        });
    if (!stillLinked) {
        return;
    }
    const double t = std::sin(M_PI * animationValue());
    const QSizeF size = hovered.markerRect.size() * view.scale();
    const QRectF rect(*m_hoverPoint - QPointF(size.width() / 2, size.height() / 2), size);
    const QRectF ring = rect.adjusted(-2, -2, 2, 2);
    // A quarter of the shorter side, at most 10: a 30-pixel square gets corners of 7.5.
    const double radius = std::min(std::min(rect.width(), rect.height()) / 4, 10.0);
    QColor accent = m_host.inputs().accentColor;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Wider, fainter strokes stand in for the blurred ring.
    for (int i = 2; i >= 0; --i) {
        // At rest the passes are 7, 5 and 3 wide with alpha 0.1, 0.15 and 0.3. They overlap, so
        // the colour is strongest along the middle of the ring.
        accent.setAlphaF(static_cast<float>((0.3 + 0.15 * t) / (i + 1)));
        painter.setPen(QPen(accent, 3 + 2 * i));
        painter.drawRoundedRect(ring, radius, radius);
    }
    accent.setAlphaF(0.85f);
    painter.setPen(QPen(accent, 1.5));
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

void PhotoLinkHoverTool::paintMarkerGlow(QPainter &painter, const CanvasViewGeometry &view) const
{
    if (!m_hoveredMarker || !m_hoverPoint || !m_hoverPosition || !m_host.isViewIdle()) {
        return;
    }
    const MeasurementDocument &document = shownDocument(m_host.inputs());
    // Compares the whole marker, not just its id, so a marker edited since the last refresh is not
    // drawn with its old position or layer.
    if (std::find(document.markers.begin(), document.markers.end(), *m_hoveredMarker)
        == document.markers.end()) {
        return;
    }
    const SketchLayer *layer = document.layerById(m_hoveredMarker->layerId);
    if (!layer || !document.isLayerVisible(layer->id) || layer->opacity <= 0) {
        return;
    }
    const double t = std::sin(M_PI * animationValue());
    // Grows from 1.04 at rest to 1.16 in the middle of the pulse, where t is 1, and scales the
    // discs and the glyph alike.
    const double k = view.markerViewportScale() * (1.04 + 0.12 * t);
    const double r = kPhotoLinkMarkerRadius * k;
    const QPointF centre = *m_hoverPoint;
    const QColor accentColor = m_host.inputs().accentColor;
    QColor accent = accentColor;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft ring: wider, fainter strokes stand in for the blur.
    for (int i = 3; i >= 0; --i) {
        accent.setAlphaF(static_cast<float>((0.7 + 0.2 * t) / (i + 1)));
        // At rest the widths go from 12.5 down to 5 and the alpha from 0.175 up to 0.7; at the
        // peak the innermost stroke is 8 wide.
        painter.setPen(QPen(accent, 5 + 3 * t + i * (5 + 3 * t) / 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, r + 2, r + 2);
    }
    painter.setPen(Qt::NoPen);
    // Nearly opaque black under the coloured disc, so a translucent layer colour is seen against
    // black rather than against the photo.
    painter.setBrush(QColor::fromRgba(0xDD000000));
    painter.drawEllipse(centre, r, r);
    QColor fill = sketchLayerColorValue(*layer);
    fill.setAlphaF(static_cast<float>(layer->opacity));
    painter.setBrush(fill);
    painter.drawEllipse(centre, kMarkerDiscRadius * k, kMarkerDiscRadius * k);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accentColor, 2));
    painter.drawEllipse(centre, r + 1, r + 1);

    QFont font(QStringLiteral("Material Icons"));
    // Qt needs a pixel size above zero, hence the lower bound for tiny scales. At k = 1.04 the
    // size is 19.76, rounded to 20.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(19 * k))));
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Moving the origin to the centre first makes the glyph turn in place with the view's quarter
    // turns; the text rectangle is centred on that origin.
    painter.translate(centre);
    painter.rotate(90.0 * view.quarterTurns);
    painter.drawText(
        QRectF(-r, -r, 2 * r, 2 * r), Qt::AlignCenter, QString(QChar(kPhotoLinkGlyph)));
    painter.restore();
}

} // namespace korvane
