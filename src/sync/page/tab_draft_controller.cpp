#include "sync/page/tab_draft_controller.h"

#include "base/files.h"
#include "base/json.h"
#include "base/shared_future.h"
#include "cloud/realtime/realtime_timers.h"
#include "editing/drafts/viewer_draft_store.h"
#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tabs.h"
#include "shell/tabs/initial_project_capture.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/cloud_account_state.h"
#include "sync/cloud_library_state.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/tab_publish_cloud.h"
#include "sync/page/tab_publish_controller.h"

#include <QApplication>
#include <QFile>

#include <QScopeGuard>

#include <utility>

namespace korvane {

namespace {

const QString kCloudOrigin = QStringLiteral("cloud");

std::optional<QString> ownerOf(const PageViewState &view)
{
    return view.draftOwnerId ? view.draftOwnerId : view.cloudOwnerId;
}

// The marker of a tab whose draft must be written again: its edits were just installed.
const QString kRecoveredMarker = QStringLiteral("recovered");

// The state of an editor that an install must find unchanged.
struct EditorState
{
    MeasurementDocument document;
    std::optional<ViewerPhotoEdit> photoEdit;

    bool operator==(const EditorState &) const = default;
};

QHash<const ViewerEditController *, EditorState> editorStates(const PageEditors &editors)
{
    QHash<const ViewerEditController *, EditorState> states;
    for (const std::shared_ptr<ViewerEditController> &editor : editors) {
        states.insert(editor.get(), { editor->document(), editor->photoEdit() });
    }
    return states;
}

Json optionalText(const std::optional<QString> &text)
{
    return text ? jsonString(*text) : Json(nullptr);
}

} // namespace

TabDraftController::TabDraftController(KorvaneViewerPage &page,
    std::shared_ptr<TabPublishCloud> cloud, std::shared_ptr<RealtimeTimers> timers)
    : m_page(page)
    , m_cloud(cloud)
    , m_timers(timers ? timers : qtRealtimeTimers())
    , m_publishing(std::make_unique<TabPublishController>(page, *this, cloud, m_timers))
{
}

TabDraftController::~TabDraftController() = default;

void TabDraftController::scheduleAutomaticCloudPublish()
{
    m_publishing->scheduleAutomaticCloudPublish();
}

void TabDraftController::scheduleSessionCloudPublish(const std::shared_ptr<PageTab> &tab)
{
    m_publishing->scheduleSessionCloudPublish(tab);
}

void TabDraftController::cancelPublishTimers()
{
    m_publishing->cancelPublishTimers();
}

void TabDraftController::cancelPublishTimer(const PageTab &tab)
{
    m_publishing->cancelPublishTimer(tab);
}

void TabDraftController::publishEditedPackageToCloud()
{
    m_publishing->publishEditedPackageToCloud();
}

void TabDraftController::cancelTimers()
{
    m_publishing->cancelPublishTimers();
    if (m_resumeRetry) {
        m_resumeRetry->stop();
    }
    if (m_unreadRetry) {
        m_unreadRetry->stop();
    }
}

std::unique_ptr<RealtimeTimer> TabDraftController::whileMountedTimer(
    void (TabDraftController::*work)())
{
    return m_timers->create([this, work] {
        // A timer callback: nothing it raises may leave it.
        try {
            if (m_page.liveness().isMounted()) {
                (this->*work)();
            }
        } catch (...) {
        }
    });
}

void TabDraftController::retryUnreadRestores()
{
    if (!m_unreadRetry) {
        m_unreadRetry = whileMountedTimer(&TabDraftController::restoreUnreadDrafts);
    }
    if (!m_unreadRetry->isActive()) {
        m_unreadRetry->start(kUnreadRetryDelay);
    }
}

void TabDraftController::restoreUnreadDrafts()
{
    const QList<std::shared_ptr<PageTab>> tabs = m_page.tabs().tabs();
    for (const std::shared_ptr<PageTab> &tab : tabs) {
        if (!tab->draftState.awaitsRetry()) {
            continue;
        }
        try {
            restoreNow(tab);
        } catch (const std::exception &failure) {
            // The merge failed: the draft stays, as after a restore that an opening shows.
            showTabStatus(*tab, viewerErrorMessage(failure), true);
        } catch (...) {
        }
    }
}

void TabDraftController::accountReported(bool changed)
{
    if (!changed) {
        return;
    }
    // A retry armed for the previous account would run the new one's resume before its first
    // library arrives, and that empty run would take the new account's key.
    m_lastResumeKey.reset();
    m_resumeSaidUnread = false; // the new account's resume lists, and says, for itself
    if (m_resumeRetry) {
        m_resumeRetry->stop();
    }
}

// One resume of the signed-in owner's pending drafts: the drafts, the next one to look at, and
// what the user saw before it.
struct TabDraftController::DraftResume
{
    QString accountId;
    quint64 counter = 0;
    QList<ViewerEditDraft> pending;
    qsizetype next = 0;
    std::shared_ptr<PageTab> shownTab;
    bool showingHome = false;
    bool failed = false;
    bool someUnread = false; // a folder that may hold a draft could not be read
};

bool TabDraftController::isCurrent(const DraftResume &resume) const
{
    PageCloudSync *sync = PageCloudSync::of(m_page);
    return m_page.liveness().isActive() && m_page.account()
        && m_page.account()->id == resume.accountId
        && (sync ? sync->account().accountChangeCounter() : 0) == resume.counter;
}

void TabDraftController::resumePendingOwnerDrafts()
{
    try {
        ViewerDraftStore *store = m_page.stores().draftStore();
        const std::optional<ViewerCloudAccount> &account = m_page.account();
        PageCloudSync *sync = PageCloudSync::of(m_page);
        if (!m_page.liveness().isActive() || !account || m_resuming || !store || !m_cloud
            || !sync) {
            return;
        }
        const quint64 counter = sync->account().accountChangeCounter();
        const QString key = account->id + u'/' + QString::number(counter);
        if (m_lastResumeKey == key) {
            return;
        }
        if (m_resumeSaidUnread && store->someFolderUnread(account->id, std::nullopt)) {
            // Still unread: the next look costs a listing of names, not a read of every draft.
            m_resumeRetry->stop();
            m_resumeRetry->start(kUnreadRetryDelay);
            return;
        }
        if (m_page.status().isBusy() || QApplication::activeModalWidget()) {
            if (!m_resumeRetry) {
                m_resumeRetry = whileMountedTimer(&TabDraftController::resumePendingOwnerDrafts);
            }
            m_resumeRetry->stop();
            m_resumeRetry->start(TabPublishController::kBusyDelay);
            return;
        }
        m_resuming = true;
        m_publishing->setResuming(true);
        m_lastResumeKey = key;
        auto resume = std::make_shared<DraftResume>();
        resume->accountId = account->id;
        resume->counter = counter;
        resume->shownTab = m_page.tabs().tabs().value(m_page.tabs().activeIndex());
        resume->showingHome = m_page.tabs().isShowingHome();
        try {
            ViewerDraftStore::PendingDrafts pending =
                store->pendingDraftsOf(account->id, std::nullopt);
            resume->pending = std::move(pending.drafts);
            resume->someUnread = pending.someUnread;
        } catch (...) {
            resume->failed = true;
        }
        resumeNext(resume);
    } catch (...) {
        m_lastResumeKey.reset();
    }
}

void TabDraftController::resumeNext(const std::shared_ptr<DraftResume> &resume)
{
    ViewerDraftStore *store = m_page.stores().draftStore();
    PageCloudSync *sync = PageCloudSync::of(m_page);
    while (!resume->failed && store && sync && isCurrent(*resume)
        && resume->next < resume->pending.size()) {
        const ViewerEditDraft draft = resume->pending.at(resume->next++);
        const ViewerDraftScope &scope = draft.scope;
        const bool open = std::any_of(m_page.tabs().tabs().cbegin(), m_page.tabs().tabs().cend(),
            [&](const std::shared_ptr<PageTab> &tab) {
                return tab->view.cloudOwnerId == resume->accountId
                    && tab->view.cloudProjectId == scope.projectId
                    && tab->draftWriterId.value_or(store->writerId()) == scope.writerId;
            });
        const std::optional<ViewerCloudProject> project =
            [&]() -> std::optional<ViewerCloudProject> {
            for (const ViewerCloudProject &listed : sync->library().fields().projects) {
                if (listed.projectId == scope.projectId) {
                    return listed;
                }
            }
            return std::nullopt;
        }();
        if (scope.origin != kCloudOrigin || open || !project) {
            continue;
        }
        try {
            if (!store->claim(scope)) {
                continue; // a window that runs writes it
            }
        } catch (...) {
            resume->someUnread = true; // unknown: the resume comes back for it
            continue;
        }
        m_page.status().setBusy(true);
        whenFinished(m_publishing.get(), m_cloud->downloadRevision(project->latestBackup),
            [this, resume, scope](QFuture<QString> downloaded) {
                try {
                    const QString file = downloaded.result();
                    m_page.status().setBusy(false);
                    if (!isCurrent(*resume)) {
                        return endResume(resume);
                    }
                    whenFinished(m_publishing.get(),
                        m_page.openTabs().opener().openKorvanePath(file,
                            { .cloudOwnerId = resume->accountId,
                                .cloudProjectId = scope.projectId,
                                .recentOrigin = ViewerRecentFileOrigin::korvaneCloud },
                            scope.writerId),
                        [this, resume](QFuture<void>) { resumeNext(resume); });
                } catch (...) {
                    resume->failed = true;
                    if (m_page.liveness().isActive()) {
                        m_page.status().setBusy(false);
                    }
                    endResume(resume);
                }
            });
        return;
    }
    endResume(resume);
}

void TabDraftController::endResume(const std::shared_ptr<DraftResume> &resume)
{
    m_resuming = false;
    m_publishing->setResuming(false);
    if (resume->failed) {
        m_lastResumeKey.reset(); // the next refresh tries again
    }
    if (!isCurrent(*resume)) {
        return;
    }
    PageTabs &tabs = m_page.tabs();
    const qsizetype shown = resume->shownTab ? tabs.tabs().indexOf(resume->shownTab) : -1;
    if (shown >= 0) {
        if (tabs.activeIndex() != shown) {
            m_page.openTabs().sessions().activateSession(int(shown));
        }
        tabs.setShowingHome(resume->showingHome);
    } else if (!tabs.tabs().isEmpty()) {
        tabs.setShowingHome(true);
    }
    if (resume->someUnread) {
        // What cannot be read now is not "no draft": the resume runs again until it can be.
        m_lastResumeKey.reset();
        if (!m_resumeRetry) {
            m_resumeRetry = whileMountedTimer(&TabDraftController::resumePendingOwnerDrafts);
        }
        m_resumeRetry->stop();
        m_resumeRetry->start(kUnreadRetryDelay);
        if (!std::exchange(m_resumeSaidUnread, true)) {
            m_page.status().setStatus(draftUnreadText(), true);
        }
    } else if (std::exchange(m_resumeSaidUnread, false)
        && m_page.status().text() == draftUnreadText()) {
        m_page.status().setStatus(QString(), false); // read now: the promise is kept
    }
    m_page.openTabs().rebuild();
    m_publishing->scheduleAutomaticCloudPublish();
}

QByteArray TabDraftController::readPhotoFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(
            FileFailure::readFailed, path + QStringLiteral(": ") + file.errorString());
    }
    return file.readAll();
}

