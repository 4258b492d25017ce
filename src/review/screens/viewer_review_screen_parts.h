#pragma once

#include "look/glyph_icon.h"

#include <QString>

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace korvane {

// A label that wraps its text.
QLabel *reviewWrappedLabel(const QString &text);
// The thin indeterminate bar shown while something loads.
QProgressBar *reviewProgressBar();
// Enter and Return press `button` as Space does, so every control of the review screens works
// from the keyboard.
void reviewClickOnEnter(QAbstractButton *button);

} // namespace korvane
