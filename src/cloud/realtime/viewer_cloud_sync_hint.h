#pragma once

#include <QString>

namespace korvane {

// A small notice about the signed-in owner's cloud data: whether the realtime link is up and
// whether the backend announced a change. It carries no data; a change means "load again".
struct ViewerCloudSyncHint
{
    QString ownerId;
    bool connected = false;
    bool changed = false;

    bool operator==(const ViewerCloudSyncHint &) const = default;
};

} // namespace korvane
