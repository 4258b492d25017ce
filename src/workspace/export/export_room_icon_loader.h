#pragma once

#include "model/tarnel_room_anchor.h"

#include <QString>

#include <optional>

namespace korvane {

class ViewerRoomIconCatalog;

// The SVG of a room badge's icon in an export when the catalog has none: the sibling
// program's installed icon of the room (unless `generic`), else the app's asset of the room's
// icon key. A key outside ^[a-z0-9][a-z0-9._-]{0,159}$ is never put into an asset path: the
// generic icon stands in. None when nothing loads.
std::optional<QString> loadExportRoomIcon(
    const TarnelRoomAnchor &anchor, bool generic, const ViewerRoomIconCatalog *installed);

} // namespace korvane
