#pragma once

#include "gateway/http_message.h"

#include <string_view>

namespace korvane::server {

// Deepest nesting of arrays and objects taken from outside, as the viewer's own parser takes.
inline constexpr int maxJsonDepth = 256;

// JSON text from outside: the value, or a discarded one for text that is not JSON or nests
// deeper than maxJsonDepth. The depth is counted before parsing, so no parse, copy or walk of
// the value can exhaust the stack.
Json parseBoundedJson(std::string_view text);

// Whether JSON text from outside holds the character U+0000 in a string, escaped ("\u0000") or
// raw. PostgreSQL's text cannot hold it and libpq ends a bound value at it, so such text is
// refused before it reaches SQL instead of being cut short there.
bool holdsNulCharacter(std::string_view text);

} // namespace korvane::server