QString TabDraftController::saveFailedText()
{
    return QStringLiteral("Lokalnega osnutka ni bilo mogoče shraniti. Ohrani Viewer odprt in "
                          "sprosti prostor na disku.");
}

QString TabDraftController::restoredText()
{
    return QStringLiteral("Lokalni osnutek je obnovljen. Spremembe čakajo na potrditev Cloud.");
}

QString TabDraftController::restoredWithCopiesText()
{
    return QStringLiteral("Obnovljeni sta obe različici. Lokalne spremembe so v fotografijah "
                          "»Obnovljeno«.");
}

QString TabDraftController::journalUnreadText()
{
    return QStringLiteral("Lokalnega osnutka ni bilo mogoče shraniti: mape osnutkov trenutno ni "
                          "mogoče prebrati. Ohrani Viewer odprt.");
}

QString TabDraftController::journalNotWritableText()
{
    return QStringLiteral("Lokalnega osnutka ni bilo mogoče shraniti: sistem ne dovoli pisanja v "
                          "mapo osnutkov. Ohrani Viewer odprt.");
}

QString TabDraftController::journalWriteFailedText()
{
    return QStringLiteral("Lokalnega osnutka ni bilo mogoče shraniti. Ohrani Viewer odprt; "
                          "shranim ga ob naslednji spremembi.");
}

