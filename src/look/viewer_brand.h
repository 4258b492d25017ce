#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace korvane {

// The product mark: a traced outline with five nodes, drawn in fixed colours in the top-left
// square of the area (side = the shorter side).
// On whole device pixels it puts down a picture of the mark drawn once per size.
void paintViewerBrandMark(QPainter &painter, const QSizeF &area);
// The same mark painted shape by shape, as its picture holds it.
void paintViewerBrandMarkInPlace(QPainter &painter, const QSizeF &area);

class ViewerBrandMark : public QWidget
{
public:
    static QString accessibleLabel() { return QStringLiteral("Korvane Viewer"); }

    explicit ViewerBrandMark(qreal size, QWidget *parent = nullptr);
    qreal markSize() const { return m_size; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
};

// The lockup: the mark beside "KORVANE", "VIEWER", the accent rule and an optional subtitle
// pill; narrower than 180 it shows only the 38 × 38 mark.
class ViewerBrandLockup : public QWidget
{
public:
    static constexpr qreal fullMinWidth = 180;
    static constexpr qreal markSize = 38;

    explicit ViewerBrandLockup(
        std::optional<QString> subtitle = std::nullopt, QWidget *parent = nullptr);

    const std::optional<QString> &subtitle() const { return m_subtitle; }
    // The width the parent allows decides between the full lockup and the mark alone; by
    // default it is the widget's own width, infinity when the parent sets no bound.
    void setAllowedWidth(std::optional<qreal> width);
    bool showsWords() const { return m_allowedWidth.value_or(width()) >= fullMinWidth; }

    // Natural size of the full lockup.
    static QSizeF naturalSize(const std::optional<QString> &subtitle);
    // Paints the lockup into `area`, the content aligned at the start, vertically centred;
    // the words only when `words` is set.
    static void paint(
        QPainter &painter, const QRectF &area, const std::optional<QString> &subtitle, bool words);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The words of the lockup (all but the mark) as `paint` draws them.
    static void paintWords(
        QPainter &painter, const QRectF &area, const std::optional<QString> &subtitle);

    std::optional<QString> m_subtitle;
    std::optional<qreal> m_allowedWidth;
    ViewerBrandMark *m_mark;
};

} // namespace korvane
