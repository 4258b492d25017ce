#pragma once

class QString;

namespace korvane {

// The whitelist every icon artwork passes before it is drawn: the catalog's artworks, the
// door glyphs that door plans carry and the artwork of room overlays. Returns normally
// when the SVG text passes; otherwise throws FormatException with one of the messages
// "Invalid icon SVG.", "Invalid icon SVG root.", "Unsupported icon SVG element.",
// "Unsupported icon SVG attribute.", "Unsupported icon SVG namespace.",
// "External icon SVG resource." or "Unsupported icon SVG text.". Keeps no state.
void validateTarnelIconSvg(const QString &svg);

} // namespace korvane
