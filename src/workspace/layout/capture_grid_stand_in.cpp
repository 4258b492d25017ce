/*
 * Shows captures as fixed-size thumbnail tiles in a scroll area and reports the one that is
 * opened. A new identity or a different list of captures rebuilds the tiles from scratch, while a
 * resize only moves the existing ones into another number of columns. A click or key on a tile
 * goes through openTile, which checks the busy flag and the index before it calls the handler.
 */
#include "workspace/layout/capture_grid_stand_in.h"

#include "base/guarded_call.h"
#include "canvas/capture_thumbnail.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kGap = 12;

// A thumbnail that opens its capture on a click, Space or Enter.
class GridTile : public QWidget
{
public:
    GridTile(const ViewerCapture &capture, std::function<void()> onOpen, QWidget *parent)
        : QWidget(parent)
        , m_onOpen(std::move(onOpen))
    {
        setObjectName(QStringLiteral("viewer-grid-tile"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(CaptureGridStandIn::tileSize);
        // A photo without a display name goes by its capture id.
        const QString name = capture.capture.displayPhotoName().isEmpty()
            ? capture.capture.id
            : capture.capture.displayPhotoName();
        setAccessibleName(name);
        setToolTip(name);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *thumbnail = new KorvaneCaptureThumbnail(
            capture.capture, capture.sourcePath, CaptureGridStandIn::tileSize, ThumbnailFit::cover);
        // Mouse events pass through the thumbnail, which covers the tile, and reach the tile
        // itself.
        thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(thumbnail);
    }

protected:
    // A copy runs: the opening may give the grid new captures, which deletes this tile.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the tile where the press began, even if the pointer has since
        // left it. The position test makes letting go outside the tile cancel the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            callCopy(m_onOpen);
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter) {
            callCopy(m_onOpen);
            return;
        }
        // The base class ignores other keys, so they travel on to the parent widgets.
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onOpen;
};

} // namespace

CaptureGridStandIn::CaptureGridStandIn(const QString &title, QWidget *parent)
    : QScrollArea(parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("viewer-capture-grid"));
    setAccessibleName(title);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
}

void CaptureGridStandIn::setIdentity(const QString &identity)
{
    if (identity == m_identity) {
        return;
    }
    m_identity = identity;
    // The tiles are rebuilt even though the captures are the same, because a new identity must not
    // inherit the old focus and scroll position.
    rebuildTiles();
}

void CaptureGridStandIn::setCaptures(const QList<ViewerCapture> &captures)
{
    if (captures == m_captures) {
        return;
    }
    m_captures = captures;
    rebuildTiles();
}

void CaptureGridStandIn::openTile(qsizetype index)
{
    // Tile i stands for m_captures.at(i), since the tiles are rebuilt whenever the captures
    // change. The range test is for callers that pass an index of their own.
    if (m_blockingBusy || index < 0 || index >= m_captures.size() || !m_onOpen) {
        return;
    }
    callCopy(m_onOpen, m_captures.at(index)); // copies: the opening may replace the captures
}

// A fresh content widget: the tiles, their focus and the scroll position start anew.
void CaptureGridStandIn::rebuildTiles()
{
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    if (!m_title.isEmpty()) {
        auto *title = new QLabel(m_title);
        QFont font = title->font();
        font.setBold(true);
        font.setPixelSize(17);
        title->setFont(font);
        column->addWidget(title);
    }
    m_grid = new QGridLayout;
    m_grid->setSpacing(kGap);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addLayout(m_grid);
    column->addStretch(1);
    // The old tiles are deleted with their content in setWidget below, so their pointers are
    // dropped first.
    m_tiles.clear();
    for (qsizetype i = 0; i < m_captures.size(); ++i) {
        m_tiles.append(new GridTile(
            m_captures.at(i), [this, i] { openTile(i); }, content));
    }
    // Zero never equals a computed column count, which is at least 1, so placeTiles cannot return
    // early and leave the new tiles out of the grid.
    m_columns = 0;
    setWidget(content); // deletes the former content
    content->setAutoFillBackground(false); // on the page's backdrop
    placeTiles();
    verticalScrollBar()->setValue(0);
}

void CaptureGridStandIn::placeTiles()
{
    // A resize can arrive before the first rebuild, when there is no grid yet.
    if (!m_grid) {
        return;
    }
    // The last column needs no gap after it, so one gap is added to the width before dividing. A
    // viewport of 740 gives 752 / 188 = 4 columns, while 739 gives 3. A viewport narrower than one
    // tile still gets one column.
    const int columns = std::max(1, (viewport()->width() + kGap) / (tileSize.width() + kGap));
    if (columns == m_columns) {
        return;
    }
    m_columns = columns;
    for (QWidget *tile : std::as_const(m_tiles)) {
        // This only takes the tile out of the layout; it remains a child of the content widget.
        m_grid->removeWidget(tile);
    }
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        // Tiles run row by row: with 4 columns, the tile at index 5 goes to row 1, column 1.
        m_grid->addWidget(m_tiles.at(i), int(i / columns), int(i % columns));
    }
}

void CaptureGridStandIn::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeTiles();
}

} // namespace korvane
