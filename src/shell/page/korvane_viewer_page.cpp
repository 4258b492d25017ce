#include "shell/page/korvane_viewer_page.h"

#include "cloud/viewer_cloud_gateway.h"
#include "editing/drafts/viewer_draft_store.h"
#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "shell/page/display_package_cache.h"
#include "shell/page/file_dialog_service.h"
#include "shell/page/page_empty_view.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/settings/viewer_settings_store.h"
#include "shell/tabs/page_open_tabs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The event that runs a shown page's frame actions once its window has painted what was due.
QEvent::Type frameEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// How long a failure of the status stays on the message bar, and the bar's key.
constexpr std::chrono::milliseconds kStatusErrorDuration{ 12000 };
const QString &statusErrorKey()
{
    static const QString key = QStringLiteral("viewer-status-error");
    return key;
}

// The folders beside the recent files and the card dates' file, and the build's channel tag.
constexpr char16_t kHomeSectionsFolder[] = u"home-sections-v1";
constexpr char16_t kTeamNotificationsFolder[] = u"team-notifications";
constexpr char16_t kCardDatesFile[] = u"card-dates-v1.json";
constexpr char16_t kChannelTag[] = u"DEV";

// The teardown and the lifecycle handlers run every step even when one fails: a failure is
// logged and the next step runs, since nothing may escape the page's end or a Qt handler.
template <typename Step>
void runStep(const char *name, Step &&step) noexcept
{
    try {
        std::forward<Step>(step)();
    } catch (...) {
        qWarning("Page step \"%s\" failed: %s", name,
            qUtf8Printable(viewerErrorMessage(std::current_exception())));
    }
}

// The hooks a factory makes, or the interface's own do-nothing form.
template <typename Hooks>
std::unique_ptr<Hooks> makeHooks(const PageHookFactory<Hooks> &factory, KorvaneViewerPage &page)
{
    std::unique_ptr<Hooks> hooks = factory ? factory(page) : nullptr;
    return hooks ? std::move(hooks) : std::make_unique<Hooks>();
}

} // namespace

KorvaneViewerPage::KorvaneViewerPage(
    ViewerPageInputs inputs, PageServices services, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
    , m_status(new PageStatus(this))
    , m_liveness(new PageLiveness(this))
    , m_stores(std::make_unique<PageStores>())
    , m_displayPackages(std::make_unique<DisplayPackageCache>())
{
    setObjectName(QStringLiteral("korvane-viewer-page"));
    m_workspace = makeHooks(m_services.workspace, *this);
    m_cloudSync = makeHooks(m_services.cloudSync, *this);
    m_home = makeHooks(m_services.home, *this);
    m_teams = makeHooks(m_services.teams, *this);
    m_installation = makeHooks(m_services.installation, *this);
    m_review = makeHooks(m_services.review, *this);
    m_sibling = makeHooks(m_services.sibling, *this);
    // Without a host window channel, files dragged onto the page are its drops.
    m_windowChannels = m_services.windowChannels ? makeHooks(m_services.windowChannels, *this)
                                                 : std::make_unique<PageDropChannel>(*this);
    m_liveness->setFrameRequester([this] { requestFrame(); });
    buildScreen();
    m_openTabs = new PageOpenTabs(*this);
    initState();
    // After the start: the screen shows the account and settings read there.
    showWorkspaceView();
}

KorvaneViewerPage::~KorvaneViewerPage()
{
    dispose();
}

ViewerPageFactory KorvaneViewerPage::factory(PageServices services)
{
    return [services](const ViewerPageInputs &inputs) -> QWidget * {
        return new KorvaneViewerPage(inputs, services);
    };
}

bool KorvaneViewerPage::isPendingInvitationId(const QString &id)
{
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return id.size() == 36 && uuid.match(id).hasMatch();
}

void KorvaneViewerPage::buildScreen()
{
    m_emptyView = new PageEmptyView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_emptyView);
    connect(m_emptyView->openButton(), &QPushButton::clicked, this, [this] { chooseFile(); });
    // Over everything else, so it is created last.
    m_messageBar = new ViewerMessageBar(this);
    connect(m_status, &PageStatus::changed, this, [this] {
        m_emptyView->openButton()->setEnabled(!m_status->isBusy());
        announceStatusError();
    });
}

