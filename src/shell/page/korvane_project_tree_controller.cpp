#include "shell/page/korvane_project_tree_controller.h"

#include <QObject>

namespace korvane {

ProjectTreeReveal::~ProjectTreeReveal() = default;

void KorvaneProjectTreeController::attach(ProjectTreeReveal *tree, QObject *owner)
{
    m_tree = tree;
    m_owner = owner;
}

void KorvaneProjectTreeController::detach(const ProjectTreeReveal *tree)
{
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

} // namespace korvane
