/*
 * Puts the child into a layout without margins, so it fills the host, which becomes its parent
 * through addWidget.
 */
#include "markers/viewer_icon_catalog_host.h"

#include <QVBoxLayout>

namespace korvane {

ViewerIconCatalogHost::ViewerIconCatalogHost(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("viewer-icon-catalog-host"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace korvane
