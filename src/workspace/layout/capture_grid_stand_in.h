#pragma once

#include "model/viewer_project_package.h"

#include <QList>
#include <QScrollArea>

#include <functional>

class QGridLayout;

namespace korvane {

// The project's photos as a plain grid of thumbnails, each opening its capture, shown for the
// project grid and the unorganized grid when the layout is given no part for them. Its identity
// decides its state: a new identity starts afresh (scrolled to the top); the same identity
// keeps its tiles while the photos stay the same, so rebuilds of the page leave it alone.
class CaptureGridStandIn : public QScrollArea
{
public:
    static constexpr QSize tileSize{ 176, 132 };

    explicit CaptureGridStandIn(const QString &title, QWidget *parent = nullptr);

    void setIdentity(const QString &identity);
    const QString &identity() const { return m_identity; }
    void setCaptures(const QList<ViewerCapture> &captures);
    // While the page is blocking busy the tiles ignore taps.
    void setBlockingBusy(bool busy) { m_blockingBusy = busy; }
    void setOnOpen(std::function<void(const ViewerCapture &)> onOpen)
    {
        m_onOpen = std::move(onOpen);
    }

    qsizetype tileCount() const { return m_tiles.size(); }
    QWidget *tileAt(qsizetype index) const { return m_tiles.value(index); }
    // As a tap on the tile does.
    void openTile(qsizetype index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildTiles();
    void placeTiles();

    QString m_title;
    QString m_identity;
    QList<ViewerCapture> m_captures;
    QList<QWidget *> m_tiles;
    QGridLayout *m_grid = nullptr;
    int m_columns = 0;
    bool m_blockingBusy = false;
    std::function<void(const ViewerCapture &)> m_onOpen;
};

} // namespace korvane
