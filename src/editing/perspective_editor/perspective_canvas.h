#pragma once

#include "model/measurement_document.h"

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <optional>

namespace korvane {

class PerspectiveBusyCover;
class PerspectiveEditorState;
class PerspectiveViewSwitch;
class TarnelIconCatalogFollower;

// The photo area of the perspective dialog. It holds no state of its own beyond the decoded
// picture: it draws the dialog state in seven layers (picture, document, plane or guide,
// badge, loupe, view switch, busy cover) and turns presses, drags and arrow keys into the
// state's moves of corners and guide ends and the two clicks that place a guide.
class PerspectiveEditorCanvas : public QWidget
{
public:
    explicit PerspectiveEditorCanvas(PerspectiveEditorState &state, QWidget *parent = nullptr);

    // Where the picture lies now.
    QRectF imageRect() const;
    // The document drawn over the picture, none when it cannot be drawn over the preview.
    std::optional<MeasurementDocument> previewDocument() const;
    QString badgeText() const;
    bool showsLoupe() const;
    // True once the picture of the current view is decoded.
    bool hasPicture() const;

    // A key press as the canvas takes it; false when it passes the key on.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    PerspectiveViewSwitch *viewSwitch() const { return m_switch; }
    PerspectiveBusyCover *busyCover() const { return m_cover; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    void placeOverlays();
    const QByteArray &currentPictureBytes() const;
    void decodePicture();
    bool ignoresPointer() const;
    void pressAt(const QPointF &position);
    void startDrag(const QPointF &position);
    void dragTo(const QPointF &position);
    void paintPicture(QPainter &painter, const QRectF &imageRect);
    void paintBadge(QPainter &painter) const;
    void paintLoupe(QPainter &painter);

    PerspectiveEditorState &m_state;
    PerspectiveViewSwitch *m_switch;
    PerspectiveBusyCover *m_cover;
    TarnelIconCatalogFollower *m_icons;
    QImage m_picture; // the last decoded picture stays until the next one is ready
    // The bytes of the shown and of the decoding picture, held so that their buffers, which
    // tell pictures apart, cannot be reused by another picture meanwhile.
    QByteArray m_pictureBytes;
    QByteArray m_decodingBytes;
    QPixmap m_scaledPicture;
    QPixmap m_loupe;
    std::optional<std::pair<double, double>> m_loupePoint;
    qint64 m_loupeImageKey = 0;
    std::optional<QPointF> m_pressPosition;
    bool m_dragStarted = false;
};

} // namespace korvane
