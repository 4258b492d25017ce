/*
 * Asks the canvas composition for the hover preview that fits where the workspace, canvas and tree
 * thumbnails now lie on screen, and holds at most one overlay child for it. rebuild() compares
 * keys to keep, replace or drop that child, then sets the layer's own visibility to match. Resizes
 * and parent changes reapply the child's geometry and the layer's visibility without working the
 * preview out again.
 */
#include "workspace/composition/workspace_photo_link_hover_layer.h"

#include "canvas/viewer_canvas.h"
#include "shell/controls/photo_link_hover_overlay.h"
#include "workspace/composition/workspace_canvas_composition.h"
#include "workspace/composition/workspace_photo_area.h"
#include "workspace/korvane_workspace_controller.h"

#include <QEvent>

namespace korvane {

namespace {

// A widget that is null, hidden (itself or through an ancestor) or without area gives no box.
std::optional<QRectF> globalBox(const QWidget *widget)
{
    if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) {
        return std::nullopt;
    }
    return QRectF(QPointF(widget->mapToGlobal(QPoint(0, 0))), QSizeF(widget->size()));
}

} // namespace

WorkspacePhotoLinkHoverLayer::WorkspacePhotoLinkHoverLayer(
    KorvaneWorkspaceController &workspace, WorkspacePhotoArea *photoArea, QWidget *parent)
    : QWidget(parent)
    , m_composition(workspace.composition())
    , m_photoArea(photoArea)
{
    setObjectName(QStringLiteral("workspace-photo-link-hover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

WorkspacePhotoLinkHoverLayer::~WorkspacePhotoLinkHoverLayer() = default;

void WorkspacePhotoLinkHoverLayer::rebuild()
{
    WorkspacePhotoLinkGeometry geometry;
    // The parent is measured first because the layer itself is hidden while empty and would then
    // give no box.
    geometry.workspace = globalBox(parentWidget() ? parentWidget() : this);
    geometry.canvas = globalBox(m_photoArea ? m_photoArea->canvas() : nullptr);
    geometry.thumbnailBounds = m_thumbnailBounds;
    const std::optional<WorkspacePhotoLinkPreview> preview =
        m_composition.buildPhotoLinkHoverOverlay(geometry);
    if (!preview) {
        // Deleting the overlay also clears the QPointer, which showWhileHolding() tests below.
        delete m_preview;
        m_key.clear();
    } else if (!m_preview || m_key != preview->key) { // the same marker: the preview keeps its fade
        delete m_preview;
        m_key = preview->key;
        m_preview = new PhotoLinkHoverOverlay(preview->inputs, this);
        m_preview->setObjectName(m_key);
        m_preview->setGeometry(rect());
        m_preview->show();
    }
    showWhileHolding();
}

// Empty, the layer is hidden: Qt then paints nothing for it, and what lies below it (the
// winter sky) can put its frames into the window directly.
void WorkspacePhotoLinkHoverLayer::showWhileHolding()
{
    // Without a parent, setVisible(true) would open the layer as a window of its own.
    if (parentWidget()) {
        setVisible(m_preview != nullptr);
    }
}

bool WorkspacePhotoLinkHoverLayer::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    // Changing the parent hides a widget, so the visibility is set again here.
    if (event->type() == QEvent::ParentChange) {
        showWhileHolding();
    }
    return result;
}

void WorkspacePhotoLinkHoverLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_preview) {
        m_preview->setGeometry(rect());
    }
}

} // namespace korvane
