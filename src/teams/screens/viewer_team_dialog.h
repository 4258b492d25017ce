#pragma once

#include "base/instant.h"
#include "cloud/library/viewer_cloud_project.h"
#include "teams/viewer_team_overview.h"
#include "teams/viewer_team_shared_project.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korvane {

class DatePicker;
class FileDialogService;
class ViewerTeamService;
struct ViewerTeamMember;

// What the overview's quick sharing of the focus project is given: the teams in which the user
// is owner or administrator, in overview order; `onShared` marks the dialog changed and
// `onBusyChanged` makes it busy, both only while the dialog lives and is not blocked.
struct ViewerTeamQuickShareSlot
{
    ViewerTeamService *service = nullptr;
    QString accountId;
    ViewerTeamProjectRef project;
    QList<ViewerTeam> teams; // where the user is owner or administrator, overview order
    std::function<void()> onShared;
    std::function<void(bool busy)> onBusyChanged;
};

// What the team dialog is opened with; fixed while it is shown.
struct ViewerTeamDialog
{
    ViewerTeamService *service = nullptr;
    // The signed-in user's id when the dialog was opened.
    QString accountId;
    // The signed-in owner's cloud projects: what may be shared.
    QList<ViewerCloudProject> cloudProjects;
    // The project the dialog was opened for: preselected when inviting, offered for quick
    // sharing on the overview.
    std::optional<ViewerTeamProjectRef> focusProject;
    // The invitation id of an app link: the dialog shows only that invitation.
    std::optional<QString> initialInvitationId;
    // Asked for when the user wants to sign in with another account (app link only).
    std::function<void()> onChangeAccount;
    // The team just joined, with its one project when it shares exactly one.
    std::function<void(const QString &teamId, const std::optional<QString> &projectId)>
        onOpenProjects;
    // Given only to a system administrator: opens the account administration of a member.
    std::function<QFuture<void>(const ViewerTeamMember &member)> onManageAccount;
    // The date picker of the end-of-access controls and the history; else the toolkit's
    // calendar.
    DatePicker *datePicker = nullptr;
    // Where the access history is exported to; none: no export is offered.
    FileDialogService *fileDialog = nullptr;
    // Fills the overview's quick-share slot for a focus project of the user's own; none
    // leaves the slot empty.
    std::function<QWidget *(const ViewerTeamQuickShareSlot &slot)> quickShare;
    // The clock the pages compare expiries with; else the system clock.
    std::function<Instant()> now;
};

// Shows the team dialog modally over `parent`'s window (a press beside it does nothing); the
// future ends with the close result when it closes: for an app-link dialog whether the
// invitation was accepted, else whether anything changed; false when the account changed.
QFuture<bool> showViewerTeamDialog(QWidget *parent, ViewerTeamDialog dialog);

} // namespace korvane
