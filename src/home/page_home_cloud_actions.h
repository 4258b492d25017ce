#pragma once

#include "base/shared_future.h"
#include "home/create_cloud_project_dialog.h"
#include "home/home_actions_cloud.h"
#include "home/home_actions_library.h"
#include "home/home_screen_seams.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class CloudActionMarkers;
class KorvaneViewerPage;

// What one page's cloud library actions work with; each empty member takes the program's own.
struct PageHomeCloudActionsServices
{
    std::shared_ptr<HomeActionsCloud> cloud; // none: no cloud, nothing is offered
    std::shared_ptr<HomeActionsLibrary> library; // the page's cloud synchronisation
    // Copies a downloaded package to the chosen path, verified: saveViewerCloudRevisionCopy.
    std::function<QFuture<QString>(
        const QString &packageFile, const QString &target, const ViewerCloudBackup &revision)>
        copyRevision;
    // Asks for a fresh card preview of a project whose latest package now lies in the package
    // cache; none: the page's card previews (CloudPreviewController).
    std::function<void(const ViewerCloudProject &project)> retryCardPreview;
    // The new-project dialog: openCreateCloudProjectDialog.
    std::function<void(
        QWidget *parent, std::function<void(const std::optional<CloudProjectDraft> &)> done)>
        askNewProject;
};

// The page's actions on the owner's cloud library, as the home screen's cards, the revision
// history and the new-project button call them: opening a revision in a tab, saving a verified
// copy where the user says, archiving and restoring a project, and creating a new project,
// which then opens. Every action runs under one of the page's one-at-a-time marks (the opening
// mark, or the card-action mark of its project, "__create__" for a new one); a request while its
// mark is held is ignored. After every wait an action goes on only while the page is active,
// and where the account matters, while the same account is signed in. Failures end in the
// status line, and those of opening and archiving in the cloud section's error text too.
class PageHomeCloudActions : public QObject, public HomeCloudActions
{
public:
    PageHomeCloudActions(KorvaneViewerPage &page, PageHomeCloudActionsServices services);
    ~PageHomeCloudActions() override;

    void createCloudProject() override;
    QFuture<void> openCloudProject(const ViewerCloudProject &project) override;
    void saveCloudProjectLocally(const ViewerCloudProject &project) override;
    QFuture<void> openCloudBackup(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) override;
    void saveCloudBackupLocally(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) override;
    void setCloudProjectArchived(const ViewerCloudProject &project, bool archived) override;
    // Carried out by the page's covers (CloudCoverController), under the same card-action mark.
    void chooseCloudProjectCover(const ViewerCloudProject &project) override;

private:
    struct Creation;

    bool isActive() const;
    std::optional<QString> accountId() const;
    CloudActionMarkers *markers() const;
    void failOpening(const std::exception_ptr &failure);
    void openDownloaded(const ViewerCloudProject &project, const ViewerCloudBackup &revision,
        const QString &accountId, const QString &file, const SharedPromise<void> &done);
    // The card's preview of a project whose latest package now lies in the package cache.
    void retryCardPreview(const ViewerCloudProject &project);
    void saveTo(const ViewerCloudProject &project, const ViewerCloudBackup &revision,
        const std::optional<QString> &accountId, const QString &chosen);
    void copyDownloaded(const ViewerCloudProject &project, const ViewerCloudBackup &revision,
        const QString &target, const QString &file);
    void failAction(const std::exception_ptr &failure);
    void startCreation(const std::shared_ptr<Creation> &creation);
    void publishCreation(const std::shared_ptr<Creation> &creation);
    void confirmCreation(const std::shared_ptr<Creation> &creation);
    void failCreation(const std::shared_ptr<Creation> &creation, const std::exception_ptr &failure);
    void endCreation(const std::shared_ptr<Creation> &creation);

    KorvaneViewerPage &m_page;
    PageHomeCloudActionsServices m_services;
};

// Gives the page's home library its cloud actions over `cloud` and the revision history over
// the same service; the history shows only once the program has a cloud service.
void usePageHomeCloudActions(HomeScreenSeams &seams, KorvaneViewerPage &page,
    const ViewerCloudServiceHandle &cloud, PageHomeCloudActionsServices services = {});

} // namespace korvane
