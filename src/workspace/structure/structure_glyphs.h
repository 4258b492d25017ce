/*
 * Names the icon code points once for the dialogs; each lies in the Unicode private use area and
 * fits one char16_t, so it shows its picture only in the icon font.
 */
#pragma once

// Material Icons glyphs of the structure dialogs.
namespace korvane::structureGlyphs {

inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t createFolder = 0xe2cc;
inline constexpr char16_t folderDelete = 0xeb34;
inline constexpr char16_t deleteForever = 0xe872;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t layers = 0xe53b;
inline constexpr char16_t arrowUp = 0xe5d8;
inline constexpr char16_t arrowDown = 0xe5db;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t cloudUpload = 0xe2c3;

} // namespace korvane::structureGlyphs
