/*
 * Takes a request file through a fixed path: queue, read off the UI thread, carry out, answer,
 * release the next request. A refusal may be thrown or come back as a failed future; both are
 * brought to the same place and turned into a receipt. Handlers get the run only after the account
 * watch has started and the connection records are loaded. The per-request state is shared by the
 * continuations and ends with two promises, one for the caller and one for the queue.
 */
#include "bridge/service/viewer_tarnel_bridge_service.h"

#include "base/service_failures.h"
#include "base/when_finished.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/requests/viewer_tarnel_bridge_messages.h"
#include "bridge/service/viewer_tarnel_bridge_actions.h"
#include "bridge/service/viewer_tarnel_bridge_run.h"
#include "bridge/store/viewer_tarnel_read_rejection.h"
#include "cloud/viewer_cloud_gateway.h"
#include "model/background_work_p.h"

#include <QPromise>

namespace korvane {

namespace {

// What this build announces to "capabilities", in this order.
constexpr const char *kCapabilities[] = { "project_overview_v1", "retarget_project_v1" };
constexpr char16_t kCapabilitiesMessage[] = u"Viewer podpira odpiranje projekta iz Tarnela.";

[[noreturn]] void fail(ViewerTarnelBridgeFailure kind, const char16_t *message)
{
    throw ViewerTarnelBridgeException(kind, QString::fromUtf16(message));
}

QFuture<void> failedFuture(std::exception_ptr failure)
{
    return QtFuture::makeExceptionalFuture(std::move(failure));
}

// Runs `next` with the result of `future` on `context`'s thread and gives back the future
// `next` returns; what either raises fails the result.
template <typename T, typename Next>
QFuture<void> thenRun(QObject *context, QFuture<T> future, Next next)
{
    // Shared because both continuations below need it, and the second may run long after this
    // function has returned.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    const auto failed = [promise](std::exception_ptr failure) {
        promise->setException(failure);
        promise->finish();
    };
    whenFinished(context, std::move(future),
        [context, promise, failed, next = std::move(next)](QFuture<T> done) mutable {
            QFuture<void> following;
            try {
                // Qt reports a failed future as cancelled too. With no result to take,
                // waitForFinished rethrows a stored exception; if it returns, the future was
                // cancelled without one, and the throw below gives that case a failure of its own
                // instead of silently never calling `next`.
                if (done.isCanceled() && done.resultCount() == 0) {
                    done.waitForFinished(); // a failure rethrows here
                    throw StateFailure(QStringLiteral("The step was cancelled."));
                }
                if constexpr (std::is_void_v<T>) {
                    done.waitForFinished();
                    following = next();
                } else {
                    following = next(done.result());
                }
            } catch (...) {
                failed(std::current_exception());
                return;
            }
            // The result ends only when the future returned by `next` ends, so a caller waiting on
            // it also waits for the work started there.
            whenFinished(context, following, [promise, failed](QFuture<void> ended) {
                try {
                    ended.waitForFinished();
                    if (ended.isCanceled()) {
                        throw StateFailure(QStringLiteral("The step was cancelled."));
                    }
                } catch (...) {
                    failed(std::current_exception());
                    return;
                }
                promise->finish();
            });
        });
    return result;
}

// The receipt members of a failure after the request was read.
Json failureMembers(std::exception_ptr failure)
{
    Json members = Json::object();
    try {
        // Rethrown only to sort the failure by its type: the link's own exceptions carry a kind,
        // code and message for the sender, and anything else gets the fixed answer below.
        std::rethrow_exception(failure);
    } catch (const ViewerTarnelBridgeException &bridgeFailure) {
        members["status"] =
            viewerTarnelReceiptStatusName(viewerTarnelReceiptStatus(bridgeFailure.kind()))
                .toStdString();
        members["code"] = bridgeFailure.code().toStdString();
        members["message"] = bridgeFailure.message().toStdString();
    } catch (...) {
        members["status"] = "pending";
        members["code"] = kTarnelCloudUnavailableCode;
        members["message"] = QString::fromUtf16(kTarnelCloudUnavailableMessage).toStdString();
    }
    return members;
}

} // namespace

