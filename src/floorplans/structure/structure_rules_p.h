#pragma once

#include "base/failure.h"
#include "base/instant.h"
#include "model/viewer_project_package.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Helpers the structure editor's operations share; not part of its interface.
namespace korvane::structureRules {

// Package limits: folders per project (the root included) and spaces per project.
inline constexpr qsizetype kMaxFolders = 200;
inline constexpr qsizetype kMaxSpaces = 1000;

// Every refusal of the editor.
[[noreturn]] inline void refuse(const QString &text)
{
    throw FormatException(text);
}

const KorvaneFolder *folderById(const QList<KorvaneFolder> &folders, const QString &id);
const KorvaneFolder *projectRoot(const QList<KorvaneFolder> &folders);

// The parent that decides a folder's level: none for a top-level folder and for a folder
// directly under the project root.
std::optional<QString> levelParent(
    const KorvaneFolder &folder, const QList<KorvaneFolder> &folders);

// Names are compared trimmed and lower-cased.
QString nameKey(const QString &name);

// A folder of the sibling program's structure: managed by it, or of its origin.
bool isSiblingManaged(const KorvaneFolder &folder);

// The non-root folders on the level under `parent` (read as above), `exceptId` left out.
QList<const KorvaneFolder *> levelFolders(const QList<KorvaneFolder> &folders,
    const std::optional<QString> &parent, const std::optional<QString> &exceptId = std::nullopt);

// One more than the highest sort order of the level, 0 for an empty level.
qint64 nextSortOrder(const QList<const KorvaneFolder *> &level);

// The folder-name rule: the trimmed name, or the refusal when it is empty or too long.
QString checkedFolderName(const QString &name);

// The captures whose documents link to a removed capture, with those links turned into
// plain pins: one revision more, `now` as the update time, checked again.
QList<ViewerCapture> unlinkRemovedCaptures(
    const QList<ViewerCapture> &remaining, const QSet<QString> &removedIds, const Instant &now);

} // namespace korvane::structureRules
