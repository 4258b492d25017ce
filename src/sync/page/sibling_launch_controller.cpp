/*
 * Takes a launch through a chain of asynchronous steps: show the window, carry out the request,
 * read its receipt back, perhaps ask the user, refresh the cloud projects. The steps share one
 * Launch record, and the ways out of the chain meet in end(), which gives back the two counters,
 * arms the exit timer and finishes the caller's future. Page state is read again after a wait,
 * because the page can close or the user can sign out meanwhile. Opening a project and room is a
 * separate chain that doesn't touch the counters.
 */
#include "sync/page/sibling_launch_controller.h"

#include "base/when_finished.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "sync/page/sibling_launch_bridge.h"
#include "sync/page/sibling_launch_page.h"

#include <QPromise>

namespace korvane {

namespace {

// Receipts of these statuses tell of success and need no word.
bool isSuccessStatus(const QString &status)
{
    // A missing or unknown status counts as unsuccessful, so such a receipt is explained to the
    // user instead of being passed over.
    return status == u"connected" || status == u"opened" || status == u"synced";
}

QString textMember(const Json &object, const char *key)
{
    // An absent member and one that isn't a string both give an empty text, so an odd receipt
    // doesn't throw here. The caller has checked that `object` is a JSON object.
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? qStringFromJson(*found) : QString();
}

// Runs `next` with the finished future, or fails `promise` with what the future or `next`
// threw.
template <typename T, typename Next>
void thenOn(QObject *context, QFuture<T> future, std::shared_ptr<QPromise<void>> promise, Next next)
{
    whenFinished(
        context, std::move(future), [promise, next = std::move(next)](QFuture<T> done) mutable {
            try {
                done.waitForFinished();
                // Success leaves the promise open: `next` must finish it or hand it to a further
                // thenOn, otherwise the caller's future would never end.
                next();
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
            }
        });
}

QFuture<void> failed(ViewerTarnelBridgeFailure kind, const QString &message)
{
    return QtFuture::makeExceptionalFuture(
        std::make_exception_ptr(ViewerTarnelBridgeException(kind, message)));
}

} // namespace

SiblingLaunchBridge::~SiblingLaunchBridge() = default;
SiblingLaunchPage::~SiblingLaunchPage() = default;

// State of one launch, kept alive by the callbacks that capture it. `interactive` records whether
// this launch still holds its share of m_interactive, so the share is given back once.
struct SiblingLaunchController::Launch
{
    WindowsTarnelBridgeLaunch launch;
    bool interactive = true;
    bool answeredOnItsOwn = false;
    QPromise<void> done;
};

// The timer is created here but not started; end() starts it, so a background process waits for
// its first launch however long that takes.
SiblingLaunchController::SiblingLaunchController(SiblingLaunchPage &page,
    std::shared_ptr<SiblingLaunchBridge> bridge, RealtimeTimers &timers, bool backgroundLaunch)
    : m_page(page)
    , m_bridge(std::move(bridge))
    , m_exitTimer(timers.create([this] { exitWhenIdle(); }))
    , m_backgroundLaunch(backgroundLaunch)
{
}

SiblingLaunchController::~SiblingLaunchController() = default;

bool SiblingLaunchController::interactionBlocked() const
{
    // m_interactive is left out on purpose: readBack() asks this while its own launch may still be
    // counted, and would otherwise find itself blocked. handleTarnelLaunch() adds the counter for
    // newcomers.
    return !m_page.isMounted() || m_page.isDisposing() || m_page.isBusy()
        || m_page.isHandlingInvitation() || m_page.isCloudDialogOpen() || !m_page.isTopmost();
}

QFuture<void> SiblingLaunchController::handleTarnelLaunch(const WindowsTarnelBridgeLaunch &launch)
{
    // With the page gone the launch is dropped as a success, without a receipt and without being
    // counted.
    if (!m_page.isMounted() || m_page.isDisposing()) {
        return QtFuture::makeReadyFuture();
    }
    // Must be read before the counters go up, or a launch would block itself. A first launch sees
    // 0 and proceeds, raising the count to 1; a second one arriving then sees 1 and is answered
    // "busy".
    const bool blocked = m_interactive > 0 || interactionBlocked();
    m_exitTimer->stop();
    ++m_pending;
    ++m_interactive;
    auto state = std::make_shared<Launch>();
    state->launch = launch;
    state->done.start();
    QFuture<void> result = state->done.future();

    if (blocked) {
        Json members = Json::object();
        members["status"] = "pending";
        members["code"] = "busy";
        members["message"] = kBusyReceiptMessage.toStdString();
        QFuture<void> written;
        try {
            written = m_bridge->writeReceipt(launch.path, members);
        } catch (...) {
            // A direct throw is turned into a finished future, so the launch still reaches end()
            // and its counts are given back.
            written = QtFuture::makeReadyFuture();
        }
        // A request that cannot be read, or a receipt that cannot be written, leaves no receipt.
        whenFinished(this, written, [this, state](QFuture<void>) { end(state); });
        return result;
    }
    if (launch.background) {
        carryOut(state);
        return result;
    }
    // Nothing sets this back to true, so from here on the process no longer exits by itself, even
    // if showing the window fails.
    m_backgroundLaunch = false;
    QFuture<void> shown;
    try {
        m_page.updateInstallationReporting();
        shown = m_bridge->show();
    } catch (...) {
        end(state, std::current_exception());
        return result;
    }
    whenFinished(this, shown, [this, state](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            end(state, std::current_exception());
            return;
        }
        carryOut(state);
    });
    return result;
}

