/*
 * Turns channel values into tagged bytes and back. Encoding walks a value depth first, calling
 * itself for list items and map values, and appends to one string. Decoding mirrors this with a
 * reader whose single offset only moves forward; the first bad read passes an empty optional up
 * through every level, so a partly decoded value is never returned. Input counts as valid only
 * when it holds exactly one value and nothing after it.
 */
#include "platform/channel_value.h"

#include <cstring>
#include <limits>

namespace korvane {

namespace {

// Format notes: a value is one tag byte and its body. Integers and doubles are 4 or 8 bytes,
// little-endian. Text, bytes, lists and maps start with a 32-bit little-endian count (bytes
// for text and bytes, items for lists, pairs for maps); a map's key is written as text.
enum Tag : std::uint8_t {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt32 = 3,
    tagInt64 = 4,
    tagDouble = 6,
    tagString = 7,
    tagBytes = 8,
    tagList = 12,
    tagMap = 13,
};

// Values nest no deeper than this; the channels' own values nest two levels.
constexpr int maxDepth = 64;

// Appends the lowest byte first, whatever the byte order of the machine: 0x1234 in 4 bytes becomes
// 34 12 00 00.
void putUnsigned(std::string &out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// Serves raw bytes as well as text, since both are a count followed by the data.
void putText(std::string &out, std::string_view text)
{
    putUnsigned(out, text.size(), 4);
    out.append(text);
}

void encodeInto(std::string &out, const ChannelValue &value)
{
    if (value.isNull()) {
        out.push_back(char(tagNull));
    } else if (value.isBool()) {
        out.push_back(char(value.toBool() ? tagTrue : tagFalse));
    } else if (value.isInt32()) {
        out.push_back(char(tagInt32));
        // Negative numbers go out in two's complement: -1 becomes the tag 03 followed by ff ff ff
        // ff.
        putUnsigned(out, static_cast<std::uint32_t>(value.toInt32()), 4);
    } else if (value.isInt64()) {
        out.push_back(char(tagInt64));
        putUnsigned(out, static_cast<std::uint64_t>(value.toInt64()), 8);
    } else if (value.isDouble()) {
        out.push_back(char(tagDouble));
        std::uint64_t bits = 0;
        const double number = value.toDouble();
        // Copies the bit pattern instead of converting the number, so fractions, infinities and
        // negative zero survive exactly.
        std::memcpy(&bits, &number, sizeof bits);
        putUnsigned(out, bits, 8);
    } else if (value.isString()) {
        out.push_back(char(tagString));
        putText(out, value.toString());
    } else if (value.isBytes()) {
        out.push_back(char(tagBytes));
        const ChannelValue::Bytes &bytes = value.toBytes();
        putText(out, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    } else if (value.isList()) {
        out.push_back(char(tagList));
        putUnsigned(out, value.toList().size(), 4);
        for (const ChannelValue &item : value.toList()) {
            encodeInto(out, item);
        }
    } else {
        out.push_back(char(tagMap));
        putUnsigned(out, value.toMap().size(), 4);
        for (const auto &[key, item] : value.toMap()) {
            putText(out, key);
            encodeInto(out, item);
        }
    }
}

// Reads bytes front to back; every read checks what is left first.
class Reader
{
public:
    // Keeps only a view, so the bytes must outlive the reader.
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    bool atEnd() const { return m_offset == m_bytes.size(); }
    std::size_t left() const { return m_bytes.size() - m_offset; }

    // With too few bytes left it returns false and moves nothing. Otherwise it rebuilds the number
    // from the lowest byte up, so 34 12 00 00 gives 0x1234.
    bool unsignedValue(std::uint64_t &value, int bytes)
    {
        if (left() < std::size_t(bytes)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            // The cast to an unsigned byte comes first because a plain char may be signed: 0xff
            // would otherwise widen to all ones and overwrite the higher bytes.
            value |= std::uint64_t(std::uint8_t(m_bytes[m_offset + i])) << (8 * i);
        }
        m_offset += bytes;
        return true;
    }

    // The size is compared with what is left after the count itself has been read. The result is a
    // view into the input, which callers copy when they build a value.
    bool text(std::string_view &text)
    {
        std::uint64_t size = 0;
        if (!unsignedValue(size, 4) || size > left()) {
            return false;
        }
        text = m_bytes.substr(m_offset, size);
        m_offset += size;
        return true;
    }

    std::optional<ChannelValue> value(int depth);

private:
    std::optional<ChannelValue> list(int depth);
    std::optional<ChannelValue> map(int depth);

    std::string_view m_bytes;
    std::size_t m_offset = 0;
};

std::optional<ChannelValue> Reader::value(int depth)
{
    std::uint64_t tag = 0;
    // The outermost value has depth 0, so depth 64 is still read and 65 is refused. Without this
    // bound, input made of lists within lists could recurse until the stack runs out.
    if (depth > maxDepth || !unsignedValue(tag, 1)) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    std::string_view text;
    switch (tag) {
    case tagNull:
        return ChannelValue();
    case tagTrue:
        return ChannelValue(true);
    case tagFalse:
        return ChannelValue(false);
    case tagInt32:
        if (!unsignedValue(number, 4)) {
            return std::nullopt;
        }
        // Going through the 32-bit signed type restores the sign: 0xffffffff becomes -1, not
        // 4294967295.
        return ChannelValue(static_cast<int>(static_cast<std::int32_t>(number)));
    case tagInt64:
        if (!unsignedValue(number, 8)) {
            return std::nullopt;
        }
        // The plain constructor would narrow a small number to 32 bits; this keeps the width that
        // was sent.
        return ChannelValue::int64(static_cast<std::int64_t>(number));
    case tagDouble: {
        if (!unsignedValue(number, 8)) {
            return std::nullopt;
        }
        double result = 0;
        std::memcpy(&result, &number, sizeof result);
        return ChannelValue(result);
    }
    case tagString:
        // The local view hides the method of the same name, hence the explicit this.
        if (!this->text(text) || !isValidUtf8(text)) {
            return std::nullopt;
        }
        return ChannelValue(std::string(text));
    case tagBytes:
        if (!this->text(text)) {
            return std::nullopt;
        }
        return ChannelValue(ChannelValue::Bytes(text.begin(), text.end()));
    case tagList:
        return list(depth);
    case tagMap:
        return map(depth);
    // An unknown tag, such as 5 or 9, says nothing about the length of its body, so it cannot be
    // skipped and the whole input is refused.
    default:
        return std::nullopt;
    }
}

std::optional<ChannelValue> Reader::list(int depth)
{
    std::uint64_t count = 0;
    // Every item takes at least its tag byte, so a count past what is left is a lie.
    if (!unsignedValue(count, 4) || count > left()) {
        return std::nullopt;
    }
    ChannelValue::List items;
    // The check above limits this reservation to the number of bytes left in the input.
    items.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::optional<ChannelValue> item = value(depth + 1);
        if (!item) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
    }
    return ChannelValue(std::move(items));
}

std::optional<ChannelValue> Reader::map(int depth)
{
    std::uint64_t count = 0;
    // A loose bound, as a pair takes at least five bytes: four for the key's count and one for the
    // value's tag. The reads in the loop catch counts that are still too high.
    if (!unsignedValue(count, 4) || count > left()) {
        return std::nullopt;
    }
    ChannelValue::Map entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string_view key;
        if (!text(key) || !isValidUtf8(key)) {
            return std::nullopt;
        }
        std::optional<ChannelValue> item = value(depth + 1);
        if (!item) {
            return std::nullopt;
        }
        // When a key occurs twice, the later value replaces the earlier one.
        entries.insert_or_assign(std::string(key), std::move(*item));
    }
    return ChannelValue(std::move(entries));
}

} // namespace

ChannelValue::ChannelValue(bool value)
    : m_value(value)
{
}

ChannelValue::ChannelValue(int value)
    : m_value(std::int32_t(value))
{
}

// Numbers that fit are stored as 32-bit, so 5 passed as a 64-bit integer is encoded with the
// 32-bit tag; int64() avoids this.
ChannelValue::ChannelValue(std::int64_t value)
{
    if (value >= std::numeric_limits<std::int32_t>::min()
        && value <= std::numeric_limits<std::int32_t>::max()) {
        m_value = std::int32_t(value);
    } else {
        m_value = value;
    }
}

ChannelValue::ChannelValue(double value)
    : m_value(value)
{
}

ChannelValue::ChannelValue(std::string text)
    : m_value(std::move(text))
{
}

// Without this overload a string literal would convert to bool rather than to std::string. The
// pointer must not be null.
ChannelValue::ChannelValue(const char *text)
    : m_value(std::string(text))
{
}

ChannelValue::ChannelValue(Bytes bytes)
    : m_value(std::move(bytes))
{
}

ChannelValue::ChannelValue(List list)
    : m_value(std::move(list))
{
}

ChannelValue::ChannelValue(Map map)
    : m_value(std::move(map))
{
}

ChannelValue ChannelValue::int64(std::int64_t value)
{
    ChannelValue result;
    result.m_value = value;
    return result;
}

// Widens either integer kind to double; 64-bit integers beyond 2^53 may be rounded.
double ChannelValue::numberValue() const
{
    if (isInt32()) {
        return toInt32();
    }
    if (isInt64()) {
        return double(toInt64());
    }
    return toDouble();
}

// Null means either that this is not a map or that the key is absent; a key that holds a null
// value still gives a pointer. The pointer leads into this value's own map, so it must not outlive
// it.
const ChannelValue *ChannelValue::find(const std::string &key) const
{
    if (!isMap()) {
        return nullptr;
    }
    const auto found = toMap().find(key);
    return found == toMap().end() ? nullptr : &found->second;
}

std::string encodeChannelValue(const ChannelValue &value)
{
    std::string out;
    encodeInto(out, value);
    return out;
}

std::optional<ChannelValue> decodeChannelValue(std::string_view bytes)
{
    Reader reader(bytes);
    std::optional<ChannelValue> value = reader.value(0);
    // Trailing bytes are an error: 00 alone decodes to null, while 00 00 is refused.
    if (!value || !reader.atEnd()) {
        return std::nullopt;
    }
    return value;
}

// Takes one code point per round: the lead byte gives the number of following bytes and the first
// bits, and each following byte adds six more. E2 82 AC starts with 2, grows to 0x82 and ends as
// 0x20AC, which is above the least value of 0x800 for three bytes. Empty text is valid.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = std::uint8_t(text[i]);
        int follow = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            follow = 1, code = lead & 0x1f, least = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            follow = 2, code = lead & 0x0f, least = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            follow = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // What remains includes the lead byte, so it must exceed the number of following bytes;
        // this also keeps the loop below inside the text.
        if (text.size() - i <= std::size_t(follow)) {
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            const auto next = std::uint8_t(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        // Refuses code points written longer than needed (C0 80 yields 0, below 0x80), those past
        // the end of Unicode (F4 90 80 80 yields 0x110000) and the surrogates.
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += follow + 1;
    }
    return true;
}

} // namespace korvane
