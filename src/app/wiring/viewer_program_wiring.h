#pragma once

#include "admin/screens/viewer_administration_window.h"
#include "cloud/screens/window/viewer_cloud_inbox_page.h"
#include "cloud/viewer_cloud_service_handle.h"
#include "platform/app_paths.h"
#include "shell/dialogs/viewer_settings_dialog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace korvane {

class CloudImportGateway;
class HostInstance;
class KorvaneViewerPage;
class ReviewCloudFacts;
class ViewerCloudLibraryView;
struct CloudSyncParts;
struct HomeScreenSeams;
struct KorvaneWorkspaceSeams;
struct PageServices;
struct ViewerStartupEnvironment;

// Where a seam lies: in what start-up takes, in the page's services, or in the seams of the
// workspace of each window.
enum class ViewerSeamPlace { startUp, page, workspace };

// What the rows of the wiring table fill, and what the program hands each of them: its paths,
// its one cloud service (made by start-up, after the table has been read) and its host.
struct ViewerWiring
{
    AppPaths paths = AppPaths(PathPolicy::portable(), std::nullopt);
    ViewerCloudServiceHandle cloud{};
    HostInstance *host = nullptr; // none: the app's root is its own window
    // The place of the rows being read; the others are none.
    ViewerStartupEnvironment *startUp = nullptr;
    PageServices *page = nullptr;
    KorvaneWorkspaceSeams *workspace = nullptr;
    // Seams inside a provider, filled by their own rows before the provider's row: the parts of
    // the page's cloud synchronisation and home library, and those of each window's workspace
    // (made per page).
    std::function<void(CloudSyncParts &parts, KorvaneViewerPage &page)> cloudSyncParts{};
    std::function<void(HomeScreenSeams &seams, KorvaneViewerPage &page)> homeScreen{};
    std::function<std::shared_ptr<CloudImportGateway>(KorvaneViewerPage &page)> cloudImports{};
    std::function<std::unique_ptr<ViewerCloudLibraryView>(KorvaneViewerPage &page)> cloudLibrary{};
    std::function<std::unique_ptr<ReviewCloudFacts>()> reviewCloud{};
    ViewerCloudInboxPageFactory cloudInboxPage{};
    // What the settings dialog is made with, filled by its rows before the dialogs' row.
    ViewerSettingsDialogExtras settingsExtras{};
    // The administration's ways in from the page's other dialogs, filled by the administration
    // entries' row before theirs: the account details dialog's console entry, and the team
    // dialog's member account management (given to a confirmed administrator only).
    std::function<QWidget *(ViewerCloudGateway *cloud)> accountDetailsAdminEntry{};
    std::function<QFuture<std::optional<ViewerManageMemberAccount>>(
        ViewerCloudGateway *cloud, QWidget *parent)>
        manageMemberAccount{};
};

// One seam of the program and what fills it. A seam that is not wired has no provider and no
// wiring: it keeps its default, which does nothing where that is right and answers "not
// available" where a caller reads an answer.
struct ViewerSeam
{
    ViewerSeamPlace place;
    QString seam; // as the code names it
    QString provider; // the production class in it, or the function that fills it
    void (*wire)(ViewerWiring &wiring) = nullptr;

    bool isWired() const { return wire != nullptr; }
};

// The wiring of a seam that the row above fills in the same call.
void filledAbove(ViewerWiring &wiring);

// Every seam the program fills, top to bottom in the order they are filled: the one place
// that says what is connected to what, and what is not wired. Code that fills a seam names
// its provider in that seam's row.
const QList<ViewerSeam> &viewerProgramSeams();

// The table's seams that are not wired, in its order.
QStringList viewerSeamsNotWired();

// Builds the program from the table.
class ViewerProgramWiring
{
public:
    explicit ViewerProgramWiring(AppPaths paths, HostInstance *host = nullptr);

    // `environment` (the process's paths, folder, clock and exit) with the start-up's seams
    // filled.
    ViewerStartupEnvironment startUp(ViewerStartupEnvironment environment) const;
    // The page's services; their workspace fills each window's seams with `fillWorkspace`.
    PageServices pageServices() const;
    // The wiring the page's rows left, as `pageServices` last filled it.
    const ViewerWiring &pageWiring() const { return m_pageWiring; }
    // Fills one window's workspace seams; gives the wiring they were filled with.
    ViewerWiring fillWorkspace(KorvaneWorkspaceSeams &seams) const;
    // The cloud service start-up makes, once it is made.
    const ViewerCloudServiceHandle &cloud() const { return m_wiring.cloud; }

private:
    ViewerWiring m_wiring;
    mutable ViewerWiring m_pageWiring;
};

} // namespace korvane
