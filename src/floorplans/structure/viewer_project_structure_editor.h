#pragma once

#include "base/instant.h"
#include "floorplans/structure/viewer_project_structure_draft.h"
#include "model/normalized_point.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// Every edit of an open project's folders, spaces, captures and plan links, as a pure
// computation over the package as it is shown. An operation checks its request, then returns
// the complete new lists; the package is never changed and nothing is written. A refusal is a
// FormatException with one of the Slovenian texts of structure_texts.h (or the message of a
// record check), raised before any result exists.
//
// The editor keeps no project state: the main page makes one and keeps it. New ids come from
// idSource and every time an operation sets is its clock's one reading, in UTC.
class ViewerProjectStructureEditor
{
public:
    using IdSource = std::function<QString()>;
    using Clock = std::function<Instant()>;

    // Empty arguments take the defaults: uuidV4 and the system clock.
    explicit ViewerProjectStructureEditor(IdSource idSource = {}, Clock clock = {});

    // Folders. parentFolderId absent: a top-level folder. targetFolderId absent or the
    // project root: the top level.
    ViewerProjectStructureDraft createFolder(const ViewerProjectPackage &package,
        const QString &name, const std::optional<QString> &parentFolderId) const;
    ViewerProjectStructureDraft renameFolder(
        const ViewerProjectPackage &package, const QString &folderId, const QString &name) const;
    ViewerProjectStructureDraft moveFolder(const ViewerProjectPackage &package,
        const QString &folderId, const std::optional<QString> &targetFolderId) const;
    ViewerProjectStructureDraft deleteFolder(
        const ViewerProjectPackage &package, const QString &folderId) const;

    // Captures. moveCaptureToFolder moves the capture's whole space; moveCapturesToFolder
    // moves only the chosen ones (splitting spaces), into the project root when no target is
    // given (made when missing).
    ViewerProjectStructureDraft moveCaptureToFolder(const ViewerProjectPackage &package,
        const QString &captureId, const QString &targetFolderId) const;
    ViewerProjectStructureDraft moveCapturesToFolder(const ViewerProjectPackage &package,
        const QSet<QString> &captureIds, const std::optional<QString> &targetFolderId) const;
    ViewerProjectStructureDraft deleteCaptures(
        const ViewerProjectPackage &package, const QSet<QString> &captureIds) const;

    // Plan links: the plan's photo-link marker for a photo, and a photo with its detail
    // photos moved onto another measurement (a sibling door or a photo-link marker) of a plan.
    ViewerProjectStructureDraft linkCaptureToFloorPlan(const ViewerProjectPackage &package,
        const QString &floorPlanCaptureId, const QString &photoCaptureId,
        const NormalizedPoint &position) const;
    ViewerProjectStructureDraft moveCaptureToMeasurement(const ViewerProjectPackage &package,
        const QString &photoCaptureId, const QString &floorPlanCaptureId,
        const QString &anchorId) const;

    // A version 4 UUID from 16 secure random bytes, lower-case, grouped 8-4-4-4-12.
    static QString uuidV4();

    // Shared folder rules. A folder's depth counts its non-root folders up to the top (a
    // top-level folder has depth 1, the root 0); a missing parent or a loop fails with
    // "Struktura map ni veljavna.".
    static int folderDepth(const KorvaneFolder &folder, const QList<KorvaneFolder> &folders);
    // The folder's id and the ids of all its descendants, however the list is ordered.
    static QSet<QString> folderBranch(const QString &folderId, const QList<KorvaneFolder> &folders);
    // Fails when a folder of the branch belongs to the sibling program's structure.
    static void requireEditableBranch(
        const QSet<QString> &branch, const QList<KorvaneFolder> &folders);

    // The same opened capture around a changed record: the photo file stays as it was.
    static ViewerCapture withCapture(const ViewerCapture &opened, const KorvaneCapture &capture);
    // Trimmed and cut to at most maxLength UTF-16 units, never inside a surrogate pair.
    static QString bounded(const QString &text, qsizetype maxLength);

private:
    Instant now() const;
    QString newId() const;

    IdSource m_idSource;
    Clock m_clock;
};

} // namespace korvane
