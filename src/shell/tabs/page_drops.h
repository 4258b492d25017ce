#pragma once

#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QStringList>

#include <optional>

namespace korvane {

class KorvaneViewerPage;

// Files dropped on the window: their paths as received, in drop order, and where they were
// dropped in physical pixels of the window's client area (none when unknown).
struct ViewerDropEvent
{
    QStringList paths;
    std::optional<QPointF> position;

    bool operator==(const ViewerDropEvent &) const = default;
};

// Routes what is dropped on the page: a photo onto the open floor plan links it there, a photo
// onto the project tree goes into that folder or space, and anything else is opened file by
// file. Only packages and photos count; while the page is busy drops are ignored.
//
// The page's own widget takes files dragged from the desktop while `acceptsDrops`; the host
// program's window channel hands its drops to `handleDroppedEvent` directly.
class PageDrops : public QObject
{
public:
    explicit PageDrops(KorvaneViewerPage &page);

    void handleDroppedEvent(const ViewerDropEvent &event);
    // Opens each path in turn, each after the one before has ended.
    QFuture<void> openDroppedPaths(const QStringList &paths);

    void setAcceptsDrops(bool accepts);
    bool acceptsDrops() const { return m_acceptsDrops; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KorvaneViewerPage &m_page;
    bool m_acceptsDrops = false;
};

} // namespace korvane
