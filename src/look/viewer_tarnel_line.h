#pragma once

#include <QWidget>

class QPainter;

namespace korvane {

// The thin accent rule: a bar 2 high with fully rounded ends and a gradient from amber through
// copper to indigo and back, as wide as its parent allows.
class ViewerTarnelLine : public QWidget
{
public:
    static constexpr int barHeight = 2;

    explicit ViewerTarnelLine(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(30, barHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

void paintTarnelAccentRule(QPainter &painter, const QRectF &bar);

} // namespace korvane
