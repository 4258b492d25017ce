/*
 * Makes changed copies of a floor level and converts it to and from JSON; fromJson reads the same
 * three keys that toJson writes, and copyWith offers no way to change the id.
 */
#include "model/korvane_floor_level.h"

#include "model/record_json_p.h"

namespace korvane {

using namespace recordjson;

KorvaneFloorLevel KorvaneFloorLevel::copyWith(const Changes &changes) const
{
    KorvaneFloorLevel copy = *this;
    copy.name = changes.name.value_or(name);
    copy.sortOrder = changes.sortOrder.value_or(sortOrder);
    return copy;
}

KorvaneFloorLevel KorvaneFloorLevel::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A floor level");
    return { requiredString(object, "id"), requiredString(object, "name"),
        integerOr(object, "sortOrder", 0) };
}

Json KorvaneFloorLevel::toJson() const
{
    return { { "id", jsonString(id) }, { "name", jsonString(name) }, { "sortOrder", sortOrder } };
}

} // namespace korvane
