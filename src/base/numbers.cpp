#include "base/numbers.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace korvane {

namespace {

// A double's exact decimal expansion has at most 1074 fraction digits and 309 integer
// digits, so this precision prints it without any rounding.
constexpr int kExactFractionDigits = 1074;
constexpr int kMaxDecimals = 100;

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
    std::snprintf(buffer, sizeof buffer, "%.*f", kExactFractionDigits, std::fabs(value));
    std::string exact(buffer);
    const size_t point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<size_t>(decimals));
    const char next = exact[point + 1 + static_cast<size_t>(decimals)];
    if (next >= '5') {
        // The exact value is at or past the midpoint: round the magnitude up.
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
            digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[static_cast<size_t>(i)];
        } else {
            digits.insert(digits.begin(), '1');
        }
    }
    const size_t integerDigits = digits.size() - static_cast<size_t>(decimals);
    std::string out = negative ? "-" : "";
    out += digits.substr(0, integerDigits);
    if (decimals > 0) {
        out += '.';
        out += digits.substr(integerDigits);
    }
    return QString::fromLatin1(out);
}

} // namespace korvane
