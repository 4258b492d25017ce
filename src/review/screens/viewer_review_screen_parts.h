#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QProgressBar;

namespace korvane {

// A label that wraps its text.
QLabel *reviewWrappedLabel(const QString &text);
// The thin indeterminate bar shown while something loads.
QProgressBar *reviewProgressBar();
// A Material Icons glyph as a button icon.
QIcon reviewGlyphIcon(char16_t glyph, const QColor &color, int size = 18);

} // namespace korvane