ViewerTarnelBridgeActions::~ViewerTarnelBridgeActions() = default;

namespace {

QFuture<void> notCarriedOut()
{
    // StateFailure is not a bridge failure, so failureMembers answers an action left to these
    // defaults as pending, and the sender does not get a final refusal.
    return failedFuture(std::make_exception_ptr(
        StateFailure(QStringLiteral("This action of the link is not available."))));
}

} // namespace

QFuture<void> ViewerTarnelBridgeActions::connectOrSync(
    ViewerTarnelBridgeService &, std::shared_ptr<ViewerTarnelBridgeRun>)
{
    return notCarriedOut();
}

QFuture<void> ViewerTarnelBridgeActions::liveLink(
    ViewerTarnelBridgeService &, std::shared_ptr<ViewerTarnelBridgeRun>)
{
    return notCarriedOut();
}

QFuture<void> ViewerTarnelBridgeActions::openReadOnly(
    ViewerTarnelBridgeService &, std::shared_ptr<ViewerTarnelBridgeRun>)
{
    return notCarriedOut();
}

QFuture<void> ViewerTarnelBridgeActions::retarget(
    ViewerTarnelBridgeService &, std::shared_ptr<ViewerTarnelBridgeRun>)
{
    return notCarriedOut();
}

// Everything one queued request needs until it is answered. The continuations hold it by shared
// pointer, so it lives until the last of them is done, even if the caller drops the future.
struct ViewerTarnelBridgeService::Handling
{
    QString path;
    bool background = false;
    std::function<void()> onLocalCapabilities;
    std::shared_ptr<ViewerTarnelBridgeRun> run; // once the request was read
    QPromise<void> done;
    QPromise<void> tail; // the queue's tail while this run is the last
};

