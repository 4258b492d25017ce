#pragma once

#include "shell/page/page_hooks.h"
#include "shell/settings/viewer_settings.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class FileDialogService;
class KorvaneViewerPage;
class PageCardDatesStore;
class PageHomeSectionStore;
class PageProjectCoverStore;
class PageRecentFilesStore;
class PageTeamNotificationStore;
class TarnelIconCatalogController;
class ViewerCloudGateway;
class ViewerDraftStore;
class ViewerSettingsStore;
class ViewerUpdateController;

// What the settings dialog is opened with.
struct ViewerSettingsDialogRequest
{
    ViewerSettings settings; // in force now
    ViewerCloudGateway *cloudService = nullptr;
    std::function<void()> showDataSync;
    std::function<void()> showNotificationSettings; // empty without a review inbox
};

// Makes one of the page's controllers for `page`, which owns it.
template <typename Hooks>
using PageHookFactory = std::function<std::unique_ptr<Hooks>(KorvaneViewerPage &page)>;

// Everything the page makes or asks of the world outside it: its stores, its dialogs, its
// surroundings and the controllers of higher libraries. The program fills them from its wiring
// table (src/app), tests with fakes. An empty member means "not wired", and the page then makes
// nothing of its own: no settings file (the defaults, in force for the run), no draft journal,
// the stores' do-nothing forms, no file dialog, no dialog at all, the files dropped on the page
// as its only window channel, and the controllers' defaults (page_hooks.h).
struct PageServices
{
    std::function<std::unique_ptr<ViewerSettingsStore>()> settingsStore;
    // Throws when the local store cannot be made; the page then runs without drafts.
    std::function<std::unique_ptr<ViewerDraftStore>()> draftStore;
    std::function<std::unique_ptr<PageRecentFilesStore>()> recentFilesStore;
    // Beside the recent files: the card dates' file, the home sections' folder with the
    // build's channel tag, the team notifications' folder.
    std::function<std::unique_ptr<PageCardDatesStore>(const QString &file)> cardDatesStore;
    std::function<std::unique_ptr<PageHomeSectionStore>(
        const QString &folder, const QString &channelTag)>
        homeSectionStore;
    std::function<std::unique_ptr<PageTeamNotificationStore>(const QString &folder)>
        teamNotificationStore;
    std::function<std::unique_ptr<PageProjectCoverStore>()> projectCoverStore;

    std::shared_ptr<FileDialogService> fileDialog;
    std::function<void(QWidget *parent, ViewerUpdateController *controller)> showAbout;
    // Calls `done` with the settings the user chose, or none.
    std::function<void(QWidget *parent, const ViewerSettingsDialogRequest &request,
        std::function<void(const std::optional<ViewerSettings> &chosen)> done)>
        showSettings;
    // Opens the data and sync dialog over the page (after the page wrote every tab's draft).
    std::function<void(KorvaneViewerPage &page)> showDataSync;
    // The icon catalog controller of the nearest icon catalog scope around `place`, or none.
    std::function<TarnelIconCatalogController *(const QWidget *place)> iconCatalogOf;

    PageHookFactory<PageWorkspaceHooks> workspace;
    PageHookFactory<PageCloudSyncHooks> cloudSync;
    PageHookFactory<PageHomeHooks> home;
    PageHookFactory<PageTeamHooks> teams;
    PageHookFactory<PageInstallationHooks> installation;
    PageHookFactory<PageReviewHooks> review;
    PageHookFactory<PageSiblingHooks> sibling;
    PageHookFactory<PageWindowChannelHooks> windowChannels;
};

} // namespace korvane
