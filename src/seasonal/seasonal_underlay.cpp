#include "seasonal/seasonal_underlay.h"

#include "seasonal/seasonal_layer.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace korvane {

namespace {

// The kept rows are copied as they are: four bytes a pixel.
constexpr int pixelBytes = 4;

// Copies the pixels of `from` at `source` into `to` at `at`, both images of four bytes a pixel.
void copyPixels(QImage &to, QPoint at, const QImage &from, const QRect &source)
{
    for (int row = 0; row < source.height(); ++row) {
        std::memcpy(to.scanLine(at.y() + row) + qsizetype(at.x()) * pixelBytes,
            from.constScanLine(source.top() + row) + qsizetype(source.left()) * pixelBytes,
            size_t(source.width()) * pixelBytes);
    }
}

// The union of `rects`, joined in pairs: adding them one by one to a region costs the square
// of their number.
QRegion unitedRegion(std::span<const QRect> rects)
{
    if (rects.size() <= 2) {
        QRegion region;
        for (const QRect &rect : rects) {
            region += rect;
        }
        return region;
    }
    const size_t half = rects.size() / 2;
    return unitedRegion(rects.first(half)) + unitedRegion(rects.subspan(half));
}

} // namespace

SeasonalUnderlay::SeasonalUnderlay(QWidget *bottom, QWidget *top)
    : QObject(bottom)
    , m_bottom(bottom)
    , m_top(top)
{
    bottom->installEventFilter(this);
}

SeasonalUnderlay::Placement SeasonalUnderlay::placementIn(const QPaintDevice *device) const
{
    if (!device || device->devType() != QInternal::Image) {
        return {};
    }
    const auto *image = static_cast<const QImage *>(device);
    const qreal ratio = image->devicePixelRatio();
    const int scale = int(std::lround(ratio));
    // On a fractional scale a widget's edges fall between device pixels.
    if (scale < 1 || ratio != qreal(scale) || image->depth() != 8 * pixelBytes) {
        return {};
    }
    return { m_bottom->mapTo(m_bottom->window(), QPoint(0, 0)), m_bottom->size(), scale,
        image->size(), image->format() };
}

void SeasonalUnderlay::keep(const QRegion &area)
{
    QBackingStore *store = m_bottom->backingStore();
    const QPaintDevice *device = store ? store->paintDevice() : nullptr;
    const Placement placement = placementIn(device);
    if (placement.scale == 0) {
        m_kept = {};
        return;
    }
    if (!(placement == m_placement)) {
        m_placement = placement;
        m_pixels = QImage(placement.size * placement.scale, placement.format);
        m_kept = {};
    }
    const auto &window = *static_cast<const QImage *>(device);
    const int s = placement.scale;
    for (const QRect &rect : area.intersected(QRect(QPoint(0, 0), placement.size))) {
        const QRect source((placement.origin + rect.topLeft()) * s, rect.size() * s);
        if (window.rect().contains(source)) {
            copyPixels(m_pixels, rect.topLeft() * s, window, source);
            m_kept += rect;
            m_baseStale += rect;
        }
    }
}

bool SeasonalUnderlay::canCompose() const
{
    const QWidget *window = m_bottom->window();
    const QWindow *handle = window->windowHandle();
    if (!m_bottom->isVisible() || !handle || !handle->isExposed()
        || handle->surfaceType() != QSurface::RasterSurface) {
        return false;
    }
    // A native window between the layers and the top one is flushed apart from it.
    for (const QWidget *w = m_bottom; w != window; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_NativeWindow)) {
            return false;
        }
    }
    QBackingStore *store = m_bottom->backingStore();
    if (!store || m_placement.scale == 0 || !(placementIn(store->paintDevice()) == m_placement)) {
        return false;
    }
    return (QRegion(m_bottom->rect()) - m_kept).isEmpty() && shownWhole(window)
        && !coveredFromAbove();
}

// Whether all of `bottom` can show: no ancestor clips it and no child of its own lies over it.
// What `QWidget::visibleRegion` tells but for the siblings above, which `coveredFromAbove`
// checks more strictly, without building the region of every opaque sibling on every frame.
bool SeasonalUnderlay::shownWhole(const QWidget *window) const
{
    for (const QObject *child : m_bottom->children()) {
        if (child->isWidgetType() && static_cast<const QWidget *>(child)->isVisible()) {
            return false;
        }
    }
    QRect area = m_bottom->rect(); // in the coordinates of `w`'s parent, going up
    for (const QWidget *w = m_bottom; w != window; w = w->parentWidget()) {
        area.translate(w->pos());
        if (!w->parentWidget()->rect().contains(area)) {
            return false;
        }
    }
    return true;
}

// Whether a visible widget stacked above the layers overlaps them: composing would paint over
// it.
bool SeasonalUnderlay::coveredFromAbove() const
{
    const QRect area(m_placement.origin, m_placement.size);
    const QWidget *window = m_bottom->window();
    for (const QWidget *w = m_top; w && w != window; w = w->parentWidget()) {
        // The siblings' parent's place in the window, found once for all of them.
        const QPoint parentOrigin = w->parentWidget()->mapTo(window, QPoint(0, 0));
        const QObjectList &siblings = w->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(w)) + 1; i < siblings.size();
             ++i) {
            if (!siblings.at(i)->isWidgetType()) {
                continue;
            }
            const auto *sibling = static_cast<const QWidget *>(siblings.at(i));
            if (!sibling->isVisible() || sibling->isWindow()) {
                continue;
            }
            // A decoration's layer covers only where it draws (a card's snow along its top).
            const auto *layer = dynamic_cast<const SeasonalLayer *>(sibling);
            const QRect drawn = layer ? layer->drawnArea() : sibling->rect();
            if (drawn.translated(parentOrigin + sibling->pos()).intersects(area)) {
                return true;
            }
        }
    }
    return false;
}

