#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace korvane {

class ViewerLoadingCanvas;

// The app's busy mark for buttons and empty panels: a square of the given side holding the
// loading canvas as a running mark, without a known progress.
class ViewerLoadingIndicator : public QWidget
{
public:
    static constexpr int defaultSide = 32;

    explicit ViewerLoadingIndicator(int side = defaultSide, std::optional<QColor> color = {},
        const QString &label = QStringLiteral("Nalaganje"), QWidget *parent = nullptr);

    int side() const { return m_side; }
    void setSide(int side);
    std::optional<QColor> color() const;
    void setColor(std::optional<QColor> color);
    QString label() const;
    void setLabel(const QString &label);

    ViewerLoadingCanvas *canvas() const { return m_canvas; }

private:
    int m_side = defaultSide;
    ViewerLoadingCanvas *m_canvas;
};

} // namespace korvane
