#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace korvane {

// A word-wrapped label of the editing surfaces in its size, weight and colour.
QLabel *editorTextLabel(
    const QString &text, int pixelSize, QFont::Weight weight, const QColor &color);

} // namespace korvane
