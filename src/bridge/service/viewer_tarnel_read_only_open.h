#pragma once

#include "bridge/service/viewer_tarnel_bridge_actions.h"
#include "bridge/service/viewer_tarnel_link_services.h"

#include <QFuture>

#include <chrono>
#include <memory>

namespace korvane {

// "open": shows a linked room, or the whole linked project, for viewing. The project is the
// signed-in owner's own or the one project a team shares with the account; its latest package
// is opened to find the room, and for a request with the sibling's attestation the linked
// structure is read up to five times (pauses of 500, 750, 1,000 and 1,250 ms) until the room
// that the sibling has just linked arrives. Then the page opens the project or room, the
// account's connection record is chosen (the owner's full record when it agrees with the
// mapping, else the account's one read-only record of the link, made on the first open) and
// the "opened" receipt is written. Changes no project. The package opened for the wait is
// released before the page opens the project, a shared download after the receipt, and both
// on every failure. A change of the signed-in account stops it as "account_mismatch".
class ViewerTarnelReadOnlyOpen : public ViewerTarnelBridgeActions
{
public:
    static constexpr int kStructureReads = 5;
    static constexpr std::chrono::milliseconds kFirstPause{ 500 };
    static constexpr std::chrono::milliseconds kPauseStep{ 250 };

    explicit ViewerTarnelReadOnlyOpen(ViewerTarnelLinkServices cloud);

    QFuture<void> openReadOnly(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override;

private:
    ViewerTarnelLinkServices m_cloud;
};

} // namespace korvane
