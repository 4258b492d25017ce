#pragma once

namespace korvane {

// The glyphs (Material Icons) of the shared projects' panel and the quick sharing.
namespace sharedGlyphs {
inline constexpr char16_t groups = 0xf233;
inline constexpr char16_t manageAccounts = 0xf02e;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t bell = 0xe7f4;
inline constexpr char16_t mail = 0xe158;
inline constexpr char16_t people = 0xe7fb;
inline constexpr char16_t folderShared = 0xe2c9;
inline constexpr char16_t photoLibrary = 0xe413;
inline constexpr char16_t personSearch = 0xf106;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t share = 0xe80d;
inline constexpr char16_t close = 0xe5cd;
} // namespace sharedGlyphs

} // namespace korvane
