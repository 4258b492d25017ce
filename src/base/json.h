#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace korvane {

// Records keep their keys in the order they write them, so every JSON value is ordered.
using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects accepted from outside.
inline constexpr int kMaxJsonDepth = 256;

// Compact: no white space. Indented: a line break after each opening bracket and comma, members
// indented two spaces per level, ": " after names. IndentedOneSpace: the same with one space
// per level, the layout the sibling program measures its link markers in. Empty objects and
// arrays stay "{}" and "[]" in every style.
enum class JsonStyle { Compact, Indented, IndentedOneSpace };

// Parses strict UTF-8 JSON text. Throws FormatException on a syntax error, invalid UTF-8
// or nesting deeper than kMaxJsonDepth (checked before parsing, so no walk of the value
// can exhaust the stack).
Json parseJson(std::string_view text);
Json parseJson(const QByteArray &text);

// Writes a value: keys in insertion order, integers as integers, reals always with a
// fraction or an exponent in shortest round-trip form (3.0, 0.5, 1e-7, 1e+21).
std::string writeJson(const Json &value, JsonStyle style = JsonStyle::Compact);
QByteArray writeJsonBytes(const Json &value, JsonStyle style = JsonStyle::Compact);

// A real in the form above; infinities and NaN are not JSON and are written as null.
std::string formatJsonReal(double value);

// Size of a value as the UTF-8 bytes of its compact form.
qsizetype jsonByteSize(const Json &value);

// Conversions between record text and JSON strings.
inline Json jsonString(const QString &text)
{
    return Json(text.toStdString());
}
inline QString qStringFromJson(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

} // namespace korvane
