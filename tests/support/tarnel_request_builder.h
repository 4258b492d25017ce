#pragma once

#include "base/json.h"

#include <string>
#include <vector>

namespace korvane::testing {

// Link identities the requests below use, all valid.
inline constexpr char kTarnelRequestId[] = "6f1c2b8e-3d4a-4b5c-9d6e-7f8a9b0c1d2e";
inline constexpr char kTarnelCompanyId[] = "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d";
inline constexpr char kTarnelProjectId[] = "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e";
inline constexpr char kTarnelConnectionId[] = "3c4d5e6f-7a8b-4c9d-8e0f-2a3b4c5d6e7f";

// The id of the request's room number `index` (0-based), a valid link identity.
std::string tarnelRoomId(int index);

// Builds the request objects the sibling program writes: start from a valid request of an
// action, then change members one by one to make it faulty.
class TarnelRequestBuilder
{
public:
    // The smallest valid request of the action, with two rooms: "connect" and "capabilities"
    // without a connection, "open" with its first room selected, "retarget" with one floor
    // that the rooms stand on, its expected project and an attestation.
    static TarnelRequestBuilder valid(const std::string &action);

    TarnelRequestBuilder &with(const std::string &key, Json value);
    TarnelRequestBuilder &without(const std::string &key);
    // `count` valid rooms, each with its own id.
    TarnelRequestBuilder &withRooms(int count);

    const Json &json() const { return m_request; }
    std::string text() const; // compact

private:
    Json m_request = Json::object();
};

// The bytes of a request file, with what they are, for the bridge folder's tests and the
// fuzzer's seeds. Each is meant to be named after kTarnelRequestId.
struct TarnelRequestFile
{
    std::string label;
    std::string bytes;
};

// The valid request of every action, labelled with the action.
std::vector<TarnelRequestFile> validTarnelRequestFiles();

// Hostile request files: "largest" (a valid request padded with spaces to 262,144 bytes, the
// most that is read), "one byte too many", "empty", "not UTF-8", "nested 300 deep",
// "an array" and "another id inside" (a valid request naming another request id).
std::vector<TarnelRequestFile> hostileTarnelRequestFiles();

} // namespace korvane::testing
