#pragma once

#include "model/korvane_tarnel_floor_plan.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// What the floor-plan import needs of the backend: the image of a plan of one structure
// generation, and whether a plan is still the one the backend holds for it.
class ViewerTarnelFloorPlanGateway
{
public:
    virtual ~ViewerTarnelFloorPlanGateway() = default;

    // The verified PNG bytes of the plan's media (its background, with a room overlay).
    virtual QFuture<QByteArray> readAsset(qint64 generation, const QString &ownerId,
        const KorvaneTarnelFloorPlan &plan, const QString &projectId,
        const std::optional<QString> &teamId) = 0;
    // True when the backend's plan of that generation and floor is exactly this plan.
    virtual QFuture<bool> isCurrentAsset(qint64 generation, const QString &ownerId,
        const KorvaneTarnelFloorPlan &plan, const QString &projectId,
        const std::optional<QString> &teamId) = 0;
};

} // namespace korvane
