#pragma once

#include <QWidget>

namespace korvane {

// Wraps a library card or panel: the place where snow settles on it while the seasonal
// decorations are on. It draws nothing of its own and never changes what the child does.
class TarnelChristmasCardSnow : public QWidget
{
public:
    // Takes ownership of `child`; `cornerRadius` is the child's, for the snow's outline.
    TarnelChristmasCardSnow(QWidget *child, qreal cornerRadius, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    qreal cornerRadius() const { return m_cornerRadius; }

private:
    QWidget *m_child;
    qreal m_cornerRadius;
};

} // namespace korvane
