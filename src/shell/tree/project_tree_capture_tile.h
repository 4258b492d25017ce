#pragma once

#include "canvas/viewer_measurement_style.h"
#include "model/viewer_project_package.h"

#include <QPointer>
#include <QWidget>

class QMimeData;
class QPainter;

#include <functional>
#include <optional>

namespace korvane {

class KorvaneCaptureThumbnail;

// The MIME type of a capture dragged inside the project tree; the data is the capture id.
QString projectTreeCaptureMimeType();
// The id of the capture dragged inside the tree that `data` carries, if it carries one.
std::optional<QString> projectTreeDraggedCaptureId(const QMimeData *data);

// One capture's tile in the project tree: its thumbnail with the measurement badge and the
// floor-plan or linked corner badge, the display name, and the selected or highlighted frame.
// The tree keeps one tile per capture and changes its state in place, so selection and hover
// never load the photo again.
class ProjectTreeCaptureTile : public QWidget
{
    Q_OBJECT

public:
    struct State
    {
        bool selected = false;
        bool highlighted = false;
        bool linked = false;
        bool archived = false;
        bool draggable = false;
        bool compact = false;
        std::optional<ViewerMeasurementStyle> style;

        bool operator==(const State &) const = default;
    };
    struct Actions
    {
        std::function<void(const ViewerCapture &)> activated;
        std::function<void(const ViewerCapture &, std::optional<QPointF> windowPos)> hovered;
        std::function<void(const ViewerCapture &, QPointF windowPos)> menuRequested;
        std::function<void(const ViewerCapture &)> dragStarted;
        std::function<void()> dragEnded;
    };

    static int thumbnailSide(bool compact) { return compact ? 72 : 80; }

    ProjectTreeCaptureTile(const ViewerCapture &capture, QWidget *parent = nullptr);

    const ViewerCapture &capture() const { return m_capture; }
    // A capture with the same photo keeps its thumbnail; another photo or drawing replaces it.
    void setCapture(const ViewerCapture &capture);
    void setState(const State &state);
    const State &state() const { return m_state; }
    void setActions(Actions actions) { m_actions = std::move(actions); }
    void setMeasuredAnchorIds(const QSet<QString> &ids);
    // The badge at the thumbnail's bottom right: a floor plan's map, else a linked photo's mark.
    enum class CornerBadge { none, floorPlan, linked };
    CornerBadge cornerBadge() const;
    QWidget *measurementBadge() const;
    QWidget *thumbnail() const;
    int thumbnailLoads() const { return m_thumbnailLoads; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    class CornerLayer;
    class MeasurementBadge;

    void rebuildThumbnail();
    void resizeThumbnail();
    void placeOverlays();
    void paintCornerBadge(QPainter &painter) const;
    QRect thumbnailRect() const;
    void startDrag();

    ViewerCapture m_capture;
    State m_state;
    Actions m_actions;
    QSet<QString> m_measuredAnchorIds;
    QPointer<KorvaneCaptureThumbnail> m_thumbnail;
    QWidget *m_cornerLayer = nullptr;
    MeasurementBadge *m_measurementBadge = nullptr;
    int m_thumbnailLoads = 0;
    std::optional<QPoint> m_pressPos;
};

} // namespace korvane
