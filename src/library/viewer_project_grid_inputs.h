#pragma once

#include "model/korvane_folder.h"
#include "model/viewer_project_package.h"
#include "shell/settings/viewer_settings_enums.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// Capture ids in the order the grid hands them over (insertion order, no repeats).
using ViewerCaptureIdSet = QList<QString>;

// What the owner gives the project grid on every rebuild, in one record. Callbacks not marked
// optional are always given by the page; a test may leave any of them empty, which does
// nothing. Id sets handed to callbacks are copies.
struct ViewerProjectGridInputs
{
    // The package as the owner shows it (archived folders and photos left out). Compared by
    // identity: a new object rebuilds the grid's index.
    std::shared_ptr<const ViewerProjectPackage> package;
    std::function<void(const ViewerCapture &)> onOpenCapture;
    bool busy = false; // every input ignored
    std::optional<ViewerCapture> currentCapture;
    ViewerCaptureSort captureSort = ViewerCaptureSort::nameAscending;
    bool canMoveCaptures = false;
    bool canMoveToProject = false;
    std::function<void(const ViewerCaptureIdSet &, const std::optional<QString> &folderId)>
        onMoveCapturesToFolder;
    std::function<void(const ViewerCaptureIdSet &)> onMoveCapturesToProject;
    std::function<void(ViewerCaptureSort)> onCaptureSortChanged;
    bool canEditFolders = false;
    std::function<void(const KorvaneFolder &)> onRenameFolder;
    std::function<void(const std::optional<QString> &parentFolderId)> onCreateFolder;
    std::function<void(const KorvaneFolder &)> onDeleteFolder;
    std::function<void(const KorvaneFolder &)> onArchiveFolder; // optional
    std::function<void(const QString &folderId, const std::optional<QString> &parentFolderId)>
        onMoveFolder;
    ViewerFolderLayout folderLayout = ViewerFolderLayout::sections;
    std::function<void(ViewerFolderLayout)> onFolderLayoutChanged;
    std::optional<QString> initialFolderId;
    std::function<void(const ViewerCaptureIdSet &, const QString &format)> onExportCaptures;
    std::function<void(const ViewerCaptureIdSet &)> onArchiveCaptures; // optional
    std::function<void(const ViewerCaptureIdSet &)> onDeleteCaptures; // optional
};

} // namespace korvane
