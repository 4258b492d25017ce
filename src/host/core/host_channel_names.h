#pragma once

namespace korvane::hostChannels {

// The four method channels between the app and its host window.
inline constexpr char window[] = "com.ostrel.korvane_viewer/window";
inline constexpr char drop[] = "com.ostrel.korvane_viewer/drop";
inline constexpr char tarnelBridge[] = "com.ostrel.korvane_viewer/tarnel_bridge";
inline constexpr char print[] = "com.ostrel.korvane_viewer/print";

} // namespace korvane::hostChannels
