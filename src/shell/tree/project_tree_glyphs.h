/*
 * Gives names to the icon characters that painting code passes to paintMaterialIcon. The values
 * lie in the Unicode private use area, U+E000 to U+F8FF, so they show the intended picture only in
 * the icon font.
 */
#pragma once

// Material Icons code points the project tree, the header and the layer rail draw.
namespace korvane::treeGlyphs {
// Being inline, the constants can be included by many sources and still be one definition each.
inline constexpr char16_t home = 0xe88a;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t expandMore = 0xe5cf;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t photo = 0xe410;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t map = 0xe55b;
inline constexpr char16_t gridView = 0xe9b0;
inline constexpr char16_t room = 0xeb4f;
inline constexpr char16_t inventory = 0xe1a1;
inline constexpr char16_t domain = 0xe7ee;
inline constexpr char16_t layersClear = 0xe53c;
inline constexpr char16_t layers = 0xe53b;
inline constexpr char16_t addLocation = 0xef3a;
inline constexpr char16_t createFolder = 0xe2cc;
inline constexpr char16_t addPhoto = 0xe43e;
inline constexpr char16_t infoOutline = 0xe88f;
inline constexpr char16_t moveFile = 0xe675;
// Values may go beyond 0xEFFF, as here, but not above 0xFFFF, the most a single char16_t can hold.
inline constexpr char16_t download = 0xf090;
inline constexpr char16_t archive = 0xe149;
inline constexpr char16_t unarchive = 0xe169;
inline constexpr char16_t rename = 0xe9a2;
inline constexpr char16_t share = 0xe6b8;
inline constexpr char16_t folderDelete = 0xeb34;
inline constexpr char16_t brokenImage = 0xe3ad;
inline constexpr char16_t dragHandle = 0xe945;
inline constexpr char16_t comment = 0xe0b9;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t ruler = 0xe41c;
inline constexpr char16_t photoLibrary = 0xe413;
} // namespace korvane::treeGlyphs