QString TabDraftController::saveFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileException &file) {
        if (file.kind() == FileFailure::readFailed) {
            return journalUnreadText(); // the disk may have all the room it needs
        }
        if (isWriteRefusedFailure(file)) {
            return journalNotWritableText();
        }
        if (!isDiskFullFailure(file)) {
            return journalWriteFailedText();
        }
    } catch (...) {
    }
    return saveFailedText();
}

QString TabDraftController::draftUnreadText()
{
    return QStringLiteral("Lokalnega osnutka ni mogoče prebrati. Poskusim znova.");
}

QString TabDraftController::anotherDraftWaitsText(const PageTab &tab)
{
    return tab.view.cloudProjectId ? QStringLiteral("Čaka še drug osnutek tega projekta.")
                                   : QStringLiteral("Čaka še drug osnutek te datoteke.");
}

QString TabDraftController::originOf(const PageTab &tab) const
{
    return tab.view.cloudProjectId
        ? kCloudOrigin
        : QStringLiteral("local:") + m_page.openTabs().sessions().pathPolicy().identity(tab.path);
}

std::optional<ViewerDraftScope> TabDraftController::draftScope(const PageTab &tab) const
{
    ViewerDraftStore *store = m_page.stores().draftStore();
    const std::optional<QString> owner = ownerOf(tab.view);
    if (!store || !owner || !tab.view.package || tab.isTeamShared()) {
        return std::nullopt;
    }
    ViewerDraftScope scope;
    scope.ownerId = *owner;
    scope.projectId = tab.view.package->project.id;
    scope.origin = originOf(tab);
    scope.writerId = tab.draftWriterId.value_or(store->writerId());
    return scope;
}