void SiblingLaunchController::carryOut(const std::shared_ptr<Launch> &launch)
{
    QFuture<void> handled;
    try {
        // The callback holds the launch weakly, so a service that keeps it doesn't prolong the
        // launch. Giving back the interactive share here, before the future ends, lets another
        // launch in while this one winds down.
        handled = m_bridge->handle(launch->launch.path, launch->launch.background,
            [this, weak = std::weak_ptr<Launch>(launch)] {
                if (const auto alive = weak.lock()) {
                    alive->answeredOnItsOwn = true;
                    stopCountingInteractive(*alive);
                }
            });
    } catch (...) {
        end(launch, std::current_exception());
        return;
    }
    whenFinished(this, handled, [this, launch](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            end(launch, std::current_exception());
            return;
        }
        // A request the service answered itself needs neither a receipt dialog nor a refresh.
        if (launch->answeredOnItsOwn || !m_page.isMounted() || m_page.isDisposing()) {
            end(launch);
            return;
        }
        readBack(launch);
    });
}

void SiblingLaunchController::readBack(const std::shared_ptr<Launch> &launch)
{
    // The request has been carried out by now, so problems from here on lead to the refresh and
    // don't fail the launch.
    QFuture<std::optional<SiblingLaunchReceipt>> read;
    try {
        read = m_bridge->readReceipt(launch->launch.path);
    } catch (...) {
        refreshAfter(launch);
        return;
    }
    whenFinished(this, read, [this, launch](QFuture<std::optional<SiblingLaunchReceipt>> done) {
        std::optional<SiblingLaunchReceipt> receipt;
        try {
            receipt = done.result();
        } catch (...) {
            // Read-back failures are not the user's concern.
        }
        if (!m_page.isMounted() || m_page.isDisposing()) {
            end(launch);
            return;
        }
        if (!receipt || !receipt->receipt.is_object()) {
            refreshAfter(launch);
            return;
        }
        const Json &object = receipt->receipt;
        // With status "pending" and code "needs_sign_in", a foreground launch on an unblocked page
        // goes on to the dialog with sign-in offered; a background launch goes straight to the
        // refresh.
        if (launch->launch.background || interactionBlocked()
            || isSuccessStatus(textMember(object, "status"))) {
            refreshAfter(launch);
            return;
        }
        answerReceipt(launch, receipt->requestFile, textMember(object, "message"),
            textMember(object, "code") == u"needs_sign_in");
    });
}

