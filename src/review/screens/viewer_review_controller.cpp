/*
 * Keeps the review of the page's current binding loaded and decides which results may still touch
 * it. refresh() runs one cycle at a time: loadReview() takes a ticket and a number, registers the
 * contexts where needed, reads, validates and ends in endLoad(), after which scheduleRefresh()
 * sets the next poll. The steps share two counters: m_bindingGeneration makes old tickets stale
 * and m_loadSequence makes old loads stale. Nothing is read before activate(), and dispose() ends
 * the work for good.
 */
#include "review/screens/viewer_review_controller.h"

#include "base/shared_future.h"
#include "base/time_limit.h"
#include "base/uuid_v4.h"
#include "base/when_finished.h"
#include "review/review_editing_gateway.h"
#include "review/review_failure.h"
#include "review/viewer_review_contexts.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace korvane {

using namespace Qt::StringLiterals;

const QString ViewerReviewController::noBindingText =
    u"Pregled je na voljo po shranjevanju sprememb in osvežitvi projekta."_s;
const QString ViewerReviewController::accountChangedText =
    u"Račun se je spremenil. Znova odpri pregled."_s;
const QString ViewerReviewController::loadFailedText =
    u"Pregleda ni bilo mogoče naložiti. Poskusi ponovno."_s;
const QString ViewerReviewController::writeFailedText =
    u"Izida ni mogoče potrditi. Osvežite pregled pred novim poskusom."_s;
const QString ViewerReviewController::ownAuthorName = u"Ti"_s;

namespace {

// A call that gave no answer in time; worded as the step's own failure, not a review one.
struct TimedOut : std::exception
{
    const char *what() const noexcept override { return "The review call timed out."; }
};

QFuture<void> doneFuture()
{
    SharedPromise<void> done;
    done.resolve();
    return done.future();
}

// The message of a failure: a review failure's own text, `fallback` for anything else.
QString failureText(std::exception_ptr failure, const QString &fallback)
{
    // Rethrowing is how a std::exception_ptr is sorted by type; the pointer must not be null.
    try {
        std::rethrow_exception(failure);
    } catch (const ReviewException &review) {
        return review.message();
    } catch (...) {
        return fallback;
    }
}

} // namespace

QString newViewerReviewId()
{
    return makeUuidV4();
}

// One load: the ticket and number it holds the read with, and its end.
struct ViewerReviewController::Load
{
    WorkspaceReviewTicket ticket;
    // Stays 0 until loadReview() gives it the raised m_loadSequence, so the first load has number
    // 1.
    quint64 number = 0;
    bool registered = false; // the owner registered the contexts once this load
    SharedPromise<void> done;
};

ViewerReviewController::ViewerReviewController(BindingProvider bindings,
    WritesAllowed writesAllowed, ViewerInboxTimerStart timers, QObject *parent)
    : QObject(parent)
    , m_bindings(std::move(bindings))
    , m_writesAllowed(std::move(writesAllowed))
    , m_timers(timers ? std::move(timers) : qtInboxTimers())
{
}

ViewerReviewController::~ViewerReviewController()
{
    dispose();
}

QWidget *ViewerReviewController::dialogParent() const
{
    return m_dialogParent ? m_dialogParent() : nullptr;
}

void ViewerReviewController::notify()
{
    // Listeners hear nothing once dispose() has run, even when a late reply still works through
    // its steps.
    if (!m_disposed) {
        Q_EMIT changed();
    }
}

std::optional<ViewerReviewBinding> ViewerReviewController::currentBinding() const
{
    return m_bindings ? m_bindings() : std::nullopt;
}

bool ViewerReviewController::isBound(const ViewerReviewBinding &binding)
{
    // The gateway may have changed account since the binding was made, so its present account is
    // compared with the one the binding names.
    return binding.gateway && binding.gateway->currentAccountId() == binding.accountId;
}

