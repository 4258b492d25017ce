/*
 * Gives names to the icon characters used by the export interface. The values all lie in Unicode's
 * private use area below U+FFFF, so each fits one UTF-16 unit and needs no surrogate pair.
 */
#pragma once

namespace korvane::exportGlyphs {

// Material Icons code points of the export menu and dialogs.
inline constexpr char16_t iosShare = 0xe6b8;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t crop = 0xe3be;
inline constexpr char16_t print = 0xe8ad;
inline constexpr char16_t pictureAsPdf = 0xe415;
inline constexpr char16_t collections = 0xe3b6;
inline constexpr char16_t libraryAddCheck = 0xe9b7;
inline constexpr char16_t photo = 0xe410;
inline constexpr char16_t summarize = 0xf071;
inline constexpr char16_t folderCopy = 0xebbd;
inline constexpr char16_t folderOpen = 0xe2c8;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t shield = 0xe9e0;
inline constexpr char16_t taskAlt = 0xe2e6;

} // namespace korvane::exportGlyphs
