/*
 * Picks the SVG for a room's badge, trying the installed catalog by room name first and then the
 * app's asset for a checked key.
 */
#include "workspace/export/export_room_icon_loader.h"

#include "markers/room_icons/viewer_room_icon.h"
#include "markers/room_icons/viewer_room_icon_catalog.h"
#include "markers/viewer_room_icon_names.h"

#include <QRegularExpression>

namespace korvane {

namespace {

const QString kGenericKey = QStringLiteral("generic");

QString safeKey(const QString &key)
{
    // `\z` matches at the very end, whereas `$` would also accept a key that ends in a newline.
    static const QRegularExpression rule(QStringLiteral("^[a-z0-9][a-z0-9._-]{0,159}\\z"));
    return rule.match(key).hasMatch() ? key : kGenericKey;
}

} // namespace

std::optional<QString> loadExportRoomIcon(
    const TarnelRoomAnchor &anchor, bool generic, const ViewerRoomIconCatalog *installed)
{
    if (!generic && installed) {
        if (auto svg = installed->svgFor(anchor.roomName)) {
            return svg;
        }
    }
    QString key = kGenericKey;
    if (!generic) {
        // An anchor that carries just the generic key gets a second chance through its room name.
        key = anchor.roomIconKey == kGenericKey ? viewerRoomIconId(anchor.roomName)
                                                : anchor.roomIconKey;
    }
    return viewerRoomIconAsset(safeKey(key));
}

} // namespace korvane
