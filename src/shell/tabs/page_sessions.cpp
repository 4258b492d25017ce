#include "shell/tabs/page_sessions.h"

#include "editing/drafts/viewer_draft_store.h"
#include "editing/edit_controller.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/tabs/close_tab_question.h"
#include "shell/tabs/page_steps_p.h"
#include "shell/tabs/viewer_open_paths.h"
#include "teams/viewer_team_opened_project.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPointer>

#include <algorithm>

namespace korvane {

namespace {

QFuture<void> readyFuture()
{
    return QtFuture::makeReadyFuture();
}

using ReleaseStep = std::function<QFuture<void>()>;

// Runs each step after the one before has ended; a failed step is logged and the next still
// runs, so one stuck resource does not keep the others.
void runInTurn(
    const std::shared_ptr<QList<ReleaseStep>> &steps, const std::shared_ptr<QPromise<void>> &done)
{
    if (steps->isEmpty()) {
        done->finish();
        return;
    }
    const ReleaseStep step = steps->takeFirst();
    QFuture<void> running;
    try {
        running = step();
    } catch (...) {
        running = readyFuture();
    }
    continueStep<void>(
        running, [steps, done](std::monostate) { runInTurn(steps, done); },
        [steps, done](const std::exception_ptr &) {
            qWarning("Releasing a closed tab's resource failed");
            runInTurn(steps, done);
        });
}

} // namespace

PageSessions::PageSessions(KorvaneViewerPage &page, Rebuild rebuild)
    : QObject(&page)
    , m_page(page)
    , m_rebuild(std::move(rebuild))
{
    // The window exists once the page is placed in it; watch it from then on.
    m_page.installEventFilter(this);
    watchWindow();
}

PageSessions::~PageSessions() = default;

void PageSessions::saveActiveSession()
{
    m_page.tabs().saveActiveSession(m_page.status());
}

void PageSessions::restoreSession(const PageTab &tab)
{
    PageTabs &tabs = m_page.tabs();
    m_page.workspace().clearRailHover();
    tabs.view() = tab.view;
    m_page.status().setStatus(tab.status, tab.statusIsError);
    // Editing may have been allowed when the tab was left and not now (after signing out).
    tabs.view().editMode = tab.view.editMode && m_page.workspace().canEdit();
    tabs.renewCanvasKey();
    m_page.workspace().invalidateCaptureSelection();
    m_page.home().leaveArchivedFolderSelection();
    m_page.home().refreshFolderArchives();
}

std::shared_ptr<PageTab> PageSessions::sessionFromCurrent() const
{
    const PageViewState &view = m_page.tabs().view();
    auto tab = std::make_shared<PageTab>();
    tab->path = view.package ? view.package->path : view.imagePath.value_or(QString());
    tab->id = m_policy.identity(tab->path);
    tab->title = view.package ? view.package->project.name : fileNameOf(tab->path);
    tab->view = view;
    tab->view.selectedSpaceId.reset();
    tab->status = m_page.status().text();
    tab->statusIsError = m_page.status().isError();
    return tab;
}

std::shared_ptr<PageTab> PageSessions::addCurrentAsSession()
{
    PageTabs &tabs = m_page.tabs();
    std::shared_ptr<PageTab> tab = sessionFromCurrent();
    tabs.tabs().append(tab);
    tabs.setActiveIndex(int(tabs.tabs().size() - 1));
    tabs.renewCanvasKey();
    scheduleOpenPathsChanged();
    return tab;
}

void PageSessions::activateSession(int index)
{
    PageTabs &tabs = m_page.tabs();
    if (m_page.status().isBusy() || index < 0 || index >= tabs.tabs().size()) {
        return;
    }
    const std::shared_ptr<PageTab> tab = tabs.tabs().at(index);
    if (tab->isTeamShared()) {
        activateSharedSession(tab);
        return;
    }
    m_page.workspace().clearPhotoLinkHover();
    if (index == tabs.activeIndex()) {
        if (!tabs.isShowingHome()) {
            return;
        }
        tabs.setShowingHome(false);
        m_page.workspace().clearGridSelection();
        restoreSession(*tab);
    } else {
        saveActiveSession();
        m_page.workspace().clearGridSelection();
        tabs.setShowingHome(false);
        tabs.setActiveIndex(index);
        restoreSession(*tab);
    }
    m_rebuild();
}

QFuture<void> PageSessions::activateSharedSession(const std::shared_ptr<PageTab> &tab)
{
    if (m_page.status().isBusy() || !tab->view.sharedProject) {
        return readyFuture();
    }
    return m_page.cloudSync().openSharedProject(tab->view.sharedProject->project());
}

bool PageSessions::hasUnsentEdits(const PageTab &tab)
{
    const bool cloudTab = tab.view.cloudProjectId.has_value();
    return std::any_of(tab.view.editors.cbegin(), tab.view.editors.cend(),
        [cloudTab](const std::shared_ptr<ViewerEditController> &editor) {
            return editor->isDirty() || (cloudTab && editor->hasUnpublishedChanges());
        });
}

bool PageSessions::canKeepDraft(const PageTab &tab) const
{
    return m_page.draftScope(tab).has_value();
}

std::shared_ptr<PageTab> PageSessions::tabLosingEdits() const
{
    for (const std::shared_ptr<PageTab> &tab : m_page.tabs().tabs()) {
        if (hasUnsentEdits(*tab) && !canKeepDraft(*tab)) {
            return tab;
        }
    }
    return nullptr;
}

QFuture<void> PageSessions::closeSession(int index)
{
    PageTabs &tabs = m_page.tabs();
    if (m_page.status().isBusy() || index < 0 || index >= tabs.tabs().size()) {
        return readyFuture();
    }
    saveActiveSession();
    const std::shared_ptr<PageTab> tab = tabs.tabs().at(index);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const bool keepsDraft = canKeepDraft(*tab);
    if (!hasUnsentEdits(*tab)) {
        finishClose(tab, keepsDraft, done);
        return done->future();
    }
    // Without a scope the draft promise would be false: the edits would simply be gone.
    const CloseTabQuestion question =
        keepsDraft ? CloseTabQuestion::keepDraft : CloseTabQuestion::loseEdits;
    const PageGuard guard = m_page.liveness().guard();
    QPointer<PageSessions> self(this);
    askCloseTabQuestion(question, &m_page, [self, guard, tab, keepsDraft, done](bool close) {
        if (close && self && guard.isCurrent()) {
            self->finishClose(tab, keepsDraft, done);
        } else {
            done->finish();
        }
    });
    return done->future();
}

// Closing once the question is answered: the draft, the publish timer, the list, the
// neighbour, the release.
void PageSessions::finishClose(const std::shared_ptr<PageTab> &tab, bool persistDraft,
    const std::shared_ptr<QPromise<void>> &done)
{
    if (persistDraft && !m_page.cloudSync().persistSessionDraft(*tab)
        && (hasUnsentEdits(*tab) || tab->pendingUpload)) {
        // The draft failed: its error is in the status, and the tab stays with all it holds.
        // A tab that holds nothing to keep (only its removal failed) closes all the same.
        m_rebuild();
        done->finish();
        return;
    }
    m_page.cloudSync().cancelPublishTimer(*tab);
    PageTabs &tabs = m_page.tabs();
    const qsizetype position = tabs.tabs().indexOf(tab);
    if (position < 0) {
        done->finish();
        return;
    }
    const bool wasActive = position == tabs.activeIndex();
    tabs.tabs().removeAt(position);
    if (position < tabs.activeIndex()) {
        tabs.setActiveIndex(tabs.activeIndex() - 1);
    }
    if (wasActive) {
        if (tabs.tabs().isEmpty()) {
            tabs.setActiveIndex(-1);
            showEmptyPage();
        } else {
            const int neighbour = int(std::min(position, tabs.tabs().size() - 1));
            tabs.setActiveIndex(neighbour);
            const std::shared_ptr<PageTab> shown = tabs.tabs().at(neighbour);
            restoreSession(*shown);
            // A shared tab is opened anew by activating it; until then the home screen shows.
            if (shown->isTeamShared()) {
                tabs.setShowingHome(true);
            }
        }
    }
    m_rebuild();
    scheduleOpenPathsChanged();
    releaseTab(tab, done);
}

// One after the other: the editors, the package, the draft lease, the retired packages and the
// shared project's download.
void PageSessions::releaseTab(
    const std::shared_ptr<PageTab> &tab, const std::shared_ptr<QPromise<void>> &done)
{
    for (const std::shared_ptr<ViewerEditController> &editor : std::as_const(tab->view.editors)) {
        QObject::disconnect(editor.get(), nullptr, &m_page, nullptr);
    }
    tab->view.editors.clear();
    // A tab that could not read its scope holds no lease of it, and a release would drop the
    // folder of the draft it never read once that looked empty.
    const std::optional<ViewerDraftScope> scope =
        tab->draftState.mayRelease() ? m_page.draftScope(*tab) : std::nullopt;
    QPointer<KorvaneViewerPage> page(&m_page);

    auto steps = std::make_shared<QList<ReleaseStep>>();
    if (const PagePackage package = tab->view.package) {
        steps->append([package] { return package->dispose(); });
    }
    if (scope) {
        steps->append([page, scope] {
            if (page) {
                if (ViewerDraftStore *drafts = page->stores().draftStore()) {
                    drafts->release(*scope);
                }
            }
            return readyFuture();
        });
    }
    for (const PagePackage &retired : std::as_const(tab->retiredPackages)) {
        steps->append([retired] { return retired->dispose(); });
    }
    if (const auto shared = tab->view.sharedProject) {
        steps->append([shared] { return shared->dispose(); });
    }
    runInTurn(steps, done);
}

void PageSessions::showEmptyPage()
{
    PageTabs &tabs = m_page.tabs();
    tabs.view() = PageViewState();
    tabs.renewCanvasKey();
    m_page.status().setStatus(PageStatus::initialText(), false);
}

QStringList PageSessions::openPaths() const
{
    QStringList paths;
    for (const std::shared_ptr<PageTab> &tab : m_page.tabs().tabs()) {
        if (!tab->isTeamShared()) {
            paths.append(tab->path);
        }
    }
    const PageTab *active = m_page.tabs().activeTab();
    if (active && !active->isTeamShared()) {
        paths.removeOne(active->path);
        paths.append(active->path);
    }
    return paths;
}

void PageSessions::scheduleOpenPathsChanged()
{
    QPointer<PageSessions> self(this);
    m_page.liveness().afterFrame([self] {
        if (self) {
            self->notifyOpenPathsChanged();
        }
    });
}

void PageSessions::notifyOpenPathsChanged()
{
    if (const auto &report = m_page.inputs().openPathsChanged) {
        report(openPaths());
    }
}

void PageSessions::watchWindow()
{
    QWidget *window = m_page.window();
    if (window == m_watchedWindow.data()) {
        return;
    }
    if (m_watchedWindow && m_watchedWindow != &m_page) {
        m_watchedWindow->removeEventFilter(this);
    }
    m_watchedWindow = window;
    if (window != &m_page) {
        window->installEventFilter(this);
    }
}

bool PageSessions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_page
        && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        watchWindow();
    }
    if (watched == m_watchedWindow.data() && event->type() == QEvent::Close) {
        return confirmWindowClose(event);
    }
    return QObject::eventFilter(watched, event);
}

// Edits that nothing can keep are lost with the window: ask first, and close it for real only
// when the user says so. Other tabs' edits go to their drafts as the page ends.
bool PageSessions::confirmWindowClose(QEvent *event)
{
    if (m_windowCloseConfirmed || !m_page.liveness().isActive()) {
        return false;
    }
    saveActiveSession();
    if (!tabLosingEdits()) {
        return false;
    }
    event->ignore();
    if (m_askingWindowClose) {
        return true;
    }
    m_askingWindowClose = true;
    QPointer<PageSessions> self(this);
    askCloseTabQuestion(CloseTabQuestion::loseEdits, &m_page, [self](bool close) {
        if (!self) {
            return;
        }
        self->m_askingWindowClose = false;
        if (close && self->m_watchedWindow) {
            self->m_windowCloseConfirmed = true;
            self->m_watchedWindow->close();
        }
    });
    return true;
}

} // namespace korvane