void SeasonalUnderlay::setBase(std::function<void(QPainter &, const QRect &area)> paint)
{
    m_base = std::move(paint);
    m_baseKept = false;
}

void SeasonalUnderlay::baseChanged(const QRect &area)
{
    if (area.isEmpty()) {
        m_baseKept = false;
    } else {
        m_baseStale += area;
    }
}

QList<QRect> SeasonalUnderlay::joined(QList<QRect> parts)
{
    parts.removeIf([](const QRect &part) { return part.isEmpty(); });
    // Sweeps from left to right, each part against the joined ones that reach it, again
    // while a sweep joined any: a grown part may meet one it passed.
    for (bool joinedAny = true; joinedAny;) {
        joinedAny = false;
        std::sort(parts.begin(), parts.end(),
            [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
        QList<QRect> result;
        QList<qsizetype> reaching; // indices into result of parts whose right reaches on
        for (const QRect &part : std::as_const(parts)) {
            reaching.removeIf([&](qsizetype i) { return result[i].right() < part.left(); });
            const auto meets = std::find_if(reaching.cbegin(), reaching.cend(),
                [&](qsizetype i) { return result[i].intersects(part); });
            if (meets != reaching.cend()) {
                result[*meets] |= part;
                joinedAny = true;
            } else {
                reaching.append(result.size());
                result.append(part);
            }
        }
        parts = std::move(result);
    }
    return parts;
}

// Clipped as Qt clips a widget's paint event, by the engine's system clip in device pixels: a
// clip of the painter's own rasterizes some thin lines otherwise.
void SeasonalUnderlay::paintInto(QImage &image, const QRect &deviceArea, QPoint origin,
    const std::function<void(QPainter &)> &paint) const
{
    QPaintEngine *engine = image.paintEngine();
    engine->setSystemClip(QRegion(deviceArea));
    QPainter painter(&image);
    painter.translate(origin);
    paint(painter);
    painter.end();
    engine->setSystemClip(QRegion());
}

// What each composed part starts from: what lies below, with the base over it.
const QImage &SeasonalUnderlay::start()
{
    if (!m_base) {
        return m_pixels;
    }
    const int s = m_placement.scale;
    if (!m_baseKept || m_withBase.size() != m_pixels.size()
        || m_withBase.format() != m_pixels.format()) {
        m_withBase = m_pixels.copy();
        m_withBase.setDevicePixelRatio(s);
        paintInto(m_withBase, m_withBase.rect(), QPoint(0, 0),
            [this](QPainter &painter) { m_base(painter, QRect(QPoint(0, 0), m_placement.size)); });
        m_baseKept = true;
        m_baseStale = {};
    }
    // Where only a part went stale (what lay below it, or the base there), that part alone.
    for (const QRect &stale : m_baseStale.intersected(QRect(QPoint(0, 0), m_placement.size))) {
        const QRect device(stale.topLeft() * s, stale.size() * s);
        copyPixels(m_withBase, device.topLeft(), m_pixels, device);
        paintInto(m_withBase, device, QPoint(0, 0),
            [this, &stale](QPainter &painter) { m_base(painter, stale); });
    }
    m_baseStale = {};
    return m_withBase;
}

bool SeasonalUnderlay::compose(const std::function<void(QPainter &)> &paint)
{
    return compose({ QRect(QPoint(0, 0), m_bottom->size()) },
        [&paint](QPainter &painter, const QRect &) { paint(painter); });
}

bool SeasonalUnderlay::compose(
    const QList<QRect> &parts, const std::function<void(QPainter &, const QRect &part)> &paint)
{
    if (!canCompose()) {
        return false;
    }
    QBackingStore *store = m_bottom->backingStore();
    QList<QRect> within;
    within.reserve(parts.size());
    for (const QRect &part : parts) {
        within.append(part.intersected(QRect(QPoint(0, 0), m_placement.size)));
    }
    QRegion area = unitedRegion(within);
    area.translate(m_placement.origin);
    store->beginPaint(area);
    QPaintDevice *device = store->paintDevice();
    if (!(placementIn(device) == m_placement)) {
        // The backing store took another image: Qt paints everything again.
        store->endPaint();
        m_kept = {};
        return false;
    }
    auto &window = *static_cast<QImage *>(device);
    const int s = m_placement.scale;
    const QImage &from = start();
    for (const QRect &wanted : parts) {
        const QRect part = wanted.intersected(QRect(QPoint(0, 0), m_placement.size));
        if (part.isEmpty()) {
            continue;
        }
        const QRect target((m_placement.origin + part.topLeft()) * s, part.size() * s);
        copyPixels(window, target.topLeft(), from, QRect(part.topLeft() * s, target.size()));
        paintInto(window, target, m_placement.origin,
            [&paint, &part](QPainter &painter) { paint(painter, part); });
    }
    store->endPaint();
    store->flush(area, m_bottom->window()->windowHandle());
    return true;
}

bool SeasonalUnderlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        m_kept = {};
        m_baseKept = false;
        m_baseStale = {};
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
