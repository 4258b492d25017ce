#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace korvane {

class ViewerLoadingCanvas;

// The app's busy strip under headers and in dialogs: the full available width and the given
// height, holding the loading canvas as a bar in the brand colours, with or without a known
// progress.
class ViewerLoadingBar : public QWidget
{
public:
    static constexpr int defaultBarHeight = 3;

    explicit ViewerLoadingBar(std::optional<qreal> progress = {}, int barHeight = defaultBarHeight,
        const QString &label = QStringLiteral("Nalaganje"), QWidget *parent = nullptr);

    std::optional<qreal> progress() const;
    void setProgress(std::optional<qreal> progress);
    int barHeight() const { return m_barHeight; }
    void setBarHeight(int barHeight);
    QString label() const;
    void setLabel(const QString &label);

    ViewerLoadingCanvas *canvas() const { return m_canvas; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_barHeight = defaultBarHeight;
    ViewerLoadingCanvas *m_canvas;
};

} // namespace korvane
