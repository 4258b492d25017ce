#pragma once

#include "look/color_scheme.h"

class QApplication;
class QWidget;

namespace korvane {

struct ThemeData;

// The theme in force at a place of the screen tree. The application's theme comes from
// `applyViewerTheme`; a subtree can be switched to the other brightness with
// `setThemeBrightness` (the gallery and previews use this).
const ThemeData &viewerTheme(Brightness brightness);
const ThemeData &themeOf(const QWidget *place);
void setThemeBrightness(QWidget *subtreeRoot, Brightness brightness);

// Registers the fonts the app ships and the font substitutions, and applies the theme of
// `brightness` to the application: palette, fonts per widget class and the style.
void applyViewerTheme(QApplication &app, Brightness brightness = Brightness::light);
// Registers the shipped fonts ("SourceSansPro", "MaterialIcons") once; safe to call again.
void loadViewerFonts();

} // namespace korvane