std::optional<QString> ViewerReviewController::actorId() const
{
    const std::optional<ReviewSnapshot> shown = snapshot();
    return shown ? std::optional<QString>(shown->actorId()) : std::nullopt;
}

std::optional<ReviewSnapshot> ViewerReviewController::snapshot() const
{
    // The held snapshot is hidden, not cleared, when the page's binding has moved on or the
    // account differs. Readers such as canWrite() and actorId() therefore see the change at once,
    // before sync() or a load resets the fields.
    if (!m_binding || !m_snapshot) {
        return std::nullopt;
    }
    const std::optional<ViewerReviewBinding> current = currentBinding();
    if (!current || !m_binding->matches(*current) || !isBound(*current)) {
        return std::nullopt;
    }
    return m_snapshot;
}

bool ViewerReviewController::canWrite() const
{
    // Without a m_writesAllowed callback, writing counts as allowed. A running write blocks the
    // next one, and a review that is not loaded cannot be written to.
    return m_active && !m_writing && (!m_writesAllowed || m_writesAllowed())
        && snapshot().has_value();
}

ReviewEditingGateway *ViewerReviewController::editingGateway(
    const ViewerReviewBinding &binding) const
{
    // Null when the gateway has no editing interface; callers must check before use.
    return dynamic_cast<ReviewEditingGateway *>(binding.gateway);
}

bool ViewerReviewController::canEditPresentation() const
{
    if (!canWrite()) {
        return false;
    }
    const std::optional<ViewerReviewBinding> current = currentBinding();
    return current && editingGateway(*current) != nullptr;
}

bool ViewerReviewController::hasOpenDraft() const
{
    // A draft whose ticket has gone stale may still be in the list but no longer counts as open.
    return std::any_of(m_draftTickets.cbegin(), m_draftTickets.cend(),
        [this](const WorkspaceReviewTicket &ticket) { return isCurrent(ticket); });
}

ReviewCommentDisplay ViewerReviewController::commentDisplay() const
{
    return { .visible = m_commentsVisible, .all = m_showAllLayers, .layer = m_commentLayerId };
}

void ViewerReviewController::activate()
{
    if (m_disposed) {
        return;
    }
    // Must be set before refresh(), which returns at once while the controller is inactive.
    m_active = true;
    m_missingVisible = true;
    refresh();
}

// The future follows the cycle only when this call starts it. While a read or write runs, the call
// just marks a refresh as pending and returns a finished future, so a finished future does not
// prove that new data arrived.
QFuture<void> ViewerReviewController::refresh()
{
    if (m_disposed || !m_active) {
        return doneFuture();
    }
    cancelTimer();
    if (m_refreshing || m_writing) {
        m_refreshPending = true;
        return doneFuture();
    }
    m_refreshing = true;
    m_refreshPending = false;
    SharedPromise<void> done;
    whenFinished(this, loadReview(), [this, done](QFuture<void>) {
        // Cleared before scheduleRefresh(), which would otherwise return without setting a timer
        // or starting the pending refresh.
        m_refreshing = false;
        scheduleRefresh();
        done.resolve();
    });
    return done.future();
}

void ViewerReviewController::scheduleRefresh()
{
    // At most one poll waits at a time, so the old one goes before a new one is considered.
    cancelTimer();
    if (m_disposed || !m_active || m_refreshing || m_writing) {
        return;
    }
    // A refresh asked for during the cycle runs right away instead of waiting for the poll. The
    // flag is cleared first so that one request leads to one extra cycle.
    if (m_refreshPending) {
        m_refreshPending = false;
        refresh();
        return;
    }
    m_timer = m_timers(m_foreground ? foregroundPoll : backgroundPoll, [this] {
        m_timer.reset();
        refresh();
    });
}

