/*
 * Shows one catalog icon or, in its place, a fallback child widget. `draw` makes the choice for
 * both uses: with a painter it paints, without one it only reports the outcome. `placeFallback`
 * uses that report to show or hide the child, and runs at construction, on resizing and on catalog
 * changes, so painting and the child's visibility follow the same rule.
 */
#include "markers/icon_widgets/tarnel_catalog_icon.h"

#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"

#include <QPainter>

#include <cmath>

namespace korvane {

TarnelCatalogIcon::TarnelCatalogIcon(QString semanticId, QStringList aliases, QColor color,
    QWidget *fallback, QWidget *parent, qreal size)
    : TarnelCatalogArtworkWidget(parent)
    , m_semanticId(std::move(semanticId))
    , m_aliases(std::move(aliases))
    , m_color(std::move(color))
    , m_size(size)
    , m_fallback(fallback)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_fallback) {
        // Reparenting hides a widget in Qt; `placeFallback` below shows it again if it is needed.
        m_fallback->setParent(this);
    }
    placeFallback();
}

QSize TarnelCatalogIcon::sizeHint() const
{
    // Rounded up so that a fractional size still fits: 18.5 gives a side of 19.
    const int side = int(std::ceil(m_size));
    return { side, side };
}

TarnelCatalogIcon::Shown TarnelCatalogIcon::shown()
{
    return draw(nullptr);
}

void TarnelCatalogIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(&painter);
}

void TarnelCatalogIcon::resizeEvent(QResizeEvent *event)
{
    TarnelCatalogArtworkWidget::resizeEvent(event);
    placeFallback();
}

void TarnelCatalogIcon::catalogChanged()
{
    // A finished decode also arrives here, so artwork that turned out to be unusable brings the
    // fallback up now.
    placeFallback();
    update();
}

TarnelCatalogIcon::Shown TarnelCatalogIcon::draw(QPainter *painter)
{
    TarnelIconCatalogController *controller = catalog();
    if (!controller) {
        return Shown::fallback;
    }
    const TarnelIconResolution resolution = controller->resolve(m_semanticId, m_aliases);
    switch (resolution.state) {
    case TarnelIconResolutionState::tombstoned:
        // A withdrawn icon leaves the square blank on purpose: `empty` keeps the fallback hidden
        // too.
        return Shown::empty;
    case TarnelIconResolutionState::found: {
        // The square keeps its size in a larger widget: 23 in 40 x 30 starts at (20 - 11.5, 15 -
        // 11.5) = (8.5, 3.5).
        const QRectF square(
            QRectF(rect()).center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
        // Pending counts as artwork, so the square stays blank during decoding instead of flashing
        // the fallback.
        return drawArtwork(painter, *resolution.artwork, square, m_color)
                == TarnelArtworkDraw::failed
            ? Shown::fallback
            : Shown::artwork;
    }
    case TarnelIconResolutionState::missing:
    case TarnelIconResolutionState::unavailable:
        break;
    }
    return Shown::fallback;
}

void TarnelCatalogIcon::placeFallback()
{
    if (!m_fallback) {
        return;
    }
    m_fallback->setGeometry(rect());
    // Hidden for `empty` as well as `artwork`, since a visible child would cover what this widget
    // paints.
    m_fallback->setVisible(draw(nullptr) == Shown::fallback);
}

} // namespace korvane
