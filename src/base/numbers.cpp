#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace korvane {

namespace {

// A double's exact decimal expansion has at most 1074 fraction digits and 309 integer
// digits. A value of binary exponent e (value = f * 2^e, 0.5 <= f < 1) has at most 53 - e
// binary fraction digits and as many decimal ones, so printing that many digits is exact.
constexpr int kMaxExactFractionDigits = 1074;
constexpr int kMantissaBits = 53;
constexpr int kMaxDecimals = 100;

int exactFractionDigits(double magnitude)
{
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    return std::clamp(kMantissaBits - exponent, 0, kMaxExactFractionDigits);
}

} // namespace

QString formatFixed(double value, int decimals)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    const bool negative = value < 0;
    char buffer[1500];
    const double magnitude = std::fabs(value);
    const int digits = std::max(exactFractionDigits(magnitude), decimals + 1);
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, magnitude);
    std::string exact(buffer);
    const size_t point = exact.find('.');
    std::string kept = exact.substr(0, point) + exact.substr(point + 1, static_cast<size_t>(decimals));
    const char next = exact[point + 1 + static_cast<size_t>(decimals)];
    if (next >= '5') {
        // The exact value is at or past the midpoint: round the magnitude up.
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
            kept[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++kept[static_cast<size_t>(i)];
        } else {
            kept.insert(kept.begin(), '1');
        }
    }
    const size_t integerDigits = kept.size() - static_cast<size_t>(decimals);
    std::string out = negative ? "-" : "";
    out += kept.substr(0, integerDigits);
    if (decimals > 0) {
        out += '.';
        out += kept.substr(integerDigits);
    }
    return QString::fromLatin1(out);
}

} // namespace korvane
