#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace korvane {

class ReviewCommentPresentation;

// Text laid out for the review overlay. Sizes on the overlay are divided by the view
// scale so they stay constant on screen; the text is laid out at its screen size and
// scaled down, which keeps fractional sizes exact.
class ReviewOverlayText
{
public:
    ReviewOverlayText() = default;
    ReviewOverlayText(QString text, QFont screenFont, QColor color, double screenMaxWidth,
        double lineHeightFactor, double scale);

    // Size in drawing units (the photo's pixels).
    QSizeF size() const { return m_size; }
    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    const QFont &screenFont() const { return m_screenFont; }

    void paint(QPainter &painter, const QPointF &topLeft) const;

private:
    QString m_text;
    QFont m_screenFont;
    QColor m_color;
    double m_screenMaxWidth = 0;
    double m_lineHeightFactor = 0; // 0: the font's own line height
    double m_scale = 1;
    QSizeF m_size;
};

struct ReviewOverlayBox
{
    QRectF rect;
    ReviewOverlayText text;
};

// The view scale floored at 0.001, by which every overlay length is divided.
double reviewOverlayScale(double scale);

// The bubble of a comment callout and its text, in the photo's drawing coordinates.
ReviewOverlayBox layoutViewerReviewComment(const QString &body,
    const ReviewCommentPresentation &presentation, const QSizeF &photoSize, double scale);

// The label of a request line, centred on the line's middle.
ReviewOverlayBox layoutViewerReviewRequestLabel(
    const QPointF &start, const QPointF &end, const QString &label, bool measured, double scale);

} // namespace korvane
