#pragma once

#include "base/instant.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvane {

enum class ViewerRecentFileKind { korvane, image };
// Where a recent file came from: opened locally, or a local copy of a cloud project.
enum class ViewerRecentFileOrigin { local, korvaneCloud };

// One file the user opened recently, as the home screen shows it. The local library's store
// reads and writes these; the page only keeps the list it loaded.
struct ViewerRecentFile
{
    QString path; // absolute
    QString displayName;
    ViewerRecentFileKind kind = ViewerRecentFileKind::korvane;
    Instant lastOpenedAt; // UTC
    bool isFavorite = false;
    ViewerRecentFileOrigin origin = ViewerRecentFileOrigin::local;
    std::optional<QString> cloudProjectId;
    std::optional<QString> cloudOwnerId;
    std::optional<QString> thumbnailPath; // the card's PNG

    bool operator==(const ViewerRecentFile &) const = default;
};

// What opening a file records in the recent files.
struct ViewerRecentFileEntry
{
    QString path; // absolute
    QString displayName;
    ViewerRecentFileKind kind = ViewerRecentFileKind::korvane;
    ViewerRecentFileOrigin origin = ViewerRecentFileOrigin::local;
    std::optional<QString> cloudProjectId;
    std::optional<QString> cloudOwnerId;
    std::optional<QByteArray> thumbnailPng{}; // kept as the card's picture

    bool operator==(const ViewerRecentFileEntry &) const = default;
};

} // namespace korvane