void SiblingLaunchController::answerReceipt(const std::shared_ptr<Launch> &launch,
    const QString &requestFile, const QString &message, bool offerSignIn)
{
    QFuture<bool> answer;
    try {
        answer = m_page.askAboutReceipt(message, offerSignIn);
    } catch (...) {
        refreshAfter(launch);
        return;
    }
    whenFinished(this, answer, [this, launch, requestFile](QFuture<bool> done) {
        bool signIn = false;
        try {
            signIn = done.result();
        } catch (...) {
        }
        if (!signIn || !m_page.isMounted()) {
            refreshAfter(launch);
            return;
        }
        QFuture<void> dialog;
        try {
            dialog = m_page.showCloudProjects(false);
        } catch (...) {
            refreshAfter(launch);
            return;
        }
        whenFinished(this, dialog, [this, launch, requestFile](QFuture<void> closed) {
            try {
                closed.waitForFinished();
            } catch (...) {
            }
            // The dialog's end doesn't tell whether the user signed in, so the account is checked
            // before repeating.
            if (!m_page.isMounted() || !m_page.hasCloudService() || !m_page.signedInAccountId()) {
                refreshAfter(launch);
                return;
            }
            QFuture<void> repeated;
            try {
                // Calls the bridge directly instead of carryOut(), so the new receipt isn't read
                // back and the user isn't asked a second time.
                repeated = m_bridge->handle(requestFile, false, {});
            } catch (...) {
                refreshAfter(launch);
                return;
            }
            whenFinished(this, repeated, [this, launch](QFuture<void> finished) {
                try {
                    finished.waitForFinished();
                } catch (...) {
                    // The repeat wrote its own receipt, or could not; the sibling reads it.
                }
                refreshAfter(launch);
            });
        });
    });
}

void SiblingLaunchController::refreshAfter(const std::shared_ptr<Launch> &launch)
{
    if (!m_page.isMounted() || m_page.isDisposing() || !m_page.signedInAccountId()) {
        end(launch);
        return;
    }
    QFuture<void> refreshed;
    try {
        refreshed = m_page.refreshCloudProjects(true);
    } catch (...) {
        end(launch);
        return;
    }
    // The refresh result is ignored: a failed refresh doesn't turn a handled launch into a failed
    // one.
    whenFinished(this, refreshed, [this, launch](QFuture<void>) { end(launch); });
}

void SiblingLaunchController::stopCountingInteractive(Launch &launch)
{
    // May be called twice for one launch: after an early answer the count goes from 1 to 0, and
    // the later call from end() changes nothing.
    if (launch.interactive) {
        launch.interactive = false;
        --m_interactive;
    }
}

void SiblingLaunchController::end(const std::shared_ptr<Launch> &launch, std::exception_ptr failure)
{
    // Must run once per launch, since m_pending drops unconditionally. The counters are settled
    // before the future finishes, so whoever waits on it sees them up to date.
    stopCountingInteractive(*launch);
    --m_pending;
    if (m_backgroundLaunch && m_pending == 0) {
        m_exitTimer->start(kExitDelay);
    }
    if (failure) {
        // The exception has to be set before finish(), as a finished promise no longer takes one.
        launch->done.setException(failure);
    }
    launch->done.finish();
}

void SiblingLaunchController::exitWhenIdle()
{
    try {
        // Checked again when the timer fires, because the state may have changed since it was
        // armed.
        if (m_page.isMounted() && m_backgroundLaunch && m_pending == 0) {
            m_page.exitApplication();
        }
    } catch (...) {
        // The exit could not run; the process goes on.
    }
}

QFuture<std::optional<ViewerTarnelConnectionChoice>> SiblingLaunchController::chooseConnection(
    const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects)
{
    try {
        // Thrown inside the try, so a blocked page and a direct throw from the page both reach the
        // caller as a failed future.
        if (interactionBlocked()) {
            throw ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::busy, kBusyReceiptMessage);
        }
        return m_page.chooseConnection(request, projects);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<std::optional<ViewerTarnelConnectionChoice>>(
            std::current_exception());
    }
}

