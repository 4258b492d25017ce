#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Integer arithmetic rounds values with at most this many decimals: 5^4 × 2^53 < 2^64.
constexpr int kMaxIntegerDecimals = 4;
constexpr std::uint64_t kPowersOfFive[] = { 1, 5, 25, 125, 625 };

int exactFractionDigits(double magnitude)
{
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    return std::clamp(kMantissaBits - exponent, 0, kMaxExactFractionDigits);
}

// The magnitude times 10^decimals rounded half up, in integers: with magnitude = m × 2^-k
// (m < 2^53 a whole number), that is m × 5^decimals × 2^(decimals - k), rounded up when the
// bits shifted out make half or more. False when the result might not fit 64 bits.
bool scaledAndRounded(double magnitude, int decimals, std::uint64_t &rounded)
{
    if (decimals > kMaxIntegerDecimals) {
        return false;
    }
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, kMantissaBits));
    const int shift = kMantissaBits - exponent - decimals;
    if (shift < 1) {
        return false;
    }
    const std::uint64_t scaled = mantissa * kPowersOfFive[decimals];
    if (shift >= 64) {
        rounded = 0; // scaled < 2^63, less than half of 2^shift
        return true;
    }
    rounded = scaled >> shift;
    const std::uint64_t shiftedOut = scaled & ((std::uint64_t(1) << shift) - 1);
    if (shiftedOut >= std::uint64_t(1) << (shift - 1)) {
        ++rounded;
    }
    return true;
}

// `scaled` with a point before its last `decimals` digits and at least one digit before it.
QString withDecimalPoint(std::uint64_t scaled, int decimals, bool negative)
{
    char digits[24];
    int count = 0;
    while (scaled > 0 || count <= decimals) {
        digits[count++] = char('0' + scaled % 10);
        scaled /= 10;
    }
    char text[32];
    int length = 0;
    if (negative) {
        text[length++] = '-';
    }
    for (int i = count - 1; i >= 0; --i) {
        text[length++] = digits[i];
        if (i == decimals && decimals > 0) {
            text[length++] = '.';
        }
    }
    return QString::fromLatin1(text, length);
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
    const double magnitude = std::fabs(value);
    std::uint64_t rounded = 0;
    if (scaledAndRounded(magnitude, decimals, rounded)) {
        return withDecimalPoint(rounded, decimals, negative);
    }
    // Otherwise print enough digits for the exact expansion and round those.
    char buffer[1500];
    const int digits = std::max(exactFractionDigits(magnitude), decimals + 1);
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, magnitude);
    std::string exact(buffer);
    const size_t point = exact.find('.');
    std::string kept =
        exact.substr(0, point) + exact.substr(point + 1, static_cast<size_t>(decimals));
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
