#pragma once

#include <QRgb>

namespace korvane {

// The `count` pixels of a picture from `source` (read backwards, to the left, where
// `backwards`: a picture put down mirrored) at `alpha` (0 to 255, 255 as they are) over those
// from `line`, all premultiplied: as the raster engine blends an image at an opacity, each
// channel times a byte over 255 rounded as its BYTE_MUL. Four pixels at a time where the
// processor has SSE2. The one home of this blend for the decorations' pictures.
void blendSeasonalRow(
    QRgb *line, const QRgb *source, int count, uint alpha, bool backwards = false);

} // namespace korvane
