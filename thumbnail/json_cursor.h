#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// A forward-only reader over JSON text that builds no tree: the manifest reader pulls the few
// values it keeps and skips the rest. Strict on purpose; any doubt is a failure.
struct JsonCursor
{
    static constexpr size_t kMaxStringBytes = 4096; // kept strings and keys
    static constexpr int kMaxSkipDepth = 64; // nesting of skipped values

    std::span<const uint8_t> bytes;
    size_t position = 0;

    void skipWhitespace();
    bool atEnd() const { return position >= bytes.size(); }
    // Passes over whitespace and takes `expected` if it comes next.
    bool consume(char expected);
    bool peekIs(char expected);
};

// A \u escape is kept as the single byte "?": the thumbnail compares names, it never shows them.
bool readJsonString(JsonCursor &cursor, std::string &target);
// Reads the JSON number grammar and converts it independently of the process's locale.
bool readJsonNumber(JsonCursor &cursor, double &value);
// A number whose value is whole and within the signed 32-bit range.
bool readJsonInteger(JsonCursor &cursor, int32_t &value);
bool readJsonBool(JsonCursor &cursor, bool &value);
bool skipJsonValue(JsonCursor &cursor, int depth);

} // namespace korvane
