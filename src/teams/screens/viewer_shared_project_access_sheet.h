#pragma once

#include "teams/viewer_team_shared_project.h"

class QWidget;

namespace korvane {

class ViewerModalDialog;

// The access sheet of a shared project ("Dostop" on its card): the team, the permission "Samo
// ogled", until when the access lasts and the published version, in the shared modal frame
// keyed "shared-project-access-dialog-" + identity; "Končano" closes it. Shown over `parent`'s
// window and deleted when closed.
ViewerModalDialog *showViewerSharedProjectAccess(
    QWidget *parent, const ViewerTeamSharedProject &project);

} // namespace korvane