void KorvaneViewerPage::showWorkspaceView()
{
    m_workspaceView = m_workspace->createView(*this);
    if (!m_workspaceView) {
        return;
    }
    layout()->addWidget(m_workspaceView);
    m_workspaceView->stackUnder(m_messageBar);
    m_openTabs->rebuild();
}

// The start, in this order: the lifecycle and the review controller, the draft store, the
// sibling link, lifecycle observation, the invitation, the settings, the presentation shortcut,
// the account and what depends on it, the home stores, drops and the start-up work.
void KorvaneViewerPage::initState()
{
    m_liveness->mount();
    m_lifecycle.start(ViewerAppLifecycle::instance()->state());
    m_review->start(m_lifecycle.isForeground());
    createDraftStore();
    m_lifecycle.setBackgroundLaunch(m_inputs.siblingLaunch && m_inputs.siblingLaunch->background);

    m_sibling->createBridge();
    m_sibling->subscribe([this](const WindowsTarnelBridgeLaunch &launch) {
        if (!m_liveness->isActive()) {
            return;
        }
        // A process started for a background request is in use once a foreground one
        // arrives: its installation is reported from then on.
        if (!launch.background && m_lifecycle.isBackgroundLaunch()) {
            m_lifecycle.setBackgroundLaunch(false);
            runStep("installation reporting", [&] { m_cloudSync->updateInstallationReporting(); });
        }
        runStep("sibling launch", [&] { m_cloudSync->handleSiblingLaunch(launch); });
    });
    m_liveness->afterFrame([this] {
        m_sibling->ready();
        if (m_inputs.siblingLaunch) {
            m_cloudSync->handleSiblingLaunch(*m_inputs.siblingLaunch);
        }
    });
    m_lifecycle.startObserving();

    if (m_inputs.invitationId && isPendingInvitationId(*m_inputs.invitationId)) {
        m_pendingInvitationId = m_inputs.invitationId;
    }

    if (m_services.settingsStore) {
        m_stores->setSettingsStore(m_services.settingsStore());
    }
    m_stores->setProjectCoverStore(m_services.projectCoverStore
            ? m_services.projectCoverStore()
            : std::make_unique<PageProjectCoverStore>());
    loadViewerSettings();
    m_windowChannels->registerPresentationShortcut();

    ViewerCloudGateway *cloud = m_inputs.cloudService;
    m_account = cloud ? cloud->account() : std::nullopt;
    if (cloud) {
        m_installation->start();
        m_cloudSync->updateInstallationReporting();
    }
    if (m_review->createInbox(m_lifecycle.isForeground())) {
        m_liveness->afterFrame([this] { m_review->startInbox(); });
    }
    listenToCloudAccount();
    m_cloudSync->bindCloudChanges();
    if (m_account) {
        m_cloudSync->startCloudRefreshTimer();
        m_liveness->afterFrame([this] {
            m_cloudSync->refreshCloudProjects(false);
            m_cloudSync->refreshTeamProjects();
        });
    }

    createHomeStores();
    m_home->loadHomeSections();
    loadRecentFiles();
    m_windowChannels->subscribeDrops();
    if (!m_inputs.initialPaths.isEmpty()) {
        m_liveness->afterFrame(
            [this] { m_windowChannels->openDroppedPaths(m_inputs.initialPaths); });
    }
    if (m_pendingInvitationId) {
        m_liveness->afterFrame([this] { m_cloudSync->openPendingTeamInvitation(); });
    }
}

// Without a local application-data folder there is no draft journal: the page runs without
// drafts and says so once. Without a journal wired it runs without drafts too.
void KorvaneViewerPage::createDraftStore()
{
    if (!m_services.draftStore) {
        return;
    }
    try {
        m_stores->setDraftStore(m_services.draftStore());
    } catch (...) {
        m_stores->setDraftStore(nullptr);
    }
    if (ViewerDraftStore *drafts = m_stores->draftStore()) {
        // The journal hands out its files as packages and photos of what it restores.
        drafts->setFilesInUse([this] { return m_tabs.filesInUse(); });
    } else {
        m_status->setStatus(QStringLiteral("Lokalna shramba ni na voljo."), true);
    }
}

