/*
 * Turns JSON text into Json values and writes such values back as text in a chosen layout. Reading
 * scans the nesting depth first and only then runs the parser; both report bad input as
 * FormatException. Writing walks the value recursively and appends to one shared string, with its
 * own rules for string escapes and real numbers. The depth limit on reading therefore also bounds
 * the recursion when a parsed value is written unchanged; values built in code pass no such check.
 */
#include "base/json.h"

#include "base/failure.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvane {

namespace {

// Counts nesting outside strings; quick and iterative, so deep input fails cleanly.
void checkDepth(std::string_view text)
{
    // Brackets are only counted, not paired: a text like "[}" passes here and is refused by the
    // parser.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Exactly kMaxJsonDepth open levels still pass; the next one throws.
            if (++depth > kMaxJsonDepth) {
                throw FormatException(QStringLiteral("JSON nesting is too deep."));
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

void writeString(std::string &out, const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // The unsigned type matters: as a signed char, a UTF-8 byte such as 0xC3 would be negative,
    // pass the test for control characters and index outside the hex table. Bytes from 0x20 up,
    // other than the quote and the backslash, go out unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void newline(std::string &out, JsonStyle style, int depth)
{
    if (style != JsonStyle::Compact) {
        out += '\n';
        // At depth 3 the indented style puts 6 blanks, the other non-compact style 3.
        out.append(static_cast<size_t>(depth) * (style == JsonStyle::Indented ? 2 : 1), ' ');
    }
}

void writeValue(std::string &out, const Json &value, JsonStyle style, int depth)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null";
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    // Kept apart from signed integers, so that values above the signed 64-bit maximum do not come
    // out negative.
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        out += formatJsonReal(value.get<double>());
        break;
    case Json::value_t::string:
        writeString(out, value.get_ref<const std::string &>());
        break;
    // JSON has no binary type, so the bytes are dropped and null takes their place.
    case Json::value_t::binary:
        out += "null";
        break;
    case Json::value_t::array: {
        out += '[';
        // An empty array stays "[]" in every style; without this early exit the line break before
        // the closing bracket would split it.
        if (value.empty()) {
            out += ']';
            break;
        }
        bool first = true;
        for (const auto &item : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            newline(out, style, depth + 1);
            writeValue(out, item, style, depth + 1);
        }
        newline(out, style, depth);
        out += ']';
        break;
    }
    case Json::value_t::object: {
        out += '{';
        if (value.empty()) {
            out += '}';
            break;
        }
        bool first = true;
        // Members come out in the order the Json object iterates them.
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) {
                out += ',';
            }
            first = false;
            newline(out, style, depth + 1);
            writeString(out, it.key());
            out += style == JsonStyle::Compact ? ":" : ": ";
            writeValue(out, it.value(), style, depth + 1);
        }
        newline(out, style, depth);
        out += '}';
        break;
    }
    }
}

} // namespace

Json parseJson(std::string_view text)
{
    // Must come before the parse, so that text nested too deeply is refused before any value is
    // built from it.
    checkDepth(text);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception &error) {
        throw FormatException(
            QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
}

Json parseJson(const QByteArray &text)
{
    // The view shares the array's bytes and takes its stored size, so a zero byte inside the text
    // does not cut it short.
    return parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

std::string formatJsonReal(double value)
{
    // JSON cannot express infinities or NaN. Every finite result below carries a "." or an "e", so
    // a whole number such as 5.0 is read back as a real, not an integer.
    if (!std::isfinite(value)) {
        return "null";
    }
    // Zero would otherwise fall into the exponent branch below as a tiny magnitude. It compares
    // equal to -0.0, so the sign has to be asked for separately.
    if (value == 0) {
        return std::signbit(value) ? "-0.0" : "0.0";
    }
    // Shortest round-trip digits and decimal exponent, then laid out in fixed notation
    // from 1e-6 up to 1e21 and in exponent notation outside that range.
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, result.ptr);
    const bool negative = scientific.front() == '-';
    if (negative) {
        scientific.erase(0, 1);
    }
    const auto ePos = scientific.find('e');
    // 1234.5 arrives as "1.2345e+03" and leaves the digits "12345" and the exponent 3.
    std::string digits = scientific.substr(0, ePos);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(scientific.substr(ePos + 1));
    const double magnitude = std::fabs(value);

    std::string out = negative ? "-" : "";
    // 2.5e-7 is written as "2.5e-7" and 1e21 as "1e+21": the exponent has its sign but no leading
    // zeros.
    if (magnitude >= 1e21 || magnitude < 1e-6) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += exponent >= 0 ? "+" : "-";
        out += std::to_string(std::abs(exponent));
        return out;
    }
    const int pointPosition = exponent + 1; // digits before the decimal point
    // 0.00123 has digits "123" and point position -2, so two zeros follow "0.".
    if (pointPosition <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-pointPosition), '0');
        out += digits;
    } else if (pointPosition >= static_cast<int>(digits.size())) {
        out += digits;
        out.append(static_cast<size_t>(pointPosition) - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, static_cast<size_t>(pointPosition));
        out += '.';
        out += digits.substr(static_cast<size_t>(pointPosition));
    }
    return out;
}

std::string writeJson(const Json &value, JsonStyle style)
{
    std::string out;
    writeValue(out, value, style, 0);
    return out;
}

QByteArray writeJsonBytes(const Json &value, JsonStyle style)
{
    return QByteArray::fromStdString(writeJson(value, style));
}

qsizetype jsonByteSize(const Json &value)
{
    // Writes the whole value just to measure it, in the default style of writeJson; the result
    // counts UTF-8 bytes, not characters.
    return static_cast<qsizetype>(writeJson(value).size());
}

} // namespace korvane
