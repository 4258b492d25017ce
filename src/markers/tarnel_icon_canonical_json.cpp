/*
 * Turns a JSON tree into one fixed text, so that neither member order nor white space affects a
 * digest taken over it. `writeValue` and `writeObject` call each other down the tree and append to
 * a single output string; keys and string values both go through `writeString`. A value without a
 * JSON text throws part-way, and the partial output is lost with the local string of the entry
 * function. Recursion follows the nesting of the value, so stack use grows with its depth.
 */
#include "markers/tarnel_icon_canonical_json.h"

#include "base/failure.h"
#include "base/sha256.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

const char kHexDigits[] = "0123456789abcdef";

void appendUnitEscape(std::string &out, unsigned unit)
{
    out += "\\u";
    // The highest four bits come first: 0x1F with shifts 12, 8, 4 and 0 gives the digits 0, 0, 1,
    // f.
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHexDigits[(unit >> shift) & 0xF];
    }
}

void writeString(std::string &out, const std::string &text)
{
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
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
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                appendUnitEscape(out, c);
            } else if (c == 0xED && i + 2 < text.size()
                && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
                // A surrogate encoded on its own (only values built in code can hold one).
                const unsigned unit = 0xD000
                    | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6)
                    | (static_cast<unsigned char>(text[i + 2]) & 0x3F);
                // Bytes ED A0 80 give 0xD000 | 0x800 | 0 = 0xD800. A second byte below A0 belongs
                // to an ordinary character and is copied as it is.
                appendUnitEscape(out, unit);
                // Steps over the two continuation bytes; the loop's own increment passes the lead
                // byte.
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void writeValue(std::string &out, const Json &value);

void writeObject(std::string &out, const Json &object)
{
    // Keys sort by UTF-16 code units, which differs from UTF-8 byte order above U+FFFF.
    struct Member
    {
        // U+1F600 starts with the unit D83D and so sorts before U+FF5E, although its first UTF-8
        // byte, F0, is greater than EF.
        std::u16string sortKey;
        // Both pointers reach into `object`, which must stay unchanged while `members` is in use.
        const std::string *key;
        const Json *value;
    };
    std::vector<Member> members;
    members.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        members.push_back(
            { QString::fromStdString(it.key()).toStdU16String(), &it.key(), &it.value() });
    }
    std::sort(members.begin(), members.end(),
        [](const Member &a, const Member &b) { return a.sortKey < b.sortKey; });
    out += '{';
    bool first = true;
    for (const Member &member : members) {
        if (!first) {
            out += ',';
        }
        first = false;
        writeString(out, *member.key);
        out += ':';
        writeValue(out, *member.value);
    }
    out += '}';
}

void writeValue(std::string &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        out += "null";
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    // Signed and unsigned storage print the same digits, and neither passes through a double, so
    // large integers stay exact.
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number)) {
            throw FormatException(QStringLiteral("Invalid icon catalog number."));
        }
        // The shared JSON writer already uses JavaScript's layout of shortest digits.
        out += formatJsonReal(number);
        break;
    }
    case Json::value_t::string:
        writeString(out, value.get_ref<const std::string &>());
        break;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json &item : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            writeValue(out, item);
        }
        out += ']';
        break;
    }
    case Json::value_t::object:
        writeObject(out, value);
        break;
    case Json::value_t::binary:
    case Json::value_t::discarded:
        throw FormatException(QStringLiteral("Invalid icon catalog object."));
    }
}

} // namespace

std::string tarnelIconCanonicalJson(const Json &value)
{
    std::string out;
    writeValue(out, value);
    return out;
}

QString tarnelIconSha256(const QString &text)
{
    return sha256Hex(text);
}

QString tarnelIconSha256(const std::string &utf8)
{
    // Hashes the bytes as they stand; a detour through QString would replace any invalid UTF-8 and
    // change the digest.
    return sha256Hex(QByteArray::fromStdString(utf8));
}

} // namespace korvane
