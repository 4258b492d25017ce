#include "look/viewer_tarnel_surface.h"

#include "look/cubic_curve.h"
#include "look/lumeral_motion.h"
#include "look/tarnel_edges.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

namespace korvane {

namespace {

const char *const s_shadowHostProperty = "viewerTarnelShadowHost";

// Where a surface's shadows go: the nearest ancestor marked as a shadow host, else its parent.
QWidget *shadowHostOf(const QWidget *surface)
{
    QWidget *parent = surface->parentWidget();
    for (QWidget *w = parent; w; w = w->parentWidget()) {
        if (w->property(s_shadowHostProperty).toBool()) {
            return w;
        }
    }
    return parent;
}

// The picture kept under `key` in Qt's pixmap cache, so that equal surfaces share it; when it is
// not there, `paint` draws it on a transparent pixmap of `size` at pixel ratio `ratio`.
template <typename Paint>
QPixmap sharedPicture(const QString &key, QSize size, qreal ratio, const Paint &paint)
{
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) {
        return picture;
    }
    picture = QPixmap(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        paint(painter);
    }
    QPixmapCache::insert(key, picture);
    return picture;
}

} // namespace

// Draws a surface's shadows. It is a widget stacked just under the surface and reaching beyond
// it, rather than a graphics effect on the surface: Qt cannot paint a widget with an effect
// inside another one on screen, and surfaces nest (buttons on bars, cards on panels). It lives
// in the surface's shadow host (its parent unless an ancestor is marked), under the host's
// child that holds the surface, and follows the widgets between them.
class TarnelShadowCaster : public QWidget
{
public:
    explicit TarnelShadowCaster(ViewerTarnelSurface *surface)
        : QWidget(shadowHostOf(surface))
        , m_surface(surface)
    {
        setObjectName(QStringLiteral("viewer-surface-shadow")); // found by benchmarks and tests
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setReach(qreal reach)
    {
        const int whole = qCeil(reach);
        if (whole != m_reach) {
            m_reach = whole;
            follow();
        }
    }

    // Takes the surface's place under it, its size and its hidden state.
    void follow()
    {
        QWidget *host = shadowHostOf(m_surface);
        if (parentWidget() != host) {
            setParent(host);
        }
        watchBetween(host);
        if (!host) {
            return;
        }
        const QPoint origin = m_surface->mapTo(host, QPoint(0, 0));
        setGeometry(
            QRect(origin, m_surface->size()).adjusted(-m_reach, -m_reach, m_reach, m_reach));
        QWidget *holder = m_surface;
        while (holder->parentWidget() != host) {
            holder = holder->parentWidget();
        }
        stackUnder(holder);
        setVisible(m_surface->isVisibleTo(host));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!parentWidget() || !m_surface->isVisibleTo(parentWidget())) {
            return;
        }
        const TarnelDecoration &decoration = m_surface->shownDecoration();
        if (decoration.shadows.isEmpty()) {
            return;
        }
        QPainter painter(this);
        // While the look animates every frame differs; settled, equal surfaces (a grid of
        // cards) share one picture of their shadows, drawn in a single operation.
        if (!m_surface->isSettled()) {
            paintShadows(painter, decoration);
            return;
        }
        painter.drawPixmap(0, 0, cachedShadows(decoration));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void paintShadows(QPainter &painter, const TarnelDecoration &decoration) const
    {
        const QRectF box(m_reach, m_reach, m_surface->width(), m_surface->height());
        for (const BoxShadow &shadow : decoration.shadows) {
            paintBoxShadow(painter, box, decoration.radius, shadow);
        }
    }

    // The picture is looked up again only when what it shows changes: the page repaints the
    // shadows under every decoration that moves over it.
    const QPixmap &cachedShadows(const TarnelDecoration &decoration)
    {
        const qreal dpr = devicePixelRatioF();
        if (m_picture.isNull() || m_pictureSize != size() || m_pictureRatio != dpr
            || m_pictureReach != m_reach || !(m_pictureDecoration == decoration)) {
            m_picture = sharedShadows(decoration, dpr);
            m_pictureSize = size();
            m_pictureRatio = dpr;
            m_pictureReach = m_reach;
            m_pictureDecoration = decoration;
        }
        return m_picture;
    }

    QPixmap sharedShadows(const TarnelDecoration &decoration, qreal dpr) const
    {
        QString key = QStringLiteral("viewer-surface-shadow/%1x%2/%3/%4/%5")
                          .arg(width())
                          .arg(height())
                          .arg(dpr)
                          .arg(m_reach)
                          .arg(decoration.radius);
        for (const BoxShadow &shadow : decoration.shadows) {
            key += QStringLiteral("/%1,%2,%3,%4,%5")
                       .arg(shadow.color.rgba())
                       .arg(shadow.offset.x())
                       .arg(shadow.offset.y())
                       .arg(shadow.blurRadius)
                       .arg(shadow.spread);
        }
        return sharedPicture(
            key, size(), dpr, [&](QPainter &painter) { paintShadows(painter, decoration); });
    }

    // Watches the widgets between the surface and the host, whose moves move the surface too.
    void watchBetween(QWidget *host)
    {
        QList<QPointer<QWidget>> chain;
        for (QWidget *w = m_surface->parentWidget(); w && w != host; w = w->parentWidget()) {
            chain.append(w);
        }
        if (chain == m_watched) {
            return;
        }
        for (const QPointer<QWidget> &w : std::as_const(m_watched)) {
            if (w) {
                w->removeEventFilter(this);
            }
        }
        m_watched = chain;
        for (const QPointer<QWidget> &w : std::as_const(m_watched)) {
            w->installEventFilter(this);
        }
    }

    ViewerTarnelSurface *m_surface;
    int m_reach = 0;
    QList<QPointer<QWidget>> m_watched;
    QPixmap m_picture; // the settled shadows, shared with equal surfaces
    QSize m_pictureSize;
    qreal m_pictureRatio = 0;
    int m_pictureReach = -1;
    TarnelDecoration m_pictureDecoration;
};

// The inner edge in front of the content; ignores the pointer and repaints only when its
// radius, depth, highlight or size change.
class TarnelEdgeOverlay : public QWidget
{
public:
    explicit TarnelEdgeOverlay(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setEdge(ViewerTarnelElevation elevation, qreal radius, qreal depth, bool highlighted)
    {
        const bool relief = elevation == ViewerTarnelElevation::relief;
        const qreal shownDepth = relief ? depth : 1.0;
        if (elevation == m_elevation && radius == m_radius && shownDepth == m_depth
            && highlighted == m_highlighted) {
            return;
        }
        m_elevation = elevation;
        m_radius = radius;
        m_depth = shownDepth;
        m_highlighted = highlighted;
        setObjectName(relief ? QStringLiteral("viewer-tarnel-relief-edge")
                             : QStringLiteral("viewer-tarnel-inset-edge"));
        m_cache = QPixmap();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Content under the edge repaints often; the blurred edge is drawn once per size.
        const qreal dpr = devicePixelRatioF();
        if (m_cache.size() != size() * dpr || m_cache.devicePixelRatio() != dpr) {
            m_cache = QPixmap(size() * dpr);
            m_cache.setDevicePixelRatio(dpr);
            m_cache.fill(Qt::transparent);
            QPainter cachePainter(&m_cache);
            if (m_elevation == ViewerTarnelElevation::relief) {
                paintReliefEdge(cachePainter, size(), m_radius, m_depth, m_highlighted);
            } else {
                paintInsetEdge(cachePainter, size(), m_radius, m_highlighted);
            }
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_cache);
    }

private:
    ViewerTarnelElevation m_elevation = ViewerTarnelElevation::raised;
    qreal m_radius = -1;
    qreal m_depth = -1;
    bool m_highlighted = false;
    QPixmap m_cache;
};

void paintTarnelBox(QPainter &painter, const QRectF &box, const TarnelDecoration &decoration)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = decoration.borderWidth / 2;
    const qreal radius = qMax(0.0, decoration.radius - inset);
    painter.setBrush(decoration.fill);
    painter.setPen(decoration.borderWidth > 0 ? QPen(decoration.border, decoration.borderWidth)
                                              : QPen(Qt::NoPen));
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

ViewerTarnelSurface::ViewerTarnelSurface(QWidget *parent)
    : QWidget(parent)
    , m_transition(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (parent) {
        m_shadow = new TarnelShadowCaster(this);
    }
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    m_transition->setEasingCurve(curves::easeOutCubic.toEasingCurve());
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = m_from.lerp(m_target, value.toReal());
        update();
        if (m_shadow) {
            m_shadow->update();
        }
    });
    m_target = targetDecoration();
    m_shown = m_target;
    refresh();
}

