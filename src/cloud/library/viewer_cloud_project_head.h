#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane {

// The current head of one cloud project: which revision is current and its generation.
struct ViewerCloudProjectHead
{
    QString userId;
    QString projectId;
    QString backupId;
    QString revisionKey;
    qint64 generation = 1;
    Instant updatedAt;
    std::optional<QString> writerDeviceId;

    bool operator==(const ViewerCloudProjectHead &) const = default;

    // Wrong JSON types are JsonTypeError; every other rule is one FormatException.
    static ViewerCloudProjectHead fromJson(const Json &row, const QString &ownerId);
    Json toCacheJson() const;
};

} // namespace korvane
