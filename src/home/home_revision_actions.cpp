/*
 * Routes the opening and saving of a chosen revision to the shared cloud screen functions, and
 * supplies the history with the same screen service. These paths go through screens(), which makes
 * that service on first use and gives null when the cloud service is absent or disposed; the
 * request then ends without effect.
 */
#include "home/home_revision_actions.h"

#include "cloud/screens/live_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/page/korvane_viewer_page.h"

namespace korvane {

HomeRevisionActions::HomeRevisionActions(
    KorvaneViewerPage &page, ViewerCloudServiceHandle cloud, ViewerCloudSaveTarget saveTarget)
    : m_page(page)
    , m_cloud(std::move(cloud))
    , m_saveTarget(std::move(saveTarget))
{
}

HomeRevisionActions::~HomeRevisionActions() = default;

ViewerCloudScreenService *HomeRevisionActions::screens()
{
    // The handle is asked again even when m_screens exists, so a screen service made earlier is
    // not handed out once the handle's service is disposed or gone.
    ViewerCloudService *service = m_cloud.service();
    if (!service || service->isDisposed()) {
        return nullptr;
    }
    if (!m_screens) {
        m_screens = std::make_unique<LiveCloudScreenService>(*service);
    }
    return m_screens.get();
}

void HomeRevisionActions::openCloudBackup(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision)
{
    if (ViewerCloudScreenService *cloud = screens()) {
        openViewerCloudRevision(m_page, *cloud, project, revision);
    }
}

void HomeRevisionActions::saveCloudBackupLocally(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision)
{
    if (ViewerCloudScreenService *cloud = screens()) {
        saveViewerCloudRevisionLocally(m_page, *cloud, m_saveTarget, project, revision);
    }
}

void useHomeCloudHistory(HomeScreenSeams &seams, KorvaneViewerPage &page,
    const ViewerCloudServiceHandle &cloud, ViewerCloudSaveTarget saveTarget)
{
    auto actions = std::make_shared<HomeRevisionActions>(page, cloud, std::move(saveTarget));
    // A weak reference keeps this function from extending the life of the actions: after the last
    // owner lets go of them, the history gets null. It has to be taken before the move below
    // empties `actions`.
    seams.historyCloud = [weak = std::weak_ptr(actions)]() -> ViewerCloudScreenService * {
        const std::shared_ptr<HomeRevisionActions> held = weak.lock();
        return held ? held->screens() : nullptr;
    };
    seams.actions = std::move(actions);
}

} // namespace korvane
