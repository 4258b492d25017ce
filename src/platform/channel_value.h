#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// One value carried by a method channel between the app and its host window: null, a
// boolean, a 32-bit integer (every integer that fits), a 64-bit integer, a double, UTF-8 text,
// bytes, a list or a map with text keys. Plain C++, so the host's Windows form shares it.
class ChannelValue
{
public:
    using List = std::vector<ChannelValue>;
    using Map = std::map<std::string, ChannelValue>;
    using Bytes = std::vector<std::uint8_t>;

    ChannelValue() = default;
    ChannelValue(std::nullptr_t) { }
    ChannelValue(bool value);
    ChannelValue(int value);
    // 32 bits when the value fits, else 64.
    ChannelValue(std::int64_t value);
    ChannelValue(double value);
    ChannelValue(std::string text);
    ChannelValue(const char *text);
    ChannelValue(Bytes bytes);
    ChannelValue(List list);
    ChannelValue(Map map);
    static ChannelValue int64(std::int64_t value); // kept at 64 bits whatever its size

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isInt32() const { return std::holds_alternative<std::int32_t>(m_value); }
    bool isInt64() const { return std::holds_alternative<std::int64_t>(m_value); }
    bool isDouble() const { return std::holds_alternative<double>(m_value); }
    bool isString() const { return std::holds_alternative<std::string>(m_value); }
    bool isBytes() const { return std::holds_alternative<Bytes>(m_value); }
    bool isList() const { return std::holds_alternative<List>(m_value); }
    bool isMap() const { return std::holds_alternative<Map>(m_value); }
    bool isNumber() const { return isInt32() || isInt64() || isDouble(); }

    // Each reader expects its own type (Q_ASSERT-like misuse throws std::bad_variant_access).
    bool toBool() const { return std::get<bool>(m_value); }
    std::int32_t toInt32() const { return std::get<std::int32_t>(m_value); }
    std::int64_t toInt64() const { return std::get<std::int64_t>(m_value); }
    double toDouble() const { return std::get<double>(m_value); }
    const std::string &toString() const { return std::get<std::string>(m_value); }
    const Bytes &toBytes() const { return std::get<Bytes>(m_value); }
    const List &toList() const { return std::get<List>(m_value); }
    const Map &toMap() const { return std::get<Map>(m_value); }
    // Any number as a double.
    double numberValue() const;

    // The map's value under `key`, or none when this is no map or has no such key.
    const ChannelValue *find(const std::string &key) const;

    bool operator==(const ChannelValue &) const = default;

private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, Bytes, List,
        Map>
        m_value;
};

// The bytes that carry a value from one side to the other, so that nothing is shared.
std::string encodeChannelValue(const ChannelValue &value);
// None when the bytes are no complete value (truncated, an unknown tag, trailing bytes, a
// nesting deeper than the limit, text that is not UTF-8).
std::optional<ChannelValue> decodeChannelValue(std::string_view bytes);

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isValidUtf8(std::string_view text);

} // namespace korvane
