/*
 * Answers position queries by mapping live widgets into the window and testing or clipping the
 * resulting rectangles. Widgets come from guarded pointers, so a missing id or deleted widget
 * arrives as null and ends as no rectangle. Drop lookup tries promoted title bands, then space
 * areas, then the project tile.
 */
#include "shell/tree/korvane_project_tree.h"

#include "shell/tree/project_tree_capture_tile.h"

#include <QScrollArea>

// Where things of the tree are on screen: photo drop targets and thumbnail rectangles, in the
// window's coordinates, read from the rows as laid out; nothing here rebuilds.
namespace korvane {

namespace {

constexpr int kFolderBandExtra = 24;
constexpr int kFolderBandMinimum = 48;

} // namespace

std::optional<QRectF> KorvaneProjectTree::globalBounds(const QWidget *widget) const
{
    // The window check also protects mapTo below, which requires window() to be an ancestor of the
    // widget.
    if (!widget || !widget->window() || !widget->isVisibleTo(widget->window())
        || widget->window() != window()) {
        return std::nullopt;
    }
    return QRectF(widget->mapTo(window(), QPointF(0, 0)), QSizeF(widget->size()));
}

std::optional<QRectF> KorvaneProjectTree::folderDropBounds(const QWidget *titleRow) const
{
    const std::optional<QRectF> title = globalBounds(titleRow);
    if (!title) {
        return std::nullopt;
    }
    const std::optional<QRectF> column = globalBounds(m_scroll);
    const QRectF across = column.value_or(*title);
    // A title 30 high gets a band of 54, while one 20 high would get 44 and is raised to 48. Half
    // lies on either side of the title's centre, so drops just above or below the row still count.
    const qreal height = qMax<qreal>(title->height() + kFolderBandExtra, kFolderBandMinimum);
    return QRectF(across.left(), title->center().y() - height / 2, across.width(), height);
}

std::optional<KorvaneProjectPhotoDropTarget> KorvaneProjectTree::photoDropTargetAt(
    const QPointF &windowPos) const
{
    if (!m_inputs.canEditStructure || !m_inputs.canDropPhotos) {
        return std::nullopt;
    }
    const auto inside = [&windowPos](const QRectF &box) {
        // Right and bottom edges are excluded, so a point on the border of two touching boxes
        // matches only one.
        return box.left() <= windowPos.x() && windowPos.x() < box.right()
            && box.top() <= windowPos.y() && windowPos.y() < box.bottom();
    };
    // Bands reach beyond their title rows and can overlap neighbours; testing them first lets them
    // win.
    for (const KorvaneSpace &space : m_inputs.package.spaces) {
        const std::optional<QRectF> band = folderDropBounds(m_promotedTitles.value(space.id));
        if (band && inside(*band)) {
            return KorvaneProjectPhotoDropTarget{ space.id };
        }
    }
    for (const KorvaneSpace &space : m_inputs.package.spaces) {
        const std::optional<QRectF> area = globalBounds(m_spaceAreas.value(space.id));
        if (area && inside(*area)) {
            return KorvaneProjectPhotoDropTarget{ space.id };
        }
    }
    if (const std::optional<QRectF> tile = globalBounds(m_projectTile); tile && inside(*tile)) {
        return KorvaneProjectPhotoDropTarget{};
    }
    return std::nullopt;
}

std::optional<QRectF> KorvaneProjectTree::captureThumbnailBounds(const QString &captureId) const
{
    const ViewerCapture *capture = m_inputs.package.captureById(captureId);
    if (!capture || !m_order || !m_order->captureIsVisible(capture->capture, m_filter)) {
        return std::nullopt;
    }
    for (const QString &nodeId :
        m_order->captureContainerIds(capture->capture, m_inputs.archivedCaptureIds)) {
        if (m_openSections.contains(nodeId) && !m_openSections.value(nodeId)) {
            return std::nullopt;
        }
        // A section without a recorded state counts as closed; a container with neither section
        // nor state does not hide the capture.
        if (m_sections.contains(nodeId) && !m_openSections.value(nodeId, false)) {
            return std::nullopt;
        }
    }
    const ProjectTreeCaptureTile *tile = m_tiles.value(captureId);
    const std::optional<QRectF> thumb = globalBounds(tile ? tile->thumbnail() : nullptr);
    const std::optional<QRectF> column = globalBounds(m_scroll->viewport());
    if (!thumb || !column) {
        return std::nullopt;
    }
    // A thumbnail spanning y 90 to 130 in a viewport starting at 100 yields 100 to 130; one
    // scrolled out entirely yields nothing.
    const QRectF visible = thumb->intersected(*column);
    if (visible.isEmpty()) {
        return std::nullopt;
    }
    return visible;
}

} // namespace korvane
