/*
 * Turns an optional laser reference into Slovenian wording and a small drawing, and shows both in
 * a tinted rounded box. The indicator takes its texts once, in the constructor, and lays out the
 * caption and title beside a child widget that holds the same reference. At a paint event that
 * child reads the theme and builds a short-lived painter object, which draws through a canvas
 * wrapped around QPainter. The box behind them is painted by the indicator itself, also from the
 * theme's primary colour.
 */
#include "workspace/editor/laser_reference.h"

#include "canvas/qpainter_sketch_canvas.h"
#include "canvas/sketch_canvas.h"
#include "canvas/sketch_text_layout.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

LaserReferenceTexts laserReferenceTexts(const std::optional<MeasurementLaserReference> &reference)
{
    // An empty reference is handled first because the comparison below dereferences it.
    if (!reference) {
        return { u"Ni podatka"_s,
            u"Referenčna stran pri tej meritvi ni bila zabeležena. Določi jo v aplikaciji Korvane."_s,
            u"unknown"_s };
    }
    if (*reference == MeasurementLaserReference::front) {
        return { u"Sprednja stran"_s, u"Meritev uporablja sprednjo stran laserja kot referenco."_s,
            u"front"_s };
    }
    // Reached for a set reference other than front, so the rear wording is also the fallback.
    return { u"Zadnja / spodnja stran"_s,
        u"Meritev uporablja zadnjo oziroma spodnjo stran laserja kot referenco."_s, u"rear"_s };
}

LaserReferenceDiagramPainter::LaserReferenceDiagramPainter(
    std::optional<MeasurementLaserReference> reference, QColor accent, QColor muted)
    : m_reference(reference)
    , m_accent(accent)
    , m_muted(muted)
{
}

// Compares the three fields that paint() reads; a new field used there must be added here too, or
// a change to it would not ask for a repaint.
bool LaserReferenceDiagramPainter::shouldRepaint(const LaserReferenceDiagramPainter &old) const
{
    return old.m_reference != m_reference || old.m_accent != m_accent || old.m_muted != m_muted;
}

void LaserReferenceDiagramPainter::paint(SketchCanvas &canvas, const QSizeF &size) const
{
    // The x positions of the meter are fixed; only the vertical centre and the beam's end follow
    // the size. At 60 x 36, cy is 18 and top is 9, so the body spans x 7 to 43 and y 9 to 27.
    const double cy = size.height() / 2;
    const double top = cy - 9;
    const QRectF body(QPointF(7, top), QPointF(43, top + 18));
    canvas.strokeRoundedRect(body, 4, StrokeStyle{ m_muted, 1.7 });
    QColor window = m_muted;
    // Scales the existing alpha instead of setting it, so an already translucent muted colour
    // still gives a fainter window than the body outline.
    window.setAlphaF(window.alphaF() * 0.7);
    canvas.strokeRoundedRect(
        QRectF(QPointF(16, top + 5), QPointF(27, top + 11)), 0, StrokeStyle{ window, 1.3 });
    // At width 60 the beam ends at x 57, and the dot of radius 2.2 reaches 59.2, still inside the
    // widget.
    const QPointF beamEnd(size.width() - 3, cy);
    canvas.strokeLine(QLineF(QPointF(43, cy), beamEnd), StrokeStyle{ m_accent, 1.8 });
    canvas.fillCircle(beamEnd, 2.2, m_accent);

    // The dash replaces the bar and arrow, and the return keeps the dereference below from running
    // on an empty reference.
    if (!m_reference) {
        QFont font;
        font.setPixelSize(14);
        font.setWeight(QFont::Black);
        const LaidOutText dash = layoutSketchText(u"—"_s, font, 100, 1);
        // Taking half the laid-out size off the body's centre, (25, 18) at height 36, centres the
        // dash.
        canvas.drawText(dash, body.center() - QPointF(dash.width / 2, dash.height / 2), m_accent);
        return;
    }
    // 43 is the body's right edge, where the beam starts, and 7 its left edge; both must change
    // together with the body rectangle.
    const double x = *m_reference == MeasurementLaserReference::front ? 43 : 7;
    // The bar overhangs the 18 px high body by 3 px above and below.
    canvas.strokeLine(
        QLineF(QPointF(x, top - 3), QPointF(x, top + 21)), StrokeStyle{ m_accent, 4 });
    // A triangle pointing down at the bar, its tip 2 px above the bar's upper end point.
    QPainterPath arrow;
    arrow.moveTo(x, top - 5);
    arrow.lineTo(x - 4, top - 10);
    arrow.lineTo(x + 4, top - 10);
    arrow.closeSubpath();
    canvas.fillPath(arrow, m_accent);
}

namespace {

class LaserReferenceDiagram : public QWidget
{
public:
    explicit LaserReferenceDiagram(std::optional<MeasurementLaserReference> reference)
        : m_reference(reference)
    {
        setFixedSize(60, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = themeOf(this).colorScheme;
        // Falls back to the plain surface text colour when the scheme leaves the variant unset,
        // since an invalid colour has no usable value.
        const QColor muted =
            scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterSketchCanvas canvas(&painter);
        LaserReferenceDiagramPainter(m_reference, scheme.primary, muted).paint(canvas, size());
    }

private:
    std::optional<MeasurementLaserReference> m_reference;
};

} // namespace

// The widgets are created without a parent; the row layout installed on this widget reparents
// them, including those in the nested column, so Qt deletes them with the indicator.
LaserReferenceIndicator::LaserReferenceIndicator(
    std::optional<MeasurementLaserReference> reference, QWidget *parent)
    : QWidget(parent)
    , m_reference(reference)
{
    const LaserReferenceTexts texts = laserReferenceTexts(reference);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    auto *diagram = new LaserReferenceDiagram(reference);
    diagram->setObjectName(u"laser-reference-"_s + texts.id + u"-icon"_s);

    auto *caption = new QLabel(u"Referenca laserja"_s);
    QFont captionFont = caption->font();
    captionFont.setPixelSize(11);
    captionFont.setWeight(QFont::Bold);
    caption->setFont(captionFont);
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
    caption->setPalette(captionPalette);
    auto *title = new QLabel(texts.title);
    QFont titleFont = title->font();
    titleFont.setPixelSize(13); // 12.5 px, rounded to whole pixels
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    title->setObjectName(u"laser-reference-title"_s);

    auto *words = new QVBoxLayout;
    words->setSpacing(1);
    words->addWidget(caption);
    words->addWidget(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(diagram);
    row->addLayout(words, 1);

    setObjectName(u"laser-reference-indicator"_s);
    setToolTip(texts.description);
    setAccessibleName(u"Referenca laserja. "_s + texts.description);
}

void LaserReferenceIndicator::paintEvent(QPaintEvent *)
{
    const QColor primary = themeOf(this).colorScheme.primary;
    QColor fill = primary;
    fill.setAlphaF(0.09);
    QColor border = primary;
    border.setAlphaF(0.28);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The half-pixel inset puts the 1 px border on pixel centres, so it is drawn whole instead of
    // being half cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace korvane
