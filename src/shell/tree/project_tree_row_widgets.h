#pragma once

#include "look/viewer_tarnel_surface.h"

#include <QWidget>

#include <functional>

namespace korvane {

// A rounded area around a space's rows that is marked where a dropped photo would go.
class PhotoDropDecoration : public QWidget
{
public:
    explicit PhotoDropDecoration(QWidget *parent = nullptr);
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_marked = false;
};

// The clickable title of a space: a click, Enter or Space chooses the space; selected with a
// faint primary background.
class SpaceTitle : public QWidget
{
public:
    SpaceTitle(const QString &spaceId, QWidget *label, std::function<void()> chosen);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_chosen;
    bool m_selected = false;
};

// The project tile of the toolbar: a small relief panel that takes captures dragged inside
// the tree (when the tree sets `accepts`) and opens the project's folder menu.
class ProjectTile : public ViewerTarnelSurface
{
public:
    ProjectTile();

    std::function<bool(const QString &captureId)> accepts;
    std::function<void(const QString &captureId)> over;
    std::function<void()> left;
    std::function<void(const QString &captureId)> dropped;
    std::function<void(QPointF windowPos)> menuRequested;

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace korvane
