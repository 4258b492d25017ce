#include "gateway/bounded_json.h"

namespace korvane::server {
namespace {

// Counts nesting outside strings in one pass, without recursion: the viewer's parseJson
// counts the same way, but the gateway, a program of its own, takes nothing from the viewer's
// libraries.
bool nestsWithinLimit(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonDepth) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

bool holdsNulCharacter(std::string_view text)
{
    // A backslash outside a string is no JSON at all, so every escape can be read as one.
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\0') {
            return true;
        }
        if (text[index] == '\\') {
            if (text.substr(index + 1, 5) == "u0000") {
                return true;
            }
            ++index; // the escaped character
        }
    }
    return false;
}

Json parseBoundedJson(std::string_view text)
{
    if (!nestsWithinLimit(text)) {
        return Json(Json::value_t::discarded);
    }
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace korvane::server
