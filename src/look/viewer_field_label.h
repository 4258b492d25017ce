#pragma once

#include <QString>

class QLabel;

namespace korvane {

// The caption above a form's field: the theme's text in demi-bold.
QLabel *viewerFieldLabel(const QString &text);

} // namespace korvane