ViewerTarnelBridgeService::ViewerTarnelBridgeService(ViewerTarnelBridgeStore store,
    ViewerCloudGateway *cloud, PageOperations page,
    std::shared_ptr<ViewerTarnelBridgeActions> actions, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_cloud(cloud)
    , m_page(std::move(page))
    , m_actions(std::move(actions))
    , m_queue(QtFuture::makeReadyFuture())
{
}

ViewerTarnelBridgeService::~ViewerTarnelBridgeService() = default;

QFuture<void> ViewerTarnelBridgeService::handle(
    const QString &path, bool background, std::function<void()> onLocalCapabilities)
{
    auto handling = std::make_shared<Handling>();
    handling->path = path;
    handling->background = background;
    handling->onLocalCapabilities = std::move(onLocalCapabilities);
    handling->done.start();
    QFuture<void> result = handling->done.future();

    // The new tail ends with this run, whatever its outcome, so a failed run holds no other.
    // It is a future of its own: the caller's future takes the caller's one continuation.
    handling->tail.start();
    // Each call waits for the tail it finds and leaves its own behind. The first call finds the
    // ready future from the constructor; a second call made meanwhile finds the first one's tail,
    // and a third finds the second's, which gives the order of the calls.
    const QFuture<void> previous = std::exchange(m_queue, handling->tail.future());
    whenFinished(this, previous, [this, handling](QFuture<void>) { process(handling); });
    return result;
}

void ViewerTarnelBridgeService::process(const std::shared_ptr<Handling> &handling)
{
    // The store and path are copied into the work, so the worker thread does not touch this
    // object's members.
    QFuture<ViewerTarnelEnvelope> read = runWork<ViewerTarnelEnvelope>(
        [store = m_store, path = handling->path] { return store.read(path); });
    whenFinished(this, read, [this, handling](QFuture<ViewerTarnelEnvelope> done) {
        try {
            if (done.resultCount() == 0) {
                done.waitForFinished();
                throw StateFailure(QStringLiteral("The request was not read."));
            }
            handling->run =
                std::make_shared<ViewerTarnelBridgeRun>(done.result(), handling->background);
        } catch (...) {
            // Without an envelope there is no request id to address a receipt to, so the failure
            // goes to the store's rejection by path instead.
            reject(handling, std::current_exception());
            return;
        }
        QFuture<void> carried;
        try {
            // The refusals in carryOut are thrown before any future exists. Turning them into a
            // failed future lets the continuation below handle them exactly like a failure that
            // comes later.
            carried = carryOut(handling);
        } catch (...) {
            carried = failedFuture(std::current_exception());
        }
        whenFinished(this, carried, [this, handling](QFuture<void> ended) {
            // The action is over at this point, so the watch ends before any failure receipt is
            // written; an account change during that write no longer matters.
            handling->run->stopWatching();
            try {
                ended.waitForFinished();
                if (ended.isCanceled()) {
                    throw StateFailure(QStringLiteral("The request was left unanswered."));
                }
            } catch (...) {
                answerFailure(handling, std::current_exception());
                return;
            }
            // On success nothing is written here: the handler, or carryOut for capabilities, has
            // already written the receipt as its last step.
            end(handling);
        });
    });
}

QFuture<void> ViewerTarnelBridgeService::carryOut(const std::shared_ptr<Handling> &handling)
{
    const std::shared_ptr<ViewerTarnelBridgeRun> run = handling->run;
    const ViewerTarnelAction action = run->request().action;
    // Answered before the background, cloud and account checks, so the sender can ask what is
    // supported while nobody is signed in or no window is shown.
    if (action == ViewerTarnelAction::capabilities) {
        if (handling->onLocalCapabilities) {
            handling->onLocalCapabilities();
        }
        Json members = Json::object();
        members["status"] = "synced";
        members["capabilities"] = Json::array();
        for (const char *capability : kCapabilities) {
            members["capabilities"].push_back(capability);
        }
        members["message"] = QString::fromUtf16(kCapabilitiesMessage).toStdString();
        return writeReceipt(run->envelope(), members);
    }
    // Comes before the sign-in check: a background open without an account is told that it needs a
    // window, not that it needs a sign-in.
    if (run->isBackground()
        && (action == ViewerTarnelAction::open || action == ViewerTarnelAction::retarget)) {
        fail(ViewerTarnelBridgeFailure::requiresInteraction,
            u"Odpiranje prostora zahteva vidno okno Vovirovu.");
    }
    ViewerCloudGateway *cloud = m_cloud;
    const std::optional<ViewerCloudAccount> account =
        cloud && !cloud->isDisposed() ? cloud->account() : std::nullopt;
    if (!account) {
        fail(ViewerTarnelBridgeFailure::needsSignIn,
            u"Za povezavo Tarnel se prijavi v Korvane Cloud in ponovi zahtevo.");
    }
    // The watch starts before the records are read, so an account change during that read already
    // counts against the run.
    run->watch(*cloud, *account);
    QFuture<QList<Json>> records =
        runWork<QList<Json>>([store = m_store] { return store.grants(); });
    // The records are set before dispatch because handlers look up their matching record as soon
    // as they start.
    return thenRun(this, records, [this, run](const QList<Json> &read) {
        run->setRecords(read);
        return dispatch(run);
    });
}

QFuture<void> ViewerTarnelBridgeService::dispatch(const std::shared_ptr<ViewerTarnelBridgeRun> &run)
{
    // Throwing is fine in this method: it runs inside thenRun's `next`, where exceptions become
    // the failure of the carried future.
    if (!m_actions) {
        throw StateFailure(QStringLiteral("The link's actions are not available."));
    }
    switch (run->request().action) {
    case ViewerTarnelAction::open:
        return m_actions->openReadOnly(*this, run);
    case ViewerTarnelAction::retarget:
        return m_actions->retarget(*this, run);
    case ViewerTarnelAction::bind:
    case ViewerTarnelAction::unbind:
    case ViewerTarnelAction::health:
        return m_actions->liveLink(*this, run);
    case ViewerTarnelAction::connect:
    case ViewerTarnelAction::sync:
        return m_actions->connectOrSync(*this, run);
    // carryOut has already answered this action, so reaching it here ends in the throw below.
    case ViewerTarnelAction::capabilities:
        break;
    }
    throw StateFailure(QStringLiteral("The request's action has no handler."));
}

void ViewerTarnelBridgeService::answerFailure(
    const std::shared_ptr<Handling> &handling, std::exception_ptr failure)
{
    QFuture<void> written;
    try {
        written = writeReceipt(handling->run->envelope(), failureMembers(failure));
    } catch (...) {
        // If the receipt cannot even be started, the caller's future gets that failure and not the
        // action's own, which is lost here.
        end(handling, std::current_exception());
        return;
    }
    endWhenWritten(handling, written);
}

void ViewerTarnelBridgeService::reject(
    const std::shared_ptr<Handling> &handling, std::exception_ptr failure)
{
    // The exception pointer travels with the work, so the store side can tell from the original
    // failure how to reject the file.
    QFuture<void> written = runWork<void>([store = m_store, path = handling->path, failure] {
        rejectFailedTarnelRead(store, path, failure);
    });
    endWhenWritten(handling, written);
}

void ViewerTarnelBridgeService::endWhenWritten(
    const std::shared_ptr<Handling> &handling, const QFuture<void> &written)
{
    whenFinished(this, written, [this, handling](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            // The action's failure was the content of the answer; only a failure to write that
            // answer reaches the caller's future.
            end(handling, std::current_exception());
            return;
        }
        end(handling);
    });
}

