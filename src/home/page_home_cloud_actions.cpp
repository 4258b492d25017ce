/*
 * Carries out what the home screen asks of the owner's cloud library: opening a revision, saving a
 * copy, archiving and creating a project. An action takes its mark and waits on HomeActionsCloud;
 * its callbacks look up the page's activity and marks again, since both can change during a wait.
 * Opening runs from openCloudBackup to openDownloaded, saving from the file dialog through saveTo
 * to copyDownloaded. A new project keeps one shared Creation from the draft to the refreshed list
 * and then joins the opening path. An added exit must give back the mark, and for a creation the
 * page's busy state too.
 */
#include "home/page_home_cloud_actions.h"

#include "base/failure.h"
#include "base/shared_future.h"
#include "base/when_finished.h"
#include "cloud/screens/live_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_revision_copy.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "cloud/viewer_cloud_service.h"
#include "home/cloud_action_markers.h"
#include "home/cloud_cover_controller.h"
#include "home/cloud_library_rules.h"
#include "home/cloud_preview_controller.h"
#include "home/cloud_revision_texts.h"
#include "home/page_cloud_pictures.h"
#include "home/page_home.h"
#include "shell/error_message.h"
#include "shell/page/file_dialog_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"

#include <QPointer>

namespace korvane {

namespace {

// Shown when an archive or restore request comes without a signed-in account; opening and creating
// are dropped silently in that case.
const QString kRefusedWithoutOwner =
    QStringLiteral("Urejanje je na voljo samo s prijavljenim računom lastnika projekta.");

// Always there: without a cloud nothing is offered, without the page's synchronisation nothing
// is listed.
class NoActionsCloud : public HomeActionsCloud
{
public:
    // False makes opening, saving, archiving and creating return before they reach the methods
    // below. Those still answer with a failed future, so a caller that does not ask first ends in
    // its failure handler and is not left waiting.
    bool isAvailable() const override { return false; }
    QFuture<QString> downloadBackup(const ViewerCloudBackup &) override
    {
        return failedFuture<QString>(unavailable());
    }
    QFuture<void> setProjectArchived(const ViewerCloudProject &, bool) override
    {
        return failedFuture<void>(unavailable());
    }
    QFuture<ViewerCloudInitialProjectArtifact> writeNewProject(const CloudProjectDraft &) override
    {
        return failedFuture<ViewerCloudInitialProjectArtifact>(unavailable());
    }
    QFuture<ViewerCloudBackup> publishNewProject(const ViewerCloudInitialProjectArtifact &) override
    {
        return failedFuture<ViewerCloudBackup>(unavailable());
    }

private:
    static Failure unavailable() { return Failure(QStringLiteral("The cloud is not available.")); }
};

// Searches by project id and hands back a copy, so the result stays usable after the library is
// refreshed. None means that the library does not list the project at this moment.
std::optional<ViewerCloudProject> listedProject(
    const CloudLibraryFields &library, const QString &projectId)
{
    for (const ViewerCloudProject &project : library.projects) {
        if (project.projectId == projectId) {
            return project;
        }
    }
    return std::nullopt;
}

} // namespace

// One new project from the dialog's draft to its opening.
struct PageHomeCloudActions::Creation
{
    // The account signed in when the new-project dialog was asked for. It is compared again after
    // publishing and after the refresh, so that another account is not shown the result.
    QString accountId;
    CloudProjectDraft draft;
    // Empty until the package is written and again after endCreation, which disposes of it. A
    // reference into it must therefore not be used past that call.
    std::optional<ViewerCloudInitialProjectArtifact> artifact;
};

// Fills the gaps in the given services once, so the methods can call the cloud, the library, the
// copy function and the dialog without testing them. Only retryCardPreview may stay empty; the
// method of that name tests it on each call.
PageHomeCloudActions::PageHomeCloudActions(
    KorvaneViewerPage &page, PageHomeCloudActionsServices services)
    : m_page(page)
    , m_services(std::move(services))
{
    if (!m_services.cloud) {
        m_services.cloud = std::make_shared<NoActionsCloud>();
    }
    if (!m_services.library) {
        m_services.library = pageHomeActionsLibrary(page);
    }
    if (!m_services.copyRevision) {
        m_services.copyRevision = [](const QString &file, const QString &target,
                                      const ViewerCloudBackup &revision) {
            return saveViewerCloudRevisionCopy(file, target, revision);
        };
    }
    if (!m_services.askNewProject) {
        m_services.askNewProject = openCreateCloudProjectDialog;
    }
}

PageHomeCloudActions::~PageHomeCloudActions() = default;

bool PageHomeCloudActions::isActive() const
{
    return m_page.liveness().isActive();
}

// None when nobody is signed in. Compared with a remembered id, none is unequal to every string,
// so a sign-out and a switch of account are caught by the same test.
std::optional<QString> PageHomeCloudActions::accountId() const
{
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    return account ? std::optional<QString>(account->id) : std::nullopt;
}

// Null when the page's home hooks are not a PageHome. Actions that need a mark then do nothing,
// because without one they could not keep a second request out.
CloudActionMarkers *PageHomeCloudActions::markers() const
{
    PageHome *home = PageHome::of(m_page);
    return home ? &home->markers() : nullptr;
}

// --- Opening ---------------------------------------------------------------------------------

QFuture<void> PageHomeCloudActions::openCloudProject(const ViewerCloudProject &project)
{
    return openCloudBackup(project, project.latestBackup);
}

QFuture<void> PageHomeCloudActions::openCloudBackup(
    const ViewerCloudProject &chosenProject, const ViewerCloudBackup &chosenRevision)
{
    // Copies first: the mark and the status below rebuild the home screen at once, which may
    // free what the caller handed over (the project a card holds).
    const ViewerCloudProject project = chosenProject;
    const ViewerCloudBackup revision = chosenRevision;
    CloudActionMarkers *marks = markers();
    // Remembered before the download, because the account may change while it runs; openDownloaded
    // compares the two before anything is opened.
    const std::optional<QString> account = accountId();
    // A refused request gets a future that is already finished, so the caller cannot tell it from
    // an opening that is done. Nothing is marked or written to the status up to this point.
    if (!marks || !m_services.cloud->isAvailable() || !account || marks->openingId()
        || m_page.status().isBusy()) {
        return QtFuture::makeReadyFuture();
    }
    marks->beginOpening(project.projectId);
    // Removes the error text of an earlier action, which would otherwise stand beside the new
    // attempt.
    m_services.library->setActionError(std::nullopt);
    m_page.status().setStatus(QStringLiteral("Varno pripravljam ")
            + cloudRevisionTitle(project, revision).toLower() + QStringLiteral("…"),
        false);
    const QString id = project.projectId;
    // Shared by both outcomes below and resolved in each. The future therefore finishes normally
    // after a failed download too; the failure itself is told through failOpening.
    const SharedPromise<void> done;
    whenSucceeded(
        this, m_services.cloud->downloadBackup(revision),
        [this, project, revision, account = *account, done](
            const QString &file) { openDownloaded(project, revision, account, file, done); },
        [this, id, done](const std::exception_ptr &failure) {
            failOpening(failure);
            // The marks are looked up again and only while the page is active; the pointer taken
            // before the wait is not reused.
            if (CloudActionMarkers *marks = isActive() ? markers() : nullptr) {
                marks->endOpening(id);
            }
            done.resolve();
        });
    return done.future();
}

// Second half of an opening, once the package is on disk. Each way out goes through `end`, which
// gives back the opening mark and resolves the promise that openCloudBackup handed to its caller.
void PageHomeCloudActions::openDownloaded(const ViewerCloudProject &project,
    const ViewerCloudBackup &revision, const QString &account, const QString &file,
    const SharedPromise<void> &done)
{
    const QString id = project.projectId;
    // The promise is resolved even when the page is no longer active and the mark is left alone,
    // so whoever waits on the opening still comes to an end.
    const auto end = [this, id, done] {
        if (CloudActionMarkers *marks = isActive() ? markers() : nullptr) {
            marks->endOpening(id);
        }
        done.resolve();
    };
    // A signed-out or switched account never sees the revision opened.
    if (!isActive() || accountId() != account) {
        end();
        return;
    }
    // The tab is told its owner and project. The origin given here is the value for which a
    // RecentFileCard shows its cloud chip.
    const QFuture<void> opened = m_page.openTabs().opener().openPath(file,
        { .cloudOwnerId = account,
            .cloudProjectId = id,
            .recentOrigin = ViewerRecentFileOrigin::korvaneCloud });
    whenSucceeded(
        this, opened,
        [this, id, revision, account, end] {
            if (isActive() && accountId() == account) {
                // The package now lies in the package cache: the card may show its preview.
                const std::optional<ViewerCloudProject> listed =
                    listedProject(m_services.library->view(), id);
                // The card stands for the latest revision, so only that package can help its
                // preview. The list is read now, not taken from the chosen project: if revision 3
                // was opened and the library by now lists 5 as the latest, the preview is left as
                // it is.
                if (listed && listed->latestBackup.id == revision.id) {
                    retryCardPreview(*listed);
                }
            }
            end();
        },
        [this, end](const std::exception_ptr &failure) {
            failOpening(failure);
            end();
        });
}

// A function given in the services replaces the page's own previews entirely. Without one, both a
// PageHome and a signed-in account are needed; if either is missing, nothing is asked for.
void PageHomeCloudActions::retryCardPreview(const ViewerCloudProject &project)
{
    if (m_services.retryCardPreview) {
        m_services.retryCardPreview(project);
        return;
    }
    PageHome *home = PageHome::of(m_page);
    if (home && m_page.account()) {
        home->previews().retryCloudProjectPreview(project, *m_page.account());
    }
}

// Puts the same text in the library's error and in the status line. It leaves the opening mark
// alone, so the caller has to end that itself.
void PageHomeCloudActions::failOpening(const std::exception_ptr &failure)
{
    if (!isActive()) {
        return;
    }
    const QString text = cloudLibraryError(failure);
    m_services.library->setActionError(text);
    m_page.status().setStatus(text, true);
}

// --- Saving a copy ---------------------------------------------------------------------------

void PageHomeCloudActions::saveCloudProjectLocally(const ViewerCloudProject &project)
{
    saveCloudBackupLocally(project, project.latestBackup);
}

// Only checks that no card action is running; the mark is taken in saveTo, after the user has
// chosen a path. A cancelled dialog thus has nothing to give back.
void PageHomeCloudActions::saveCloudBackupLocally(
    const ViewerCloudProject &project, const ViewerCloudBackup &revision)
{
    CloudActionMarkers *marks = markers();
    FileDialogService *dialogs = m_page.fileDialog();
    if (!marks || !dialogs || !m_services.cloud->isAvailable() || marks->actingId()
        || m_page.status().isBusy()) {
        return;
    }
    const FileSaveRequest request{ .confirmButtonText = QStringLiteral("Shrani lokalno"),
        .typeGroups = { { QStringLiteral("Projekt Korvane"), { QStringLiteral("korvane") } } },
        .suggestedName = viewerCloudRevisionCopyName(project, revision),
        .defaultSuffix = QStringLiteral("korvane") };
    // The dialog can answer after these actions are gone, so its callback holds a guarded pointer.
    // Project, revision and account are captured by value for the same reason: they must outlast
    // this call.
    QPointer<PageHomeCloudActions> self(this);
    dialogs->chooseFileToSaveWithExtension(request, request.defaultSuffix, &m_page,
        [self, project, revision, account = accountId()](const std::optional<QString> &chosen) {
            if (self && chosen) {
                self->saveTo(project, revision, account, *chosen);
            }
        });
}

void PageHomeCloudActions::saveTo(const ViewerCloudProject &chosenProject,
    const ViewerCloudBackup &chosenRevision, const std::optional<QString> &account,
    const QString &chosen)
{
    // Copies first, as the status below rebuilds the screen at once.
    const ViewerCloudProject project = chosenProject;
    const ViewerCloudBackup revision = chosenRevision;
    CloudActionMarkers *marks = isActive() ? markers() : nullptr;
    // Another action that started while the dialog stood keeps its mark; this one is dropped.
    if (!marks || !marks->beginAction(project.projectId)) {
        return;
    }
    m_page.status().setStatus(QStringLiteral("Prenašam in preverjam lokalno kopijo…"), false);
    const QString target = viewerCloudRevisionCopyPath(chosen);
    const QString id = project.projectId;
    whenSucceeded(
        this, m_services.cloud->downloadBackup(revision),
        [this, project, revision, account, target](const QString &file) {
            // Done before the copy is written, since the download alone is enough for the preview
            // and a failed copy does not change that. The account matters only here: without one,
            // or after a switch, the copy goes on and the preview is skipped.
            if (isActive() && account && accountId() == account
                && revision.id == project.latestBackup.id) {
                retryCardPreview(project);
            }
            copyDownloaded(project, revision, target, file);
        },
        [this, id](const std::exception_ptr &failure) {
            failAction(failure);
            if (CloudActionMarkers *marks = isActive() ? markers() : nullptr) {
                marks->endAction(id);
            }
        });
}

// Last step of a save. The mark taken in saveTo is given back here on success and on failure
// alike.
void PageHomeCloudActions::copyDownloaded(const ViewerCloudProject &project,
    const ViewerCloudBackup &revision, const QString &target, const QString &file)
{
    const QString id = project.projectId;
    const auto end = [this, id] {
        if (CloudActionMarkers *marks = isActive() ? markers() : nullptr) {
            marks->endAction(id);
        }
    };
    whenSucceeded(
        this, m_services.copyRevision(file, target, revision),
        [this, name = project.projectName, end](const QString &written) {
            end();
            if (!isActive()) {
                return;
            }
            // The message and the recent-files entry both use the path that copyRevision reported,
            // not the target it was asked for.
            m_page.status().setStatus(
                QStringLiteral("Projekt je varno shranjen lokalno: ") + written, false);
            m_page.openTabs().opener().recordRecent(
                std::nullopt, name, std::nullopt, ViewerRecentFileKind::korvane, written);
        },
        [this, end](const std::exception_ptr &failure) {
            failAction(failure);
            end();
        });
}

// Tells of the failure in the status line only; unlike failOpening, it leaves the library's error
// text untouched. Ending the mark is again the caller's part.
void PageHomeCloudActions::failAction(const std::exception_ptr &failure)
{
    if (isActive()) {
        m_page.status().setStatus(
            QStringLiteral("Lokalno shranjevanje ni uspelo: ") + viewerErrorMessage(failure), true);
    }
}

// --- Archiving -------------------------------------------------------------------------------

void PageHomeCloudActions::chooseCloudProjectCover(const ViewerCloudProject &project)
{
    pageCloudCovers(m_page).chooseCloudProjectCover(project);
}

void PageHomeCloudActions::setCloudProjectArchived(
    const ViewerCloudProject &chosenProject, bool archived)
{
    // A copy first: the mark and the cleared error below rebuild the screen at once.
    const ViewerCloudProject project = chosenProject;
    // Tested before the mark is taken, and answered with a message. The refusals after it, such as
    // an action already running, are silent.
    if (!accountId()) {
        m_page.status().setStatus(kRefusedWithoutOwner, true);
        return;
    }
    CloudActionMarkers *marks = markers();
    if (!marks || !m_services.cloud->isAvailable() || !marks->beginAction(project.projectId)) {
        return;
    }
    m_services.library->setActionError(std::nullopt);
    const QString id = project.projectId;
    const auto end = [this, id] {
        if (CloudActionMarkers *marks = isActive() ? markers() : nullptr) {
            marks->endAction(id);
        }
    };
    // Used for both waits below, so a failed archive call and a failed refresh are told and ended
    // in the same way.
    const auto failed = [this, end](const std::exception_ptr &failure) {
        if (isActive()) {
            const QString text = cloudLibraryError(failure);
            m_services.library->setActionError(text);
            m_page.status().setStatus(text, true);
        }
        end();
    };
    // Put together before the wait, while the name is at hand. For a project named A, `archived`
    // gives "Projekt A je arhiviran." and a restore gives "Projekt A je obnovljen iz arhiva."
    const QString done = QStringLiteral("Projekt ") + project.projectName
        + (archived ? QStringLiteral(" je arhiviran.")
                    : QStringLiteral(" je obnovljen iz arhiva."));
    whenSucceeded(
        this, m_services.cloud->setProjectArchived(project, archived),
        [this, done, end, failed] {
            if (!isActive()) {
                end();
                return;
            }
            // Success is announced only after the refresh, so the message does not appear above a
            // list that still shows the old state. The mark is held through both steps.
            whenSucceeded(
                this, m_services.library->refreshCloudProjects(false),
                [this, done, end] {
                    if (isActive()) {
                        m_page.status().setStatus(done, false);
                    }
                    end();
                },
                failed);
        },
        failed);
}

// --- A new project ---------------------------------------------------------------------------

void PageHomeCloudActions::createCloudProject()
{
    // Without an account or on a busy page the request is dropped without a word; the two refusals
    // after it explain themselves in the status line. Neither mark nor busy state is taken until
    // the dialog returns a draft.
    const std::optional<QString> account = accountId();
    if (!account || m_page.status().isBusy()) {
        return;
    }
    if (!m_services.cloud->isAvailable()) {
        m_page.status().setStatus(
            QStringLiteral("Ustvarjanje Cloud projektov v tej namestitvi ni na voljo."), true);
        return;
    }
    // A list that came from the cache is not enough here: the new project must be published and
    // then found in a refreshed list.
    if (m_services.library->view().fromCache) {
        m_page.status().setStatus(
            QStringLiteral("Za nov Cloud projekt potrebuješ povezavo s strežnikom."), true);
        return;
    }
    auto creation = std::make_shared<Creation>();
    creation->accountId = *account;
    QPointer<PageHomeCloudActions> self(this);
    m_services.askNewProject(
        &m_page, [self, creation](const std::optional<CloudProjectDraft> &draft) {
            if (self && draft && self->isActive()) {
                creation->draft = *draft;
                self->startCreation(creation);
            }
        });
}

void PageHomeCloudActions::startCreation(const std::shared_ptr<Creation> &creation)
{
    CloudActionMarkers *marks = markers();
    // The page may have become busy while the dialog stood open, so this is asked again.
    // beginCreate is last, so a refusal by the earlier tests leaves no mark behind.
    if (!marks || m_page.status().isBusy() || !marks->beginCreate()) {
        return;
    }
    // The creation now holds two things, the mark and the page's busy state. endCreation releases
    // them together.
    m_page.status().setBusy(true);
    m_page.status().setStatus(QStringLiteral("Pripravljam nov projekt …"), false);
    whenSucceeded(
        this, m_services.cloud->writeNewProject(creation->draft),
        [this, creation](const ViewerCloudInitialProjectArtifact &artifact) {
            // Kept in the shared Creation, not in a local, because publishing, the check of the
            // list and the final disposal all need it across several waits.
            creation->artifact = artifact;
            publishCreation(creation);
        },
        [this, creation](const std::exception_ptr &failure) { failCreation(creation, failure); });
}

void PageHomeCloudActions::publishCreation(const std::shared_ptr<Creation> &creation)
{
    const ViewerCloudInitialProjectArtifact &artifact = *creation->artifact;
    whenSucceeded(
        this, m_services.cloud->publishNewProject(artifact),
        [this, creation](const ViewerCloudBackup &published) {
            const ViewerCloudInitialProjectArtifact &artifact = *creation->artifact;
            // Both values must match the package written here. The right project id with another
            // hash is refused too, since the cloud would then hold other content than what was
            // sent.
            if (published.projectId != artifact.project.id || published.sha256 != artifact.sha256) {
                throw FormatException(
                    QStringLiteral("Cloud ni vrnil objavljene identitete novega projekta."));
            }
            // The project is published by now, but nobody is left to show it to: the local
            // artifact is disposed of, and the refresh and the opening are left out.
            if (!isActive() || accountId() != creation->accountId) {
                endCreation(creation);
                return;
            }
            whenSucceeded(
                this, m_services.library->refreshCloudProjects(false),
                [this, creation] { confirmCreation(creation); },
                [this, creation](
                    const std::exception_ptr &failure) { failCreation(creation, failure); });
        },
        [this, creation](const std::exception_ptr &failure) { failCreation(creation, failure); });
}

void PageHomeCloudActions::confirmCreation(const std::shared_ptr<Creation> &creation)
{
    if (!isActive() || accountId() != creation->accountId) {
        endCreation(creation);
        return;
    }
    const ViewerCloudInitialProjectArtifact &artifact = *creation->artifact;
    const std::optional<ViewerCloudProject> listed =
        listedProject(m_services.library->view(), artifact.project.id);
    // Being listed is not enough; the latest revision must carry the hash just published. This
    // runs before endCreation, which empties the artifact that `artifact` refers to.
    if (!listed || listed->latestBackup.sha256 != artifact.sha256) {
        throw FormatException(
            QStringLiteral("Novi projekt je objavljen, vendar ga knjižnica še ni potrdila."));
    }
    // Must come before the opening: openCloudBackup ignores requests while the page is busy, so
    // the new project would be created but not opened. `listed` is a copy and survives this call.
    endCreation(creation);
    m_page.status().setStatus(
        QStringLiteral("Projekt je ustvarjen. Odpiram ga za uvoz fotografij…"), false);
    openCloudProject(*listed);
}

void PageHomeCloudActions::failCreation(
    const std::shared_ptr<Creation> &creation, const std::exception_ptr &failure)
{
    // First of all, so that the artifact, the busy state and the mark are released even when the
    // account has changed and no message follows.
    endCreation(creation);
    if (!isActive() || accountId() != creation->accountId) {
        return;
    }
    // Rethrown only to tell the failure's type. A head conflict gets advice to refresh and starts
    // that refresh itself; anything else falls through the empty handler to the general message.
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerCloudHeadConflictException &) {
        m_page.status().setStatus(
            viewerErrorMessage(failure) + QStringLiteral(" Osveži knjižnico in ponovno poskusi."),
            true);
        m_services.library->refreshCloudProjects(true);
        return;
    } catch (...) {
    }
    m_page.status().setStatus(
        QStringLiteral("Cloud projekta ni bilo mogoče ustvariti: ") + viewerErrorMessage(failure),
        true);
}

