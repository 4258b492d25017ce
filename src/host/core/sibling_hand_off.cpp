/*
 * Passes a request from a later launch to the running instance. The launch's arguments are
 * classified and encoded as a small UTF-16 message; the receiver checks its tag, decodes it and
 * hands it to a queue. The queue holds requests until it is marked ready, then delivers them in
 * order of arrival.
 */
#include "host/core/sibling_hand_off.h"

#include "host/core/host_text.h"

namespace korvane {

namespace {

constexpr std::uint64_t fnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t fnvPrime = 0x100000001b3ull;

// The limits of a hand-off message: at least "0", a line feed, one path unit and the NUL;
// at most 64 KiB, as the system's own copy of the data would be.
constexpr std::size_t minHandOffBytes = 4;
constexpr std::size_t maxHandOffBytes = 65536;
constexpr std::size_t minHandOffUnits = 3;

char16_t lowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit - u'A' + u'a') : unit;
}

} // namespace

std::optional<SiblingLaunchArguments> classifySiblingLaunch(
    const std::vector<std::string> &arguments)
{
    if (arguments.size() != 2) {
        return std::nullopt;
    }
    if (arguments[0] == "--tarnel-bridge") {
        return SiblingLaunchArguments{ arguments[1], false };
    }
    if (arguments[0] == "--tarnel-bridge-background") {
        return SiblingLaunchArguments{ arguments[1], true };
    }
    return std::nullopt;
}

std::uint64_t bridgePathHash(std::u16string_view programPath)
{
    std::uint64_t hash = fnvOffsetBasis;
    for (const char16_t unit : programPath) {
        // FNV-1a order, XOR before multiply, but over whole 16-bit units instead of bytes. Folding
        // A to Z makes "C:\App" and "c:\app" give the same instance name; other letters keep their
        // case.
        hash ^= std::uint64_t(lowerAscii(unit));
        hash *= fnvPrime;
    }
    return hash;
}

std::string bridgeInstanceName(std::u16string_view programPath)
{
    return "Ostrel.KorvaneViewer.TarnelBridge." + std::to_string(bridgePathHash(programPath));
}

// Each unit goes low byte first. A foreground request for "a" is 30 00 0A 00 61 00 00 00. A path
// that isn't valid UTF-8 converts to nothing, and `decodeHandOff` refuses the message for being
// too short.
std::vector<std::uint8_t> encodeHandOff(const SiblingLaunchArguments &launch)
{
    std::u16string text = launch.background ? u"1" : u"0";
    text += u'\n';
    text += wideFromUtf8(launch.requestPath);
    text += char16_t(0);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(std::uint8_t(unit & 0xff));
        bytes.push_back(std::uint8_t(unit >> 8));
    }
    return bytes;
}

std::optional<SiblingRequest> decodeHandOff(const std::uint8_t *data, std::size_t size)
{
    if (!data || size < minHandOffBytes || size > maxHandOffBytes || size % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text;
    text.reserve(size / 2);
    for (std::size_t i = 0; i < size; i += 2) {
        text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    }
    if (text.back() != 0) {
        return std::nullopt;
    }
    text.pop_back();
    // With the final NUL gone, another one inside is refused, because `utf8FromWide` would stop
    // there and cut the path. The length test comes before the indexing, so units 0 and 1 exist.
    if (text.find(char16_t(0)) != std::u16string::npos || text.size() < minHandOffUnits
        || text[1] != u'\n' || (text[0] != u'0' && text[0] != u'1')) {
        return std::nullopt;
    }
    return SiblingRequest{ utf8FromWide(text.c_str() + 2), text[0] == u'1' };
}

SiblingRequestQueue::SiblingRequestQueue(Deliver deliver)
    : m_deliver(std::move(deliver))
{
}

bool SiblingRequestQueue::accept(const SiblingRequest &request)
{
    if (m_ready) {
        m_deliver(request);
        return true;
    }
    if (!canAccept()) {
        return false;
    }
    m_waiting.push_back(request);
    return true;
}

void SiblingRequestQueue::markReady()
{
    // Set before the loop, so a request accepted during a delivery goes straight out instead of
    // joining the queue.
    m_ready = true;
    while (!m_waiting.empty()) {
        const SiblingRequest request = std::move(m_waiting.front());
        // Removed before delivery, so a nested call to `markReady` can't deliver it twice.
        m_waiting.pop_front();
        m_deliver(request);
    }
}

bool receiveHandOff(
    SiblingRequestQueue &queue, std::uint32_t tag, const std::uint8_t *data, std::size_t size)
{
    // A message with another tag, or one the queue has no room for, is turned down before its data
    // is read.
    if (tag != handOffTag || !queue.canAccept()) {
        return false;
    }
    const std::optional<SiblingRequest> request = decodeHandOff(data, size);
    return request && queue.accept(*request);
}

} // namespace korvane
