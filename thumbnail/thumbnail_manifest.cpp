/*
 * Reads the manifest straight from its JSON bytes into the structs, with no tree in between.
 * readObject and readArray handle the punctuation and pass each key or element to a callback, and
 * the nested readers all advance one shared cursor. A callback that returns false stops every
 * level above it, and parseThumbnailManifest turns that into an empty result. Members may come in
 * any order, so required ones are tracked with flags and checked once their object has ended.
 */
#include "thumbnail_manifest.h"

#include "json_cursor.h"

#include <functional>

namespace korvane {
namespace {

// Both versions are compared for equality, so a lower number is refused just like a higher one.
constexpr int32_t kPackageSchemaVersion = 4;
constexpr int32_t kDocumentSchemaVersion = 7;
// The limits are inclusive: 501 captures, 32 layers or 4096 lines still pass, and one more fails
// the whole manifest.
constexpr size_t kMaxCaptures = 501;
constexpr size_t kMaxLayers = 32;
constexpr size_t kMaxLines = 4096;
constexpr double kMinLayerOpacity = 0.15;
constexpr double kMinStrokeWidth = 1;
constexpr double kMaxStrokeWidth = 8;

using MemberReader = std::function<bool(const std::string &key)>;
using ElementReader = std::function<bool()>;

// Reads "{ key: value, ... }", handing each key to `member`, which must read or skip the value.
bool readObject(JsonCursor &cursor, bool mayBeEmpty, const MemberReader &member)
{
    if (!cursor.consume('{')) {
        return false;
    }
    // The empty object is handled here because the loop below demands at least one key. Callers
    // with required members pass false for mayBeEmpty.
    if (cursor.consume('}')) {
        return mayBeEmpty;
    }
    // A comma leads back to reading a key, so a trailing comma does not count as the end of the
    // object.
    do {
        std::string key;
        if (!readJsonString(cursor, key) || !cursor.consume(':') || !member(key)) {
            return false;
        }
    } while (cursor.consume(','));
    return cursor.consume('}');
}

// Reads "[ element, ... ]"; `element` is called before each element is read.
bool readArray(JsonCursor &cursor, const ElementReader &element)
{
    if (!cursor.consume('[')) {
        return false;
    }
    if (cursor.consume(']')) {
        return true;
    }
    do {
        if (!element()) {
            return false;
        }
    } while (cursor.consume(','));
    return cursor.consume(']');
}

bool inUnitRange(double value)
{
    // Both bounds are allowed. A NaN fails both comparisons and is therefore refused.
    return value >= 0 && value <= 1;
}

bool readPoint(JsonCursor &cursor, double &x, double &y)
{
    bool hasX = false;
    bool hasY = false;
    const bool ok = readObject(cursor, false, [&](const std::string &key) {
        if (key == "x") {
            // The assignment is intended: it records that the member was read and also returns the
            // result, so a failed read stops the object at once.
            return hasX = readJsonNumber(cursor, x);
        }
        if (key == "y") {
            return hasY = readJsonNumber(cursor, y);
        }
        return skipJsonValue(cursor, 0);
    });
    // The range is tested after the object has ended, so with a repeated "x" the last value is the
    // one that counts.
    return ok && hasX && hasY && inUnitRange(x) && inUnitRange(y);
}

bool readStyle(JsonCursor &cursor, ThumbnailLine &line)
{
    // An empty style is allowed and leaves the defaults in place. The values are only stored here;
    // readLine checks width and pattern afterwards.
    return readObject(cursor, true, [&](const std::string &key) {
        if (key == "color") {
            return readJsonString(cursor, line.color);
        }
        if (key == "pattern") {
            return readJsonString(cursor, line.pattern);
        }
        if (key == "strokeWidth") {
            return readJsonNumber(cursor, line.strokeWidth);
        }
        if (key == "useLayerColor") {
            return readJsonBool(cursor, line.useLayerColor);
        }
        return skipJsonValue(cursor, 0);
    });
}

bool readLine(JsonCursor &cursor, ThumbnailLine &line)
{
    bool hasStart = false;
    bool hasEnd = false;
    bool hasLayer = false;
    const bool ok = readObject(cursor, false, [&](const std::string &key) {
        if (key == "start") {
            return hasStart = readPoint(cursor, line.startX, line.startY);
        }
        if (key == "end") {
            return hasEnd = readPoint(cursor, line.endX, line.endY);
        }
        if (key == "layerId") {
            return hasLayer = readJsonString(cursor, line.layerId);
        }
        if (key == "style") {
            // A repeated style replaces the earlier one whole, defaults included.
            const ThumbnailLine defaults;
            line.color = defaults.color;
            line.pattern = defaults.pattern;
            line.strokeWidth = defaults.strokeWidth;
            line.useLayerColor = defaults.useLayerColor;
            return readStyle(cursor, line);
        }
        return skipJsonValue(cursor, 0);
    });
    // Checked after all members, so a line without a style passes on its defaults, width 3 and
    // "solid". Neither the colour name nor whether layerId names an existing layer is checked
    // here; buildSketchStrokes deals with both.
    return ok && hasStart && hasEnd && hasLayer && !line.layerId.empty()
        && line.strokeWidth >= kMinStrokeWidth && line.strokeWidth <= kMaxStrokeWidth
        && (line.pattern == "solid" || line.pattern == "dashed");
}

bool readLayer(JsonCursor &cursor, ThumbnailLayer &layer)
{
    bool hasId = false;
    bool hasColor = false;
    bool hasVisible = false;
    bool hasOpacity = false;
    const bool ok = readObject(cursor, false, [&](const std::string &key) {
        if (key == "id") {
            return hasId = readJsonString(cursor, layer.id);
        }
        if (key == "color") {
            return hasColor = readJsonString(cursor, layer.color);
        }
        if (key == "customColorHex") {
            return readJsonString(cursor, layer.customColorHex);
        }
        if (key == "isVisible") {
            return hasVisible = readJsonBool(cursor, layer.isVisible);
        }
        if (key == "opacity") {
            return hasOpacity = readJsonNumber(cursor, layer.opacity);
        }
        return skipJsonValue(cursor, 0);
    });
    // customColorHex is the one optional member. Visibility must be stated even though the struct
    // has a default for it.
    return ok && hasId && hasColor && hasVisible && hasOpacity && !layer.id.empty()
        && layer.opacity >= kMinLayerOpacity && layer.opacity <= 1;
}

bool readDocument(JsonCursor &cursor, ThumbnailDocument &document)
{
    bool hasSchema = false;
    bool hasLayers = false;
    bool hasLines = false;
    const bool ok = readObject(cursor, false, [&](const std::string &key) {
        if (key == "schemaVersion") {
            return hasSchema = readJsonInteger(cursor, document.schemaVersion);
        }
        if (key == "lineVisualStyle") {
            return readJsonString(cursor, document.lineVisualStyle);
        }
        if (key == "layers") {
            // A repeated "layers" replaces the earlier list; without the clear, both lists would
            // add up and count towards the limit together.
            document.layers.clear();
            // At least one layer is required, while "lines" further down may be an empty array.
            hasLayers = readArray(cursor, [&] {
                if (document.layers.size() >= kMaxLayers) {
                    return false;
                }
                return readLayer(cursor, document.layers.emplace_back());
            }) && !document.layers.empty();
            return hasLayers;
        }
        if (key == "lines") {
            document.lines.clear();
            return hasLines = readArray(cursor, [&] {
                if (document.lines.size() >= kMaxLines) {
                    return false;
                }
                // The line is filled in place inside the vector. A failed read leaves a partial
                // element behind, which does no harm because the failure discards the whole
                // document.
                return readLine(cursor, document.lines.emplace_back());
            });
        }
        return skipJsonValue(cursor, 0);
    });
    return ok && hasSchema && hasLayers && hasLines
        && document.schemaVersion == kDocumentSchemaVersion;
}

bool readCapture(JsonCursor &cursor, std::string &path, ThumbnailDocument &document)
{
    bool hasSource = false;
    bool hasDocument = false;
    const bool ok = readObject(cursor, false, [&](const std::string &key) {
        if (key == "source") {
            // Declared inside the branch so that a repeated "source" must bring its own path and
            // cannot pass on the one read before.
            bool hasPath = false;
            hasSource = readObject(cursor, false,
                            [&](const std::string &sourceKey) {
                                if (sourceKey == "path") {
                                    return hasPath = readJsonString(cursor, path);
                                }
                                return skipJsonValue(cursor, 0);
                            })
                && hasPath && !path.empty();
            return hasSource;
        }
        if (key == "document") {
            // readDocument sets only the members it meets, so without this reset a repeated
            // "document" could keep the lineVisualStyle of the earlier one.
            document = ThumbnailDocument{};
            return hasDocument = readDocument(cursor, document);
        }
        return skipJsonValue(cursor, 0);
    });
    return ok && hasSource && hasDocument;
}

} // namespace

std::optional<ThumbnailDocument> parseThumbnailManifest(
    std::span<const uint8_t> manifest, std::string_view photoEntryName)
{
    if (manifest.empty() || photoEntryName.empty()) {
        return std::nullopt;
    }
    JsonCursor cursor{ manifest };
    int32_t schemaVersion = 0;
    bool hasSchema = false;
    bool hasCaptures = false;
    std::optional<ThumbnailDocument> selected;

    const bool ok = readObject(cursor, false, [&](const std::string &key) {
        if (key == "schemaVersion") {
            return hasSchema = readJsonInteger(cursor, schemaVersion);
        }
        if (key == "captures") {
            // A repeated "captures" is read again; its last value counts.
            selected.reset();
            size_t count = 0;
            return hasCaptures = readArray(cursor, [&] {
                // Counted before the capture is read: the 501st passes and the 502nd stops the
                // array.
                if (++count > kMaxCaptures) {
                    return false;
                }
                // Fresh for each capture, so nothing carries over from the one before.
                std::string path;
                ThumbnailDocument document;
                if (!readCapture(cursor, path, document)) {
                    return false;
                }
                // The first capture with the path wins. Later ones are still read in full, because
                // a fault in them must also refuse the manifest.
                if (!selected && path == photoEntryName) {
                    selected = std::move(document);
                }
                return true;
            });
        }
        return skipJsonValue(cursor, 0);
    });
    // Only whitespace may follow the closing brace; any other byte leaves the cursor short of the
    // end and gives nothing.
    cursor.skipWhitespace();
    // The package version is tested only now because its key may come after "captures".
    if (!ok || !cursor.atEnd() || !hasSchema || schemaVersion != kPackageSchemaVersion
        || !hasCaptures || !selected || selected->schemaVersion != kDocumentSchemaVersion) {
        return std::nullopt;
    }
    return selected;
}

} // namespace korvane
