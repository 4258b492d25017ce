#pragma once

#include "bridge/requests/viewer_tarnel_bridge_exception.h"

#include <QString>

#include <span>

namespace korvane {

// The status a receipt gives a failure of a request that was read: "error" for a final one,
// which repeating the same request cannot mend, "pending" for the others.
enum class ViewerTarnelReceiptStatus { pending, error };

QString viewerTarnelReceiptStatusName(ViewerTarnelReceiptStatus status);

// One failure that can reach a receipt of the sibling link: its code, status and message.
struct ViewerTarnelBridgeMessage
{
    ViewerTarnelBridgeFailure kind;
    ViewerTarnelReceiptStatus status;
    const char16_t *message;
};

// Every failure a receipt of the sibling link can carry, character for character, ordered by
// code and message. All rows of one code share its status.
std::span<const ViewerTarnelBridgeMessage> viewerTarnelBridgeMessages();

// The status of a failure's code, as the table gives it.
ViewerTarnelReceiptStatus viewerTarnelReceiptStatus(ViewerTarnelBridgeFailure kind);

// What a receipt says of any failure that is not one of the link's own (a cloud, file,
// format or programming failure): its own text never reaches the sibling.
inline constexpr char kTarnelCloudUnavailableCode[] = "cloud_unavailable";
inline constexpr char16_t kTarnelCloudUnavailableMessage[] =
    u"Preverjanje povezave z Korvane Cloud trenutno ni uspelo. Poskusi znova v Tarnelu.";

} // namespace korvane
