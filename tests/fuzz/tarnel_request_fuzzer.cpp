// libFuzzer target over the sibling program's request format: the input as a request file's
// bytes, parsed as JSON and read as a request. A format failure or a refusal of the request
// ("invalid_request", or "unknown_connection" without a connection) is an answer; anything
// else thrown, or a request that breaks what the reader promises, stops the run.

#include "base/failure.h"
#include "base/json.h"
#include "bridge/requests/tarnel_identifiers.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/requests/viewer_tarnel_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace korvane;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkRequest(const ViewerTarnelRequest &request)
{
    check(isTarnelUuid(request.requestId) && isTarnelUuid(request.companyId)
        && isTarnelUuid(request.sourceProjectId));
    check(!request.projectName.isEmpty() && request.projectName.size() <= 80);
    check(request.rooms.size() <= ViewerTarnelRequest::kMaxRooms);
    check(request.roomMappings.size() <= ViewerTarnelRequest::kMaxRoomMappings);
    check(request.floors.size() <= ViewerTarnelRequest::kMaxFloors);
    check(request.structureVersion == 0 || request.structureVersion == 1);
    const bool retarget = request.action == ViewerTarnelAction::retarget;
    check(retarget || request.floors.isEmpty());
    check(!retarget || request.korvaneProjectId == request.expectedProjectId);
    for (const ViewerTarnelRoom &room : request.rooms) {
        check(isTarnelUuid(room.id) && room.sortOrder >= 0 && room.sortOrder <= 100000);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        checkRequest(ViewerTarnelRequest::fromJson(parseJson(bytes)));
    } catch (const FormatException &) {
    } catch (const ViewerTarnelBridgeException &failure) {
        check(failure.kind() == ViewerTarnelBridgeFailure::invalidRequest
            || failure.kind() == ViewerTarnelBridgeFailure::unknownConnection);
    } catch (...) {
        std::abort();
    }
    return 0;
}
