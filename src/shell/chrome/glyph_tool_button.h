#pragma once

#include <QSize>
#include <QString>

class QToolButton;

namespace korvane {

// A flat icon button of the workspace chrome: a Material Icons glyph at `glyphSize` in a box
// of `box`, keyed `key`, with `tooltip` as its tooltip and accessible name.
QToolButton *makeGlyphToolButton(
    char16_t glyph, const QString &tooltip, const QString &key, QSize box, qreal glyphSize);

} // namespace korvane
