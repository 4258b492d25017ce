#pragma once

#include "home/cloud_revision_choice.h"
#include "home/home_screen_seams.h"
#include "shell/page/page_cloud_opening.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_services.h"

#include <QFuture>
#include <QObject>

#include <memory>

namespace korvane {

class CardDatesController;
class CloudActionMarkers;
class CloudPreviewController;
class FolderArchiveController;
class HomeSectionsController;
class KorvaneViewerPage;

// The page's home library: the home sections' preferences, the cards' dates, the cloud
// library's one-at-a-time marks, the cloud cards' previews, the archive sub-section's expanded flag
// and the recent files' favourites, with the seams through which the home screen reaches later
// subsystems. The page owns it as its home hooks; the home screen of its window and the cloud
// synchronisation find it with `of`. `changed` tells the home screen that something it shows
// changed.
class PageHome : public QObject, public PageHomeHooks, public PageCloudOpening
{
    Q_OBJECT

public:
    PageHome(KorvaneViewerPage &page, HomeScreenSeams seams);
    ~PageHome() override;

    // The page's own, when its home hooks are one; else none.
    static PageHome *of(const KorvaneViewerPage &page);

    KorvaneViewerPage &page() const { return m_page; }
    HomeSectionsController &sections() const { return *m_sections; }
    CardDatesController &cardDates() const { return *m_cardDates; }
    CloudActionMarkers &markers() const { return *m_markers; }
    // The cloud project cards' previews.
    CloudPreviewController &previews() const { return *m_previews; }
    // The open cloud project's folder archive.
    FolderArchiveController &folderArchives() const { return *m_folderArchives; }
    const HomeScreenSeams &seams() const { return m_seams; }

    void loadHomeSections() override;
    QFuture<void> refreshCardDates() override;
    void leaveArchivedFolderSelection() override;
    void refreshFolderArchives() override;

    // The read-only view of a photo of `project` that lies in an archived folder (the cloud
    // inbox's archived photos and the inbox project's photo archive show such photos this way).
    QFuture<void> openArchivedFolderCapture(
        const ViewerCloudProject &project, const ViewerCapture &capture);

    // The project's revision history over the page (nothing while the page is busy or without
    // a history); the revision chosen there is carried out while the page is on screen.
    bool showCloudHistory(const ViewerCloudProject &project) override;
    // Through the cloud actions (PageHomeCloudActions), under the opening mark.
    QFuture<void> openCloudBackup(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) override;
    // Opens or saves the chosen revision through the cloud actions.
    void carryOutRevisionChoice(
        const ViewerCloudProject &project, const CloudRevisionChoice &choice);

    // The library as the home screen shows it now.
    CloudLibraryFields cloudLibrary() const;

    bool isArchiveExpanded() const { return m_archiveExpanded; }
    // Stores the archive sub-section's state; when it opens, its previews are fetched.
    void setCloudArchiveExpanded(bool expanded);

    // Flips the favourite mark of the recent file with `path` and shows the new list; a tab of
    // a team-shared project at exactly that path is never marked. A failure leaves the list as
    // it was and says so in the status line. Ends when done.
    QFuture<void> toggleFavorite(const QString &path);
    // A recent file with this path (letter case aside) carries the favourite mark.
    bool isFavorite(const QString &path) const;

    // The team the home screen's part about teams is focused on; none: every team.
    const std::optional<QString> &focusedTeamId() const { return m_focusedTeamId; }
    void setFocusedTeamId(const std::optional<QString> &teamId);

    // Clears the pending team invitation and its notice.
    void dismissPendingInvitation();

    // The signed-in account's id changed. First: the preferences go back to the defaults and a
    // load of the previous account no longer counts. Then, in the screen update: the archive
    // sub-section collapses and the marks are cleared.
    void resetSections();
    void clearAccountState();

    // Something the home screen shows changed: it is built again.
    void notifyChanged();

Q_SIGNALS:
    void changed();

private:
    KorvaneViewerPage &m_page;
    HomeScreenSeams m_seams;
    HomeSectionsController *m_sections;
    CardDatesController *m_cardDates;
    CloudActionMarkers *m_markers;
    CloudPreviewController *m_previews;
    FolderArchiveController *m_folderArchives;
    bool m_archiveExpanded = false;
    std::optional<QString> m_focusedTeamId;
};

// The page's home library for PageServices, with the seams `seams` gives for each page.
PageHookFactory<PageHomeHooks> pageHomeFactory(
    std::function<HomeScreenSeams(KorvaneViewerPage &page)> seams = {});

} // namespace korvane
