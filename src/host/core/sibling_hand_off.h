#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The hand-off of a sibling-program request from a later launch to the primary window of the
// same installation. Plain C++, shared by the host's Windows form.

// A launch with exactly the two arguments "--tarnel-bridge" or "--tarnel-bridge-background"
// (compared byte by byte) and a request path; anything else is an ordinary start.
struct SiblingLaunchArguments
{
    std::string requestPath; // UTF-8, unchanged
    bool background = false;

    bool operator==(const SiblingLaunchArguments &) const = default;
};
std::optional<SiblingLaunchArguments> classifySiblingLaunch(
    const std::vector<std::string> &arguments);

// 64-bit FNV-1a over the path's UTF-16 units, each lower-cased first. The C runtime's default
// locale lower-cases only the ASCII letters, so only those are folded here.
std::uint64_t bridgePathHash(std::u16string_view programPath);
// "Ostrel.KorvaneViewer.TarnelBridge." and the decimal hash of the program's own path: one
// name per installation.
std::string bridgeInstanceName(std::u16string_view programPath);

// The tag that marks a hand-off message ("TARN", T in the most significant byte).
constexpr std::uint32_t handOffTag = 0x5441524E;

// The hand-off text as UTF-16LE bytes: "1" (background) or "0", a line feed, the request path
// and one NUL unit. An empty or unconvertible path leaves the prefix alone, which receivers
// refuse.
std::vector<std::uint8_t> encodeHandOff(const SiblingLaunchArguments &launch);

// One request the primary window hands to the app.
struct SiblingRequest
{
    std::string path; // UTF-8
    bool background = false;

    bool operator==(const SiblingRequest &) const = default;
};

// The receiver's checks: 4 to 65,536 bytes, an even count, the last unit NUL and no other,
// at least three units before it, "0" or "1" then a line feed. None when refused.
std::optional<SiblingRequest> decodeHandOff(const std::uint8_t *data, std::size_t size);

// The requests that arrive before the app is ready to take them: at most 100 wait, in arrival
// order, and go to the app when it says it is ready; after that each goes at once.
class SiblingRequestQueue
{
public:
    static constexpr std::size_t maxWaiting = 100;
    using Deliver = std::function<void(const SiblingRequest &request)>;

    explicit SiblingRequestQueue(Deliver deliver);

    // Whether a request is taken now (refused only while 100 wait).
    bool canAccept() const { return m_ready || m_waiting.size() < maxWaiting; }
    // Delivers or keeps the request; false (and nothing kept) when refused.
    bool accept(const SiblingRequest &request);
    // Once: delivers every waiting request in arrival order.
    void markReady();
    bool isReady() const { return m_ready; }
    std::size_t waiting() const { return m_waiting.size(); }

private:
    Deliver m_deliver;
    std::deque<SiblingRequest> m_waiting;
    bool m_ready = false;
};

// Takes a hand-off message as the primary window receives it: tag, bytes, and the queue it
// joins. True when accepted.
bool receiveHandOff(
    SiblingRequestQueue &queue, std::uint32_t tag, const std::uint8_t *data, std::size_t size);

} // namespace korvane
