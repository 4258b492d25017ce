#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// One space (a room or measurement place) inside a folder. A space that is read is
// always valid; the package writers call validate() on every space before they write one.
struct KorvaneSpace
{
    QString id;
    std::optional<QString> cloudSpaceId;
    QString projectId;
    QString folderId;
    QString name;
    QString notes; // empty when none
    QStringList tags;
    qint64 sortOrder = 0; // among the spaces of the folder
    Instant createdAt;
    Instant updatedAt;

    bool operator==(const KorvaneSpace &) const = default;

    // Throws FormatException "Space metadata is invalid." unless the space is valid.
    void validate() const;

    struct Changes
    {
        QString folderId; // always taken
        Instant updatedAt; // always taken
        std::optional<QString> name{};
        std::optional<QString> projectId{};
        std::optional<qint64> sortOrder{};
    };
    KorvaneSpace copyWith(const Changes &changes) const;

    // Reads and validates; times are held in local time.
    static KorvaneSpace fromJson(const Json &value);
    Json toJson() const;
};

} // namespace korvane
