#pragma once

#include <QString>

// The names the structure edits give their actions in refusals ("<label> je na voljo za Cloud
// projekt, …").
namespace korvane::structureEditLabels {

inline const QString anchorPhotos = QStringLiteral("Sidranje fotografij");
inline const QString movePhotos = QStringLiteral("Premikanje fotografij");
inline const QString moveMeasurements = QStringLiteral("Premikanje meritev");
inline const QString createFolders = QStringLiteral("Ustvarjanje map");
inline const QString renameFolders = QStringLiteral("Preimenovanje map");
inline const QString deleteFolders = QStringLiteral("Brisanje map");
inline const QString moveFolders = QStringLiteral("Premikanje map");
inline const QString deletePhotos = QStringLiteral("Brisanje fotografij");

} // namespace korvane::structureEditLabels
