#pragma once

#include <QString>

#include <optional>

namespace korvane {

// What the user chose in the connection dialog: an existing cloud project, or none for a new
// one.
struct ViewerTarnelConnectionChoice
{
    std::optional<QString> projectId;

    bool operator==(const ViewerTarnelConnectionChoice &) const = default;
};

} // namespace korvane
