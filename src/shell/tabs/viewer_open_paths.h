#pragma once

#include <QString>

namespace korvane {

// What the page makes of a path it is asked to open, by its text alone.

// A package: the path, lower-cased, ends with ".korvane".
bool isKorvanePath(const QString &path);
// A photo: the path ends with ".jpg", ".jpeg", ".png" or ".webp" in any letter case.
bool isImagePath(const QString &path);
// "image/png" for ".png", "image/webp" for ".webp", any other path "image/jpeg".
QString mediaTypeFor(const QString &path);
// The last piece of the path after every slash and backslash (both, whatever the system).
QString fileNameOf(const QString &path);

} // namespace korvane
