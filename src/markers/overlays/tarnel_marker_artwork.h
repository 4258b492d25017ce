#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSvgRenderer;

namespace korvane {

class TarnelIconCatalogController;

// The text of one of the app's assets ("assets/icons/rooms/ic_room_stairs.svg"), read once and
// kept; none when the app does not carry it.
std::optional<QString> readTarnelAppAsset(const QString &path);

// A renderer of icon SVG text that passed the icon whitelist, shared by every screen badge that
// shows the same text (keyed by its SHA-256). None when the text fails the whitelist or Qt
// cannot draw it.
std::shared_ptr<QSvgRenderer> tarnelScreenIconRenderer(const QString &svg);

// The icon a measure (or, with `isStairs`, stairs) badge shows on screen: the catalog's
// "marker.measure" ("marker.stairs") artwork, else the built-in ruler (the stairs artwork);
// none when the catalog withdrew the icon.
std::shared_ptr<QSvgRenderer> tarnelMarkerScreenIcon(
    const TarnelIconCatalogController *catalog, bool isStairs, const QString &stairsAsset);

} // namespace korvane
