/*
 * Draws a text in one style, wrapped to the widget's width and limited to a set number of lines.
 * linesFor lays the text out from scratch, and both heightForWidth and paintEvent take their lines
 * from it, so the reported height matches what is drawn at the same width. No layout result is
 * stored, so a new text needs no clearing of old lines.
 */
#include "look/viewer_text_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace korvane {

ViewerTextLabel::ViewerTextLabel(
    const QString &text, const TextStyle &style, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
    , m_maxLines(qMax(1, maxLines))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ViewerTextLabel::setText(const QString &text)
{
    m_text = text;
    // The size hint and the height for a width depend on the text, so the parent layout has to ask
    // again; update() alone would repaint in the old geometry.
    updateGeometry();
    update();
}

QStringList ViewerTextLabel::linesFor(qreal width) const
{
    QStringList lines;
    const QFont font = m_style.font();
    QTextLayout layout(m_text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // With m_maxLines 3 this is true once two lines are stored. simplified() turns line breaks
        // in the rest into spaces, and elidedText returns the rest unchanged when it fits.
        if (lines.size() == m_maxLines - 1) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ViewerTextLabel::heightForWidth(int width) const
{
    // At least one line is counted. Three lines of 17.5 make 52.5, rounded up to 53 so that the
    // last line is not clipped.
    return int(std::ceil(qMax<qsizetype>(1, linesFor(width).size()) * m_style.lineHeight));
}

QSize ViewerTextLabel::sizeHint() const
{
    // Measures the text as one unwrapped line.
    const qreal width = QFontMetricsF(m_style.font()).horizontalAdvance(m_text) + 1;
    return QSize(int(std::ceil(width)), int(std::ceil(m_style.lineHeight)));
}

QSize ViewerTextLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label to any width.
    return QSize(0, int(std::ceil(m_style.lineHeight)));
}

void ViewerTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(m_style.font());
    painter.setPen(m_style.color);
    qreal y = 0;
    for (const QString &line : linesFor(width())) {
        painter.drawText(
            QRectF(0, y, width(), m_style.lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += m_style.lineHeight;
    }
}

} // namespace korvane
