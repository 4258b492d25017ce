#pragma once

#include "look/viewer_tarnel_surface.h"

#include <QPushButton>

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

// A tonal button: a leading icon and a label on the secondary container colour, muted while
// disabled. "Nazaj na tloris" uses it.
class WorkspaceTonalButton : public QPushButton
{
public:
    WorkspaceTonalButton(char16_t glyph, const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_glyph;
};

} // namespace korvane
