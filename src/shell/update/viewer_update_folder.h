#pragma once

#include <QString>

namespace korvane {

// The helper program the portable hand-over starts; it lies beside the app's executable.
inline constexpr char kViewerUpdateHelperProgramName[] = "korvane_update_helper";

// The update folder of the user who runs the app. Under Windows it is Ostrel and
// KorvaneViewerUpdates in the user's own temporary folder. Elsewhere the temporary folder is
// shared by all users, so the folder is "Ostrel-<user id>/KorvaneViewerUpdates" there and is
// kept for its owner alone.
QString viewerUpdateFolderPath();

// Creates the update folder and its parent if needed. Outside Windows both must be real folders
// (not links) owned by this user and are made owner-only; another user could otherwise place
// or swap installers there. Throws FileException(createFailed) when that does not hold.
void prepareViewerUpdateFolder(const QString &folder);

} // namespace korvane