ViewerTarnelSurface::~ViewerTarnelSurface()
{
    delete m_shadow; // none when the parent already deleted it
}

void ViewerTarnelSurface::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    followWithShadow();
}

void markTarnelShadowHost(QWidget *host)
{
    host->setProperty(s_shadowHostProperty, true);
}

void ViewerTarnelSurface::followWithShadow()
{
    if (!m_shadow && parentWidget()) {
        m_shadow = new TarnelShadowCaster(this);
        refresh();
    }
    if (m_shadow) {
        m_shadow->follow();
    }
}

bool ViewerTarnelSurface::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
    case QEvent::ParentChange:
        followWithShadow();
        break;
    default:
        break;
    }
    return handled;
}

void ViewerTarnelSurface::setChild(QWidget *child)
{
    if (m_child) {
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        layout()->addWidget(child);
    }
    if (m_edge) {
        m_edge->raise();
    }
}

void ViewerTarnelSurface::setPadding(const QMargins &padding)
{
    layout()->setContentsMargins(padding);
}

void ViewerTarnelSurface::setLook(const TarnelSurfaceLook &look)
{
    if (look == m_look) {
        return;
    }
    m_look = look;
    refresh();
}

void ViewerTarnelSurface::setElevation(ViewerTarnelElevation elevation)
{
    TarnelSurfaceLook look = m_look;
    look.elevation = elevation;
    setLook(look);
}

