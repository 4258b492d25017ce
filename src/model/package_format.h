#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace korvane {

// The one definition of the ".korvane" package file: a zip archive holding "manifest.json"
// and one photo entry per capture. The reader enforces every limit below; the writers
// produce files that keep them.
namespace package {

inline constexpr char kFileExtension[] = ".korvane";
inline constexpr char kManifestEntryName[] = "manifest.json";
inline constexpr char kFormat[] = "com.ostrel.korvane.project-package";
inline constexpr int kSchemaVersion = 4;
inline constexpr int kDocumentSchema = 7;
inline constexpr char kIntegrityAlgorithm[] = "sha256";
inline constexpr char kIntegrityScope[] = "Every file listed by a capture source descriptor";
inline constexpr char kGeneratorProduct[] = "Korvane Viewer";
inline constexpr char kGeneratorVersion[] = "0.9.69";

// The manifest plus at most kMaxCaptures photos.
inline constexpr int kMaxCaptures = 500;
inline constexpr int kMaxEntries = kMaxCaptures + 1;
// One photo (or any entry) decompressed; the sum of all entries; the file itself.
inline constexpr qint64 kMaxEntryBytes = 200LL * 1024 * 1024;
inline constexpr qint64 kMaxTotalBytes = 2LL * 1024 * 1024 * 1024;
inline constexpr qint64 kMaxFileBytes = 1LL * 1024 * 1024 * 1024;
inline constexpr qint64 kMaxManifestBytes = 16LL * 1024 * 1024;

inline constexpr int kMaxFolders = 200;
inline constexpr int kMaxSpaces = 1000;
inline constexpr int kMaxFloorLevels = 40;
// A folder may have at most three ancestors: four folders in a chain, itself included.
inline constexpr int kMaxFolderChain = 4;
inline constexpr int kMaxProjectNameLength = 80;
inline constexpr int kMaxFloorLevelIdLength = 100;
inline constexpr int kMaxFloorLevelNameLength = 60;
inline constexpr int kMaxRoomNameLength = 80;
inline constexpr int kMaxPhotoNameLength = 255;
inline constexpr int kMaxOriginalFileNameLength = 255;
inline constexpr int kMinImageSide = 1;
inline constexpr int kMaxImageSide = 65535;

// Capabilities a package must declare to be read, and the list the writers declare.
const QStringList &requiredCapabilities();
const QStringList &writtenCapabilities();

// A zip entry name is safe when it is not empty, does not begin with "/", holds no "\",
// ":" or NUL, and no segment between "/" is empty, "." or "..".
bool isSafeEntryName(const QString &name);

// Media type of a photo by the text after the last "." of its path; empty when the
// extension is not a photo type of the format (the test is case-sensitive: "JPG" has none).
QString mediaTypeForPath(const QString &path);

// "captures/<captureId>/source.<ext>" with an extension of 1 to 5 of a-z and 0-9.
bool isSourcePathFor(const QString &path, const QString &captureId);

// Capture ids: one or more of a-z, A-Z, 0-9, ".", "_" and "-", but not "." or "..".
bool isValidCaptureId(const QString &id);

// The extension of a path from its last "." on, dot included ("" when there is none).
QString extensionWithDot(const QString &path);

} // namespace package
} // namespace korvane
