#include "canvas/sketch_marker_icons.h"

#include "model/measurement_document.h"

namespace korvane {

std::optional<MaterialIcon> sketchMarkerIcon(SketchMarkerSymbol symbol)
{
    // Code points of the Material Icons font (the catalog names each "material." and the code
    // point in hexadecimal). The font carries one style, so the rounded light bulb and warning
    // use its regular glyphs.
    const auto icon = [](char32_t codePoint) { return MaterialIcon{ codePoint }; };
    switch (symbol) {
    case SketchMarkerSymbol::pin:
        return std::nullopt;
    case SketchMarkerSymbol::note:
        return icon(0xf1fc); // sticky_note_2
    case SketchMarkerSymbol::electricalOutlet:
        return icon(0xf102); // electrical_services
    case SketchMarkerSymbol::lightSwitch:
        return icon(0xe9f6); // toggle_on
    case SketchMarkerSymbol::ceilingLight:
        return icon(0xe90f); // lightbulb_outline
    case SketchMarkerSymbol::waterConnection:
        return icon(0xe798); // water_drop
    case SketchMarkerSymbol::valve:
        return icon(0xe8c0); // settings_input_component
    case SketchMarkerSymbol::electricalPanel:
        return icon(0xec1b); // electric_meter
    case SketchMarkerSymbol::dataOutlet:
        return icon(0xe8be); // settings_ethernet
    case SketchMarkerSymbol::thermostat:
        return icon(0xf076); // thermostat
    case SketchMarkerSymbol::radiator:
        return icon(0xe176); // waves
    case SketchMarkerSymbol::floorDrain:
        return icon(0xf203); // water_damage
    case SketchMarkerSymbol::ventilation:
        return icon(0xefd8); // air
    case SketchMarkerSymbol::smokeDetector:
        return icon(0xe51e); // sensors
    case SketchMarkerSymbol::diameter:
        return icon(0xe3cf); // exposure_zero
    case SketchMarkerSymbol::damage:
        return icon(0xf083); // warning_amber
    case SketchMarkerSymbol::door:
        return icon(0xeffd); // door_front
    case SketchMarkerSymbol::window:
        return icon(0xf088); // window
    case SketchMarkerSymbol::photoLink:
        return icon(0xe43e); // add_photo_alternate
    }
    return std::nullopt;
}

QList<MaterialIcon> viewerDocumentMarkerIcons(const MeasurementDocument &document)
{
    QList<MaterialIcon> icons;
    for (const SketchMarker &marker : document.markers) {
        if (const auto icon = sketchMarkerIcon(marker.symbol)) {
            icons << *icon;
        }
    }
    return icons;
}

} // namespace korvane
