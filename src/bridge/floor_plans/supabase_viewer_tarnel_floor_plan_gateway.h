#pragma once

#include "bridge/floor_plans/viewer_tarnel_floor_plan_gateway.h"

#include <functional>

namespace korvane {

class BackendClient;

// The floor-plan gateway over our backend: the image comes from the live-structure function
// ("floor_plan_asset"), the check from the procedure "korvane_structure_floor_plan_ref". Both
// run under a guard bound to the signed-in account, so a call made for one account never
// delivers its result after a sign-out or another account's sign-in. Keeps no state; several
// calls may run at once.
class SupabaseViewerTarnelFloorPlanGateway : public ViewerTarnelFloorPlanGateway
{
public:
    static constexpr std::chrono::seconds kAssetTimeout{ 120 };
    static constexpr std::chrono::seconds kReferenceTimeout{ 20 };

    explicit SupabaseViewerTarnelFloorPlanGateway(BackendClient &client);

    QFuture<QByteArray> readAsset(qint64 generation, const QString &ownerId,
        const KorvaneTarnelFloorPlan &plan, const QString &projectId,
        const std::optional<QString> &teamId) override;
    QFuture<bool> isCurrentAsset(qint64 generation, const QString &ownerId,
        const KorvaneTarnelFloorPlan &plan, const QString &projectId,
        const std::optional<QString> &teamId) override;

    // Runs `call` with the signed-in account's token. Fails with FormatException "Prijava v
    // Cloud je potekla." (nothing sent) without a session, and "Račun Cloud se je spremenil."
    // (the result dropped) when the account signed out or changed meanwhile.
    template <typename T>
    QFuture<T> guard(std::function<QFuture<T>(const QString &accessToken)> call);

private:
    BackendClient &m_client;
};

} // namespace korvane
