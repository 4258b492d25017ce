#pragma once

#include "base/json.h"
#include "shell/page/viewer_recent_file.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace korvane {

// The JSON form of one recent file: all nine keys in their fixed order, null for what is
// absent, the time in UTC with its fraction.
Json viewerRecentFileToJson(const ViewerRecentFile &file);

// One element of the list: none when it is not an object or is incomplete (blank path or
// name, an unknown kind, a time that does not parse, no favourite mark). A value of the wrong
// JSON type throws FormatException, which fails the read of the whole list.
std::optional<ViewerRecentFile> viewerRecentFileFromJson(const Json &value);

// Favourites first, within each group the most recently opened first.
void sortViewerRecentFiles(QList<ViewerRecentFile> &files);

// Two paths name the same file when they are equal lower-cased; nothing else is normalised.
bool isSameViewerRecentPath(const QString &a, const QString &b);

// The list file: the array with two-space indentation, then "\r\n".
QByteArray viewerRecentFilesFileBytes(const QList<ViewerRecentFile> &files);

} // namespace korvane
