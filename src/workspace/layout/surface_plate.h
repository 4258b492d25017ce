#pragma once

#include <QWidget>

namespace korvane {

class ViewerTarnelSurface;

// A rounded surface with content in front of it. The content lies beside the surface rather
// than inside it, so that surfaces within the content (tiles, buttons, panels with shadows of
// their own) do not nest their shadow effects in the plate's.
class SurfacePlate : public QWidget
{
public:
    explicit SurfacePlate(QWidget *parent = nullptr);

    // The content, filling the plate; the plate takes ownership (none empties it).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    ViewerTarnelSurface *surface() const { return m_surface; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ViewerTarnelSurface *m_surface = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace korvane
