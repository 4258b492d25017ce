/*
 * Names the icon code points so that drawing code can pass a readable constant to the icon
 * painters. They lie in Unicode's private use area (U+E000 to U+F8FF), so each fits a single
 * char16_t but means nothing in an ordinary text font.
 */
#pragma once

namespace korvane::editorGlyphs {

// Material Icons code points the editing surfaces draw.
inline constexpr char16_t addPhoto = 0xe43e;
inline constexpr char16_t pan = 0xe925;
inline constexpr char16_t nearMe = 0xe569;
inline constexpr char16_t ruler = 0xe41c;
inline constexpr char16_t polyline = 0xebbb;
inline constexpr char16_t textFields = 0xe262;
inline constexpr char16_t addLocation = 0xef3a;
inline constexpr char16_t transform = 0xe428;
inline constexpr char16_t done = 0xe876;
inline constexpr char16_t close = 0xe5cd;
// Drawn, like redo, on the history buttons of the editor panel.
inline constexpr char16_t undo = 0xe166;
inline constexpr char16_t redo = 0xe15a;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t saveAs = 0xeb60;
inline constexpr char16_t cloudUpload = 0xe2c3;
inline constexpr char16_t edit = 0xe3c9;
// The large icon above the panel's invitation to start editing.
inline constexpr char16_t editNote = 0xe745;
inline constexpr char16_t circle = 0xef4a;
// Painted by the save-state badge while nothing is unsaved.
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t photo = 0xe410;
inline constexpr char16_t camera = 0xe412;
inline constexpr char16_t locationOn = 0xe55f;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t comment = 0xe0b9;
inline constexpr char16_t dataObject = 0xead3;
inline constexpr char16_t shield = 0xe9e0;
inline constexpr char16_t stickyNote = 0xf1fc;
inline constexpr char16_t openInNew = 0xe89e;
inline constexpr char16_t expandMore = 0xe5cf;

} // namespace korvane::editorGlyphs
