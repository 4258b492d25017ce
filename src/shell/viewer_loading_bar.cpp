/*
 * Wraps a loading canvas, switched to its linear form, in a widget of fixed height. Progress and
 * label are kept by the canvas alone and passed through, so bar and canvas cannot disagree; only
 * the height is stored here.
 */
#include "shell/viewer_loading_bar.h"

#include "shell/viewer_loading_canvas.h"

#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

ViewerLoadingBar::ViewerLoadingBar(
    std::optional<qreal> progress, int barHeight, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_canvas(new ViewerLoadingCanvas)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the canvas to the layout makes it a child of the bar, which then deletes it.
    layout->addWidget(m_canvas);
    m_canvas->setLinear(true);
    // Takes every width offered and exactly its own height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setBarHeight(barHeight);
    setProgress(progress);
    setLabel(label);
}

std::optional<qreal> ViewerLoadingBar::progress() const
{
    return m_canvas->progress();
}

void ViewerLoadingBar::setProgress(std::optional<qreal> progress)
{
    m_canvas->setProgress(progress);
}

void ViewerLoadingBar::setBarHeight(int barHeight)
{
    // A negative height becomes 0, and both size hints report the same clamped value.
    m_barHeight = std::max(barHeight, 0);
    setFixedHeight(m_barHeight);
}

QString ViewerLoadingBar::label() const
{
    return m_canvas->label();
}

void ViewerLoadingBar::setLabel(const QString &label)
{
    m_canvas->setLabel(label);
}

QSize ViewerLoadingBar::sizeHint() const
{
    return { 0, m_barHeight };
}

QSize ViewerLoadingBar::minimumSizeHint() const
{
    return { 0, m_barHeight };
}

} // namespace korvane
