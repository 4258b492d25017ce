#pragma once

#include "markers/overlays/tarnel_overlay_vector_pictures.h"
#include "model/tarnel_room_anchor.h"
#include "model/tarnel_text_notes.h"

#include <QList>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace korvane {

class TarnelIconCatalogController;

// The room badges and text notes of a floor plan recorded as one picture in plan coordinates.
class TarnelRoomOverlayPicture : public TarnelRecordedOverlayPicture
{
public:
    using TarnelRecordedOverlayPicture::TarnelRecordedOverlayPicture;
};

// The SVG of a room's icon when the catalog has no artwork for it (`unknownToCatalog`: the
// catalog is installed but does not know the icon); none when there is none. A loader that
// throws counts as none.
using TarnelRoomIconLoader =
    std::function<std::optional<QString>(const TarnelRoomAnchor &anchor, bool unknownToCatalog)>;

// At most this many room anchors go into one picture.
inline constexpr qsizetype kMaxTarnelRoomOverlayAnchors = 500;

// Records every room badge (with the catalog's icon, else the loader's; none when the catalog
// withdrew it) and then the notes shown in this viewer over them. Throws FormatException
// "Invalid room overlay export." for an unusable plan rectangle, more than 500 anchors or an
// anchor whose size is not finite on the plan. Decoded icons are freed before this returns or
// throws.
std::unique_ptr<TarnelRoomOverlayPicture> prepareTarnelRoomOverlayPicture(
    const QList<TarnelRoomAnchor> &anchors, const TarnelIconCatalogController *catalog,
    const QRectF &plan, const TarnelRoomIconLoader &loadIcon,
    const std::optional<TarnelTextNotes> &notes, const TarnelSvgDecoder &decoder = {});

// Paints the notes shown in this viewer over `plan`: nothing without notes or for a plan that
// is not finite or is empty.
void paintTarnelTextNotes(
    QPainter &painter, const std::optional<TarnelTextNotes> &notes, const QRectF &plan);

} // namespace korvane
