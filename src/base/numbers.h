#pragma once

#include <QString>

namespace korvane {

// Fixed-point text with `decimals` fraction digits, rounding the exact binary value with
// ties away from zero (2.5 -> "3", 1234.5 -> "1235"; printf would round ties to even).
// A value below zero keeps its minus sign even when it rounds to zero ("-0").
// Infinities and NaN give "Infinity", "-Infinity" and "NaN".
QString formatFixed(double value, int decimals);

} // namespace korvane
