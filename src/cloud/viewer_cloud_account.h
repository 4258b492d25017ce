#pragma once

#include <QString>

namespace korvane {

// The account signed in to the cloud.
struct ViewerCloudAccount
{
    QString id;
    QString email;

    bool operator==(const ViewerCloudAccount &) const = default;
};

} // namespace korvane
