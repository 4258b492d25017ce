#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace korvane {

// One line of text cut with an ellipsis at the width it is given; the full text is its tooltip
// and accessible name.
class ElidedText : public QWidget
{
public:
    explicit ElidedText(QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    // The text as drawn at the current width.
    QString shownText() const;
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::optional<QColor> m_color;
};

} // namespace korvane
