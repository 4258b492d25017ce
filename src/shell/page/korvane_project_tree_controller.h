#pragma once

#include <QFuture>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QObject;

namespace korvane {

// Where a photo dropped on the project tree goes: a space, or none for the project itself
// (the page then takes the project's only space or asks for one).
struct KorvaneProjectPhotoDropTarget
{
    std::optional<QString> spaceId;

    bool operator==(const KorvaneProjectPhotoDropTarget &) const = default;
};

// What a project tree on screen does for the page.
class ProjectTreeReveal
{
public:
    virtual ~ProjectTreeReveal();
    // Expands the nodes that hold the capture, switches the floor when needed and scrolls its
    // row into view; ends when done or given up.
    virtual QFuture<void> revealCapture(const QString &captureId) = 0;
    // The tree element under a photo dropped at `windowPos` (logical pixels of the window).
    virtual std::optional<KorvaneProjectPhotoDropTarget> photoDropTargetAt(
        const QPointF &windowPos) const
    {
        Q_UNUSED(windowPos);
        return std::nullopt;
    }
    // Where a capture's thumbnail is in window coordinates, clipped to the visible tree.
    virtual std::optional<QRectF> captureThumbnailBounds(const QString &captureId) const
    {
        Q_UNUSED(captureId);
        return std::nullopt;
    }
};

// The page's handle on its project tree: it reaches the tree while one is attached and on
// screen, and does nothing (or answers none) otherwise.
class KorvaneProjectTreeController
{
public:
    // `owner` is the tree's widget; the handle lets go of the tree when it is destroyed.
    void attach(ProjectTreeReveal *tree, QObject *owner);
    void detach(const ProjectTreeReveal *tree);
    bool isAttached() const { return m_tree && m_owner; }

    QFuture<void> revealCapture(const QString &captureId);
    std::optional<KorvaneProjectPhotoDropTarget> photoDropTargetAt(const QPointF &windowPos) const;
    std::optional<QRectF> captureThumbnailBounds(const QString &captureId) const;

private:
    ProjectTreeReveal *m_tree = nullptr;
    QPointer<QObject> m_owner;
};

} // namespace korvane
