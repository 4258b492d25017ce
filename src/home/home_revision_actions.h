#pragma once

#include "cloud/screens/viewer_cloud_revision_road.h"
#include "cloud/viewer_cloud_service_handle.h"
#include "home/home_screen_seams.h"

#include <memory>

namespace korvane {

class KorvaneViewerPage;

// Opens and saves a revision chosen in a project's history the way the cloud dialog's and the
// inbox's choices are: downloaded, then opened in a tab as the owner's cloud copy, or written as
// a verified copy where the user says.
class HomeRevisionActions : public HomeCloudActions
{
public:
    HomeRevisionActions(
        KorvaneViewerPage &page, ViewerCloudServiceHandle cloud, ViewerCloudSaveTarget saveTarget);
    ~HomeRevisionActions() override;

    // The cloud screens' service over the program's cloud service, made on first use; none
    // without a cloud service.
    ViewerCloudScreenService *screens();

    void openCloudBackup(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) override;
    void saveCloudBackupLocally(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) override;

private:
    KorvaneViewerPage &m_page;
    ViewerCloudServiceHandle m_cloud;
    std::unique_ptr<ViewerCloudScreenService> m_screens;
    ViewerCloudSaveTarget m_saveTarget;
};

// Gives the page's home library the revision history over `cloud` and the actions above; the
// history shows only once the program has a cloud service.
void useHomeCloudHistory(HomeScreenSeams &seams, KorvaneViewerPage &page,
    const ViewerCloudServiceHandle &cloud,
    ViewerCloudSaveTarget saveTarget = chooseViewerCloudSaveTarget);

} // namespace korvane
