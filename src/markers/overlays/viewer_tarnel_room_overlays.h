#pragma once

#include "canvas/floor_plan_overlay_layer.h"
#include "model/tarnel_room_anchor.h"
#include "model/tarnel_text_notes.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace korvane {

class TarnelIconCatalogController;
struct TarnelIconResolution;

// The text notes shown in this viewer as screen elements over `plan`
// ("viewer-tarnel-text-note-<id>"), each announced with its text. A tap on one opens the note
// dialog. None without notes or for an unusable plan rectangle.
QList<PlanOverlayElement> buildTarnelTextNoteOverlays(
    const QRectF &plan, const std::optional<TarnelTextNotes> &notes);

// The room badges of a floor plan over `plan`, above its text notes: one element per anchor
// ("viewer-tarnel-room-<id>"), announced as its label and room name ("P3 · Kuhinja"). None for
// an unusable plan rectangle.
QList<PlanOverlayElement> buildViewerTarnelRoomOverlays(const QList<TarnelRoomAnchor> &anchors,
    const QRectF &plan, const std::optional<TarnelTextNotes> &notes);

// How a room anchor's icon is looked up in the catalog: the room-name alias with the generic
// icon for generic keys, else the key's room id with the room-name alias.
struct TarnelRoomIconIds
{
    QString id;
    QStringList aliases;
};
TarnelRoomIconIds tarnelRoomIconIds(const TarnelRoomAnchor &anchor);
TarnelIconResolution resolveTarnelRoomIcon(
    const TarnelIconCatalogController *catalog, const TarnelRoomAnchor &anchor);

} // namespace korvane
