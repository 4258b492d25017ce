/*
 * Forwards the page's requests to the attached tree, or answers with a finished future or none
 * when there is no tree.
 */
#include "shell/page/korvane_project_tree_controller.h"

#include <QObject>

namespace korvane {

ProjectTreeReveal::~ProjectTreeReveal() = default;

void KorvaneProjectTreeController::attach(ProjectTreeReveal *tree, QObject *owner)
{
    m_tree = tree;
    // This guarded pointer clears itself with the widget, which is how isAttached notices that the
    // plain m_tree is no longer usable.
    m_owner = owner;
}

void KorvaneProjectTreeController::detach(const ProjectTreeReveal *tree)
{
    // A tree that detaches late must not drop the newer one attached in its place.
    if (m_tree == tree) {
        m_tree = nullptr;
        m_owner = nullptr;
    }
}

QFuture<void> KorvaneProjectTreeController::revealCapture(const QString &captureId)
{
    if (!isAttached()) {
        return QtFuture::makeReadyFuture();
    }
    return m_tree->revealCapture(captureId);
}

std::optional<KorvaneProjectPhotoDropTarget> KorvaneProjectTreeController::photoDropTargetAt(
    const QPointF &windowPos) const
{
    return isAttached() ? m_tree->photoDropTargetAt(windowPos) : std::nullopt;
}

std::optional<QRectF> KorvaneProjectTreeController::captureThumbnailBounds(
    const QString &captureId) const
{
    return isAttached() ? m_tree->captureThumbnailBounds(captureId) : std::nullopt;
}

} // namespace korvane
