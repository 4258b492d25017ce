#pragma once

#include <QDateTime>

#include <cstdint>

namespace korvane {

// The season's rules: pure functions of a time, shared by the host and every painter.

// True from 6 to 31 December in local time.
bool isViewerWinterSeason(const QDateTime &moment);
// The wind at `seconds` into a cycle, about -1 to 1 (negative blows to the left): a gust of
// 8 s in every 36 s, two to one side, then two to the other, over a light breeze.
double tarnelChristmasWind(double seconds);
// 0 by day to 1 at night, by the local hour and minute: dawn 6 to 8, dusk 16 to 19.
double tarnelChristmasNightAmount(const QDateTime &moment);
// The picture of the day, 0 to 6: days since 6 December, capped at 25, modulo 7.
int tarnelChristmasSurpriseIndex(const QDateTime &moment);

// A fixed pseudo-random spread of a 32-bit number, so every bulb keeps its own character.
std::uint32_t seasonalHash32(std::uint32_t x);
// The cubic ease-in-out curve (0.42, 0, 0.58, 1).
double seasonalEaseInOut(double x);
// t² × (3 − 2t) of t clamped to 0..1.
double seasonalSmoothStep(double t);

} // namespace korvane
