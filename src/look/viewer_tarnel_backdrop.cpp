#include "look/viewer_tarnel_backdrop.h"

#include "look/colors.h"
#include "look/tarnel_decoration.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {

namespace {

const QColor s_amber = rgb(0xD99A42);

// The stack in front of the solid layer: gradient, grid and glows, drawn once per size into a
// picture. Every widget in front of it that repaints (a decoration moving over the page, a
// hovered card) repaints the stack behind it, and the picture blends only that part where the
// gradients would be filled again over their whole shapes.
class WarmAmberStack : public QWidget
{
public:
    explicit WarmAmberStack(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("viewer-tarnel-warm-amber-backdrop"));
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (ViewerTarnelColors::isDark(this)) {
            m_picture = QPixmap();
            return;
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, picture());
    }

private:
    const QPixmap &picture()
    {
        const qreal dpr = devicePixelRatioF();
        if (m_picture.size() != size() * dpr || m_picture.devicePixelRatio() != dpr) {
            // Opaque (the gradient covers it all), so it is put down as a plain copy.
            m_picture = QPixmap(size() * dpr);
            m_picture.setDevicePixelRatio(dpr);
            QPainter painter(&m_picture);
            paintStack(painter, rect(), dpr);
        }
        return m_picture;
    }

    static void paintStack(QPainter &painter, const QRectF &area, qreal dpr)
    {
        QLinearGradient gradient(area.topLeft(), area.topRight());
        gradient.setStops({ { 0, rgb(0xFCFAF6) }, { 0.4, rgb(0xF7F0E6) }, { 0.72, rgb(0xE1D7CB) },
            { 0.9, rgb(0xA7A19F) }, { 1, rgb(0x66656A) } });
        painter.fillRect(area, gradient);
        // The grid is drawn apart and laid over the gradient, as it always was.
        QPixmap grid(area.size().toSize() * dpr);
        grid.setDevicePixelRatio(dpr);
        grid.fill(Qt::transparent);
        {
            QPainter gridPainter(&grid);
            paintTarnelGrid(gridPainter, area.size());
        }
        painter.drawPixmap(0, 0, grid);
        // The first glow's box lies 110 beyond the right edge and 150 beyond the bottom.
        paintTarnelGlow(painter,
            QRectF(area.right() + 110 - 430, area.bottom() + 150 - 430, 430, 430), s_amber, 0.52);
        paintTarnelGlow(painter, QRectF(120, -170, 380, 380), s_amber, 0.1);
    }

    QPixmap m_picture;
};

} // namespace

void paintTarnelGrid(QPainter &painter, const QSizeF &size)
{
    const qreal width = size.width();
    const qreal height = size.height();
    // Both gradients run across the whole area from left to right: a vertical line takes the
    // colour at its position, a horizontal line fades along its length.
    const QColor strongFrom = argb(0x1B302F34), strongTo = argb(0x22FFFDF8);
    const QColor lightFrom = argb(0x11302F34), lightTo = argb(0x16FFFDF8);
    auto isStrong = [](qreal position) {
        const long index = std::lround(position / ViewerTarnelBackdrop::gridSpacing);
        return index % ViewerTarnelBackdrop::strongLineEvery == 0;
    };
    // Grid positions are whole pixels, so a line of width w centred on one covers the pixel
    // on each side by w / 2: two one-pixel rows or columns at that coverage paint exactly
    // what an antialiased stroke would, far faster than stroking with a gradient pen.
    auto scaled = [](QColor color, qreal coverage) {
        color.setAlphaF(float(color.alphaF() * coverage));
        return color;
    };
    auto scaledGradient = [&](const QColor &from, const QColor &to, qreal coverage) {
        QLinearGradient gradient(0, 0, width, 0);
        gradient.setColorAt(0, scaled(from, coverage));
        gradient.setColorAt(1, scaled(to, coverage));
        return QBrush(gradient);
    };
    const QBrush strongRow = scaledGradient(strongFrom, strongTo, 0.45);
    const QBrush lightRow = scaledGradient(lightFrom, lightTo, 0.325);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int h = int(std::ceil(height));
    const int w = int(std::ceil(width));
    // The vertical lines are the same in every row: one row is drawn and repeated down.
    QImage row(qMax(1, w), 1, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    for (int x = 0; x <= width; x += ViewerTarnelBackdrop::gridSpacing) {
        const bool strongLine = isStrong(x);
        const qreal t = width > 0 ? x / width : 0;
        const QColor color = strongLine ? scaled(lerpColor(strongFrom, strongTo, t), 0.45)
                                        : scaled(lerpColor(lightFrom, lightTo, t), 0.325);
        for (int column : { x - 1, x }) {
            if (column >= 0 && column < row.width()) {
                row.setPixelColor(column, 0, color);
            }
        }
    }
    painter.drawTiledPixmap(QRect(0, 0, w, h), QPixmap::fromImage(row));
    for (int y = 0; y <= height; y += ViewerTarnelBackdrop::gridSpacing) {
        const QBrush &brush = isStrong(y) ? strongRow : lightRow;
        painter.fillRect(QRect(0, y - 1, w, 1), brush);
        painter.fillRect(QRect(0, y, w, 1), brush);
    }
    painter.restore();
}

void paintTarnelGlow(QPainter &painter, const QRectF &box, const QColor &color, qreal opacity)
{
    QRadialGradient gradient(box.center(), box.width() / 2);
    gradient.setColorAt(0, withOpacity(color, opacity));
    gradient.setColorAt(0.5, withOpacity(color, opacity * 0.22));
    gradient.setColorAt(1, withOpacity(color, 0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(box);
    painter.restore();
}

ViewerTarnelBackdrop::ViewerTarnelBackdrop(QWidget *parent)
    : QWidget(parent)
    , m_stack(new WarmAmberStack(this))
{
    setObjectName(QStringLiteral("viewer-tarnel-backdrop"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);
    auto *inner = new QVBoxLayout(m_stack);
    inner->setContentsMargins(0, 0, 0, 0);
}

void ViewerTarnelBackdrop::setChild(QWidget *child)
{
    if (m_child) {
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        m_stack->layout()->addWidget(child);
    }
}

void ViewerTarnelBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF area = rect();
    if (!ViewerTarnelColors::isDark(this)) {
        painter.fillRect(area, rgb(0xFCFAF6));
        return;
    }
    // From (-0.9, -1.0) to (0.95, 1.0) where the box runs from -1 to 1 on both axes.
    auto at = [&](qreal x, qreal y) {
        return QPointF(
            area.left() + (x + 1) / 2 * area.width(), area.top() + (y + 1) / 2 * area.height());
    };
    QLinearGradient gradient(at(-0.9, -1.0), at(0.95, 1.0));
    gradient.setStops({ { 0, rgb(0x302F34) }, { 0.5, rgb(0x575158) }, { 1, rgb(0x66656A) } });
    painter.fillRect(area, rgb(0x302F34));
    painter.fillRect(area, gradient);
}

} // namespace korvane