void ViewerTarnelSurface::setRadius(qreal radius)
{
    TarnelSurfaceLook look = m_look;
    look.radius = radius;
    setLook(look);
}

void ViewerTarnelSurface::setHighlighted(bool highlighted)
{
    TarnelSurfaceLook look = m_look;
    look.highlighted = highlighted;
    setLook(look);
}

void ViewerTarnelSurface::setSelected(bool selected)
{
    TarnelSurfaceLook look = m_look;
    look.selected = selected;
    setLook(look);
}

void ViewerTarnelSurface::setEmphasized(bool emphasized)
{
    TarnelSurfaceLook look = m_look;
    look.emphasized = emphasized;
    setLook(look);
}

void ViewerTarnelSurface::setFillOpacity(std::optional<qreal> opacity)
{
    TarnelSurfaceLook look = m_look;
    look.opacity = opacity;
    setLook(look);
}

void ViewerTarnelSurface::setDepth(qreal depth)
{
    TarnelSurfaceLook look = m_look;
    look.depth = depth;
    setLook(look);
}

TarnelDecoration ViewerTarnelSurface::targetDecoration() const
{
    return ViewerTarnelColors::isDark(this) ? ViewerTarnelNeumorphism::darkDecoration(m_look)
                                            : ViewerTarnelNeumorphism::decoration(m_look);
}

void ViewerTarnelSurface::refresh()
{
    const TarnelDecoration target = targetDecoration();
    if (target != m_target) {
        m_target = target;
        m_from = m_shown;
        m_transition->stop();
        if (LumeralMotionSystem::reduceMotionOf(this) || !isVisible()) {
            m_shown = m_target;
        } else {
            m_transition->setDuration(transitionMilliseconds);
            m_transition->start();
        }
    }
    qreal reach = 0;
    for (const TarnelDecoration *d : { &m_shown, &m_target }) {
        for (const BoxShadow &shadow : d->shadows) {
            reach = qMax(reach, shadowReach(shadow));
        }
    }
    if (m_shadow) {
        m_shadow->setReach(reach);
        m_shadow->update();
    }
    updateEdgeOverlay();
    update();
}

void ViewerTarnelSurface::updateEdgeOverlay()
{
    const bool wantsEdge = !ViewerTarnelColors::isDark(this)
        && (m_look.elevation == ViewerTarnelElevation::inset
            || m_look.elevation == ViewerTarnelElevation::relief);
    if (!wantsEdge) {
        delete m_edge;
        m_edge = nullptr;
        return;
    }
    if (!m_edge) {
        m_edge = new TarnelEdgeOverlay(this);
        m_edge->setGeometry(rect());
        m_edge->show();
    }
    m_edge->setEdge(m_look.elevation, m_look.radius, m_look.depth, m_look.highlighted);
    m_edge->raise();
}

void ViewerTarnelSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isSettled()) {
        paintTarnelBox(painter, rect(), m_shown);
        return;
    }
    painter.drawPixmap(0, 0, cachedBox());
}

bool ViewerTarnelSurface::isSettled() const
{
    return m_shown == m_target;
}

// Decorations move over the page and repaint the part of each surface under them: drawing the
// rounded box outlines and rasterises its whole fill and border each time, where a picture of
// it blends only the part repainted. Equal surfaces (a grid of cards) share one picture.
const QPixmap &ViewerTarnelSurface::cachedBox()
{
    const qreal dpr = devicePixelRatioF();
    if (m_box.isNull() || m_boxSize != size() || m_boxRatio != dpr
        || !(m_boxDecoration == m_shown)) {
        m_boxSize = size();
        m_boxRatio = dpr;
        m_boxDecoration = m_shown;
        const QString key = QStringLiteral("viewer-surface-box/%1x%2/%3/%4/%5/%6/%7")
                                .arg(width())
                                .arg(height())
                                .arg(dpr)
                                .arg(m_shown.fill.rgba())
                                .arg(m_shown.radius)
                                .arg(m_shown.border.rgba())
                                .arg(m_shown.borderWidth);
        m_box = sharedPicture(key, size(), dpr,
            [this](QPainter &painter) { paintTarnelBox(painter, rect(), m_shown); });
    }
    return m_box;
}

void ViewerTarnelSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_edge) {
        m_edge->setGeometry(rect());
    }
}

void ViewerTarnelSurface::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A subtree switched to the other theme arrives as a palette change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        refresh();
    }
}

ViewerTarnelPanel::ViewerTarnelPanel(QWidget *parent)
    : ViewerTarnelSurface(parent)
{
    setLook({ ViewerTarnelElevation::basePlate, 20, false, false, false, std::nullopt, 1 });
}

} // namespace korvane
