#pragma once

#include "look/glyph_icon.h"

#include <QString>

class QLabel;
class QProgressBar;

namespace korvane {

// A label that wraps its text.
QLabel *reviewWrappedLabel(const QString &text);
// The thin indeterminate bar shown while something loads.
QProgressBar *reviewProgressBar();

} // namespace korvane
