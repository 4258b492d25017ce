/*
 * Defines the shared colours as compile-time constants. Their top byte, which QRgb uses for alpha,
 * is zero, so they carry no opacity of their own: painting code supplies it, as the launch snow
 * does by passing an opacity to seasonalColor along with winterSlate or winterSnowWhite.
 */
#pragma once

#include <QRgb>

namespace korvane {

// The colours of the winter decorations (#RRGGBB).
constexpr QRgb winterAmber = 0xB57625;
constexpr QRgb winterBeige = 0xE1D7CB;
constexpr QRgb winterBrick = 0xB86D58;
constexpr QRgb winterCream = 0xF5E2C2;
constexpr QRgb winterEyeBlack = 0x302F34;
constexpr QRgb winterFirGreen = 0x53601E;
constexpr QRgb winterGold = 0xD99A42;
constexpr QRgb winterIndigo = 0x5D5FEF;
constexpr QRgb winterLeadNose = 0xE85832;
constexpr QRgb winterMauve = 0x756B7B;
constexpr QRgb winterNeedleHighlight = 0xE7EBD8;
constexpr QRgb winterNightIndigo = 0x3C3EB8;
constexpr QRgb winterOlive = 0x6F7A32;
constexpr QRgb winterPaleSky = 0xE4EBEF;
constexpr QRgb winterRed = 0xB93D23;
constexpr QRgb winterRose = 0xF2E2DC;
constexpr QRgb winterSlate = 0x667F92;
constexpr QRgb winterSnowWhite = 0xFFFDF8;
constexpr QRgb winterStoneLight = 0xEAE5DF;
constexpr QRgb winterWingGrey = 0x66656A;
constexpr QRgb winterWireGrey = 0x7F7772;

} // namespace korvane
