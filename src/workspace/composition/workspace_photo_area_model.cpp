/*
 * Words the drop hint by whether a name is given: IMG_1 makes "Zasidraj »IMG_1« na tloris", none
 * the general invitation.
 */
#include "workspace/composition/workspace_photo_area_model.h"

namespace korvane {

using namespace Qt::StringLiterals;

QString floorPlanDropHintText(const std::optional<QString> &draggedCaptureName)
{
    if (draggedCaptureName) {
        return u"Zasidraj »"_s + *draggedCaptureName + u"« na tloris"_s;
    }
    return u"Spusti novo ali obstoječo fotografijo na tloris"_s;
}

} // namespace korvane
