#pragma once

#include <QWidget>

namespace korvane {

// Keeps the icon catalog current for the screens below it. For now it shows its child
// unchanged and the screens draw the icons built into the app.
class ViewerIconCatalogHost : public QWidget
{
public:
    // Takes ownership of `child`.
    explicit ViewerIconCatalogHost(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

} // namespace korvane
