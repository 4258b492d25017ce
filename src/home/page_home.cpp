/*
 * Keeps the state of the home screen and hands its work to child controllers for sections,
 * markers, card dates, previews and folder archives, and to the seams for cloud and team actions.
 * Changes in the controllers connected here and in the library seam come out as one signal,
 * changed(), so a listener needs only that. The constructor joins the parts in a fixed order,
 * because some of them call each other. Callbacks that arrive later check that the page is still
 * active before they change it.
 */
#include "home/page_home.h"

#include "base/when_finished.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "home/card_dates_controller.h"
#include "home/cloud_action_markers.h"
#include "home/cloud_preview_controller.h"
#include "home/cloud_preview_loaders.h"
#include "home/folder_archive_controller.h"
#include "home/home_sections_controller.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"

#include <QPointer>
#include <QPromise>

namespace korvane {

HomeCloudLibrary::~HomeCloudLibrary() = default;
HomeCloudActions::~HomeCloudActions() = default;
HomeCardPictures::~HomeCardPictures() = default;
HomeInboxGrouping::~HomeInboxGrouping() = default;
HomeTeams::~HomeTeams() = default;

namespace {

// The seam's base class itself serves as the default, so it must be default-constructible.
template <typename Seam>
void fillSeam(std::shared_ptr<Seam> &seam)
{
    if (!seam) {
        seam = std::make_shared<Seam>();
    }
}

} // namespace

// Fills the shared seams only; historyCloud and folderArchive stay as given, so their users have
// to handle an empty function.
void HomeScreenSeams::fillEmpty()
{
    fillSeam(library);
    fillSeam(actions);
    fillSeam(pictures);
    fillSeam(inbox);
    fillSeam(teams);
}

PageHome::PageHome(KorvaneViewerPage &page, HomeScreenSeams seams)
    : m_page(page)
    , m_seams(std::move(seams))
    , m_sections(new HomeSectionsController(page, this))
    , m_markers(new CloudActionMarkers(this))
{
    // Has to come before the library is read or followed, since m_seams.library is used without a
    // null check.
    m_seams.fillEmpty();
    m_cardDates = new CardDatesController(
        page,
        [this] {
            // Read at each call, so the controller sees the listing of that moment: 2 projects and
            // 1 archived one give a list of 3.
            const CloudLibraryFields library = cloudLibrary();
            return library.projects + library.archivedProjects;
        },
        this);
    m_previews = new CloudPreviewController(
        page, [this] { return cloudLibrary(); }, cloudPreviewLoadersOf(page), this);
    // A copy is completed, so m_seams keeps what the caller gave. A given retryCardPreview wins;
    // the default one does nothing while signed out.
    FolderArchiveServices archives = m_seams.folderArchive;
    if (!archives.retryCardPreview) {
        archives.retryCardPreview = [this](const ViewerCloudProject &project) {
            if (m_page.account()) {
                m_previews->retryCloudProjectPreview(project, *m_page.account());
            }
        };
    }
    m_folderArchives = new FolderArchiveController(page, std::move(archives), this);
    // Previews and archives need each other. The previews are made first, for the archives'
    // default retry, and get their way back to the archives here, once m_folderArchives is set.
    m_previews->setRememberedFolderArchive(
        [this](const QString &key) { return m_folderArchives->rememberedSnapshot(key); });
    connect(m_sections, &HomeSectionsController::changed, this, &PageHome::changed);
    connect(m_markers, &CloudActionMarkers::changed, this, &PageHome::changed);
    connect(m_cardDates, &CardDatesController::changed, this, &PageHome::changed);
    connect(m_previews, &CloudPreviewController::changed, this, &PageHome::changed);
    m_seams.library->follow(this, [this] { notifyChanged(); });
}

PageHome::~PageHome() = default;

PageHome *PageHome::of(const KorvaneViewerPage &page)
{
    // Null when the page's home hooks are of another class; callers must check.
    return dynamic_cast<PageHome *>(&page.home());
}

void PageHome::loadHomeSections()
{
    m_sections->loadHomeSections();
}

bool PageHome::showCloudHistory(const ViewerCloudProject &project)
{
    ViewerCloudScreenService *cloud = m_seams.historyCloud ? m_seams.historyCloud() : nullptr;
    // False means that no history was opened, for want of a cloud service or because the page is
    // busy. True does not mean that a revision was chosen: the choice arrives later, in the
    // callback.
    if (!cloud || m_page.status().isBusy()) {
        return false;
    }
    QPointer<PageHome> self(this);
    showViewerCloudHistory(&m_page, *cloud, project,
        [self, project](const ViewerCloudBackup &revision, ViewerCloudRevisionAction action) {
            // A choice that comes back after the page left the screen is dropped.
            if (self && self->m_page.liveness().isActive()) {
                self->carryOutRevisionChoice(project, CloudRevisionChoice{ revision, action });
            }
        });
    return true;
}

QFuture<void> PageHome::openCloudBackup(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision)
{
    return m_seams.actions->openCloudBackup(project, revision);
}

void PageHome::carryOutRevisionChoice(
    const ViewerCloudProject &project, const CloudRevisionChoice &choice)
{
    // Only download saves a local copy; any other action opens the backup.
    if (choice.action == ViewerCloudRevisionAction::download) {
        m_seams.actions->saveCloudBackupLocally(project, choice.revision);
    } else {
        m_seams.actions->openCloudBackup(project, choice.revision);
    }
}

void PageHome::setFocusedTeamId(const std::optional<QString> &teamId)
{
    m_focusedTeamId = teamId;
    notifyChanged();
}

QFuture<void> PageHome::refreshCardDates()
{
    // Asked after every change of the recent files: the screen shows the new list at once.
    notifyChanged();
    return m_cardDates->refreshCardDates();
}

void PageHome::leaveArchivedFolderSelection()
{
    m_folderArchives->leaveArchivedFolderSelection();
}

void PageHome::refreshFolderArchives()
{
    m_folderArchives->refreshFolderArchives();
}

QFuture<void> PageHome::openArchivedFolderCapture(
    const ViewerCloudProject &project, const ViewerCapture &capture)
{
    return m_folderArchives->openArchivedFolderCapture(project, capture);
}

CloudLibraryFields PageHome::cloudLibrary() const
{
    return m_seams.library->view();
}

void PageHome::setCloudArchiveExpanded(bool expanded)
{
    // An unchanged value ends here, so expanding twice in a row sends one signal and starts at
    // most one prefetch.
    if (expanded == m_archiveExpanded) {
        return;
    }
    m_archiveExpanded = expanded;
    notifyChanged();
    // Collapsing, or expanding while signed out, changes only the state; the previews and the
    // actions hear nothing.
    if (expanded && m_page.account()) {
        m_previews->prefetchCloudProjectPreviews(
            cloudLibrary().archivedProjects, *m_page.account());
        m_seams.actions->archiveExpanded(true);
    }
}

QFuture<void> PageHome::toggleFavorite(const QString &path)
{
    // A file open in a team-shared tab is left alone: the future is already finished, and neither
    // the store nor the screen changes.
    for (const std::shared_ptr<PageTab> &tab : m_page.tabs().tabs()) {
        if (tab->isTeamShared() && tab->path == path) {
            return QtFuture::makeReadyFuture();
        }
    }
    PageRecentFilesStore *store = m_page.stores().recentFilesStore();
    PageRecentFilesStore unwired({}); // the page's own form: nothing is kept
    QFuture<QList<ViewerRecentFile>> toggled = (store ? *store : unwired).toggleFavorite(path);
    // The caller gets this promise's future, not the store's, so it finishes after the new list is
    // in place, and a failed toggle goes to the status line instead of the caller. It is shared
    // because a QPromise can only be moved, while a callback may be copied.
    auto handled = std::make_shared<QPromise<void>>();
    handled->start();
    whenFinished(this, toggled, [this, handled](QFuture<QList<ViewerRecentFile>> done) {
        try {
            // result() rethrows the store's exception, which leads to the catch below before the
            // list is replaced.
            const QList<ViewerRecentFile> files = done.result();
            if (m_page.liveness().isActive()) {
                m_page.stores().setRecentFiles(files);
                notifyChanged();
            }
        } catch (...) {
            // The list and the star stay as they were; the user learns why.
            if (m_page.liveness().isActive()) {
                m_page.status().setStatus(viewerErrorMessage(std::current_exception()), true);
            }
        }
        handled->finish();
    });
    return handled->future();
}

bool PageHome::isFavorite(const QString &path) const
{
    for (const ViewerRecentFile &file : m_page.stores().recentFiles()) {
        // Letter case is ignored, so a favorite stored as "C:/Photos/A" also answers for
        // "c:/photos/a".
        if (file.isFavorite && file.path.compare(path, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

void PageHome::dismissPendingInvitation()
{
    // Cleared before the signal, so a listener that reads the page finds the invitation gone.
    m_page.clearPendingInvitation();
    m_seams.teams->invitationDismissed();
    notifyChanged();
}

void PageHome::resetSections()
{
    m_sections->resetForAccountChange();
}

void PageHome::clearAccountState()
{
    // Set directly: setCloudArchiveExpanded(false) could signal while the markers and archives of
    // the former account were still in place.
    m_archiveExpanded = false;
    m_markers->clearForAccountChange();
    m_folderArchives->clearAccountState();
    notifyChanged();
}

void PageHome::notifyChanged()
{
    Q_EMIT changed();
}

PageHookFactory<PageHomeHooks> pageHomeFactory(
    std::function<HomeScreenSeams(KorvaneViewerPage &page)> seams)
{
    // `seams` is asked once for each page made; without it the page gets empty seams, which the
    // constructor fills.
    return [seams](KorvaneViewerPage &page) -> std::unique_ptr<PageHomeHooks> {
        return std::make_unique<PageHome>(page, seams ? seams(page) : HomeScreenSeams());
    };
}

} // namespace korvane