ViewerCapture TabDraftController::captureWithDocument(
    const ViewerCapture &capture, const MeasurementDocument &document)
{
    ViewerCapture copy = capture;
    copy.capture = capture.capture.copyWith({ .document = document });
    return copy;
}

QList<ViewerCapture> TabDraftController::sessionEffectiveCaptures(const PageViewState &view)
{
    QList<ViewerCapture> captures;
    if (!view.package) {
        return captures;
    }
    for (const ViewerCapture &capture : view.package->captures) {
        const std::shared_ptr<ViewerEditController> editor = view.editors.value(capture.capture.id);
        if (!editor) {
            captures.append(capture);
            continue;
        }
        const ViewerCapture &shown = editor->photoEdit() ? editor->photoEdit()->capture : capture;
        captures.append(captureWithDocument(shown, editor->document()));
    }
    return captures;
}

QList<ViewerDraftCapture> TabDraftController::sessionDraftCaptures(const PageViewState &view)
{
    QList<ViewerDraftCapture> captures;
    if (!view.package) {
        return captures;
    }
    const bool cloudTab = view.cloudProjectId.has_value();
    for (const ViewerCapture &capture : view.package->captures) {
        const std::shared_ptr<ViewerEditController> editor = view.editors.value(capture.capture.id);
        if (!editor || !(editor->isDirty() || (cloudTab && editor->hasUnpublishedChanges()))) {
            continue;
        }
        const ViewerCapture &published =
            editor->cloudPhotoEdit() ? editor->cloudPhotoEdit()->capture : capture;
        const ViewerCapture &shown = editor->photoEdit() ? editor->photoEdit()->capture : capture;
        ViewerDraftCapture draft;
        draft.base = captureWithDocument(published, editor->cloudDocument());
        draft.current = captureWithDocument(shown, editor->document());
        draft.locallySavedDocument = editor->savedDocument();
        if (!editor->savedPhotoSha256().isEmpty()) {
            draft.locallySavedPhotoSha256 = editor->savedPhotoSha256();
        }
        draft.isNewCapture = editor->requiresCloudCreate();
        captures.append(draft);
    }
    return captures;
}

QString TabDraftController::draftSignature(
    const PageTab &tab, const QList<ViewerDraftCapture> &captures)
{
    Json signature = Json::array();
    signature.push_back(tab.view.package ? jsonString(tab.view.package->sha256) : Json(nullptr));
    signature.push_back(tab.pendingUpload ? jsonString(tab.pendingUpload->sha256) : Json(nullptr));
    for (const ViewerDraftCapture &capture : captures) {
        Json entry = Json::array();
        entry.push_back(capture.base.capture.toJson());
        entry.push_back(jsonString(capture.base.sha256));
        entry.push_back(capture.current.capture.toJson());
        entry.push_back(jsonString(capture.current.sha256));
        entry.push_back(capture.locallySavedDocument.toJson());
        entry.push_back(optionalText(capture.locallySavedPhotoSha256));
        entry.push_back(capture.isNewCapture);
        signature.push_back(std::move(entry));
    }
    return QString::fromStdString(writeJson(signature));
}

