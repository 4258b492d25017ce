#pragma once

namespace korvane {

// Material Icons glyphs of the review screens: the photo's review panel and the inbox.
namespace reviewGlyphs {
inline constexpr char16_t addComment = 0xe266; // "add_comment"
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t comment = 0xe0b9;
inline constexpr char16_t group = 0xe7ef;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t notes = 0xe26c;
inline constexpr char16_t notifications = 0xe7f4;
inline constexpr char16_t notificationsActive = 0xe7f7; // "notifications_active"
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t ruler = 0xe41c; // "straighten"
} // namespace reviewGlyphs

} // namespace korvane
