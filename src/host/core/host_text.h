#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The host's strict conversions between the system's UTF-16 text and the channels' UTF-8.
// Plain C++, shared by the host's Windows form.

// At most the first 32,767 units of a NUL-terminated text; an unpaired surrogate, a null text
// or an empty result give an empty string.
std::string utf8FromWide(const char16_t *text);
// The whole text; invalid UTF-8, an empty text or one longer than 2^31 - 1 bytes give an empty
// string.
std::u16string wideFromUtf8(std::string_view text);

} // namespace korvane
