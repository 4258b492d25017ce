#pragma once

#include <QString>

#include <optional>

namespace korvane {

// A room of a sibling request, as the request format checked it.
struct ViewerTarnelRoom
{
    QString id; // a link identity, unique among the request's rooms
    QString name; // trimmed
    qint64 sortOrder = 0; // 0 to 100,000
    std::optional<QString> floorLevelId;
    std::optional<QString> floorName; // trimmed
    qint64 floorSortOrder = 0;
    std::optional<QString> iconKey;
    // Only a safe 24 by 24 room icon; any other text is dropped.
    std::optional<QString> iconSvg;

    bool operator==(const ViewerTarnelRoom &) const = default;
};

// One room of the sibling program linked to a space of the cloud project.
struct ViewerTarnelRoomMapping
{
    QString sourceRoomId;
    QString korvaneSpaceId;

    bool operator==(const ViewerTarnelRoomMapping &) const = default;
};

} // namespace korvane