void ViewerTarnelBridgeService::end(
    const std::shared_ptr<Handling> &handling, std::exception_ptr failure)
{
    // The run is null when the read failed. After a carried action the watch has already been
    // stopped, and stopping twice does no harm because the connection handles were reset.
    if (handling->run) {
        handling->run->stopWatching();
    }
    // The failure goes to the caller's promise only; the tail finishes normally either way.
    if (failure) {
        handling->done.setException(failure);
    }
    // The caller's future ends before the tail releases the next request, so this order keeps a
    // finished run's outcome set before its successor may start.
    handling->done.finish();
    handling->tail.finish();
}

void ViewerTarnelBridgeService::checkArtifactSize(qint64 bytes)
{
    // With the limit of 1073741824 bytes, 0 is refused, 1 and 1073741824 pass, and 1073741825 is
    // refused.
    if (bytes < 1 || bytes > kMaxArtifactBytes) {
        fail(ViewerTarnelBridgeFailure::packageLimit,
            u"Paket Korvane je prevelik za Cloud. Obstoječi projekt ni bil spremenjen.");
    }
}

QFuture<std::optional<ViewerTarnelConnectionChoice>> ViewerTarnelBridgeService::chooseConnection(
    const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects)
{
    // A missing operation and one that throws both come back as a failed future, so handlers need
    // no try block around the call.
    try {
        if (!m_page.chooseConnection) {
            fail(ViewerTarnelBridgeFailure::busy,
                u"Najprej zaključi odprto okno Vovirovu, nato poskusi znova v Tarnelu.");
        }
        return m_page.chooseConnection(request, projects);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<std::optional<ViewerTarnelConnectionChoice>>(
            std::current_exception());
    }
}

QFuture<void> ViewerTarnelBridgeService::openRoom(const ViewerTarnelBridgeResult &result)
{
    try {
        if (!m_page.openRoom) {
            fail(ViewerTarnelBridgeFailure::projectUnavailable,
                u"Projekta ni mogoče odpreti v Viewerju.");
        }
        return m_page.openRoom(result);
    } catch (...) {
        return failedFuture(std::current_exception());
    }
}

bool ViewerTarnelBridgeService::isProjectBusy(const QString &projectId) const
{
    // A missing operation counts as busy, the answer that holds changes back. Testing it first
    // also matters because calling an empty std::function throws.
    return !m_page.isProjectBusy || m_page.isProjectBusy(projectId);
}

QFuture<void> ViewerTarnelBridgeService::writeReceipt(
    const ViewerTarnelEnvelope &envelope, const Json &members) const
{
    // The envelope and members are copied, so the caller may change or release its own while the
    // write runs.
    return runWork<void>(
        [store = m_store, envelope, members] { store.receipt(envelope, members); });
}

QFuture<void> ViewerTarnelBridgeService::saveGrants(const QList<Json> &records) const
{
    // The write works on a copy of the list as it is now; entries changed afterwards reach the
    // file only with another save.
    return runWork<void>([store = m_store, records] { store.saveGrants(records); });
}

} // namespace korvane
