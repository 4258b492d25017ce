#pragma once

#include "library/viewer_grid_capture_tile.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

namespace korvane {

class ViewerGridElementHost;

// Where the tiles of a row of captures go for a width: as many columns of at most `maxWidth`
// as fit with `gap` between them, each tile `aspect` times as wide as high.
struct ViewerGridTilePlacement
{
    QList<QRect> boxes;
    int height = 0;
};
ViewerGridTilePlacement placeViewerGridTiles(
    qsizetype count, int width, int maxWidth, int gap, qreal aspect);

// The size policy of a grid laid out height for width: the layout gives it its height for the
// width it gets, and its size hint (the height at 600 px) is no minimum, which would keep a
// scroll view around wide grids taller than they are.
QSizePolicy viewerGridHeightForWidthPolicy();

// The captures of one section of the project grid as a grid of tiles. Its height always holds
// every capture (the layout and the scroll area size it by `heightForWidth`; it never sets its
// own height in answer to a resize, which made the scroll area flip it between two widths), but
// tiles exist only for those inside the visible rectangle the grid hands it (with the grid's cache
// extent around it); the rest are made when scrolled into view and deleted when they leave it.
class ViewerGridCaptureFlow : public QWidget
{
public:
    static constexpr int kMaximumTileWidth = 280;
    static constexpr int kGap = 14;
    static constexpr qreal kAspect = 1.18;

    using StateOf = std::function<ViewerGridTileState(const QString &id)>;

    ViewerGridCaptureFlow(ViewerGridElementHost *host, QList<ViewerCapture> captures, int depth,
        StateOf stateOf, QWidget *parent = nullptr);

    const QList<ViewerCapture> &captures() const { return m_captures; }
    // Makes the tiles inside `visible` (in this widget's coordinates) and drops the others.
    void showTilesIn(const QRect &visible);
    // The tiles that exist, by capture id.
    const QHash<QString, ViewerGridCaptureTile *> &tiles() const { return m_tiles; }
    // Hands every existing tile its state again.
    void refreshStates();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return { 0, 0 }; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect contentRect() const;

    ViewerGridElementHost *m_host;
    QList<ViewerCapture> m_captures;
    int m_depth;
    StateOf m_stateOf;
    QHash<QString, ViewerGridCaptureTile *> m_tiles;
    QRect m_visible;
};

} // namespace korvane
