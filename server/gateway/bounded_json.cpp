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

Json parseBoundedJson(std::string_view text)
{
    if (!nestsWithinLimit(text)) {
        return Json(Json::value_t::discarded);
    }
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace korvane::server
