/*
 * Produces edited copies of a line and checks a line's rules. `copyWith` starts from a full copy,
 * overlays the given changes and then drops what the resulting state cannot carry; the clear flags
 * win over new values given with them. It may return a line that `validate` rejects, so the rules
 * hold only once `validate` has passed. `validate` throws at the first broken rule and leaves
 * points, appearance and audit entries to check themselves.
 */
#include "model/measurement_line.h"

#include "model/record_checks_p.h"

#include <cmath>

namespace korvane {

namespace {

// An orthogonal line may deviate this much from horizontal or vertical (normalized units).
constexpr double kOrthogonalTolerance = 0.000001;

} // namespace

MeasurementLine MeasurementLine::copyWith(const MeasurementLineChanges &changes) const
{
    MeasurementLine copy = *this;
    copy.start = changes.start.value_or(start);
    copy.end = changes.end.value_or(end);
    // All three go together because `validate` accepts either all of them or none.
    if (changes.clearMeasurement) {
        copy.valueMm.reset();
        copy.displayUnit.reset();
        copy.source.reset();
    } else {
        copy.valueMm = changes.valueMm ? changes.valueMm : valueMm;
        copy.displayUnit = changes.displayUnit ? changes.displayUnit : displayUnit;
        copy.source = changes.source ? changes.source : source;
    }
    copy.history = changes.history.value_or(history);
    copy.color = changes.color.value_or(color);
    copy.pattern = changes.pattern.value_or(pattern);
    copy.strokeWidth = changes.strokeWidth.value_or(strokeWidth);
    copy.labelScale = changes.labelScale.value_or(labelScale);
    copy.isLocked = changes.isLocked.value_or(isLocked);
    copy.layerId = changes.layerId.value_or(layerId);
    copy.useLayerColor = changes.useLayerColor.value_or(useLayerColor);
    copy.isApproximate =
        changes.clearMeasurement ? false : changes.isApproximate.value_or(isApproximate);

    copy.isOrthogonalKorvane = changes.isOrthogonalKorvane.value_or(isOrthogonalKorvane);
    // Anchors of an orthogonal line are its measured points; they mean nothing to the
    // aligned line it becomes.
    const bool leavesOrthogonal = isOrthogonalKorvane && !copy.isOrthogonalKorvane;
    // Leaving orthogonal also discards anchors given in the same changes.
    if (changes.clearKorvaneAnchors || leavesOrthogonal) {
        copy.korvaneStartAnchor.reset();
        copy.korvaneEndAnchor.reset();
    } else {
        copy.korvaneStartAnchor =
            changes.korvaneStartAnchor ? changes.korvaneStartAnchor : korvaneStartAnchor;
        copy.korvaneEndAnchor =
            changes.korvaneEndAnchor ? changes.korvaneEndAnchor : korvaneEndAnchor;
    }

    // Reads the merged value, so a line that ends up pending loses its reference. Changing the
    // source away from bluetooth does not clear it; without `clearLaserReference` such a copy
    // fails `validate`.
    if (!copy.valueMm || changes.clearLaserReference) {
        copy.laserReference.reset();
    }
    if (changes.clearStartNodeId) {
        copy.startNodeId.reset();
    }
    if (changes.clearEndNodeId) {
        copy.endNodeId.reset();
    }
    return copy;
}

void MeasurementLine::validate() const
{
    using namespace checks;
    const QString message = QStringLiteral("A measurement line is invalid.");
    // A mix such as a value without a unit is neither measured nor pending and is rejected.
    // `isMeasured` looks at the value alone and relies on this.
    const bool measured = valueMm && displayUnit && source;
    const bool pending = !valueMm && !displayUnit && !source;
    if (isBlankText(id) || (!measured && !pending)) {
        fail(message);
    }
    if (valueMm && !isPositive(*valueMm)) {
        fail(message);
    }
    if (!inRange(strokeWidth, 1, 8) || !inRange(labelScale, 0.6, 2)
        || !inRange(labelOffsetAlong, -0.42, 0.42)) {
        fail(message);
    }
    if (!isAbsentOrNotBlank(startNodeId) || !isAbsentOrNotBlank(endNodeId)) {
        fail(message);
    }
    // An empty source also differs from bluetooth, so a pending line cannot carry a reference.
    if (laserReference && source != MeasurementSource::bluetooth) {
        fail(message);
    }
    if (isApproximate && !measured) {
        fail(message);
    }
    // Fails only when both axes deviate: (0.2, 0.5) to (0.8, 0.5) passes with dy = 0, while an end
    // at (0.8, 0.51) fails with dx = 0.6 and dy = 0.01.
    if (isOrthogonalKorvane && std::fabs(start.x - end.x) > kOrthogonalTolerance
        && std::fabs(start.y - end.y) > kOrthogonalTolerance) {
        fail(message);
    }
    if (korvaneStartAnchor.has_value() != korvaneEndAnchor.has_value() || isBlankText(layerId)) {
        fail(message);
    }
    if (appearance) {
        appearance->validate();
    }
    start.validate();
    end.validate();
    if (korvaneStartAnchor) {
        korvaneStartAnchor->validate();
    }
    if (korvaneEndAnchor) {
        korvaneEndAnchor->validate();
    }
    // Equal times are allowed: 100, 100, 250 passes, 250 followed by 100 fails.
    const MeasurementAuditEntry *previous = nullptr;
    for (const MeasurementAuditEntry &entry : history) {
        entry.validate();
        if (previous
            && entry.occurredAt.microsecondsSinceEpoch
                < previous->occurredAt.microsecondsSinceEpoch) {
            fail(QStringLiteral("Measurement audit entries must be chronological."));
        }
        previous = &entry;
    }
}

} // namespace korvane