void KorvaneViewerPage::createHomeStores()
{
    ViewerSettingsStore *settings = m_stores->settingsStore();
    m_stores->setRecentFilesStore(m_services.recentFilesStore
            ? m_services.recentFilesStore()
            : std::make_unique<PageRecentFilesStore>(settings ? settings->folder() : QString()));
    const QString folder = m_stores->recentFilesStore()->folder();
    const PathPolicy policy = PathPolicy::native();
    const QString channel = QString::fromUtf16(kChannelTag);
    m_stores->setHomeSectionStore(m_services.homeSectionStore
            ? m_services.homeSectionStore(
                policy.join(folder, QString::fromUtf16(kHomeSectionsFolder)), channel)
            : std::make_unique<PageHomeSectionStore>());
    m_stores->setTeamNotificationStore(m_services.teamNotificationStore
            ? m_services.teamNotificationStore(
                policy.join(folder, QString::fromUtf16(kTeamNotificationsFolder)))
            : std::make_unique<PageTeamNotificationStore>());
    m_stores->setCardDatesStore(m_services.cardDatesStore
            ? m_services.cardDatesStore(policy.join(folder, QString::fromUtf16(kCardDatesFile)))
            : std::make_unique<PageCardDatesStore>());
}

void KorvaneViewerPage::listenToCloudAccount()
{
    ViewerCloudGateway *cloud = m_inputs.cloudService;
    if (!cloud) {
        return;
    }
    m_accountConnection = connect(cloud, &ViewerCloudGateway::signInChanged, this,
        [this](const std::optional<ViewerCloudAccount> &account) {
            if (m_liveness->isActive()) {
                runStep("account change", [&] { m_cloudSync->handleCloudAccountChanged(account); });
            }
        });
    m_signInConnection = connect(cloud, &ViewerCloudGateway::signedIn, this, [this] {
        if (m_liveness->isActive()) {
            runStep("sign-in", [&] { m_cloudSync->handleCloudSignIn(); });
        }
    });
}

void KorvaneViewerPage::didChangeDependencies()
{
    const ViewerViewId viewId = viewerViewIdOf(this);
    TarnelIconCatalogController *catalog =
        m_services.iconCatalogOf ? m_services.iconCatalogOf(this) : nullptr;
    m_lifecycle.setSurroundings(viewId, catalog);
}

// The teardown, in this order: installation reporting and the icon catalog, review, the
// sibling link, then `isDisposing`, the cloud tickets, lifecycle observation and the
// presentation shortcut, subscriptions and timers, the shown tab and every tab's draft, the
// tabs' packages and editors, and last the draft store.
void KorvaneViewerPage::dispose()
{
    if (!m_liveness->isMounted()) {
        return;
    }
    runStep("installation reporting", [this] {
        m_installation->dispose();
        m_lifecycle.forgetIconCatalog();
    });
    runStep("review", [this] { m_review->dispose(); });
    runStep("sibling link", [this] { m_sibling->cancel(); });
    m_liveness->beginDisposing();
    runStep("cloud inbox", [this] { m_cloudSync->clearCloudInbox(); });
    PageTickets &tickets = m_liveness->tickets();
    tickets.teamRefresh.invalidate();
    tickets.account.invalidate();
    tickets.cloudRefresh.invalidate();
    m_lifecycle.stopObserving();
    runStep("presentation shortcut", [this] { m_windowChannels->removePresentationShortcut(); });
    runStep("drops", [this] { m_windowChannels->cancelDrops(); });
    disconnect(m_accountConnection);
    disconnect(m_signInConnection);
    runStep("timers", [this] { m_cloudSync->cancelTimersAndSubscriptions(); });
    m_tabs.saveActiveSession(*m_status);
    persistEveryDraft();
    releaseTabs();
    runStep("draft store", [this] {
        if (ViewerDraftStore *drafts = m_stores->draftStore()) {
            drafts->close();
        }
    });
    m_liveness->unmount();
}

// Every tab's draft, in tab order; a tab whose draft fails keeps its failure status and the
// next tab is written all the same.
void KorvaneViewerPage::persistEveryDraft()
{
    // A copy: writing a draft must not be able to change the list being walked.
    const PageTabs::TabList tabs = m_tabs.tabs();
    for (const std::shared_ptr<PageTab> &tab : tabs) {
        runStep("draft", [&] { m_cloudSync->persistSessionDraft(*tab); });
    }
}

