#pragma once

#include "canvas/prepared_photo_links.h"

#include <QList>
#include <QPointF>

#include <optional>

namespace korvane {

struct CanvasViewGeometry;
struct KorvaneViewerCanvasInputs;
struct SketchMarker;

// The photo links of the photo view at a viewport point, worked out from the view's inputs
// and geometry with the hit tests. Both are none off the photo or outside the viewport.

// The document's topmost photo link under the point.
std::optional<SketchMarker> photoLinkUnder(const KorvaneViewerCanvasInputs &inputs,
    const CanvasViewGeometry &view, const QPointF &viewPos);

// The floor-plan marker under the point; edited markers without a photo only when asked.
std::optional<PreparedPhotoLink> preparedPhotoLinkUnder(const KorvaneViewerCanvasInputs &inputs,
    const CanvasViewGeometry &view, const QPointF &viewPos, bool includeUnlinked);

// The floor plan's markers prepared as links, optionally only those leading to `target`.
QList<PreparedPhotoLink> preparedPhotoLinksOf(const KorvaneViewerCanvasInputs &inputs,
    bool includeUnlinked, const std::optional<QString> &target = std::nullopt);

} // namespace korvane
