#pragma once

namespace korvane {

// The team screens' own glyphs (Material Icons): the team dialog's, the shared projects'
// panel's and the quick sharing's. The ones other screens name too come from materialIcons
// (look), cloudGlyphs (cloud screens) and homeGlyphs (home).
namespace teamGlyphs {
inline constexpr char16_t manageAccounts = 0xf02e;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t mail = 0xe158;
inline constexpr char16_t groups = 0xf233;
inline constexpr char16_t switchAccount = 0xe9ed;
inline constexpr char16_t table = 0xe265;
inline constexpr char16_t personRemove = 0xef66;
inline constexpr char16_t calendar = 0xe935;
inline constexpr char16_t download = 0xf090;
inline constexpr char16_t bell = 0xe7f4;
inline constexpr char16_t folderShared = 0xe2c9;
inline constexpr char16_t personSearch = 0xf106;
inline constexpr char16_t share = 0xe80d;
} // namespace teamGlyphs

} // namespace korvane