void ViewerReviewController::setForeground(bool foreground)
{
    if (m_disposed || foreground == m_foreground) {
        return;
    }
    m_foreground = foreground;
    if (!m_active) {
        return;
    }
    // Coming forward reads at once, or marks a refresh as pending if a cycle runs. Going behind
    // only replaces the waiting 5 s poll with one of 120 s; during a cycle nothing is needed,
    // because its end picks the interval from m_foreground.
    if (foreground) {
        refresh();
    } else if (!m_refreshing && !m_writing) {
        scheduleRefresh();
    }
}

// Compares the page's binding with the one held. If they differ, or the page has none any more,
// the review is dropped, and a new binding is loaded straight away.
void ViewerReviewController::sync()
{
    if (!m_active || m_disposed) {
        return;
    }
    const std::optional<ViewerReviewBinding> current = currentBinding();
    if (!current && !m_binding && !m_snapshot) {
        return;
    }
    // Already invalidated, with a refresh waiting for the running cycle: it takes the binding.
    if (current && !m_binding && !m_snapshot && m_refreshPending) {
        return;
    }
    if (current && m_binding && m_binding->matches(*current)) {
        return;
    }
    invalidateWith(std::nullopt);
    if (current) {
        refresh();
    }
}

void ViewerReviewController::invalidateWith(const std::optional<QString> &message)
{
    // Raising both counters makes every ticket taken so far and the load in flight stale, so their
    // replies change nothing. m_refreshing is left alone on purpose: the running cycle clears it
    // at its own end, and until then refresh() only marks itself as pending.
    ++m_bindingGeneration;
    ++m_loadSequence;
    m_snapshot.reset();
    m_binding.reset();
    m_draftTickets.clear();
    m_loading = false;
    m_writing = false;
    m_placingComment = false;
    m_message = message;
    notify();
}

void ViewerReviewController::dispose()
{
    if (m_disposed) {
        return;
    }
    // Set first, which makes the call repeatable (the destructor calls it too) and makes
    // isCurrent() false for every ticket.
    m_disposed = true;
    ++m_bindingGeneration;
    m_refreshPending = false;
    cancelTimer();
    QObject::disconnect(m_accountEvents);
}

WorkspaceReviewTicket ViewerReviewController::takeTicket(const ViewerReviewBinding &binding) const
{
    return std::make_shared<const ViewerReviewTicket>(
        ViewerReviewTicket{ .binding = binding, .generation = m_bindingGeneration });
}

std::optional<WorkspaceReviewTicket> ViewerReviewController::freeze()
{
    // Gives a ticket only when a write could start now. The ticket keeps the binding and
    // generation of this moment, so a write made later with it is refused if either has changed.
    const std::optional<ViewerReviewBinding> current = currentBinding();
    if (!canWrite() || !current) {
        return std::nullopt;
    }
    return takeTicket(*current);
}

bool ViewerReviewController::isCurrent(const WorkspaceReviewTicket &ticket) const
{
    // The generation catches a binding that was dropped and came back equal: a ticket of
    // generation 3 is stale once invalidateWith() has raised the counter to 4. The binding check
    // below catches a change that sync() has not seen yet.
    if (!ticket || m_disposed || !m_active || ticket->generation != m_bindingGeneration) {
        return false;
    }
    const std::optional<ViewerReviewBinding> current = currentBinding();
    return current && ticket->binding.matches(*current) && isBound(*current);
}

void ViewerReviewController::beginDraft(const WorkspaceReviewTicket &ticket)
{
    // A stale ticket or one already listed is ignored, without a notification.
    if (isCurrent(ticket) && !m_draftTickets.contains(ticket)) {
        m_draftTickets.append(ticket);
        notify();
    }
}

void ViewerReviewController::endDraft(const WorkspaceReviewTicket &ticket)
{
    if (m_draftTickets.removeAll(ticket) > 0) {
        notify();
    }
}

