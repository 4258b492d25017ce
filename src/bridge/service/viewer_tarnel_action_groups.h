#pragma once

#include "bridge/service/viewer_tarnel_bridge_actions.h"

namespace korvane {

// The request service's actions, each group carried out by a handler of its own (connect and
// sync, the live link, the read-only open, the retarget); a group without a handler fails, so
// that its requests are answered "cloud_unavailable".
class ViewerTarnelActionGroups : public ViewerTarnelBridgeActions
{
public:
    struct Handlers
    {
        std::shared_ptr<ViewerTarnelBridgeActions> connectOrSync;
        std::shared_ptr<ViewerTarnelBridgeActions> liveLink;
        std::shared_ptr<ViewerTarnelBridgeActions> openReadOnly;
        std::shared_ptr<ViewerTarnelBridgeActions> retarget;
    };

    explicit ViewerTarnelActionGroups(Handlers handlers);

    QFuture<void> connectOrSync(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override;
    QFuture<void> liveLink(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override;
    QFuture<void> openReadOnly(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override;
    QFuture<void> retarget(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override;

private:
    Handlers m_handlers;
};

} // namespace korvane
