#pragma once

#include "model/viewer_project_package.h"

#include <QList>
#include <QString>

namespace korvane {

// The result of one structure edit: the complete lists of the project after it. A list the
// edit did not change is the package's own (shared, not copied). focusId is what the edit
// centres on; the revision writer takes it as its selected id.
struct ViewerProjectStructureDraft
{
    QList<KorvaneFolder> folders;
    QList<KorvaneSpace> spaces;
    QList<ViewerCapture> captures; // in the package's order
    QString focusId;

    bool operator==(const ViewerProjectStructureDraft &) const = default;
};

} // namespace korvane