void ViewerReviewController::setCommentStyleOf(
    std::optional<double> fontSize, std::optional<qint64> color)
{
    // A NaN would pass through std::clamp unchanged, hence the finite check first. A size of 40
    // becomes 36 and a size of 4 becomes 10.
    if (fontSize && std::isfinite(*fontSize)) {
        m_commentFontSize = std::clamp(*fontSize, minFontSize, maxFontSize);
    }
    if (color) {
        m_commentColor = *color;
    }
    notify();
}

// An absent argument leaves its setting as it is.
void ViewerReviewController::setCommentDisplay(
    std::optional<bool> all, std::optional<QString> layer, std::optional<bool> visible)
{
    if (all) {
        m_showAllLayers = *all;
    }
    if (layer) {
        m_commentLayerId = *layer;
    }
    if (visible) {
        m_commentsVisible = *visible;
    }
    notify();
}

void ViewerReviewController::setPlacingComment(bool placing)
{
    // A request to place a comment is quietly turned down when the presentation cannot be edited.
    // Turning the mode on also shows the comments; turning it off does not hide them again.
    m_placingComment = placing && canEditPresentation();
    if (m_placingComment) {
        m_commentsVisible = true;
    }
    notify();
}

void ViewerReviewController::setMissingVisible(bool visible)
{
    Q_UNUSED(visible); // drawing a line always shows the lines
    m_missingVisible = true;
    notify();
}

void ViewerReviewController::setDrawing(bool drawing)
{
    Q_UNUSED(drawing); // the canvas holds the drawing mode; the page only rebuilds
    notify();
}

// Fails the future with TimedOut when no answer comes within `limit`, measured with the same timer
// source as the poll.
template <typename T>
QFuture<T> ViewerReviewController::limited(QFuture<T> future, std::chrono::milliseconds limit)
{
    return withTimeLimit(this, std::move(future), std::make_exception_ptr(TimedOut()),
        [&](std::function<void()> expired) { return m_timers(limit, std::move(expired)); });
}

// The load.

bool ViewerReviewController::holdsRead(const Load &load) const
{
    // The number matters even after a write has ended: if load 7 is in flight and write() raises
    // the sequence to 8, the reply to load 7 is dropped, since it may predate the write.
    return isCurrent(load.ticket) && m_loadSequence == load.number && !m_writing;
}

void ViewerReviewController::followAccount(ReviewGateway &gateway)
{
    // The previous gateway's connection goes first, so only the account of the gateway in use can
    // invalidate the review. The handler starts no read itself.
    QObject::disconnect(m_accountEvents);
    m_accountEvents = connect(&gateway.accountIds(), &ReviewAccountEvents::accountIdChanged, this,
        [this] { invalidateWith(accountChangedText); });
}

QFuture<void> ViewerReviewController::loadReview()
{
    const std::optional<ViewerReviewBinding> current = currentBinding();
    if (!current || !isBound(*current)) {
        invalidateWith(noBindingText);
        return doneFuture();
    }
    // A first or different binding drops the old snapshot and raises the generation. This must
    // come before takeTicket() below, or the load's own ticket would be stale from the start.
    if (!m_binding || !m_binding->matches(*current)) {
        m_snapshot.reset();
        ++m_bindingGeneration;
        m_binding = *current;
        followAccount(*current->gateway);
    }
    auto load = std::make_shared<Load>();
    load->ticket = takeTicket(*current);
    load->number = ++m_loadSequence;
    m_loading = true;
    m_message.reset();
    notify();
    const QFuture<void> done = load->done.future();
    // The local store registers the package's contexts before every load.
    if (current->gateway->registersBeforeEachLoad()) {
        whenFinished(this, registerContexts(*load), [this, load](QFuture<ReviewSnapshot> f) {
            try {
                // Called for its rethrow of a failed registration; the returned snapshot is not
                // used, because the read that follows brings its own.
                f.waitForFinished();
            } catch (...) {
                if (holdsRead(*load)) {
                    m_snapshot.reset();
                    m_message = failureText(std::current_exception(), loadFailedText);
                }
                endLoad(load);
                return;
            }
            if (!holdsRead(*load)) {
                endLoad(load);
                return;
            }
            loadAfterRegistration(load);
        });
    } else {
        loadAfterRegistration(load);
    }
    return done;
}

