/*
 * Lays out captures in equal columns but creates tile widgets only for boxes that meet the visible
 * rectangle. Placement is plain arithmetic shared by the height calculation and the display, so
 * the two agree on the layout. `showTilesIn` reuses live tiles by capture id, creates missing ones
 * and drops those out of view, while `refreshStates` updates only the tiles that exist.
 */
#include "library/viewer_grid_capture_flow.h"

#include "library/viewer_grid_folder_index.h"

#include <cmath>

namespace korvane {

namespace {

constexpr int kSideMargin = 16;
constexpr int kBottomMargin = 16;

} // namespace

ViewerGridTilePlacement placeViewerGridTiles(
    qsizetype count, int width, int maxWidth, int gap, qreal aspect)
{
    ViewerGridTilePlacement placement;
    if (count == 0 || width <= 0) {
        return placement;
    }
    // The fewest columns that keep tiles within `maxWidth`. For width 1000, maximum 300 and gap
    // 12, 1012 / 312 rounds up to 4 columns of 241; three would be about 325 wide.
    const int columns = std::max(1, int(std::ceil(double(width + gap) / double(maxWidth + gap))));
    const double tileWidth = double(width - (columns - 1) * gap) / columns;
    const int tileHeight = int(std::round(tileWidth / aspect));
    for (qsizetype i = 0; i < count; ++i) {
        const int column = int(i % columns);
        const int row = int(i / columns);
        // Both edges are rounded from the exact position, so errors do not add up and a full row
        // ends at `width`. Three columns in 100 pixels without a gap get widths 33, 34 and 33.
        const int left = int(std::round(column * (tileWidth + gap)));
        const int right = int(std::round(column * (tileWidth + gap) + tileWidth));
        placement.boxes.append(QRect(left, row * (tileHeight + gap), right - left, tileHeight));
    }
    const int rows = int((count + columns - 1) / columns);
    placement.height = rows * tileHeight + (rows - 1) * gap;
    return placement;
}

QSizePolicy viewerGridHeightForWidthPolicy()
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts consult `heightForWidth` of a widget without a layout only when its size policy has
    // this flag.
    policy.setHeightForWidth(true);
    return policy;
}

ViewerGridCaptureFlow::ViewerGridCaptureFlow(ViewerGridElementHost *host,
    QList<ViewerCapture> captures, int depth, StateOf stateOf, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
    , m_captures(std::move(captures))
    , m_depth(depth)
    , m_stateOf(std::move(stateOf))
{
    setSizePolicy(viewerGridHeightForWidthPolicy());
}

QRect ViewerGridCaptureFlow::contentRect() const
{
    const int left = kSideMargin + viewerGridIndent(m_depth);
    return QRect(left, 0, std::max(0, width() - left - kSideMargin), height() - kBottomMargin);
}

int ViewerGridCaptureFlow::heightForWidth(int width) const
{
    const int left = kSideMargin + viewerGridIndent(m_depth);
    // At least 1 pixel is passed, because a width of 0 would take the early return and lose the
    // height of the rows.
    return placeViewerGridTiles(m_captures.size(), std::max(1, width - left - kSideMargin),
               kMaximumTileWidth, kGap, kAspect)
               .height
        + kBottomMargin;
}

QSize ViewerGridCaptureFlow::sizeHint() const
{
    return { 600, heightForWidth(600) };
}

void ViewerGridCaptureFlow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The column count may have changed, so tiles are placed again for the last visible rectangle.
    showTilesIn(m_visible);
}

void ViewerGridCaptureFlow::showTilesIn(const QRect &visible)
{
    m_visible = visible;
    const QRect content = contentRect();
    const ViewerGridTilePlacement placement =
        placeViewerGridTiles(m_captures.size(), content.width(), kMaximumTileWidth, kGap, kAspect);
    QHash<QString, ViewerGridCaptureTile *> kept;
    ViewerGridCaptureTile *previous = nullptr;
    for (qsizetype i = 0; i < placement.boxes.size(); ++i) {
        const QRect box = placement.boxes.at(i).translated(content.topLeft());
        // Both rectangles must be in this widget's coordinates.
        if (!box.intersects(visible)) {
            continue;
        }
        const ViewerCapture &capture = m_captures.at(i);
        // Taking reused tiles out of `m_tiles` leaves only those no longer in view for the loop
        // below. This relies on capture ids being unique within the flow.
        ViewerGridCaptureTile *tile = m_tiles.take(capture.capture.id);
        if (!tile) {
            tile = new ViewerGridCaptureTile(m_host, capture, this);
            // State is read here only for new tiles; reused ones keep theirs until
            // `refreshStates`.
            tile->setState(m_stateOf(capture.capture.id));
            tile->show();
        }
        tile->setGeometry(box);
        if (previous) {
            setTabOrder(previous, tile); // Tab follows the order on screen
        }
        previous = tile;
        kept.insert(capture.capture.id, tile);
    }
    for (ViewerGridCaptureTile *gone : std::as_const(m_tiles)) {
        if (gone->hasFocus()) {
            kept.insert(gone->id(), gone); // keep the focused tile until focus moves on
            continue;
        }
        // Deletion waits for the event loop, as the tile may still be handling an event; hiding
        // removes it from the screen at once.
        gone->deleteLater();
        gone->hide();
    }
    m_tiles = kept;
}

void ViewerGridCaptureFlow::refreshStates()
{
    for (ViewerGridCaptureTile *tile : std::as_const(m_tiles)) {
        tile->setState(m_stateOf(tile->id()));
    }
}

} // namespace korvane
