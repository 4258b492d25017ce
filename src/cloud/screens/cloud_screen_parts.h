#pragma once

#include "look/viewer_style.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QWidget;

namespace korvane {

class ViewerModalDialog;

// Material Icons glyphs of the cloud screens.
namespace cloudGlyphs {
inline constexpr char16_t cloud = 0xe2bd;
inline constexpr char16_t cloudDone = 0xe2bf;
inline constexpr char16_t cloudOff = 0xe2c1;
inline constexpr char16_t cloudUpload = 0xe2c3;
inline constexpr char16_t download = 0xe2c4; // "file_download"
inline constexpr char16_t login = 0xea77;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t personAdd = 0xe7fe;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t folderOpen = 0xe2c8;
inline constexpr char16_t openInNew = 0xe89e;
inline constexpr char16_t error = 0xe000;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t syncProblem = 0xe629;
inline constexpr char16_t sync = 0xe627;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t trash = 0xe872;
inline constexpr char16_t archive = 0xe149;
inline constexpr char16_t sweep = 0xe16c;
inline constexpr char16_t inbox = 0xe156;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t photoLibrary = 0xe413;
} // namespace cloudGlyphs

// A glyph drawn into an icon of `pixelSize` in `color`.
QIcon cloudGlyphIcon(char16_t glyph, const QColor &color, int pixelSize = 18);
// A glyph as a label of its own size, in the palette's highlight unless `color` is valid.
QLabel *cloudGlyphLabel(char16_t glyph, int pixelSize, const QColor &color = QColor());
// A push button of one of the theme's kinds, with its key and an optional leading glyph.
QPushButton *cloudButton(const QString &text, const QString &key, ViewerButtonKind kind,
    char16_t glyph = 0, QWidget *place = nullptr);
// An icon button with a tooltip.
QToolButton *cloudIconButton(char16_t glyph, const QString &tooltip, const QString &key);
QLabel *cloudText(const QString &text, bool centred = false);
QLabel *cloudHeading(const QString &text, bool centred = false);
QLabel *cloudMutedText(const QString &text, QWidget *place);
// A thin horizontal line between sections or rows.
QFrame *cloudDivider();
// Fits the dialog's frame to its body again once the body's new content is laid out (the
// frame takes its height from the body only when the window changes size).
void refitCloudFrame(ViewerModalDialog *frame);
// Removes and deletes every item of the layout (later, since a button in it may be in its click).
void clearCloudLayout(QLayout *layout);

} // namespace korvane
