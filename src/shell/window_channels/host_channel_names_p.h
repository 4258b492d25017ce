#pragma once

namespace korvane::windowChannelNames {

// The host window's channels the app's clients call on (the host's own list lies in
// src/host, above the shell).
inline constexpr char window[] = "com.ostrel.korvane_viewer/window";
inline constexpr char drop[] = "com.ostrel.korvane_viewer/drop";

} // namespace korvane::windowChannelNames
