#pragma once

#include "model/viewer_project_package.h"
#include "shell/settings/viewer_settings_enums.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// Which captures the project tree shows by floor: every capture while all floors are shown,
// else those whose defined floor is the selected one (none = captures without a floor).
struct ProjectTreeFloorFilter
{
    std::optional<QString> selectedFloorId;
    bool showAllFloors = true;

    bool operator==(const ProjectTreeFloorFilter &) const = default;
};

// The ids of the project tree's expandable nodes.
namespace ProjectTreeNodeIds {
QString archive();
QString folder(const QString &folderId);
QString space(const QString &spaceId);
} // namespace ProjectTreeNodeIds

// The order and nesting of the project tree over one package and capture sort: folders, spaces
// (merged into their folder where the tree shows them as the folder itself), floors and the
// nodes that hold a capture. Reads the package it was given; every lookup scans its lists,
// which the package's limits keep short.
class ProjectTreeOrder
{
public:
    ProjectTreeOrder(const ViewerProjectPackage &package, ViewerCaptureSort sort);

    const ViewerProjectPackage &package() const { return m_package; }
    ViewerCaptureSort sort() const { return m_sort; }

    // Spaces by sort order, then by lower-cased name.
    static int compareSpaces(const KorvaneSpace &a, const KorvaneSpace &b);
    // Spaces as the capture sort orders them; the time sorts take each space's
    // representative capture time and put spaces without captures last.
    int compareSpacesForView(const KorvaneSpace &a, const KorvaneSpace &b) const;
    std::optional<Instant> representativeCaptureTime(const QString &spaceId) const;
    // The root folder first, then the folders the sibling program manages by sort order, then
    // the others by the capture sort.
    int compareFolders(const KorvaneFolder &a, const KorvaneFolder &b) const;

    const KorvaneFolder *folderById(const QString &folderId) const;
    // The first top-level folder marked as the project root.
    const KorvaneFolder *rootFolder() const;
    // Top-level folders other than the root, in folder order.
    QList<KorvaneFolder> topLevelFolders() const;
    QList<KorvaneFolder> childFolders(const QString &folderId) const;
    QList<KorvaneSpace> spacesInFolder(const KorvaneFolder &folder) const;
    // The spaces the tree shows as part of the folder's own node.
    QList<KorvaneSpace> promotedSpacesForFolder(
        const KorvaneFolder &folder, const QList<KorvaneSpace> &orderedSpaces) const;
    // The project's floor levels by sort order, then lower-cased name.
    QList<KorvaneFloorLevel> floorLevels() const;

    // The capture's floor when the project has that floor level.
    std::optional<QString> definedFloorId(const KorvaneCapture &capture) const;
    bool captureIsVisible(
        const KorvaneCapture &capture, const ProjectTreeFloorFilter &filter) const;
    // The ids of the expandable nodes holding the capture, outermost first.
    QStringList captureContainerIds(
        const KorvaneCapture &capture, const QSet<QString> &archivedCaptureIds) const;

    // The space's captures that are not archived and are shown on the filter's floor, in
    // capture order.
    QList<ViewerCapture> visibleCapturesInSpace(const QString &spaceId,
        const QSet<QString> &archivedCaptureIds, const ProjectTreeFloorFilter &filter) const;
    // The archived captures shown on the filter's floor, in capture order.
    QList<ViewerCapture> visibleArchivedCaptures(
        const QSet<QString> &archivedCaptureIds, const ProjectTreeFloorFilter &filter) const;
    // The first floor plan in capture order that is not archived and is shown on the floor.
    std::optional<ViewerCapture> floorPlanOverview(
        const QSet<QString> &archivedCaptureIds, const ProjectTreeFloorFilter &filter) const;
    // Whether any capture, archived ones included, has no defined floor.
    bool hasCaptureWithoutFloor() const;

private:
    void sortCaptures(QList<ViewerCapture> &captures) const;

    const ViewerProjectPackage &m_package;
    ViewerCaptureSort m_sort;
};

// Trimmed and lower-cased: the form in which folder, project and space names are matched.
QString normalizedTreeName(const QString &name);

} // namespace korvane