void PageHomeCloudActions::endCreation(const std::shared_ptr<Creation> &creation)
{
    // The artifact is disposed of even when the page is no longer active. Emptying the member
    // keeps a second call from disposing of it again.
    if (creation->artifact) {
        creation->artifact->dispose();
        creation->artifact.reset();
    }
    if (!isActive()) {
        return;
    }
    m_page.status().setBusy(false);
    if (CloudActionMarkers *marks = markers()) {
        marks->endAction(cloudCreateMarker());
    }
}

// --- Wiring ----------------------------------------------------------------------------------

namespace {

// The cloud screens' service over the program's cloud service, for the revision history; made
// on first use, none without a cloud service.
class HistoryCloud
{
public:
    explicit HistoryCloud(ViewerCloudServiceHandle cloud)
        : m_cloud(std::move(cloud))
    {
    }

    // Asks for the service on each call, so a cloud service that appears later is found, and one
    // that has been disposed of gives null even if the screens were already made. The result
    // belongs to this object; callers only borrow it.
    ViewerCloudScreenService *screens()
    {
        ViewerCloudService *service = m_cloud.service();
        if (!service || service->isDisposed()) {
            return nullptr;
        }
        if (!m_screens) {
            m_screens = std::make_unique<LiveCloudScreenService>(*service);
        }
        return m_screens.get();
    }

private:
    ViewerCloudServiceHandle m_cloud;
    std::unique_ptr<ViewerCloudScreenService> m_screens;
};

} // namespace

void usePageHomeCloudActions(HomeScreenSeams &seams, KorvaneViewerPage &page,
    const ViewerCloudServiceHandle &cloud, PageHomeCloudActionsServices services)
{
    // Filled in before the constructor runs, which would otherwise put NoActionsCloud in the empty
    // place.
    if (!services.cloud) {
        services.cloud = liveHomeActionsCloud(cloud);
    }
    seams.actions = std::make_shared<PageHomeCloudActions>(page, std::move(services));
    // Shared because the seam is a copyable function while HistoryCloud owns its screens alone.
    // Copies of the seam then use one screen service and keep it alive.
    auto history = std::make_shared<HistoryCloud>(cloud);
    seams.historyCloud = [history] { return history->screens(); };
}

} // namespace korvane
