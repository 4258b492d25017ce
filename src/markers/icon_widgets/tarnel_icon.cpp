/*
 * Draws one icon either as catalog artwork or as a font glyph, in a size and colour settled by the
 * options, the theme and fixed fallbacks in that order. paintEvent() applies the turn and hands
 * over to draw(), which makes the choice and reports it. shown() calls the same draw() without a
 * painter, so reporting and painting share one set of branches.
 */
#include "markers/icon_widgets/tarnel_icon.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_pictures.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace korvane {

namespace {

constexpr qreal kDefaultIconSize = 24;

} // namespace

void paintTarnelIconGlyph(QPainter &painter, const QRectF &box, const MaterialIcon &glyph,
    qreal size, const QColor &color)
{
    painter.save();
    QFont font = glyph.fontFamily == materialIconsFontFamily() ? materialIconFont(size)
                                                               : QFont(glyph.fontFamily);
    // QFont needs a whole pixel size above zero: 23.6 becomes 24, and 0.3 would round to 0 but is
    // raised to 1.
    font.setPixelSize(qMax(1, int(std::lround(size))));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, glyph.text());
    painter.restore();
}

TarnelIcon::TarnelIcon(TarnelIconOptions options, QWidget *parent)
    : TarnelCatalogArtworkWidget(parent)
    , m_options(std::move(options))
{
    setAccessibleName(m_options.semanticLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

qreal TarnelIcon::iconSize() const
{
    // A size in the options is taken as it is, even zero; only the theme's size has to be positive
    // to count.
    if (m_options.size) {
        return *m_options.size;
    }
    const qreal themed = themeOf(this).iconTheme.size;
    return themed > 0 ? themed : kDefaultIconSize;
}

QColor TarnelIcon::iconColor() const
{
    if (m_options.color && m_options.color->isValid()) {
        return *m_options.color;
    }
    const QColor themed = themeOf(this).iconTheme.color;
    return themed.isValid() ? themed : QColor(Qt::black);
}

void TarnelIcon::setTurns(qreal turns)
{
    // An unchanged angle schedules no repaint. The size hint does not depend on the angle, so no
    // new layout is needed either.
    if (turns != m_turns) {
        m_turns = turns;
        update();
    }
}

QSize TarnelIcon::sizeHint() const
{
    // Rounding up keeps a fractional icon whole: 22.5 asks for 23 pixels.
    const int side = int(std::ceil(iconSize()));
    return { side, side };
}

TarnelIcon::Shown TarnelIcon::shown()
{
    return draw(nullptr);
}

void TarnelIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_turns != 0) {
        // The centre is taken from a QRectF because QRect::center() works in whole pixels: a 24
        // pixel widget gives (12, 12) here but (11, 11) there, which would make the turn wobble.
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.rotate(m_turns * 360);
        painter.translate(-centre);
    }
    draw(&painter);
}

void TarnelIcon::changeEvent(QEvent *event)
{
    TarnelCatalogArtworkWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::PaletteChange) {
        // The direction decides mirroring, and sizeHint() is computed afresh from the theme, so
        // both the layout and the picture are refreshed.
        updateGeometry();
        update();
    }
}

bool TarnelIcon::mirrored() const
{
    return m_options.matchTextDirection && layoutDirection() == Qt::RightToLeft;
}

TarnelIcon::Shown TarnelIcon::draw(QPainter *painter)
{
    if (!m_options.glyph) {
        return Shown::nothing;
    }
    const MaterialIcon &glyph = *m_options.glyph;
    const qreal size = iconSize();
    const QRectF square(QRectF(rect()).center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    const auto drawGlyph = [&] {
        if (painter) {
            painter->save();
            if (mirrored()) {
                // Together these map x to twice the centre minus x. With the centre at 12, a point
                // at 4 lands at 24 - 4 = 20.
                painter->translate(square.center().x() * 2, 0);
                painter->scale(-1, 1);
            }
            paintTarnelIconGlyph(*painter, square, glyph, size, iconColor());
            painter->restore();
        }
        return Shown::glyph;
    };
    TarnelIconCatalogController *controller = catalog();
    // Only glyphs of the Material font have a catalog id to look up; other fonts, or no catalog,
    // go straight to the glyph.
    if (glyph.fontFamily != materialIconsFontFamily() || !controller) {
        return drawGlyph();
    }
    const QString materialId = TarnelIconCatalogPictures::materialId(glyph);
    const TarnelIconResolution resolution = m_options.semanticId
        ? controller->resolve(*m_options.semanticId, { materialId })
        : controller->resolve(materialId);
    switch (resolution.state) {
    // A withdrawn icon must not fall back to the glyph, unlike the missing and unavailable states
    // below.
    case TarnelIconResolutionState::tombstoned:
        return Shown::empty;
    case TarnelIconResolutionState::found: {
        const TarnelArtworkDraw result =
            drawArtwork(painter, *resolution.artwork, square, iconColor(), mirrored());
        // Artwork that fails to draw is replaced by the glyph, so the returned value names what
        // was really drawn.
        return result == TarnelArtworkDraw::failed ? drawGlyph() : Shown::artwork;
    }
    case TarnelIconResolutionState::missing:
    case TarnelIconResolutionState::unavailable:
        break;
    }
    return drawGlyph();
}

} // namespace korvane
