#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "model/korvane_floor_level.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// The project a package carries (the manifest's "project"). Plain data: the package
// reader checks id, name and floor levels where a package is opened.
struct KorvaneProject
{
    QString id;
    QString name;
    Instant createdAt;
    Instant updatedAt;
    QString address; // empty when unknown
    QString clientName; // empty when unknown
    QString notes; // empty when none
    QStringList tags;
    QList<KorvaneFloorLevel> floorLevels; // in stored order
    bool isFavorite = false;
    bool isArchived = false;
    bool isInbox = false; // the inbox project of the owner's cloud library

    bool operator==(const KorvaneProject &) const = default;

    struct Changes
    {
        std::optional<QString> name{};
        std::optional<Instant> updatedAt{};
        std::optional<QList<KorvaneFloorLevel>> floorLevels{};
    };
    KorvaneProject copyWith(const Changes &changes) const;

    // Times are held in local time. Throws FormatException on a missing required key, a
    // value of another type or a time that is not ISO-8601.
    static KorvaneProject fromJson(const Json &value);
    // Every key, in a fixed order.
    Json toJson() const;
};

} // namespace korvane
