/*
 * Draws and handles input for small widgets of the project tree: a drop marking, a selectable
 * space title and the project tile. They hold little more than a flag or callbacks and leave the
 * decisions to whoever sets these. Choosing a space or dropping a capture can rebuild the tree and
 * destroy the widget in the middle of its own event handler, so those callbacks run as copies, and
 * no member is touched after them.
 */
#include "shell/tree/project_tree_row_widgets.h"

#include "base/guarded_call.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "shell/tree/project_tree_glyphs.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

PhotoDropDecoration::PhotoDropDecoration(QWidget *parent)
    : QWidget(parent)
{
}

void PhotoDropDecoration::setMarked(bool marked)
{
    if (m_marked != marked) {
        m_marked = marked;
        update();
    }
}

void PhotoDropDecoration::paintEvent(QPaintEvent *)
{
    if (!m_marked) {
        return;
    }
    const ColorScheme &colors = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colors.primaryContainer;
    fill.setAlphaF(0.6);
    painter.setPen(QPen(colors.primary, 2));
    painter.setBrush(fill);
    // The 2 pixel pen is centred on the outline, so the rectangle is inset by 1 to keep the whole
    // stroke inside the widget; at a width of 100 it runs from 1 to 99 and the left stroke covers
    // 0 to 2.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

// Takes ownership of `label` through the parent link. The accessible name is read from the label's
// tooltip once, here, so the tooltip must be set beforehand and later changes are not followed.
SpaceTitle::SpaceTitle(const QString &spaceId, QWidget *label, std::function<void()> chosen)
    : m_chosen(std::move(chosen))
{
    setObjectName(u"select-space-"_s + spaceId);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label->setParent(this);
    layout->addWidget(label);
    setAccessibleName(label->toolTip());
}

void SpaceTitle::setSelected(bool selected)
{
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

// Selection and keyboard focus show independently: the fill marks selection, the dashed outline
// focus. Focus needs no update() call in this class, as QWidget's default focus handlers repaint
// the widget.
void SpaceTitle::paintEvent(QPaintEvent *)
{
    if (!m_selected && !hasFocus()) {
        return;
    }
    const ColorScheme &colors = themeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colors.primary;
    fill.setAlphaF(m_selected ? 0.12 : 0.0);
    painter.setPen(hasFocus() ? QPen(colors.primary, 1, Qt::DashLine) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

// The choice runs as a copy: it may rebuild the tree, this title with it.
void SpaceTitle::mouseReleaseEvent(QMouseEvent *)
{
    if (m_chosen) {
        callCopy(m_chosen);
    }
}

void SpaceTitle::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_chosen) {
        callCopy(m_chosen);
        // Returns at once, since the title may no longer exist after the choice. Other keys, and
        // these keys when there is no callback, go to QWidget so that a parent can handle them.
        return;
    }
    QWidget::keyPressEvent(event);
}

ProjectTile::ProjectTile()
{
    setObjectName(u"project-photo-drop-target"_s);
    TarnelSurfaceLook look;
    look.elevation = ViewerTarnelElevation::relief;
    look.radius = 10;
    setLook(look);
    setFixedSize(40, 36);
}

void ProjectTile::paintEvent(QPaintEvent *event)
{
    // The surface is painted first, so that the icon lies on top of it.
    ViewerTarnelSurface::paintEvent(event);
    QPainter painter(this);
    paintMaterialIcon(
        painter, QRectF(rect()), treeGlyphs::inventory, 19, themeOf(this).colorScheme.primary);
}

void ProjectTile::dragEnterEvent(QDragEnterEvent *event)
{
    const std::optional<QString> id = projectTreeDraggedCaptureId(event->mimeData());
    if (!id || !accepts) {
        event->ignore();
        return;
    }
    // Reported before the capture is judged, so `over` also hears of captures that are then
    // refused. It is called without a test, so whoever sets `accepts` must set `over` as well.
    over(*id);
    accepts(*id) ? event->acceptProposedAction() : event->ignore();
}

void ProjectTile::dragLeaveEvent(QDragLeaveEvent *)
{
    if (left) {
        left();
    }
}

// Asks `accepts` again, as the answer may have changed since the drag entered. Qt sends no leave
// event after a drop, so `left` does not run and `dropped` has to clear whatever `over` marked.
void ProjectTile::dropEvent(QDropEvent *event)
{
    const std::optional<QString> id = projectTreeDraggedCaptureId(event->mimeData());
    if (id && accepts && accepts(*id)) {
        event->acceptProposedAction();
        callCopy(dropped, *id); // a copy: the drop rebuilds the tree, this tile too
    }
}

void ProjectTile::contextMenuEvent(QContextMenuEvent *event)
{
    if (menuRequested) {
        // Converts the position from the tile's coordinates to those of its window, the form
        // showTreeMenu takes.
        menuRequested(mapTo(window(), QPointF(event->pos())));
    }
}

} // namespace korvane
