/*
 * Reads JSON values one after another straight from a byte span, without building a tree. Every
 * reader works on the same cursor and moves `position` past what it accepts, so the caller must
 * ask for keys, colons, values and commas in document order. Values the caller does not want go
 * through skipJsonValue, which recurses with skipContainer up to a fixed depth. A false result may
 * leave the cursor in the middle of a token, so it is no point to resume from.
 */
#include "json_cursor.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string_view>

namespace korvane {
namespace {

bool isDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(uint8_t c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One string body after its opening quote. With `target` null the bytes are only passed over,
// without the length limit.
bool readStringBody(JsonCursor &cursor, std::string *target)
{
    // The limit is tested before the push: a string of exactly kMaxStringBytes passes, and one
    // more byte fails the whole read instead of cutting the text short.
    const auto append = [target](char c) {
        if (target == nullptr) {
            return true;
        }
        if (target->size() >= JsonCursor::kMaxStringBytes) {
            return false;
        }
        target->push_back(c);
        return true;
    };
    const std::span<const uint8_t> bytes = cursor.bytes;
    while (cursor.position < bytes.size()) {
        const uint8_t c = bytes[cursor.position++];
        if (c == '"') {
            return true;
        }
        // JSON allows control characters in a string only as escapes. Bytes from 0x80 up pass
        // unchanged, so UTF-8 is copied but not validated.
        if (c < 0x20) {
            return false;
        }
        if (c != '\\') {
            if (!append(static_cast<char>(c))) {
                return false;
            }
            continue;
        }
        if (cursor.position >= bytes.size()) {
            return false;
        }
        const uint8_t escape = bytes[cursor.position++];
        char decoded = 0;
        switch (escape) {
        case '"':
        case '/':
        case '\\':
            decoded = static_cast<char>(escape);
            break;
        case 'b':
            decoded = '\b';
            break;
        case 'f':
            decoded = '\f';
            break;
        case 'n':
            decoded = '\n';
            break;
        case 'r':
            decoded = '\r';
            break;
        case 't':
            decoded = '\t';
            break;
        case 'u':
            if (bytes.size() - cursor.position < 4) {
                return false;
            }
            for (int i = 0; i < 4; ++i) {
                if (!isHexDigit(bytes[cursor.position + i])) {
                    return false;
                }
            }
            cursor.position += 4;
            decoded = '?';
            break;
        default:
            return false;
        }
        if (!append(decoded)) {
            return false;
        }
    }
    return false; // no closing quote
}

// Expects the opening bracket to be consumed already. The empty container is settled first because
// the loop demands an element on each pass, which also makes a trailing comma as in [1,] fail.
bool skipContainer(JsonCursor &cursor, int depth, bool isObject)
{
    const char close = isObject ? '}' : ']';
    if (cursor.consume(close)) {
        return true;
    }
    do {
        if (isObject) {
            // Keys are stored even while skipping, so the string length limit applies to them but
            // not to skipped string values.
            std::string key;
            if (!readJsonString(cursor, key) || !cursor.consume(':')) {
                return false;
            }
        }
        if (!skipJsonValue(cursor, depth + 1)) {
            return false;
        }
    } while (cursor.consume(','));
    return cursor.consume(close);
}

// Skips no whitespace itself, so callers do that first. The position moves only on a full match,
// which lets them try several words in turn.
bool takeWord(JsonCursor &cursor, std::string_view word)
{
    if (cursor.bytes.size() - cursor.position < word.size()) {
        return false;
    }
    if (std::string_view(
            reinterpret_cast<const char *>(cursor.bytes.data() + cursor.position), word.size())
        != word) {
        return false;
    }
    cursor.position += word.size();
    return true;
}

} // namespace

void JsonCursor::skipWhitespace()
{
    while (position < bytes.size()) {
        const uint8_t c = bytes[position];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return;
        }
        ++position;
    }
}

// On a mismatch only whitespace has been passed, so another character can be tried next.
bool JsonCursor::consume(char expected)
{
    if (!peekIs(expected)) {
        return false;
    }
    ++position;
    return true;
}

bool JsonCursor::peekIs(char expected)
{
    skipWhitespace();
    return position < bytes.size() && bytes[position] == static_cast<uint8_t>(expected);
}

bool readJsonString(JsonCursor &cursor, std::string &target)
{
    target.clear();
    return cursor.consume('"') && readStringBody(cursor, &target);
}

// Checks the JSON grammar before converting, since from_chars alone would also take forms such as
// "inf" or "01". `value` is written only on success.
bool readJsonNumber(JsonCursor &cursor, double &value)
{
    cursor.skipWhitespace();
    const std::span<const uint8_t> bytes = cursor.bytes;
    size_t end = cursor.position;
    const auto digits = [&] {
        const size_t start = end;
        while (end < bytes.size() && isDigit(bytes[end])) {
            ++end;
        }
        return end > start;
    };
    if (end < bytes.size() && bytes[end] == '-') {
        ++end;
    }
    if (end >= bytes.size() || !isDigit(bytes[end])) {
        return false;
    }
    // A leading zero ends the integer part: "012" reads as 0 and leaves "12" for the next call to
    // meet.
    if (bytes[end] == '0') {
        ++end;
    } else {
        digits();
    }
    if (end < bytes.size() && bytes[end] == '.') {
        ++end;
        if (!digits()) {
            return false;
        }
    }
    if (end < bytes.size() && (bytes[end] == 'e' || bytes[end] == 'E')) {
        ++end;
        if (end < bytes.size() && (bytes[end] == '+' || bytes[end] == '-')) {
            ++end;
        }
        if (!digits()) {
            return false;
        }
    }
    // from_chars reads the point as the decimal separator whatever the locale says.
    const char *first = reinterpret_cast<const char *>(bytes.data() + cursor.position);
    const char *last = reinterpret_cast<const char *>(bytes.data() + end);
    double parsed = 0;
    const std::from_chars_result result = std::from_chars(first, last, parsed);
    // Refuses numbers outside the range of double, such as 1e999.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    cursor.position = end;
    return true;
}

// Judges the value, not the spelling: 5.0 and 1e3 pass, 1.5 fails with the cursor already behind
// it. The range test must precede the cast, which is undefined for a double that does not fit.
bool readJsonInteger(JsonCursor &cursor, int32_t &value)
{
    double number = 0;
    if (!readJsonNumber(cursor, number) || std::trunc(number) != number || number < -2147483648.0
        || number > 2147483647.0) {
        return false;
    }
    value = static_cast<int32_t>(number);
    return true;
}

bool readJsonBool(JsonCursor &cursor, bool &value)
{
    cursor.skipWhitespace();
    if (takeWord(cursor, "true")) {
        value = true;
        return true;
    }
    if (takeWord(cursor, "false")) {
        value = false;
        return true;
    }
    return false;
}

// `depth` grows by one per enclosing container, so deeply nested input fails instead of exhausting
// the stack.
bool skipJsonValue(JsonCursor &cursor, int depth)
{
    if (depth > JsonCursor::kMaxSkipDepth) {
        return false;
    }
    cursor.skipWhitespace();
    if (cursor.atEnd()) {
        return false;
    }
    switch (cursor.bytes[cursor.position]) {
    case '"':
        ++cursor.position;
        return readStringBody(cursor, nullptr);
    case '{':
        ++cursor.position;
        return skipContainer(cursor, depth, true);
    case '[':
        ++cursor.position;
        return skipContainer(cursor, depth, false);
    default:
        break;
    }
    if (takeWord(cursor, "null") || takeWord(cursor, "true") || takeWord(cursor, "false")) {
        return true;
    }
    // Whatever is left must be a number, so stray characters fail here.
    double ignored = 0;
    return readJsonNumber(cursor, ignored);
}

} // namespace korvane
