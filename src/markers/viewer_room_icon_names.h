#pragma once

#include <QString>

namespace korvane {

// A Slovenian room name reduced to its kind: lower-cased, č/š/ž folded, a leading floor
// ("Pritličje: ", "I. nadstropje · "), a leading number and a trailing floor removed, white
// space collapsed.
QString normalizedViewerRoomName(const QString &name);

// The room icon id of a room name ("kitchen" for "Pritličje: Kuhinja 2"), "generic" when the
// name is of no known kind.
QString viewerRoomIconId(const QString &name);

// Whether a room key given with a room names a room icon: "^[a-z0-9_]{1,60}$".
bool isViewerRoomIconKey(const QString &key);

// The room SVG texts the sibling program supplies are drawn only when they are small, square
// 24-unit artwork of plain shapes: no comments, declarations, scripts, styles, links, images
// or filters, at most 256 elements, well-formed.
bool isSafeViewerRoomSvg(const QString &text);

} // namespace korvane
