#pragma once

#include <QString>

class QFont;

namespace korvane {

// The one rule for a line of text in a box. A box sized for a text takes `lineWidth`, the text's
// exact advance rounded up; the text is cut with "…" only when that width exceeds the box
// (`fittedLine`). Sizing from a rounded-down width and cutting against the exact one would cut
// a text in a box made for it.
int lineWidth(const QFont &font, const QString &text);

// The text as one line in `width` pixels: whole when `lineWidth` fits, else cut at the right.
QString fittedLine(const QFont &font, const QString &text, int width);

} // namespace korvane