QFuture<ReviewSnapshot> ViewerReviewController::registerContexts(const Load &load)
{
    const ViewerReviewBinding &binding = load.ticket->binding;
    // A gateway that throws instead of returning a future is turned into a failed future, so
    // callers handle one kind of failure.
    try {
        return limited(binding.gateway->registerReviewContext(
                           binding.scope, viewerReviewContextsForPackage(*binding.package)),
            loadLimit);
    } catch (...) {
        return failedFuture<ReviewSnapshot>(std::current_exception());
    }
}

// Reads the review and, when the owner's capture turns out to be unregistered, registers it and
// calls itself once more to read again.
void ViewerReviewController::loadAfterRegistration(const std::shared_ptr<Load> &load)
{
    const ViewerReviewBinding &binding = load->ticket->binding;
    QFuture<ReviewSnapshot> read;
    try {
        read = limited(
            binding.gateway->loadReview(binding.scope, binding.capture.capture.id), loadLimit);
    } catch (...) {
        read = failedFuture<ReviewSnapshot>(std::current_exception());
    }
    whenFinished(this, read, [this, load](QFuture<ReviewSnapshot> f) {
        std::optional<ReviewSnapshot> snapshot;
        try {
            snapshot = f.result();
        } catch (...) {
            loadFailed(load, std::current_exception());
            return;
        }
        const ViewerReviewBinding &binding = load->ticket->binding;
        // Only the owner registers a photo that is not yet; a member is told to wait for it.
        if (holdsRead(*load) && !snapshot->contextRegistered() && !load->registered
            && binding.accountId == binding.scope.ownerId()) {
            // Set before the second round, so a read that still reports an unregistered context
            // goes on to loaded() instead of registering in a loop.
            load->registered = true;
            whenFinished(this, registerContexts(*load), [this, load](QFuture<ReviewSnapshot> r) {
                try {
                    r.waitForFinished();
                } catch (...) {
                    loadFailed(load, std::current_exception());
                    return;
                }
                if (!holdsRead(*load)) {
                    endLoad(load);
                    return;
                }
                loadAfterRegistration(load);
            });
            return;
        }
        loaded(load, *snapshot);
    });
}

void ViewerReviewController::loaded(
    const std::shared_ptr<Load> &load, const ReviewSnapshot &snapshot)
{
    if (holdsRead(*load)) {
        const ViewerReviewBinding &binding = load->ticket->binding;
        // The snapshot is stored only after it passes the check against the binding's package,
        // scope and capture; one that does not is treated as a failed load.
        try {
            validateViewerReviewSnapshotForPackage(binding.accountId, *binding.package,
                binding.scope, snapshot, binding.capture.capture.id, binding.excludedCaptureIds);
            m_snapshot = snapshot;
        } catch (...) {
            loadFailed(load, std::current_exception());
            return;
        }
    }
    endLoad(load);
}

void ViewerReviewController::loadFailed(
    const std::shared_ptr<Load> &load, std::exception_ptr failure)
{
    if (holdsRead(*load)) {
        // A failed poll also removes the review shown before it, so writing stays off until a
        // later load succeeds.
        m_snapshot.reset();
        m_message = failureText(failure, loadFailedText);
    }
    endLoad(load);
}

void ViewerReviewController::endLoad(const std::shared_ptr<Load> &load)
{
    // A load that lost the read must leave m_loading alone, because a newer load may have set it.
    if (holdsRead(*load)) {
        m_loading = false;
        notify();
    }
    // Resolved for stale loads too: refresh() waits for this, and without it m_refreshing would
    // stay set and no further cycle could start.
    load->done.resolve();
}

} // namespace korvane
