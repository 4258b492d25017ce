/*
 * Resolves palette entries and layers to opaque colours for the drawing code. A layer passes
 * through a chain of fallbacks: the special case for the missing-measurement layer, then its
 * custom hex colour, then its palette entry.
 */
#include "canvas/sketch_colors.h"

#include "model/sketch_layer.h"

namespace korvane {

QColor sketchLineColorValue(SketchLineColor color)
{
    switch (color) {
    case SketchLineColor::teal:
        return QColor(0x1B, 0xC5, 0xBD);
    case SketchLineColor::cyan:
        return QColor(0x55, 0xDD, 0xF0);
    case SketchLineColor::green:
        return QColor(0x72, 0xD6, 0x80);
    case SketchLineColor::amber:
        return QColor(0xFF, 0xC8, 0x57);
    case SketchLineColor::orange:
        return QColor(0xFF, 0x91, 0x4D);
    case SketchLineColor::red:
        return QColor(0xFF, 0x6B, 0x6B);
    case SketchLineColor::pink:
        return QColor(0xFF, 0x77, 0xB7);
    case SketchLineColor::purple:
        return QColor(0xB8, 0x89, 0xFF);
    case SketchLineColor::blue:
        return QColor(0x63, 0xA8, 0xFF);
    case SketchLineColor::white:
        return QColor(0xFF, 0xFF, 0xFF);
    case SketchLineColor::gray:
        return QColor(0xB8, 0xC2, 0xCC);
    }
    // Reached only by a value outside the listed enumerators, which then looks like blue.
    return QColor(0x63, 0xA8, 0xFF);
}

QColor sketchLayerColorValue(const SketchLayer &layer)
{
    // The layer of missing-measurement requests arrives with the capture app's purple; this
    // system shows review items in indigo.
    if (layer.id == QLatin1String("korvane-review-missing") && layer.customColorHex
        && layer.customColorHex->toLower() == QLatin1String("#a37be9")) {
        return sketchReviewColor();
    }
    // Seven characters are one leading sign plus six hex digits: "#1BC5BD" loses its first
    // character and parses as 0x1BC5BD. Text of another length, or digits that don't parse, falls
    // through to the palette colour.
    if (layer.customColorHex && layer.customColorHex->size() == 7) {
        bool ok = false;
        const uint rgb = layer.customColorHex->mid(1).toUInt(&ok, 16);
        if (ok) {
            return QColor::fromRgb(QRgb(0xFF000000u | rgb));
        }
    }
    return sketchLineColorValue(layer.color);
}

} // namespace korvane