void KorvaneViewerPage::releaseTabs()
{
    const PageTabs::TabList tabs = m_tabs.tabs();
    for (const std::shared_ptr<PageTab> &tab : tabs) {
        runStep("tab", [&] {
            if (tab->view.package) {
                tab->view.package->dispose();
            }
            for (const PagePackage &retired : tab->retiredPackages) {
                retired->dispose();
            }
            if (tab->isTeamShared()) {
                m_teams->releaseSharedProject(*tab);
            }
            for (const auto &editor : std::as_const(tab->view.editors)) {
                editor->disconnect(this);
            }
            tab->view.editors.clear();
        });
    }
    m_tabs.view().editors.clear();
}

void KorvaneViewerPage::appLifecycleChanged(ViewerAppLifecycleState state)
{
    if (!m_lifecycle.isObserving()) {
        return;
    }
    if (m_lifecycle.appLifecycleChanged(state)) {
        foregroundChanged();
    }
    // Every change, resume included: the app may be ended from any state without warning.
    m_tabs.saveActiveSession(*m_status);
    persistEveryDraft();
}

void KorvaneViewerPage::windowFocusChanged(ViewerViewId viewId, bool focused)
{
    if (m_lifecycle.windowFocusChanged(viewId, focused)) {
        foregroundChanged();
    }
}

void KorvaneViewerPage::foregroundChanged()
{
    const bool foreground = m_lifecycle.isForeground();
    runStep("foreground", [&] { m_cloudSync->foregroundChanged(foreground); });
    runStep("review foreground", [&] { m_review->setForeground(foreground); });
}

void KorvaneViewerPage::loadViewerSettings()
{
    ViewerSettingsStore *store = m_stores->settingsStore();
    if (!store) {
        return; // the defaults stay in force
    }
    const PageGuard guard = m_liveness->guard();
    const quint64 changes = m_stores->settingsChanges();
    deliverWhileCurrent(guard, store->load(), [this, changes](ViewerSettings settings) {
        if (m_stores->settingsChanges() != changes) {
            return; // settings applied meanwhile are newer than the file as it was read
        }
        m_stores->setSettings(settings);
        // The refresh was armed with the default interval.
        if (m_account) {
            runStep("refresh timer", [this] { m_cloudSync->startCloudRefreshTimer(); });
        }
    });
}

QFuture<void> KorvaneViewerPage::applyViewerSettings(const ViewerSettings &settings)
{
    // In force before the file is written: a failed save must not undo the user's choice.
    m_stores->setSettings(settings);
    m_status->setStatus(QStringLiteral("Nastavitve Vovirovu so shranjene."), false);
    if (m_account) {
        runStep("refresh timer", [this] { m_cloudSync->startCloudRefreshTimer(); });
    }
    if (settings.autoPublishCloudEdits) {
        runStep("automatic publish", [this] { m_cloudSync->scheduleAutomaticCloudPublish(); });
    } else {
        runStep("publish timers", [this] { m_cloudSync->cancelPublishTimers(); });
    }
    ViewerSettingsStore *store = m_stores->settingsStore();
    if (!store) {
        return QtFuture::makeReadyFuture(); // in force for this run only
    }
    // Finished when the outcome has been handled, or cancelled when the page went first.
    auto handled = std::make_shared<QPromise<void>>();
    handled->start();
    deliverWhileCurrent(m_liveness->guard(), store->save(settings),
        [this, handled](const std::exception_ptr &failure) {
            if (failure) {
                m_status->setStatus(QStringLiteral("Nastavitev ni bilo mogoče trajno shraniti: ")
                        + viewerErrorMessage(failure),
                    true);
            }
            handled->finish();
        });
    return handled->future();
}

void KorvaneViewerPage::loadRecentFiles()
{
    const PageGuard guard = m_liveness->guard();
    deliverWhileCurrent(
        guard, m_stores->recentFilesStore()->load(), [this](QList<ViewerRecentFile> files) {
            m_stores->setRecentFiles(files);
            runStep("card dates", [this] { m_home->refreshCardDates(); });
        });
}

PagePackage KorvaneViewerPage::displayPackage(const PagePackage &package)
{
    return m_displayPackages->displayed(
        package,
        [this](
            const ViewerCapture &capture) { return m_cloudSync->isSharedCaptureVisible(capture); },
        [this](const ViewerCapture &capture) { return m_workspace->effectiveCapture(capture); });
}

