#pragma once

#include "home/folder_archive_services.h"

#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/previews/viewer_cloud_project_preview.h"
#include "library/viewer_project_cover.h"
#include "model/viewer_project_package.h"
#include "sync/cloud_library_state.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class KorvaneViewerPage;
class ViewerCloudScreenService;

// What the home screen reads and does through subsystems that come later. Each seam's default
// stands for a subsystem that is not wired: it does nothing, and what a caller reads says
// "not there" (no picture, nothing grouped, no team service), never that something was done.

// Where the home screen reads the signed-in owner's cloud library from: the page's cloud
// synchronisation.
class HomeCloudLibrary
{
public:
    virtual ~HomeCloudLibrary();
    // Nothing listed, nothing loaded.
    virtual CloudLibraryFields view() const { return {}; }
    // `changed` runs after every change of the view, while `context` lives.
    virtual void follow(QObject *context, std::function<void()> changed)
    {
        Q_UNUSED(context);
        Q_UNUSED(changed);
    }
};

// The page operations on the owner's cloud projects that later subsystems carry out.
class HomeCloudActions
{
public:
    virtual ~HomeCloudActions();
    virtual void createCloudProject() { }
    // Opening ends when the revision is shown in a tab or the attempt ended; it never fails.
    virtual QFuture<void> openCloudProject(const ViewerCloudProject &project)
    {
        return openCloudBackup(project, project.latestBackup);
    }
    virtual void saveCloudProjectLocally(const ViewerCloudProject &project) { Q_UNUSED(project); }
    // One revision of a project, chosen in its history: opened in a tab, or saved as a copy.
    virtual QFuture<void> openCloudBackup(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision)
    {
        Q_UNUSED(project);
        Q_UNUSED(revision);
        return QtFuture::makeReadyFuture();
    }
    virtual void saveCloudBackupLocally(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision)
    {
        Q_UNUSED(project);
        Q_UNUSED(revision);
    }
    virtual void chooseCloudProjectCover(const ViewerCloudProject &project) { Q_UNUSED(project); }
    virtual void setCloudProjectArchived(const ViewerCloudProject &project, bool archived)
    {
        Q_UNUSED(project);
        Q_UNUSED(archived);
    }
    // The archive sub-section was expanded; the page has asked for its projects' previews.
    virtual void archiveExpanded(bool expanded) { Q_UNUSED(expanded); }
};

// The cards' pictures: the current preview of a project and its chosen cover.
class HomeCardPictures
{
public:
    virtual ~HomeCardPictures();
    virtual std::optional<ViewerCloudProjectPreview> preview(
        const ViewerCloudProject &project) const
    {
        Q_UNUSED(project);
        return std::nullopt;
    }
    virtual std::optional<ViewerProjectCover> cover(const ViewerCloudProject &project) const
    {
        Q_UNUSED(project);
        return std::nullopt;
    }
    virtual bool isPreviewLoading(const QString &projectId) const
    {
        Q_UNUSED(projectId);
        return false;
    }
};

// The cloud inbox of photos sent from the phone, as the home screen groups it.
class HomeInboxGrouping
{
public:
    virtual ~HomeInboxGrouping();
    // The ids of the listed projects the inbox card stands for; empty: no inbox card.
    virtual QSet<QString> groupedProjectIds() const { return {}; }
    // The inbox's photos, in the order it shows them.
    virtual QList<ViewerCapture> captures() const { return {}; }
};

// The teams of the signed-in account: the team service, and the pending invitation's handling.
class HomeTeams
{
public:
    virtual ~HomeTeams();
    // A team service serves the signed-in account.
    virtual bool hasTeamService() const { return false; }
    // The notice of the pending invitation; none: the home screen's own text.
    virtual std::optional<QString> invitationNotice() const { return std::nullopt; }
    virtual bool isHandlingInvitation() const { return false; }
    // Opens the dialog of the pending invitation after the account is changed.
    virtual void openPendingInvitationWithOtherAccount() { }
    // The pending invitation was dismissed: its notice is forgotten.
    virtual void invitationDismissed() { }
    // The dialog of teams and access, focused on `project` when given.
    virtual void showTeams(const std::optional<ViewerCloudProject> &project) { Q_UNUSED(project); }
    // The panel of projects shared with the user, brought up to date; none without one.
    virtual QWidget *sharedProjectsPanel() { return nullptr; }
};

// What the home screen of a page is given; each empty member takes its default.
struct HomeScreenSeams
{
    std::shared_ptr<HomeCloudLibrary> library;
    std::shared_ptr<HomeCloudActions> actions;
    std::shared_ptr<HomeCardPictures> pictures;
    std::shared_ptr<HomeInboxGrouping> inbox;
    std::shared_ptr<HomeTeams> teams;
    // Where a project's revision history reads its pages; none (or none given): no history.
    std::function<ViewerCloudScreenService *()> historyCloud;
    // The seasonal welcome at the top; none outside its season, and without it.
    std::function<QWidget *()> winterWelcome;
    // What the open cloud project's folder archive works with (the page's own where empty).
    FolderArchiveServices folderArchive;

    // Puts the default where a member is empty.
    void fillEmpty();
};

} // namespace korvane
