#include "cloud/screens/window/viewer_cloud_inbox_window.h"

#include "cloud/screens/live_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "cloud/screens/viewer_cloud_inbox_view.h"
#include "cloud/screens/window/viewer_cloud_inbox_actions.h"
#include "cloud/screens/window/viewer_cloud_inbox_page.h"
#include "cloud/viewer_cloud_service.h"
#include "look/viewer_modal_dialog.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"
#include "shell/page/viewer_message_bar.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_parts.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

// What the card and the view of one window share: the cloud and the inbox's sources.
struct CloudInboxWindowState
{
    std::unique_ptr<ViewerCloudScreenService> cloud;
    std::unique_ptr<ViewerCloudInboxSources> sources;
    // The page's side of the inbox over `sources`; made after them, gone before them.
    std::shared_ptr<ViewerCloudInboxPage> page;
    std::shared_ptr<ViewerCloudInboxMoves> moves; // none: no move is offered
    bool drivenByPage = false; // the page's cloud synchronisation refreshes the sources

    // The inbox follows its own cloud's account, which the page may learn of later.
    std::optional<QString> accountId() const
    {
        const std::optional<ViewerCloudAccount> account = cloud ? cloud->account() : std::nullopt;
        return account ? std::optional(account->id) : std::nullopt;
    }
};

// The inbox view over the window's inbox sources.
class CloudInboxPart : public WorkspacePart
{
public:
    CloudInboxPart(KorvaneViewerPage &page, WorkspaceLayoutActions &actions,
        std::shared_ptr<CloudInboxWindowState> state)
        : m_page(page)
        , m_actions(actions)
        , m_state(std::move(state))
    {
        // What the page shows besides the sources (its listing, marks, sort) changes the view.
        m_state->page->follow(&m_followed, [&actions] { actions.scheduleRebuild(); });
    }
    ~CloudInboxPart() override { m_state->sources->setOnChanged({}); } // the actions may go first

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        const bool signedIn = m_state->accountId().has_value();
        if (!m_state->drivenByPage) {
            m_state->sources->followAccount(m_state->accountId());
        }
        if (!signedIn) {
            // Signed out the inbox has nothing to show: the window goes back to the home screen.
            QTimer::singleShot(
                0, &m_page, [actions = &m_actions] { actions->setCloudInboxOpen(false); });
        }
        if (!m_view) {
            m_view = new ViewerCloudInboxView(inputsFor(facts, signedIn));
        } else {
            m_view->setInputs(inputsFor(facts, signedIn));
        }
        return m_view;
    }

private:
    template <typename Act>
    void withActions(Act act)
    {
        if (m_state->cloud) {
            ViewerCloudInboxActions actions(
                m_page, m_actions, *m_state->cloud, *m_state->sources, m_state->page);
            act(actions);
        }
    }

    ViewerCloudInboxInputs inputsFor(const WorkspaceLayoutFacts &facts, bool signedIn)
    {
        ViewerCloudInboxPage &side = *m_state->page;
        ViewerCloudInboxInputs inputs;
        if (signedIn) {
            inputs.sources = side.currentInboxSources();
            inputs.captures = side.cloudInboxCaptures();
            inputs.loading = side.isLoading();
            inputs.failedSourceCount = side.failedSourceCount();
        }
        inputs.sort = side.sort();
        inputs.busy = facts.blockingBusy() || side.isOpening();
        inputs.showAccess = side.hasTeamService();
        inputs.onSortChanged = [this](ViewerProjectSort sort) {
            m_state->page->setSort(sort);
            m_actions.scheduleRebuild();
        };
        inputs.onBack = [this] { m_actions.setCloudInboxOpen(false); };
        inputs.onRefresh = [this] { m_state->page->refresh(); };
        addMoves(inputs, signedIn && m_state->sources->state().listingFresh);
        inputs.onOpenCapture = [this](const ViewerCapture &capture) {
            withActions([&capture](ViewerCloudInboxActions &actions) {
                actions.openCapture(capture, false);
            });
        };
        inputs.onOpenArchivedCapture = [this](const ViewerCapture &capture) {
            withActions([&capture](ViewerCloudInboxActions &actions) {
                actions.openCapture(capture, true);
            });
        };
        inputs.onSourceAction = [this](const ViewerCloudInboxSource &source,
                                    ViewerCloudInboxSourceAction action) {
            withActions([&](ViewerCloudInboxActions &actions) { actions.run(source, action); });
        };
        return inputs;
    }

    // Moving is offered while the listing the sources came from is fresh and the moves allow
    // it; an unconfirmed move shows its notice instead.
    void addMoves(ViewerCloudInboxInputs &inputs, bool freshListing)
    {
        const std::shared_ptr<ViewerCloudInboxMoves> &moves = m_state->moves;
        if (!moves) {
            return;
        }
        inputs.canMove = freshListing && moves->canMove() && !moves->running();
        inputs.busy = inputs.busy || moves->running();
        inputs.onMoveCaptures = [this](const QSet<QString> &keys) { moveCaptures(keys); };
        if (moves->hasUnconfirmedMove()) {
            inputs.onRecheckMove = [moves] { moves->recheckUnconfirmedMove(); };
        }
    }

    // Photos of one source move together; a selection of several sources, or one the inbox
    // no longer shows, only gets the message.
    void moveCaptures(const QSet<QString> &keys)
    {
        const std::shared_ptr<ViewerCloudInboxMoves> &moves = m_state->moves;
        if (!moves || keys.isEmpty() || m_page.status().isBusy()) {
            return;
        }
        const std::optional<ViewerCloudInboxMoveSelection> selection =
            viewerCloudInboxMoveSelection(m_state->page->cloudInboxCaptures(), keys);
        if (!selection) {
            if (ViewerMessageBar *bar = m_page.messageBar()) {
                bar->showMessage({ .key = QStringLiteral("viewer-cloud-inbox-move-message"),
                    .text = viewerCloudInboxMixedSelectionText() });
            }
            return;
        }
        if (const std::optional<ViewerCloudInboxSource> source =
                m_state->sources->sourceOf(selection->projectId)) {
            moves->moveInboxCaptures(*source, selection->captureIds);
        }
    }

    KorvaneViewerPage &m_page;
    WorkspaceLayoutActions &m_actions;
    std::shared_ptr<CloudInboxWindowState> m_state;
    QPointer<ViewerCloudInboxView> m_view;
    QObject m_followed; // ends the page's notices with the part
};

