/*
 * Recognises a bridge launch from the argument list, which must come without the program name:
 * "--tarnel-bridge-background" and "a.json" give path "a.json" with background true, while a third
 * argument gives none.
 */
#include "bridge/windows_tarnel_bridge_launch.h"

namespace korvane {

std::optional<WindowsTarnelBridgeLaunch> WindowsTarnelBridgeLaunch::fromArguments(
    const QStringList &arguments)
{
    if (arguments.size() != 2) {
        return std::nullopt;
    }
    const QString &option = arguments.at(0);
    if (option == u"--tarnel-bridge") {
        return WindowsTarnelBridgeLaunch{ arguments.at(1), false };
    }
    if (option == u"--tarnel-bridge-background") {
        return WindowsTarnelBridgeLaunch{ arguments.at(1), true };
    }
    return std::nullopt;
}

} // namespace korvane
