#pragma once

#include "base/json.h"

#include <QString>

#include <string>

namespace korvane {

// The canonical JSON text of a value, the form over which the icon catalog's digest and
// the door variant ids are computed and in which the catalog cache is written: no white
// space, object keys sorted by UTF-16 code units, integers as plain decimals, reals in
// JavaScript's shortest form with ".0" added to whole values, and only the escapes JSON
// requires (a lone surrogate as \udxxx). Returned as UTF-8.
// Throws FormatException "Invalid icon catalog number." for NaN or an infinity.
std::string tarnelIconCanonicalJson(const Json &value);

// Lower-case hexadecimal SHA-256 of the UTF-8 bytes of a text.
QString tarnelIconSha256(const QString &text);
QString tarnelIconSha256(const std::string &utf8);

} // namespace korvane
