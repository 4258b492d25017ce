#pragma once

#include "markers/overlays/tarnel_overlay_vector_pictures.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QList>
#include <QRectF>
#include <QSet>

#include <memory>

namespace korvane {

class TarnelIconCatalogController;

// The door, measure and stairs markers of a floor plan recorded as one picture in plan
// coordinates, for exports: drawn in one step over the photo, then disposed by its owner.
class ViewerTarnelDoorOverlayPicture : public TarnelRecordedOverlayPicture
{
public:
    using TarnelRecordedOverlayPicture::TarnelRecordedOverlayPicture;
};

// Records the markers over `plan` as the screen shows them, with each door's caption drawn
// right after its glyph. Artwork comes from the installed catalog (none without `catalog`):
// the door's variant, "marker.measure" or "marker.stairs"; else the door's own glyph, the ruler
// or the stairs artwork; every SVG passes the icon whitelist and is decoded once. A withdrawn
// icon draws no glyph or icon; a door keeps its square and caption. The decoded pictures are
// freed before this returns or throws. Throws the caption layout's ArgumentFailure "Meje
// prikaza vrat niso veljavne." for an unusable plan rectangle.
std::unique_ptr<ViewerTarnelDoorOverlayPicture> prepareViewerTarnelDoorOverlayPicture(
    const TarnelIconCatalogController *catalog, const QRectF &plan,
    const QList<ViewerTarnelDoor> &markers, const QSet<QString> &measuredIds,
    const TarnelSvgDecoder &decoder = {});

} // namespace korvane
