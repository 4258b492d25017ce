/*
 * Finds the vector icon for a measure or stairs badge and turns its text into a shared renderer.
 * The catalog is asked first, then built-in artwork; both go through the same validating step.
 * Asset texts and renderers are cached in function-local statics without a lock, so calls must not
 * run at the same time on several threads.
 */
#include "markers/overlays/tarnel_marker_artwork.h"

#include "base/failure.h"
#include "base/sha256.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/overlays/tarnel_marker_badge_paint.h"
#include "model/tarnel_icon_svg.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QSvgRenderer>

// The resources of a static library are registered by hand.
inline void initMarkerOverlayResources()
{
    // The macro declares a function of its own, so it has to be used outside any namespace.
    Q_INIT_RESOURCE(marker_overlays);
}

namespace korvane {

namespace {

// Screen icons shared across badges; few distinct texts are ever shown at once.
constexpr int kScreenIconEntries = 64;

} // namespace

std::optional<QString> readTarnelAppAsset(const QString &path)
{
    // A missing asset is cached as an empty optional, so the file is not tried again on later
    // calls.
    static QHash<QString, std::optional<QString>> cache;
    if (const auto found = cache.constFind(path); found != cache.constEnd()) {
        return *found;
    }
    initMarkerOverlayResources();
    std::optional<QString> text;
    QFile file(QStringLiteral(":/") + path);
    if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(file.readAll());
    }
    cache.insert(path, text);
    return text;
}

std::shared_ptr<QSvgRenderer> tarnelScreenIconRenderer(const QString &svg)
{
    using Entry = std::shared_ptr<QSvgRenderer>;
    // Each entry has the default cost of 1, so the limit counts renderers. An evicted one lives on
    // while a badge still holds its pointer.
    static QCache<QString, Entry> cache(kScreenIconEntries);
    const QString digest = sha256Hex(svg.toUtf8());
    if (const Entry *cached = cache.object(digest)) {
        return *cached;
    }
    Entry renderer;
    try {
        validateTarnelIconSvg(svg);
        renderer = std::make_shared<QSvgRenderer>(svg.toUtf8());
        if (!renderer->isValid()) {
            renderer.reset();
        }
    } catch (const Failure &) {
        renderer.reset();
    }
    // The cache owns this small pointer object. Null results are stored too, so a rejected text is
    // not validated again while its entry stays.
    cache.insert(digest, new Entry(renderer));
    return renderer;
}

std::shared_ptr<QSvgRenderer> tarnelMarkerScreenIcon(
    const TarnelIconCatalogController *catalog, bool isStairs, const QString &stairsAsset)
{
    if (catalog != nullptr) {
        const TarnelIconResolution resolution = isStairs
            ? catalog->resolve(QStringLiteral("marker.stairs"), { QStringLiteral("room.stairs") })
            : catalog->resolve(
                QStringLiteral("marker.measure"), { QStringLiteral("action.measure") });
        // This check comes before the fallbacks, or a withdrawn icon would return as the built-in
        // one.
        if (resolution.state == TarnelIconResolutionState::tombstoned) {
            return nullptr;
        }
        if (resolution.artwork) {
            // Catalog artwork that gives no renderer does not end the search; the built-in icon is
            // tried next.
            if (auto renderer = tarnelScreenIconRenderer(resolution.artwork->svg)) {
                return renderer;
            }
        }
    }
    if (!isStairs) {
        return tarnelScreenIconRenderer(tarnelRulerGlyphSvg());
    }
    const std::optional<QString> stairs =
        readTarnelAppAsset(stairsAsset.isEmpty() ? kTarnelStairsAsset : stairsAsset);
    return stairs ? tarnelScreenIconRenderer(*stairs) : nullptr;
}

} // namespace korvane
