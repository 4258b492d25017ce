/*
 * Reads, checks and writes the link between a photo and its point on a floor plan. Reading goes
 * from form to values: fromJson rejects wrong types first, builds the context and then hands it to
 * validate(). Writing starts with the same validate(), so both directions hold a context to the
 * same rules.
 */
#include "model/korvane_floor_plan_context.h"

#include "base/failure.h"
#include "base/text.h"
#include "model/record_json_p.h"

namespace korvane {

using namespace recordjson;

namespace {

constexpr qsizetype kMaxContextIdLength = 120;
constexpr qsizetype kMaxContextLabelLength = 80;

[[noreturn]] void failFloorPlanContext()
{
    throw FormatException(QStringLiteral("Invalid floor-plan photo context."));
}

bool isAbsentOrString(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value == nullptr || value->is_string();
}

} // namespace

void KorvaneFloorPlanContext::validate() const
{
    // size() counts UTF-16 units, so a character outside the basic plane uses up two of the 120 or
    // 80. A label may be empty, but an anchor id that is present may not.
    const bool valid = !isBlank(floorPlanCaptureId)
        && floorPlanCaptureId.size() <= kMaxContextIdLength
        && (!anchorId || (!anchorId->isEmpty() && anchorId->size() <= kMaxContextIdLength))
        && (!label || label->size() <= kMaxContextLabelLength);
    if (!valid) {
        failFloorPlanContext();
    }
    position.validate();
}

KorvaneFloorPlanContext KorvaneFloorPlanContext::fromJson(const Json &value)
{
    if (!value.is_object()) {
        failFloorPlanContext();
    }
    const Json *schema = member(value, "schemaVersion");
    const Json *source = member(value, "source");
    const Json *captureId = member(value, "floorPlanCaptureId");
    const Json *position = member(value, "position");
    if (schema == nullptr || !schema->is_number() || *schema != 1 || source == nullptr
        || *source != "linkedMeasurement") {
        failFloorPlanContext();
    }
    if (captureId == nullptr || !captureId->is_string() || position == nullptr
        || !position->is_object()) {
        failFloorPlanContext();
    }
    // A number or a list under an optional key has to fail here, with the message of this type,
    // before optionalString reads it.
    if (!isAbsentOrString(value, "anchorId") || !isAbsentOrString(value, "label")) {
        failFloorPlanContext();
    }
    KorvaneFloorPlanContext context{ qStringFromJson(*captureId),
        NormalizedPoint::fromJson(*position), optionalString(value, "anchorId"),
        optionalString(value, "label") };
    context.validate();
    return context;
}

Json KorvaneFloorPlanContext::toJson() const
{
    validate();
    Json json = { { "schemaVersion", 1 }, { "source", "linkedMeasurement" },
        { "floorPlanCaptureId", jsonString(floorPlanCaptureId) },
        { "position", position.toJson() } };
    // An absent option leaves its key out, which isAbsentOrString accepts when the context is read
    // again.
    if (anchorId) {
        json["anchorId"] = jsonString(*anchorId);
    }
    if (label) {
        json["label"] = jsonString(*label);
    }
    return json;
}

} // namespace korvane
