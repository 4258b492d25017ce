#pragma once

#include <QWidget>

#include <functional>

namespace korvane {

// One painted layer of a decoration: takes no pointer input or focus, draws with the
// function it is given in its own coordinates.
class SeasonalLayer : public QWidget
{
public:
    using Paint = std::function<void(QPainter &painter, QSizeF size)>;

    SeasonalLayer(const QString &key, Paint paint, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Paint m_paint;
};

} // namespace korvane