bool TabDraftController::persistSessionDraft(PageTab &tab)
{
    const std::optional<ViewerDraftScope> scope = draftScope(tab);
    if (!scope || m_writing.contains(&tab)) {
        return true;
    }
    m_writing.insert(&tab);
    const auto done = qScopeGuard([this, &tab] { m_writing.remove(&tab); });
    try {
        const QList<ViewerDraftCapture> captures = sessionDraftCaptures(tab.view);
        const QString signature = draftSignature(tab, captures);
        if (tab.persistedDraft == signature) {
            return true;
        }
        ViewerDraftStore &store = *m_page.stores().draftStore();
        if (!captures.isEmpty() || tab.pendingUpload) {
            // Neither over a draft the tab could not read, which stays for a later restore, nor
            // into a scope another window that runs holds: the edits are a draft of their own.
            if (tab.draftState.writesBeside() || !store.claim(*scope)) {
                moveBeside(tab);
            }
            store.save({ .scope = *draftScope(tab),
                .baseRevisionSha256 = tab.view.package->sha256,
                .captures = captures,
                .upload = tab.pendingUpload });
            tab.draftState.wroteDraft();
        } else if (tab.draftState.mayRemove()) {
            store.remove(*scope);
            tab.draftState.removedDraft();
        }
        tab.persistedDraft = signature;
        tab.draftSaveFailed = false;
        return true;
    } catch (...) {
        showSaveFailure(tab, std::current_exception());
        return false;
    }
}

void TabDraftController::moveBeside(PageTab &tab)
{
    const bool wasUnread = tab.draftState.isUnread();
    tab.draftWriterId = newTabWriterId();
    tab.draftState.movedBeside();
    // The restore stops trying: the unread draft waits for the file's next tab, and the tab
    // says that instead of a retry that no longer comes.
    if (wasUnread) {
        showTabStatus(tab, anotherDraftWaitsText(tab), false);
    }
}

void TabDraftController::showSaveFailure(PageTab &tab, const std::exception_ptr &failure)
{
    const QString text = saveFailureText(failure);
    tab.draftSaveFailed = true;
    tab.status = text;
    tab.statusIsError = true;
    if (m_page.liveness().isActive() && m_page.tabs().activeTab() == &tab) {
        m_page.status().setStatus(text, true);
    }
}

void TabDraftController::showTabStatus(PageTab &tab, const QString &text, bool isError)
{
    tab.status = text;
    tab.statusIsError = isError;
    if (m_page.liveness().isActive() && m_page.tabs().activeTab() == &tab) {
        m_page.status().setStatus(text, isError);
        m_page.openTabs().rebuild();
    }
}

bool TabDraftController::isScopeOfAnotherTab(
    const PageTab &tab, const ViewerDraftScope &scope) const
{
    for (const std::shared_ptr<PageTab> &other : m_page.tabs().tabs()) {
        if (other.get() != &tab && draftScope(*other) == scope) {
            return true;
        }
    }
    return false;
}