// Where the page finds its window's inbox sources; a child of the page.
class InboxSourcesLink : public QObject
{
public:
    InboxSourcesLink(ViewerCloudInboxSources *sources, QObject *page)
        : QObject(page)
        , sources(sources)
    {
        setObjectName(QStringLiteral("viewer-cloud-inbox-sources"));
    }

    QPointer<ViewerCloudInboxSources> sources;
};

InboxSourcesLink *linkOf(const QObject &page)
{
    return dynamic_cast<InboxSourcesLink *>(page.findChild<QObject *>(
        QStringLiteral("viewer-cloud-inbox-sources"), Qt::FindDirectChildrenOnly));
}

std::unique_ptr<ViewerCloudScreenService> screensOf(ViewerCloudService *service)
{
    if (!service || service->isDisposed()) {
        return nullptr;
    }
    return std::make_unique<LiveCloudScreenService>(*service);
}

} // namespace

void useViewerCloudInbox(KorvaneWorkspaceSeams &seams, ViewerCloudInboxOptions options)
{
    seams.layoutParts = [previous = std::move(seams.layoutParts), options = std::move(options)](
                            WorkspaceLayoutParts &parts, KorvaneViewerPage &page,
                            KorvaneWorkspaceController &workspace) {
        if (previous) {
            previous(parts, page, workspace);
        }
        // One cloud and one set of sources per window.
        auto state = std::make_shared<CloudInboxWindowState>();
        state->cloud = options.cloud ? options.cloud(page) : screensOf(options.service.service());
        state->drivenByPage = options.drivenByPage;
        state->sources = std::make_unique<ViewerCloudInboxSources>(state->cloud.get());
        if (options.page) {
            state->page = options.page(page, *state->sources);
        }
        if (!state->page) {
            state->page = std::make_shared<ViewerCloudInboxPage>(page, *state->sources);
        }
        if (options.moves) {
            state->moves = options.moves(page, workspace, *state->sources);
        }
        if (state->cloud && !options.drivenByPage) {
            ViewerCloudInboxSources *sources = state->sources.get();
            QObject::connect(state->cloud.get(), &ViewerCloudScreenService::accountChanged, sources,
                [sources](const std::optional<ViewerCloudAccount> &account) {
                    sources->followAccount(account ? std::optional(account->id) : std::nullopt);
                });
        }
        // Loaded from the start, so the inbox is ready when it is asked for.
        if (!options.drivenByPage) {
            state->sources->followAccount(state->accountId());
        }
        delete linkOf(page);
        new InboxSourcesLink(state->sources.get(), &page);
        parts.cloudInbox = [&page, state](
                               WorkspaceLayoutActions &actions) -> std::unique_ptr<WorkspacePart> {
            state->sources->setOnChanged([&actions] { actions.scheduleRebuild(); });
            return std::make_unique<CloudInboxPart>(page, actions, state);
        };
    };
}

ViewerCloudInboxSources *viewerCloudInboxSourcesOf(const KorvaneViewerPage &page)
{
    const InboxSourcesLink *link = linkOf(page);
    return link ? link->sources.data() : nullptr;
}

} // namespace korvane
