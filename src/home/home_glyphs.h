#pragma once

namespace korvane {

// Material Icons glyphs of the home screen (the cloud screens' own are in cloudGlyphs).
namespace homeGlyphs {
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t addPhoto = 0xe43e; // "add_photo_alternate"
inline constexpr char16_t accountCircle = 0xe853;
inline constexpr char16_t brokenLink = 0xe16f; // "link_off"
inline constexpr char16_t computer = 0xe30a;
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t markEmailUnread = 0xf18a;
inline constexpr char16_t people = 0xe7fb;
inline constexpr char16_t photo = 0xe410;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t star = 0xe838;
inline constexpr char16_t starBorder = 0xe83a;
inline constexpr char16_t unarchive = 0xe169;
} // namespace homeGlyphs

} // namespace korvane
