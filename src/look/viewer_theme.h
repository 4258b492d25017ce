#pragma once

#include "look/theme_data.h"

namespace korvane {

// The four colours the app's component themes share besides the scheme.
struct ViewerThemeColors
{
    QColor paper; // cards, dialogs, sheets, menus
    QColor field; // text-field fill, icon-button background, chips, disabled filled buttons
    QColor thumb; // switch thumb when off, icon-button hover
    QColor muted; // disabled text of buttons

    static ViewerThemeColors forBrightness(Brightness brightness);
    bool operator==(const ViewerThemeColors &) const = default;
};

// The app's colour scheme for a brightness (roles not in its table take the scheme defaults).
ColorScheme viewerColorScheme(Brightness brightness);
// The app's text theme in the colours of `scheme`.
TextTheme viewerTextTheme(const ColorScheme &scheme);
// The app theme: the Lumeral base theme of the brightness with the app's scheme, text theme
// and component defaults. Pure: a new value on every call.
ThemeData buildViewerTarnelTheme(Brightness brightness);

// The font family of the app's texts and its fallbacks.
QString viewerFontFamily();
QStringList viewerFontFallbacks();

} // namespace korvane