QFuture<void> TabDraftController::restoreSessionDraft(std::shared_ptr<PageTab> tab)
{
    try {
        restoreNow(tab);
        return QtFuture::makeReadyFuture();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

QString TabDraftController::newTabWriterId() const
{
    return m_page.stores().draftStore()->writerId() + QStringLiteral("-tab-")
        + QString::number(Instant::now().microsecondsSinceEpoch);
}

TabDraftController::AdoptedDrafts TabDraftController::adoptDrafts(
    PageTab &tab, const QList<ViewerEditDraft> &pending, const QString &origin)
{
    // The store lists the newest first, so a file that several windows or tabs left drafts of
    // comes back with its latest edits in place and every older draft merged onto them: none
    // waits where the user cannot see it. A draft with an upload the cloud has not
    // acknowledged is not merged: the resume opens it in a tab of its own, and the tab says
    // that it waits.
    ViewerDraftStore &store = *m_page.stores().draftStore();
    AdoptedDrafts adopted;
    const auto releaseAdopted = [&] {
        if (adopted.newest) {
            store.release(adopted.newest->scope);
        }
        for (const ViewerEditDraft &draft : std::as_const(adopted.older)) {
            store.release(draft.scope);
        }
    };
    for (const ViewerEditDraft &draft : pending) {
        if (draft.scope.projectId != tab.view.package->project.id || draft.scope.origin != origin
            || isScopeOfAnotherTab(tab, draft.scope)) {
            continue;
        }
        try {
            if (!store.claim(draft.scope)) {
                continue; // a window that still runs writes it
            }
        } catch (...) {
            releaseAdopted();
            throw;
        }
        if (!adopted.newest) {
            adopted.newest = draft;
        } else if (draft.upload) {
            store.release(draft.scope);
            adopted.anotherWaits = true;
        } else {
            adopted.older.append(draft);
        }
    }
    return adopted;
}

bool TabDraftController::editorsAllowRestore(const PageTab &tab) const
{
    // The tab shown keeps its editors and edit mode in the page's view until it is saved.
    const PageViewState &shown =
        m_page.tabs().activeTab() == &tab ? m_page.tabs().view() : tab.view;
    if (tab.view.editors.isEmpty() && shown.editors.isEmpty()) {
        return true;
    }
    // A draft the tab could not read replaces editors that hold nothing, once the user is no
    // longer editing: the edits a tab makes meanwhile are written beside the draft instead.
    const bool cloudTab = tab.view.cloudProjectId.has_value();
    const auto holdsNothing = [cloudTab](const PageEditors &editors) {
        return std::none_of(editors.cbegin(), editors.cend(),
            [cloudTab](const std::shared_ptr<ViewerEditController> &editor) {
                return editor->isDirty() || (cloudTab && editor->hasUnpublishedChanges())
                    || editor->hasPendingDraft();
            });
    };
    return tab.draftState.isUnread() && !shown.editMode && holdsNothing(tab.view.editors)
        && holdsNothing(shown.editors);
}

void TabDraftController::showUnread(PageTab &tab)
{
    // Said once: a retry that meets the same refusal changes nothing on screen.
    const bool saidAlready = tab.draftState.isUnread();
    tab.draftState.couldNotRead();
    if (!saidAlready) {
        showTabStatus(tab, draftUnreadText(), true);
    }
    retryUnreadRestores();
}

void TabDraftController::restoreNow(const std::shared_ptr<PageTab> &tab)
{
    ViewerDraftStore *store = m_page.stores().draftStore();
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    if (!store || !tab || !tab->view.package || !account) {
        return;
    }
    const QString owner = ownerOf(tab->view).value_or(account->id);
    if (owner != account->id || tab->isTeamShared() || !tab->draftState.mayRestore()) {
        return;
    }
    if (!editorsAllowRestore(*tab)) {
        // An unread draft waits while the user edits: the retry comes back, so the status that
        // promises it keeps its word.
        if (tab->draftState.awaitsRetry()) {
            retryUnreadRestores();
        }
        return;
    }
    const PagePackage package = tab->view.package;
    const QString origin = originOf(*tab);

    // A draft a window that is gone left for this project and origin; a running window still
    // holds its lease, so the claim refuses it, and a draft another tab of this window writes
    // stays that tab's. A tab that adopted a draft keeps its writer: under another writer the
    // adopted scope would keep the draft as it was adopted, and the next start could restore
    // that instead of the edits made after it.
    std::optional<ViewerEditDraft> draft;
    QList<ViewerEditDraft> older;
    bool anotherWaits = false;
    if (!tab->draftWriterId) {
        // Only a folder that may hold a draft of this file counts: another account's or
        // another file's says nothing of this tab. While one still cannot be read the retry
        // costs a listing of names, not a read of every draft.
        const ViewerDraftStore::DraftFile file{ package->project.id, origin };
        if (tab->draftState.isUnread() && store->someFolderUnread(owner, file)) {
            showUnread(*tab);
            return;
        }
        const ViewerDraftStore::PendingDrafts pending = store->pendingDraftsOf(owner, file);
        AdoptedDrafts adopted;
        try {
            adopted = adoptDrafts(*tab, pending.drafts, origin);
        } catch (const FileException &) {
            // A lease the system refused: that draft is unknown, and it is not another
            // window's.
            showUnread(*tab);
            return;
        }
        draft = std::move(adopted.newest);
        older = std::move(adopted.older);
        // A folder of this file that could not be read may hold one more.
        anotherWaits = adopted.anotherWaits || (draft && pending.someUnread);
        if (draft) {
            tab->draftWriterId = draft->scope.writerId;
        } else if (pending.someUnread) {
            // A folder that could not be listed may hold this tab's draft: unknown, not none,
            // so the tab neither starts a draft of its own nor stays silent.
            showUnread(*tab);
            return;
        }
    }
    if (!draft) {
        if (!tab->draftWriterId) {
            tab->draftWriterId = store->writerId();
        }
        for (const std::shared_ptr<PageTab> &other : m_page.tabs().tabs()) {
            if (other.get() != tab.get() && other->view.package
                && other->view.package->project.id == package->project.id
                && other->view.cloudProjectId == tab->view.cloudProjectId
                && other->draftWriterId == tab->draftWriterId) {
                tab->draftWriterId = newTabWriterId();
                break;
            }
        }
    }

    ViewerDraftScope scope{ owner, package->project.id, origin, *tab->draftWriterId };
    try {
        if (!store->claim(scope)) {
            // Another window that runs holds it, having adopted the draft this writer left:
            // the tab's edits are saved under a writer of its own instead of failing every
            // write.
            tab->draftWriterId = newTabWriterId();
            scope.writerId = *tab->draftWriterId;
            if (!store->claim(scope)) {
                return;
            }
        }
    } catch (const FileException &failure) {
        if (failure.kind() == FileFailure::createFailed) {
            // The scope has no folder and the system will not make one: no draft waits there,
            // and the tab's first write says what failed.
            const bool wasUnread = tab->draftState.isUnread();
            tab->draftState.restored();
            if (wasUnread) {
                showTabStatus(*tab, QString(), false);
            }
            return;
        }
        showUnread(*tab); // unknown, not another window's: the retry claims it again
        return;
    }
    if (!draft) {
        try {
            draft = store->load(scope);
        } catch (...) {
            // Unknown, not none: nothing is written over the draft before it has been read.
            store->release(scope);
            showUnread(*tab);
            return;
        }
    }
    const bool wasUnread = tab->draftState.isUnread();
    tab->draftState.restored();
    if (wasUnread && !draft) {
        showTabStatus(*tab, QString(), false); // read now: nothing waited
    }
    if (!draft) {
        return;
    }

    QList<ViewerDraftCapture> captures = draft->captures;
    std::optional<ViewerDraftUpload> upload = draft->upload;
    if (upload && upload->sha256 == package->sha256) {
        // The upload was published and the tab holds that revision: it is the edits' base now.
        for (ViewerDraftCapture &capture : captures) {
            for (const ViewerDraftCapture &sent : upload->captures) {
                if (sent.current.capture.id == capture.current.capture.id) {
                    capture.base = sent.current;
                    capture.isNewCapture = false;
                }
            }
        }
        upload.reset();
    }
    ViewerEditRecovery recovery;
    try {
        recovery = recoverViewerEdits(captures, *package);
    } catch (...) {
        for (const ViewerEditDraft &left : std::as_const(older)) {
            store->release(left.scope);
        }
        throw;
    }
    const QList<ViewerDraftScope> merged =
        mergeOlderDrafts(recovery, older, *package, anotherWaits);
    tab->view.draftOwnerId = owner;
    // An upload the cloud has not acknowledged stays with the tab until it is, in the one
    // draft the install writes: a draft written without it, even for a moment, would bring a
    // committed but unacknowledged upload back as a second copy after a crash.
    if (!installRecoveredEdits(tab, package, recovery, upload)) {
        tab->draftState.installGaveUp();
        for (const ViewerDraftScope &left : merged) {
            store->release(left); // its draft stays for the next restore
        }
        return;
    }
    retireMergedDrafts(merged);
    const bool copied = recovery.captures.size() > package->captures.size();
    // A committed upload the tab already holds, and no edit after it: nothing waits for the
    // cloud, so the restored text would stay on screen for good.
    const bool settled = draft->upload && draft->upload->sha256 == package->sha256
        && !TabPublishController::sessionHasPendingCloudEdits(*tab);
    const QString restored = settled ? TabPublishController::acknowledgedText()
        : copied                     ? restoredWithCopiesText()
                                     : restoredText();
    showTabStatus(
        *tab, anotherWaits ? restored + u' ' + anotherDraftWaitsText(*tab) : restored, false);
    m_publishing->scheduleSessionCloudPublish(tab);
}

QList<ViewerDraftScope> TabDraftController::mergeOlderDrafts(ViewerEditRecovery &recovery,
    const QList<ViewerEditDraft> &older, const ViewerProjectPackage &package, bool &anotherWaits)
{
    ViewerDraftStore &store = *m_page.stores().draftStore();
    QList<ViewerDraftScope> merged;
    for (const ViewerEditDraft &draft : older) {
        try {
            recovery = recoverFurtherViewerEdits(recovery, draft.captures, package);
            merged.append(draft.scope);
        } catch (...) {
            // It stays as it is, for the file's next tab.
            store.release(draft.scope);
            anotherWaits = true;
        }
    }
    return merged;
}

void TabDraftController::retireMergedDrafts(const QList<ViewerDraftScope> &merged)
{
    ViewerDraftStore &store = *m_page.stores().draftStore();
    for (const ViewerDraftScope &scope : merged) {
        // A removal that fails leaves a draft whose edits the tab's own holds too: merged again
        // at the next restore, it adds nothing.
        try {
            store.remove(scope);
        } catch (...) {
        }
        store.release(scope);
    }
}

bool TabDraftController::installRecoveredEdits(const std::shared_ptr<PageTab> &tab,
    const PagePackage &package, const ViewerEditRecovery &recovery,
    const std::optional<ViewerDraftUpload> &upload)
{
    const PagePackage oldPackage = tab->view.package;
    const std::optional<QString> owner = ownerOf(tab->view);
    PageCloudSync *sync = PageCloudSync::of(m_page);
    const quint64 counter = sync ? sync->account().accountChangeCounter() : 0;
    const PageEditors oldEditors = tab->view.editors;
    const auto oldStates = editorStates(oldEditors);

    PageEditors editors;
    for (const ViewerDraftCapture &capture : recovery.draftCaptures) {
        auto editor = std::make_shared<ViewerEditController>(capture.base.capture.document,
            capture.base.sha256, double(capture.current.capture.imageWidth),
            double(capture.current.capture.imageHeight), capture.isNewCapture);
        std::optional<ViewerPhotoEdit> photoEdit;
        if (capture.current.sha256 != capture.base.sha256) {
            photoEdit =
                ViewerPhotoEdit{ capture.current, readPhotoFile(capture.current.sourcePath) };
        }
        editor->restoreDraft(capture.current.capture.document, capture.locallySavedDocument,
            capture.locallySavedPhotoSha256, photoEdit);
        editors.insert(capture.current.capture.id, editor);
    }

    const bool stillOpen = m_page.tabs().tabs().contains(tab);
    const bool unchanged = tab->view.editors.size() == oldEditors.size()
        && editorStates(tab->view.editors) == oldStates
        && std::none_of(tab->view.editors.cbegin(), tab->view.editors.cend(),
            [](const std::shared_ptr<ViewerEditController> &editor) {
                return editor->hasPendingDraft();
            });
    const bool sameAccount = (sync ? sync->account().accountChangeCounter() : 0) == counter
        && m_page.account() && owner == m_page.account()->id;
    if (!m_page.liveness().isMounted() || !stillOpen || !unchanged || !sameAccount) {
        return false;
    }
    for (const std::shared_ptr<ViewerEditController> &editor : std::as_const(editors)) {
        m_page.workspace().listenToEditor(*editor);
    }

    const std::optional<ViewerCapture> &selected = tab->view.selectedCapture;
    const QString selectedId =
        selected ? recovery.idMap.value(selected->capture.id, selected->capture.id) : QString();
    auto installed = std::make_shared<ViewerProjectPackage>(*package);
    installed->captures = recovery.captures;
    tab->view.package = installed;
    tab->view.editors = editors;
    tab->view.selectedCapture.reset();
    if (const ViewerCapture *capture = installed->captureById(selectedId)) {
        tab->view.selectedCapture = *capture;
    } else {
        tab->view.selectedCapture =
            selectInitialProjectCapture(installed->captures, installed->folders);
    }
    tab->view.visibleLayerIds.clear();
    tab->pendingUpload = upload;
    tab->persistedDraft = kRecoveredMarker;
    tab->draftState.wroteDraft(); // the draft it merged is the tab's own now

    if (m_page.tabs().activeTab() == tab.get()) {
        m_page.openTabs().sessions().restoreSession(*tab);
        m_page.openTabs().rebuild();
        if (tab->view.selectedCapture) {
            m_page.workspace().selectCapture(*tab->view.selectedCapture);
        }
        m_page.openTabs().sessions().saveActiveSession();
    }
    if (!persistSessionDraft(*tab)) {
        return false;
    }
    for (const std::shared_ptr<ViewerEditController> &editor : oldEditors) {
        QObject::disconnect(editor.get(), nullptr, nullptr, nullptr);
    }
    if (oldPackage && oldPackage->extractionDirectory != installed->extractionDirectory) {
        tab->retiredPackages.append(oldPackage);
    }
    return true;
}

} // namespace korvane
