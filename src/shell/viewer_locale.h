#pragma once

class QCoreApplication;

namespace korvane {

// Makes Slovenian (Slovenia) the locale of the whole app and installs Qt's own Slovenian texts
// for its standard controls and dialogs. Safe to call again. Gives false when Qt's Slovenian
// catalog is not installed; the app's own texts are Slovenian either way.
bool installViewerLocale(QCoreApplication &app);

} // namespace korvane