bool SiblingLaunchController::isProjectBusy(const QString &projectId) const
{
    return interactionBlocked() || m_page.hasPendingEdits(projectId);
}

void SiblingLaunchController::cancel()
{
    m_exitTimer->stop();
}

QFuture<void> SiblingLaunchController::openTarnelRoom(const ViewerTarnelBridgeResult &result)
{
    if (interactionBlocked()) {
        return failed(ViewerTarnelBridgeFailure::busy,
            QStringLiteral("Viewer trenutno obdeluje projekt. Poskusi znova."));
    }
    try {
        return openRoom(result);
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

QFuture<void> SiblingLaunchController::openRoom(const ViewerTarnelBridgeResult &result)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // A shared project takes precedence over a cloud project. With neither, nothing is opened and
    // the check below decides whether the page already shows the right project.
    QFuture<void> opened = result.sharedProject ? m_page.openSharedProject(*result.sharedProject)
        : result.cloudProject                   ? m_page.openCloudProject(*result.cloudProject)
                                                : QtFuture::makeReadyFuture();

    // Runs last, since the user may have switched projects during the earlier steps.
    const auto check = [this, result, promise] {
        const auto unavailable = [] {
            throw ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::projectUnavailable,
                QStringLiteral("Projekta ni mogoče odpreti v Viewerju."));
        };
        if (!m_page.isMounted() || m_page.openProjectId() != result.projectId()) {
            unavailable();
        }
        if (result.sharedProject) {
            const auto open = m_page.openedSharedProject();
            // The project id alone isn't enough for a shared project: the identity must match too.
            if (!open || open->identity() != result.sharedProject->identity()) {
                // The sign-in test in the next branch matters because two empty ids would compare
                // equal, letting a signed-out page with an ownerless tab pass.
                unavailable();
            }
        } else if (!m_page.signedInAccountId()
            || m_page.activeCloudOwnerId() != m_page.signedInAccountId()) {
            unavailable();
        }
        // The overview wins over a selected room when a request carries both.
        if (result.request.projectOverview) {
            m_page.showProjectGrid(true, true);
            promise->finish();
            return;
        }
        if (!result.request.selectedRoomId) {
            promise->finish();
            return;
        }
        std::optional<QString> spaceId;
        // The first mapping for the room wins. If room "a" maps to space "b", the request succeeds
        // only when the open project has "b"; no mapping and a missing space fail alike.
        for (const ViewerTarnelRoomMapping &mapping : result.roomMappings) {
            if (mapping.sourceRoomId == *result.request.selectedRoomId) {
                spaceId = mapping.korvaneSpaceId;
                break;
            }
        }
        if (!spaceId || !m_page.hasSpace(*spaceId)) {
            throw ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::roomUnavailable,
                QStringLiteral("Povezani prostor ni na voljo. Najprej uskladi projekt."));
        }
        thenOn(this, m_page.selectSpace(*spaceId), promise, [promise] { promise->finish(); });
    };
    // The linked structure is refreshed before the check, so the space is looked up in the
    // refreshed state.
    const auto refresh = [this, promise, check] {
        thenOn(this, m_page.refreshLinkedStructure(), promise, check);
    };
    thenOn(this, opened, promise, [this, result, promise, refresh] {
        const auto accountId = m_page.signedInAccountId();
        if (result.request.projectOverview && m_page.hasCloudService() && accountId) {
            // Floor plans of a shared project are fetched under its owner's id, not the signed-in
            // account's.
            const QString ownerId =
                result.sharedProject ? result.sharedProject->project.ownerId : *accountId;
            thenOn(this, m_page.retryFailedFloorPlanDownloads(ownerId, result.projectId()), promise,
                refresh);
            return;
        }
        refresh();
    });
    return promise->future();
}

} // namespace korvane
