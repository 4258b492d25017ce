#pragma once

#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/previews/viewer_cloud_project_preview.h"
#include "cloud/viewer_cloud_account.h"
#include "library/name_order/viewer_project_sort.h"
#include "library/viewer_project_cover.h"
#include "model/viewer_project_package.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// The card-action marker while a new cloud project is being created: no card shows it, and it
// disables every card and the new-project button.
inline const QString &cloudCreateMarker()
{
    static const QString marker = QStringLiteral("__create__");
    return marker;
}

// The inbox card of photos sent from the phone: its photos and what tapping it does (none: the
// card does nothing).
struct HomeInboxCardInputs
{
    QList<ViewerCapture> captures;
    std::function<void()> onOpen;
};

// The actions the cloud section and its cards call; each empty one does nothing.
struct CloudLibrarySectionActions
{
    using ProjectAction = std::function<void(const ViewerCloudProject &project)>;

    std::function<void()> signIn;
    std::function<void()> toggle;
    std::function<void(ViewerProjectSort sort)> sortChanged;
    std::function<void()> create;
    std::function<void()> refresh;
    ProjectAction open;
    ProjectAction saveCopy;
    ProjectAction history;
    ProjectAction chooseCover;
    ProjectAction archive;
    ProjectAction restore;
    ProjectAction share; // empty: no access button, as without a team service
    std::function<void(bool expanded)> archiveExpanded;
};

// What the home screen's cloud section shows, taken from the page on every rebuild: the
// section only filters, orders and lays out these values and calls the actions back.
struct CloudLibrarySectionInputs
{
    bool expanded = false;
    ViewerProjectSort sort = ViewerProjectSort::newestFirst;
    std::optional<ViewerCloudAccount> account; // none: signed out
    QList<ViewerCloudProject> projects; // active, without the projects the inbox card groups
    std::optional<HomeInboxCardInputs> inboxCard;
    QList<ViewerCloudProject> archivedProjects;
    QList<ViewerCloudUnavailableProject> unavailableProjects;
    QHash<QString, ViewerCloudProjectPreview> previews; // by project id
    QHash<QString, ViewerProjectCover> covers; // by project id
    QSet<QString> previewLoading; // project ids
    bool loading = false;
    bool fromCache = false;
    bool loaded = false; // the last refresh succeeded fresh
    std::optional<ViewerCloudLoadIssue> loadIssue;
    std::optional<QString> errorText; // of the last failed library action
    std::optional<QString> openingId;
    std::optional<QString> actingId; // a project id or cloudCreateMarker()
    bool bulkRunning = false;
    bool canCreate = false; // the page's cloud is the full cloud service
    bool archiveExpanded = false;
    CloudLibrarySectionActions actions;

    // Cards take clicks and open their menus only while no project is opened or acted on and
    // the bulk download is not running.
    bool cardsEnabled() const { return !openingId && !actingId && !bulkRunning; }
};

} // namespace korvane
