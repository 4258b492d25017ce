#pragma once

#include "library/viewer_grid_pointer_gesture.h"
#include "look/viewer_tarnel_surface.h"
#include "model/viewer_project_package.h"

class QCheckBox;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace korvane {

class ViewerGridElementHost;
class ViewerSourceImage;
class ViewerTextLabel;

// What a capture tile shows besides its capture.
struct ViewerGridTileState
{
    bool highlighted = false;
    bool selectionMode = false;
    bool enabled = true; // false while the grid is busy
    qreal opacity = 1; // lowered while the photo is dragged

    bool operator==(const ViewerGridTileState &) const = default;
};

// One capture of the project grid on a raised surface: the photo cropped to cover with its
// top corners rounded, the check box in its corner in selection mode, and the name on one
// line. It reports clicks, Enter, Space, the secondary click and the start of a drag to the
// grid, which decides what they do.
class ViewerGridCaptureTile : public ViewerTarnelSurface
{
public:
    static constexpr int kDecodeWidth = 480;

    ViewerGridCaptureTile(
        ViewerGridElementHost *host, const ViewerCapture &capture, QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    void setState(const ViewerGridTileState &state);
    const ViewerGridTileState &state() const { return m_state; }
    QCheckBox *checkBox() const { return m_check; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshLook();
    void applyOpacity(qreal opacity);

    ViewerGridElementHost *m_host;
    QString m_id;
    QString m_name;
    ViewerGridTileState m_state;
    bool m_hovered = false;
    ViewerGridPointerGesture m_gesture;
    ViewerSourceImage *m_image = nullptr;
    QCheckBox *m_check = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QPropertyAnimation *m_fadeAnimation = nullptr;
};

} // namespace korvane
