#pragma once

#include "base/instant.h"

#include <QString>
#include <QtGlobal>

namespace korvane {

// How the workspace writes dates, numbers and sizes for people.

// Local time as "05.03.2026 14:07:09".
QString formatDateTime(const Instant &instant);
// Local time as "2026-03-05 14:07", as the measurement details show it.
QString formatShortTimestamp(const Instant &instant);

// Two decimals without trailing zeros, with a decimal comma: 2.8 -> "2,8", 10 -> "10",
// 0.004 -> "0".
QString formatNumber(double value);
// A whole number as it is, anything else with two decimals and a decimal comma:
// 1250 -> "1250", 1250.5 -> "1250,50".
QString formatPlainNumber(double value);
// Below a second as a fraction "1/125 s", else "2,5 s".
QString formatExposure(double seconds);
// "1023 B", "1,0 KB", "1,0 MB".
QString formatFileSize(qint64 bytes);
// The EXIF orientation value in words.
QString formatOrientation(qint64 value);

} // namespace korvane
