/*
 * Gives the dialogs' icons names, so that callers need not repeat hexadecimal code points. Each
 * value fits a single char16_t, as all of them lie in Unicode's private use area below 0x10000,
 * and inline constexpr lets several source files include the header without clashing definitions.
 */
#pragma once

namespace korvane::dialogGlyphs {

// Material Icons code points of the settings, update and About dialogs.
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t badge = 0xea67;
inline constexpr char16_t notifications = 0xe7f4;
inline constexpr char16_t cloud = 0xe2bd;
inline constexpr char16_t accountTree = 0xe97a;
inline constexpr char16_t straighten = 0xe41c;
inline constexpr char16_t share = 0xe80d;
inline constexpr char16_t expandMore = 0xe5cf;
inline constexpr char16_t acUnit = 0xeb3b;
inline constexpr char16_t shield = 0xe9e0;
inline constexpr char16_t download = 0xe2c4;
inline constexpr char16_t schedule = 0xe8b5;
inline constexpr char16_t sync = 0xe627;
inline constexpr char16_t verified = 0xe8e8;
inline constexpr char16_t systemUpdate = 0xe8d7;
inline constexpr char16_t cloudOff = 0xe2c1;
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t refresh = 0xe5d5;

} // namespace korvane::dialogGlyphs
