#pragma once

#include "base/instant.h"
#include "bridge/service/viewer_tarnel_bridge_actions.h"

#include <functional>
#include <memory>

namespace korvane {

class ViewerTarnelLinkCloud;

// "connect" and "sync": links a Tarnel project to an own cloud project of the signed-in user
// (chosen in the connection dialog, or made for it as "tarnel-" and the sibling project's id)
// and keeps the project's folders and spaces in step with the rooms Tarnel sends, publishing
// them as the project's next revision (ViewerTarnelRoomStructure). The connection record
// remembers the project, the room mappings and the requests applied: the very same request
// again publishes nothing, the same id with other bytes and a request older than the last one
// applied are refused. A connect in the foreground ends by opening the project in the window.
class ViewerTarnelConnectSyncActions : public ViewerTarnelBridgeActions
{
public:
    using Clock = std::function<Instant()>;

    // `clock` gives the time of created and changed records (UTC); the system's by default.
    explicit ViewerTarnelConnectSyncActions(
        std::shared_ptr<ViewerTarnelLinkCloud> cloud, Clock clock = {});
    ~ViewerTarnelConnectSyncActions() override;

    QFuture<void> connectOrSync(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override;

private:
    std::shared_ptr<ViewerTarnelLinkCloud> m_cloud;
    Clock m_clock;
};

} // namespace korvane
