#pragma once

#include "bridge/service/viewer_tarnel_bridge_actions.h"
#include "cloud/korvane_structure_health.h"
#include "cloud/viewer_structure_gateway.h"

#include <functional>
#include <optional>

namespace korvane {

// "bind", "unbind" and "health": switches the live link between a Tarnel project and a cloud
// project on and off, or asks for its state, through the backend's live-structure function,
// keeps the matching connection record in step with the answer (only a record of this account
// and project; none is created) and reports the link's state in the receipt. The project
// "tarnel-<source project>" that a first "connect" creates needs no record. A mapping of the
// request that contradicts a stored one is refused before anything is sent. Never changes the
// cloud project's content.
class ViewerTarnelLiveLinkActions : public ViewerTarnelBridgeActions
{
public:
    // The live-structure call (ViewerStructureGateway::connection over the run's cloud).
    using Connection =
        std::function<QFuture<std::optional<KorvaneStructureHealth>>(const QString &action,
            const QString &companyId, const QString &ownerId, const QString &projectId,
            const QString &sourceProjectId, const ViewerStructureConnectionOptions &options)>;

    explicit ViewerTarnelLiveLinkActions(Connection connection);

    QFuture<void> liveLink(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override;

private:
    Connection m_connection;
};

} // namespace korvane
