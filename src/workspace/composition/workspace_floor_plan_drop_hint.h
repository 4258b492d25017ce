#pragma once

#include "look/viewer_tarnel_surface.h"

class QLabel;

namespace korvane {

// The raised plate at the top of a floor plan that invites dropping photos on it: a photo
// icon and a bold text.
class WorkspaceFloorPlanDropHint : public ViewerTarnelSurface
{
public:
    explicit WorkspaceFloorPlanDropHint(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

private:
    QLabel *m_label;
};

} // namespace korvane
