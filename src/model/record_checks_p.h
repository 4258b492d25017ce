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

inline bool isPositive(double value)
{
    return std::isfinite(value) && value > 0;
}

// Length of the text without white space at its ends, counted without copying it: checks
// run over every element of a document.
inline qsizetype trimmedLength(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimWhitespace(text.at(begin).unicode())) {
        ++begin;
    }
    while (end > begin && isTrimWhitespace(text.at(end - 1).unicode())) {
        --end;
    }
    return end - begin;
}

// Trimmed length within min..max code units.
inline bool trimmedLengthIn(const QString &text, qsizetype min, qsizetype max)
{
    const qsizetype length = trimmedLength(text);
    return length >= min && length <= max;
}

inline bool isBlankText(const QString &text)
{
    return trimmedLength(text) == 0;
}

inline bool isAbsentOrNotBlank(const std::optional<QString> &text)
{
    return !text || !isBlankText(*text);
}

[[noreturn]] inline void fail(const QString &message)
{
    throw FormatException(message);
}

[[noreturn]] inline void fail(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

} // namespace korvane::checks
