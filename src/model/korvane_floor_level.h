#pragma once

#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane {

// One floor level of a project; captures, folders and structure rooms refer to its id.
struct KorvaneFloorLevel
{
    QString id;
    QString name;
    qint64 sortOrder = 0;

    bool operator==(const KorvaneFloorLevel &) const = default;

    struct Changes
    {
        std::optional<QString> name{};
        std::optional<qint64> sortOrder{};
    };
    KorvaneFloorLevel copyWith(const Changes &changes) const;

    // "id" and "name" required, "sortOrder" an optional integer (default 0). No range
    // checks here: the package reader checks levels where a package is opened.
    static KorvaneFloorLevel fromJson(const Json &value);
    Json toJson() const;
};

} // namespace korvane
