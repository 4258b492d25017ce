#pragma once

#include "canvas/sketch_selection.h"
#include "model/photo_metadata.h"
#include "model/viewer_project_package.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class ViewerEditController;
class ViewerTeamOpenedProject;

// A package as the page holds it: the pointer is its identity, so that caches can tell the
// open package from an equal copy.
using PagePackage = std::shared_ptr<const ViewerProjectPackage>;
// The edit controllers of a tab's captures by capture id; the tab owns them.
using PageEditors = QHash<QString, std::shared_ptr<ViewerEditController>>;

// The view of the tab shown now. While a tab is shown its view lives here, where every part of
// the page reads and changes it; it is copied into the tab's record when the page leaves the
// tab and back when the tab is shown again (PageTabs). Collections are implicitly shared, so
// a copy costs nothing until one side changes.
struct PageViewState
{
    PagePackage package; // none for a standalone photo and for an empty page
    std::optional<ViewerCapture> selectedCapture; // the capture on the canvas
    // The photo shown (the corrected photo's bytes while a correction is pending).
    std::optional<QByteArray> photoBytes;
    ViewerPhotoMetadata photoMetadata;
    QHash<QString, QSet<QString>> visibleLayerIds; // capture id -> layers shown
    // Capture id -> layers shown before one layer was shown alone, restored when that ends.
    QHash<QString, QSet<QString>> isolationVisibleLayerIds;
    QHash<QString, QString> isolationLayerIds; // capture id -> the layer shown alone
    QHash<QString, QSet<QString>> hiddenLineIds; // capture id -> lines the user hid
    std::optional<QString> imagePath; // a standalone photo
    std::optional<QString> imageSha256;
    int quarterTurns = 0;
    std::optional<SketchSelection> selection;
    QSet<int> selectedLineIndexes; // lines of the document whose details are shown
    std::optional<QString> cloudProjectId;
    std::optional<QString> cloudOwnerId;
    // The account that owns the tab's local drafts (the cloud owner when none), set when its
    // first editor is made.
    std::optional<QString> draftOwnerId;
    std::optional<QString> selectedSpaceId;
    // Present exactly for a team-shared tab, which is read-only.
    std::shared_ptr<ViewerTeamOpenedProject> sharedProject;
    PageEditors editors;
    bool editMode = false;
    bool projectGridOpen = false;
};

} // namespace korvane
