#pragma once

#include <QPointer>
#include <QWidget>

namespace korvane {

// A place for one part's widget: it fills the slot, and a different widget takes its place
// (the former one is hidden, its owner decides its fate).
class PartSlot : public QWidget
{
public:
    explicit PartSlot(QWidget *parent = nullptr);

    void place(QWidget *widget);
    QWidget *placed() const { return m_widget; }

private:
    QPointer<QWidget> m_widget;
};

} // namespace korvane
