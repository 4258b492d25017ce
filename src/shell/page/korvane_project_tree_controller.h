#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>

class QObject;

namespace korvane {

// What a project tree on screen does for the page.
class ProjectTreeReveal
{
public:
    virtual ~ProjectTreeReveal();
    // Expands the nodes that hold the capture, switches the floor when needed and scrolls its
    // row into view; ends when done or given up.
    virtual QFuture<void> revealCapture(const QString &captureId) = 0;
};

// The page's handle on its project tree: it reaches the tree while one is attached and on
// screen, and does nothing otherwise.
class KorvaneProjectTreeController
{
public:
    // `owner` is the tree's widget; the handle lets go of the tree when it is destroyed.
    void attach(ProjectTreeReveal *tree, QObject *owner);
    void detach(const ProjectTreeReveal *tree);
    bool isAttached() const { return m_tree && m_owner; }

    QFuture<void> revealCapture(const QString &captureId);

private:
    ProjectTreeReveal *m_tree = nullptr;
    QPointer<QObject> m_owner;
};

} // namespace korvane
