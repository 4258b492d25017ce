/*
 * Converts recent-file entries to and from JSON, and orders, compares and serialises them. Reading
 * has two kinds of failure: a field of the wrong JSON type throws FormatException, while an entry
 * that lacks something essential yields nothing, so a caller can skip it and go on. The name
 * helpers used for writing and the comparisons used for reading must keep the same spellings, or
 * saved entries stop loading or lose their origin.
 */
#include "library/viewer_recent_file_json.h"

#include "base/failure.h"
#include "base/text.h"

#include <algorithm>

namespace korvane {

namespace {

Json textOrNull(const std::optional<QString> &text)
{
    return text ? jsonString(*text) : Json(nullptr);
}

// Absent and null read as none; any type but a string fails the whole read.
std::optional<QString> readTextOrNull(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        throw FormatException(
            QStringLiteral("Recent file field %1 is not text.").arg(QString::fromLatin1(key)));
    }
    return qStringFromJson(*found);
}

// Same contract as readTextOrNull: absent or null gives none, and another type throws. The number
// 1 or the text "true" is not accepted as a boolean.
std::optional<bool> readBoolOrNull(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_boolean()) {
        throw FormatException(
            QStringLiteral("Recent file field %1 is not a boolean.").arg(QString::fromLatin1(key)));
    }
    return found->get<bool>();
}

QString kindName(ViewerRecentFileKind kind)
{
    return kind == ViewerRecentFileKind::image ? QStringLiteral("image")
                                               : QStringLiteral("korvane");
}

// A missing name compares unequal to both texts, so it ends as none, just like an unknown one.
std::optional<ViewerRecentFileKind> kindFromName(const std::optional<QString> &name)
{
    if (name == u"korvane") {
        return ViewerRecentFileKind::korvane;
    }
    if (name == u"image") {
        return ViewerRecentFileKind::image;
    }
    return std::nullopt;
}

QString originName(ViewerRecentFileOrigin origin)
{
    return origin == ViewerRecentFileOrigin::korvaneCloud ? QStringLiteral("korvaneCloud")
                                                          : QStringLiteral("local");
}

} // namespace

// Optional fields without a value are written as null rather than left out, so every entry has the
// same keys, and reading turns the null back into none.
Json viewerRecentFileToJson(const ViewerRecentFile &file)
{
    return Json{ { "path", jsonString(file.path) }, { "displayName", jsonString(file.displayName) },
        { "kind", jsonString(kindName(file.kind)) },
        { "lastOpenedAt", jsonString(formatIso8601Utc(file.lastOpenedAt)) },
        { "isFavorite", file.isFavorite }, { "origin", jsonString(originName(file.origin)) },
        { "cloudProjectId", textOrNull(file.cloudProjectId) },
        { "cloudOwnerId", textOrNull(file.cloudOwnerId) },
        { "thumbnailPath", textOrNull(file.thumbnailPath) } };
}

// Not an object gives none, and so does a missing or blank path or name, an unknown kind, or a
// missing favourite flag. For example, an entry without "isFavorite" is dropped, but one where it
// holds "yes" throws.
std::optional<ViewerRecentFile> viewerRecentFileFromJson(const Json &value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    const std::optional<QString> path = readTextOrNull(value, "path");
    const std::optional<QString> displayName = readTextOrNull(value, "displayName");
    const std::optional<QString> kindText = readTextOrNull(value, "kind");
    const std::optional<QString> openedText = readTextOrNull(value, "lastOpenedAt");
    const std::optional<QString> originText = readTextOrNull(value, "origin");
    const std::optional<bool> isFavorite = readBoolOrNull(value, "isFavorite");
    // The remaining keys are read before deciding, so their types count for every entry.
    std::optional<QString> cloudProjectId = readTextOrNull(value, "cloudProjectId");
    std::optional<QString> cloudOwnerId = readTextOrNull(value, "cloudOwnerId");
    std::optional<QString> thumbnailPath = readTextOrNull(value, "thumbnailPath");

    const std::optional<ViewerRecentFileKind> kind = kindFromName(kindText);
    // Text that does not parse as a time leaves this empty, and the check below then drops the
    // entry.
    const std::optional<Instant> opened = openedText ? parseIso8601(*openedText) : std::nullopt;
    if (!path || isBlank(*path) || !displayName || isBlank(*displayName) || !kind || !opened
        || !isFavorite) {
        return std::nullopt;
    }
    // Origin is not required, unlike kind: a missing or unknown text falls back to local, so such
    // entries still load.
    return ViewerRecentFile{ .path = *path,
        .displayName = *displayName,
        .kind = *kind,
        .lastOpenedAt = opened->toUtc(),
        .isFavorite = *isFavorite,
        .origin = originText == u"korvaneCloud" ? ViewerRecentFileOrigin::korvaneCloud
                                                : ViewerRecentFileOrigin::local,
        .cloudProjectId = std::move(cloudProjectId),
        .cloudOwnerId = std::move(cloudOwnerId),
        .thumbnailPath = std::move(thumbnailPath) };
}

// Favourites come first, and each group runs from newest to oldest. Favourites opened at 100 and
// 300 and a plain file at 200 end up as 300, 100, 200. The sort is stable, so entries with equal
// flag and time keep their order.
void sortViewerRecentFiles(QList<ViewerRecentFile> &files)
{
    std::stable_sort(
        files.begin(), files.end(), [](const ViewerRecentFile &a, const ViewerRecentFile &b) {
            if (a.isFavorite != b.isFavorite) {
                return a.isFavorite;
            }
            return a.lastOpenedAt.microsecondsSinceEpoch > b.lastOpenedAt.microsecondsSinceEpoch;
        });
}

// Only letter case is ignored; nothing else is normalised. "C:/A.png" matches "c:/a.png", but the
// same path written with backslashes counts as different.
bool isSameViewerRecentPath(const QString &a, const QString &b)
{
    return a.toLower() == b.toLower();
}

QByteArray viewerRecentFilesFileBytes(const QList<ViewerRecentFile> &files)
{
    // Starting from an explicit array makes an empty list come out as an empty JSON array rather
    // than null. The entries keep the order given; no sorting happens here.
    Json list = Json::array();
    for (const ViewerRecentFile &file : files) {
        list.push_back(viewerRecentFileToJson(file));
    }
    return writeJsonBytes(list, JsonStyle::Indented) + QByteArrayLiteral("\r\n");
}

} // namespace korvane
