/*
 * Maps a theme onto the roles of a QPalette, so that widgets painting from their palette show the
 * theme's colours. Scheme colours and component colours are set first for all states, then the
 * disabled text roles are overridden.
 */
#include "look/viewer_palette.h"

#include "look/theme_data.h"
#include "look/viewer_theme.h"

namespace korvane {

QPalette viewerPalette(const ThemeData &theme)
{
    const ColorScheme &s = theme.colorScheme;
    const ViewerThemeColors colors = ViewerThemeColors::forBrightness(theme.brightness);
    QPalette p;
    p.setColor(QPalette::Window, s.surface);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, theme.inputDecoration.fillColor);
    p.setColor(QPalette::AlternateBase, colors.paper);
    p.setColor(QPalette::Text, s.onSurface);
    // The theme must come with hintStyle set, and with tooltip.textStyle further down; both are
    // dereferenced here.
    p.setColor(QPalette::PlaceholderText, theme.inputDecoration.hintStyle->color);
    p.setColor(QPalette::Button, colors.field);
    p.setColor(QPalette::ButtonText, s.onSurfaceVariant);
    p.setColor(QPalette::BrightText, s.onPrimary);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, s.onPrimary);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::LinkVisited, s.onPrimaryContainer);
    p.setColor(QPalette::ToolTipBase, theme.tooltip.background);
    p.setColor(QPalette::ToolTipText, theme.tooltip.textStyle->color);
    p.setColor(QPalette::Light, colors.thumb);
    p.setColor(QPalette::Midlight, colors.paper);
    p.setColor(QPalette::Mid, s.outline);
    p.setColor(QPalette::Dark, s.onSurfaceVariant);
    p.setColor(QPalette::Shadow, s.shadow);
    // setColor without a group writes the active, inactive and disabled groups alike, so these
    // overrides have to come after the calls above, which would otherwise replace the muted
    // colour.
    for (QPalette::ColorRole role :
        { QPalette::WindowText, QPalette::Text, QPalette::ButtonText }) {
        p.setColor(QPalette::Disabled, role, colors.muted);
    }
    return p;
}

} // namespace korvane
