#pragma once

#include "shell/tree/project_tree_inputs.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace korvane {

enum class CloudCaptureContextAction {
    information,
    moveToMeasurement,
    downloadLocal,
    toggleArchive
};
enum class FolderContextAction { create, rename, exportAll, archive, remove, managedNote };

// One entry of a tree context menu: its element key (empty for none), text, icon and whether
// it can be chosen.
template <typename Action>
struct TreeMenuEntry
{
    Action action;
    QString key;
    QString text;
    std::optional<char16_t> icon;
    bool enabled = true;

    bool operator==(const TreeMenuEntry &) const = default;
};

using CaptureMenuEntry = TreeMenuEntry<CloudCaptureContextAction>;
using FolderMenuEntry = TreeMenuEntry<FolderContextAction>;

// The entries a capture's menu offers under the tree's permissions and callbacks.
QList<CaptureMenuEntry> captureMenuEntries(
    const KorvaneProjectTreeInputs &inputs, const ViewerCapture &capture, bool archived);
// The entries a folder's menu offers; the root folder's is the project's own menu.
QList<FolderMenuEntry> folderMenuEntries(
    const KorvaneProjectTreeInputs &inputs, const KorvaneFolder &folder);

// Hands a chosen entry's command to the page, checking again what the tree allows now.
void runCaptureMenuAction(const KorvaneProjectTreeInputs &inputs, CloudCaptureContextAction action,
    const ViewerCapture &capture, bool archived);
void runFolderMenuAction(const KorvaneProjectTreeInputs &inputs, FolderContextAction action,
    const KorvaneFolder &folder);

// Opens a menu at `windowPos` (in the window of `context`) and reports the chosen entry's
// index, or none when dismissed.
void showTreeMenu(QWidget *context, const QList<std::pair<QString, std::optional<char16_t>>> &items,
    const QList<bool> &enabled, const QPointF &windowPos,
    std::function<void(std::optional<int>)> chosen, qreal anchorSize = 0);

// The export format menu of "Izvozi vse": "png" or "jpg", or none when dismissed.
void showExportFormatMenu(
    QWidget *context, const QPointF &windowPos, std::function<void(std::optional<QString>)> chosen);

} // namespace korvane
