#pragma once

#include "model/korvane_folder.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// A cloud project the photos may move to, as the destination dialog lists it. The library
// lies below the cloud records, so the caller hands each project's id and name and maps the
// chosen id back to its project.
struct ViewerMoveTargetProject
{
    QString id;
    QString name;

    bool operator==(const ViewerMoveTargetProject &) const = default;
};

// Where the moved photos go: an existing project (its id and a folder, none for its top
// level), or a new project of a trimmed name of 1 to 80 characters.
struct ViewerCaptureMoveDestination
{
    std::optional<QString> projectId{};
    std::optional<QString> folderId{};
    std::optional<QString> newProjectName{};

    bool operator==(const ViewerCaptureMoveDestination &) const = default;
};

inline constexpr int kViewerMoveProjectNameLimit = 80;

// The check of a new project's name, in order: length, the inbox's name, a listed project's
// name (both trimmed, in any letter case). None when valid.
std::optional<QString> viewerMoveNewProjectNameError(
    const QString &name, const QList<ViewerMoveTargetProject> &projects);

// A folder's names from its outermost loaded parent down to it, joined by " / ": the project
// root, a missing parent and a loop end the walk.
QString viewerMoveFolderPath(const KorvaneFolder &folder, const QList<KorvaneFolder> &folders);

} // namespace korvane
