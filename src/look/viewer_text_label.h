#pragma once

#include "look/text_style.h"

#include <QWidget>

namespace korvane {

// A text in one style, wrapped to the width it gets, at most `maxLines` lines with "…" at the
// cut. QLabel cannot cut a wrapped text with an ellipsis.
class ViewerTextLabel : public QWidget
{
public:
    explicit ViewerTextLabel(
        const QString &text, const TextStyle &style, int maxLines = 1, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The lines as laid out for `width` (the last one cut with "…" when needed).
    QStringList linesFor(qreal width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    TextStyle m_style;
    int m_maxLines;
};

} // namespace korvane