void KorvaneViewerPage::announceStatusError()
{
    const std::optional<quint64> generation = m_status->claimAnnouncement();
    if (!generation) {
        return;
    }
    // A newer status before the frame cancels the announcement.
    m_liveness->afterFrame([this, generation = *generation] {
        if (m_status->isAnnouncementCurrent(generation)) {
            m_messageBar->showMessage({ .key = statusErrorKey(),
                .text = m_status->text(),
                .duration = kStatusErrorDuration,
                .showCloseButton = true });
        }
    });
}

void KorvaneViewerPage::chooseFile()
{
    const FileOpenRequest request{ .confirmButtonText = QStringLiteral("Odpri"),
        .typeGroups = { { QStringLiteral("Projekt Korvane"), { QStringLiteral("korvane") } },
            { QStringLiteral("Fotografije"),
                { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                    QStringLiteral("webp") } } } };
    if (!m_services.fileDialog) {
        return;
    }
    const PageGuard guard = m_liveness->guard();
    m_services.fileDialog->chooseFileToOpen(
        request, this, [this, guard](const std::optional<QString> &path) {
            if (path && guard.isCurrent()) {
                openPath(*path);
            }
        });
}

QFuture<void> KorvaneViewerPage::openPath(const QString &path)
{
    if (!m_pathOpener) {
        return QtFuture::makeReadyFuture();
    }
    return m_pathOpener(path);
}

void KorvaneViewerPage::showAboutDiagnostics()
{
    if (m_services.showAbout) {
        m_services.showAbout(this, m_inputs.updateController);
    }
}

void KorvaneViewerPage::showDataSync()
{
    m_tabs.saveActiveSession(*m_status);
    persistEveryDraft();
    if (m_services.showDataSync) {
        m_services.showDataSync(*this);
    }
}

void KorvaneViewerPage::showViewerSettings()
{
    if (!m_services.showSettings) {
        return;
    }
    ViewerSettingsDialogRequest request{ .settings = m_stores->settings(),
        .cloudService = m_inputs.cloudService,
        .showDataSync = [this] { showDataSync(); },
        .showNotificationSettings = {} };
    if (m_review->hasInbox()) {
        request.showNotificationSettings = [this] { m_review->showNotificationSettings(); };
    }
    const PageGuard guard = m_liveness->guard();
    m_services.showSettings(
        this, request, [this, guard](const std::optional<ViewerSettings> &chosen) {
            if (chosen && guard.isCurrent()) {
                applyViewerSettings(*chosen);
            }
        });
}

std::optional<ViewerDraftScope> KorvaneViewerPage::draftScope(const PageTab &tab) const
{
    if (!m_stores->draftStore()) {
        return std::nullopt;
    }
    return m_cloudSync->draftScope(tab);
}

bool KorvaneViewerPage::event(QEvent *event)
{
    if (event->type() == frameEventType()) {
        m_frameActionsQueued = false;
        m_liveness->runFrameActions();
        return true;
    }
    // The page's surroundings are its window and the scopes around it: both may change when it
    // is given a parent and when it is first shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        didChangeDependencies();
    }
    return QWidget::event(event);
}

void KorvaneViewerPage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_liveness->hasFrameActions()) {
        scheduleFrameActions();
    }
}

// A shown page runs its frame actions after its window's next paint; a hidden one (a
// background sibling launch) has no frames, so its actions run on the next turn of the event
// loop. The page asks its window for a paint of whatever is due instead of repainting itself:
// a frame asked for by a change that shows nothing new (a review poll that found the same
// review) then paints nothing, where a repaint of the page repainted the whole window, the
// decorations' band included. Both requests wait behind the paint already asked for, which
// Qt posts at the same low priority.
void KorvaneViewerPage::requestFrame()
{
    if (!isVisible()) {
        scheduleFrameActions();
        return;
    }
    if (m_frameActionsQueued) {
        return;
    }
    m_frameActionsQueued = true;
    QCoreApplication::postEvent(window(), new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    QCoreApplication::postEvent(this, new QEvent(frameEventType()), Qt::LowEventPriority);
}

void KorvaneViewerPage::scheduleFrameActions()
{
    if (m_frameActionsQueued) {
        return;
    }
    m_frameActionsQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_frameActionsQueued = false;
            m_liveness->runFrameActions();
        },
        Qt::QueuedConnection);
}

} // namespace korvane
