#pragma once

#include "look/viewer_downward_menu.h"
#include "model/korvane_folder.h"

#include <QPoint>
#include <QString>

namespace korvane {

// What the project grid's tiles, folder rows and folder cards hand to the grid: they report
// gestures, the grid decides what they do (busy state, selection mode, drag rules).
class ViewerGridElementHost
{
public:
    virtual ~ViewerGridElementHost() = default;

    virtual void activateCapture(const QString &id, Qt::KeyboardModifiers modifiers) = 0;
    virtual void toggleCaptureCheck(const QString &id) = 0;
    virtual void openPhotoMenu(const QString &id, QPoint windowPos) = 0;
    virtual void beginPhotoDrag(const QString &id, QPoint hotspot, QPoint globalPos) = 0;

    virtual void activateFolder(const QString &id) = 0; // a row toggles, a card opens
    virtual void toggleFolderGroup(const QString &id) = 0;
    virtual void openFolderMenu(const QString &id, QPoint windowPos) = 0;
    virtual void beginFolderDrag(const QString &id, QPoint globalPos) = 0;
    // The entries of a folder's menu button, and the choice made there.
    virtual QList<ViewerMenuEntry> folderMenuEntries(const QString &id) const = 0;
    virtual void chooseFolderMenuButton(const QString &id, const QString &value, bool fromCard) = 0;
};

} // namespace korvane
