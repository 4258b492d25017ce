/*
 * Produces request texts for tests, both well-formed ones and ones meant to be refused. valid()
 * fills in the fields that go with an action, the chained with(), without() and withRooms() then
 * change them, and text() serialises the result. The two file lists at the end are built from the
 * same builder, so a change to valid() reaches them as well.
 */
#include "support/tarnel_request_builder.h"

#include <cstdio>

namespace korvane::testing {

namespace {

constexpr std::size_t kLargestRequest = 262144;

Json roomNumber(int index)
{
    Json room = Json::object();
    room["id"] = tarnelRoomId(index);
    room["name"] = "Prostor " + std::to_string(index + 1);
    room["sortOrder"] = index;
    return room;
}

} // namespace

std::string tarnelRoomId(int index)
{
    // Index 1 gives "00000000-0000-4000-8000-000000000001": 36 characters and the terminator,
    // which fit in 40.
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", index);
    return id;
}

TarnelRequestBuilder TarnelRequestBuilder::valid(const std::string &action)
{
    TarnelRequestBuilder builder;
    Json &request = builder.m_request;
    request["schemaVersion"] = 1;
    request["action"] = action;
    request["requestId"] = kTarnelRequestId;
    request["companyId"] = kTarnelCompanyId;
    request["sourceProjectId"] = kTarnelProjectId;
    request["projectName"] = "Hiša Novak";
    builder.withRooms(2);
    // These two actions carry no connection id; any other action, even an unknown one, gets it.
    if (action != "connect" && action != "capabilities") {
        request["connectionId"] = kTarnelConnectionId;
    }
    if (action == "open") {
        request["selectedRoomId"] = tarnelRoomId(0);
    }
    if (action == "retarget") {
        request["expectedProjectId"] = "project-1";
        request["expectedConnectionId"] = kTarnelConnectionId;
        request["sourceAttestation"] = "tarnel-attestation";
        request["floors"] = Json::array(
            { Json{ { "id", "floor-1" }, { "name", "Pritličje" }, { "sortOrder", 0 } } });
        // Needs the rooms added above. Calling withRooms() afterwards replaces them with rooms
        // that have no floor.
        for (Json &room : request["rooms"]) {
            room["floorLevelId"] = "floor-1";
        }
    }
    return builder;
}

TarnelRequestBuilder &TarnelRequestBuilder::with(const std::string &key, Json value)
{
    m_request[key] = std::move(value);
    return *this;
}

TarnelRequestBuilder &TarnelRequestBuilder::without(const std::string &key)
{
    m_request.erase(key);
    return *this;
}

// Replaces the whole list rather than adding to it; 0 leaves an empty array, not a missing key.
TarnelRequestBuilder &TarnelRequestBuilder::withRooms(int count)
{
    Json rooms = Json::array();
    for (int index = 0; index < count; ++index) {
        rooms.push_back(roomNumber(index));
    }
    m_request["rooms"] = std::move(rooms);
    return *this;
}

std::string TarnelRequestBuilder::text() const
{
    return writeJson(m_request);
}

std::vector<TarnelRequestFile> validTarnelRequestFiles()
{
    std::vector<TarnelRequestFile> files;
    for (const char *action :
        { "connect", "sync", "open", "bind", "unbind", "health", "capabilities", "retarget" }) {
        files.push_back({ action, TarnelRequestBuilder::valid(action).text() });
    }
    return files;
}

std::vector<TarnelRequestFile> hostileTarnelRequestFiles()
{
    std::string largest = TarnelRequestBuilder::valid("sync").text();
    // Trailing spaces are legal in JSON, so this stays a valid request of exactly 262144 bytes,
    // and the next case adds one more.
    largest.resize(kLargestRequest, ' ');
    std::string nested(300, '[');
    // The brackets balance, so the depth is the only unusual thing about this text.
    nested += std::string(300, ']');
    const std::string otherId = "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d";
    // In the "not UTF-8" case the byte C5 opens a two-byte sequence, but a quote follows it. The
    // last case is well-formed and differs from valid() only in its request id.
    return {
        { "largest", largest },
        { "one byte too many", largest + " " },
        { "empty", std::string() },
        { "not UTF-8", "{\"projectName\":\"Hi\xc5\"}" },
        { "nested 300 deep", nested },
        { "an array", "[]" },
        { "another id inside",
            TarnelRequestBuilder::valid("sync").with("requestId", otherId).text() },
    };
}

} // namespace korvane::testing
