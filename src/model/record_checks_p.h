#pragma once

// Small checks shared by the measurement document records. Not part of the model's API.

#include "base/failure.h"
#include "base/text.h"

#include <QString>

#include <cmath>
#include <optional>

namespace korvane::checks {

inline bool inRange(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

inline bool optionalInRange(const std::optional<double> &value, double min, double max)
{
    return !value || inRange(*value, min, max);
}

inline bool isPositive(double value) { return std::isfinite(value) && value > 0; }

// Trimmed length within min..max code units.
inline bool trimmedLengthIn(const QString &text, qsizetype min, qsizetype max)
{
    const qsizetype length = trimmedText(text).size();
    return length >= min && length <= max;
}

inline bool isNotBlank(const QString &text) { return !isBlank(text); }

inline bool isAbsentOrNotBlank(const std::optional<QString> &text)
{
    return !text || !isBlank(*text);
}

[[noreturn]] inline void fail(const QString &message) { throw FormatException(message); }

} // namespace korvane::checks
