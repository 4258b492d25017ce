/*
 * Holds the two finished themes and decides which one applies to a widget. applyViewerTheme sets
 * the application's brightness, style, palette and fonts; setThemeBrightness marks one widget with
 * a property, and themeOf finds the nearest mark by walking up the parents. The application
 * brightness is the fallback where no mark is found.
 */
#include "look/viewer_theme_scope.h"

#include "look/viewer_palette.h"
#include "look/viewer_style.h"
#include "look/viewer_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that has to be found in
// the global one.
inline void initLookResources()
{
    Q_INIT_RESOURCE(look_resources);
}

namespace korvane {

namespace {

const char *const s_brightnessProperty = "korvaneThemeBrightness";
Brightness s_applicationBrightness = Brightness::light;

// Family names the text styles ask for, mapped to what the shipped font files register.
void insertSubstitutions()
{
    QFont::insertSubstitutions(viewerFontFamily(),
        { QStringLiteral("Segoe UI"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"),
            QStringLiteral("sans-serif") });
    QFont::insertSubstitution(QStringLiteral("SourceSansPro"), QStringLiteral("Source Sans Pro"));
    QFont::insertSubstitution(QStringLiteral("MaterialIcons"), QStringLiteral("Material Icons"));
    QFont::insertSubstitutions(QStringLiteral("LumeralLattice"),
        { QStringLiteral("Noto Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans") });
}

} // namespace

// Both themes are built on the first call and live until the program ends, so callers may hold on
// to the reference.
const ThemeData &viewerTheme(Brightness brightness)
{
    static const ThemeData s_light = buildViewerTarnelTheme(Brightness::light);
    static const ThemeData s_dark = buildViewerTarnelTheme(Brightness::dark);
    return brightness == Brightness::dark ? s_dark : s_light;
}

// The widget itself is checked first, so an inner mark wins over an outer one. A null place goes
// straight to the application's theme.
const ThemeData &themeOf(const QWidget *place)
{
    for (const QWidget *w = place; w; w = w->parentWidget()) {
        const QVariant value = w->property(s_brightnessProperty);
        if (value.isValid()) {
            return viewerTheme(Brightness(value.toInt()));
        }
    }
    return viewerTheme(s_applicationBrightness);
}

void setThemeBrightness(QWidget *subtreeRoot, Brightness brightness)
{
    // Set before the palette, because a palette change sends events at once and a handler that
    // calls themeOf must already find the new brightness. Stored as int, as themeOf reads it back
    // that way.
    subtreeRoot->setProperty(s_brightnessProperty, int(brightness));
    subtreeRoot->setPalette(viewerPalette(viewerTheme(brightness)));
    subtreeRoot->update();
}

void loadViewerFonts()
{
    // A function-local static runs the lambda on the first call only, so later calls register
    // nothing twice.
    static const bool s_loaded = [] {
        initLookResources();
        for (const char *file :
            { "SourceSansPro-Regular.ttf", "SourceSansPro-Semibold.ttf", "SourceSansPro-Bold.ttf",
                "SourceSansPro-Black.ttf", "MaterialIcons-Regular.ttf" }) {
            QFontDatabase::addApplicationFont(
                QStringLiteral(":/assets/fonts/") + QLatin1String(file));
        }
        insertSubstitutions();
        return true;
    }();
    Q_UNUSED(s_loaded);
}

void applyViewerTheme(QApplication &app, Brightness brightness)
{
    loadViewerFonts();
    s_applicationBrightness = brightness;
    const ThemeData &theme = viewerTheme(brightness);
    // The application takes ownership of the style and deletes the one it replaces.
    app.setStyle(new ViewerStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    const QPalette palette = viewerPalette(theme);
    app.setPalette(palette);
    // The general font has to come first: setting it drops the fonts registered per class, such as
    // the two below.
    app.setFont(theme.textTheme.bodyMedium->font());
    app.setFont(theme.filledButton.textStyle->font(), "QPushButton");
    app.setFont(theme.tooltip.textStyle->font(), "QTipLabel");
    QToolTip::setPalette(palette);
    QToolTip::setFont(theme.tooltip.textStyle->font());
}

} // namespace korvane
