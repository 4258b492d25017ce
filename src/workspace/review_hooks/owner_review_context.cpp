/*
 * Registers the review contexts of an owner's package with the review gateway. `prepare` filters
 * the binding, skips a repeated key and queues `registerNow`, which fetches the binding again and
 * goes on only if it still matches. The wait ends with the answer or the time limit, whichever
 * comes first.
 */
#include "workspace/review_hooks/owner_review_context.h"

#include "base/when_finished.h"
#include "review/review_gateway.h"
#include "review/viewer_review_contexts.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

QString contextKey(const ViewerReviewBinding &binding)
{
    // Sorted so that the order of iteration does not matter: b, a and a, b both give "a/b" and so
    // the same key.
    QStringList archived(binding.excludedCaptureIds.cbegin(), binding.excludedCaptureIds.cend());
    std::sort(archived.begin(), archived.end());
    return QStringList{ binding.accountId, binding.scope.revisionKey(),
        QString::number(binding.accountGeneration), archived.join(u"/"_s) }
        .join(u"/"_s);
}

} // namespace

OwnerReviewContextRegistrar::OwnerReviewContextRegistrar(BindingProvider bindings, Timer timer)
    : m_bindings(std::move(bindings))
    , m_timer(std::move(timer))
{
    // The default timer has this object as its context, so its action is dropped once the
    // registrar is destroyed.
    if (!m_timer) {
        m_timer = [this](std::chrono::milliseconds delay, std::function<void()> action) {
            QTimer::singleShot(delay, this, std::move(action));
        };
    }
}

void OwnerReviewContextRegistrar::prepare(const ReviewGateway *localGateway)
{
    const std::optional<ViewerReviewBinding> binding = m_bindings();
    if (!binding || !binding->gateway || binding->gateway == localGateway
        || binding->accountId != binding->scope.ownerId()) {
        return;
    }
    const QString key = contextKey(*binding);
    // Only the last key is remembered: the sequence A, A, B, A queues a registration for A, B and
    // A again.
    if (key == m_key) {
        return;
    }
    m_key = key;
    // Queued, so the gateway is called after the caller has returned. The binding is copied
    // because the local one ends here.
    QMetaObject::invokeMethod(
        this, [this, first = *binding] { registerNow(first); }, Qt::QueuedConnection);
}

void OwnerReviewContextRegistrar::registerNow(const ViewerReviewBinding &first)
{
    const std::optional<ViewerReviewBinding> binding = m_bindings();
    if (!binding || !binding->matches(first) || !binding->package) {
        return;
    }
    const quint64 attempt = ++m_attempts;
    m_waiting = attempt;
    QFuture<void> registered;
    try {
        registered = QFuture<void>(binding->gateway->registerReviewContext(
            binding->scope, viewerReviewContextsForPackage(*binding->package)));
    } catch (const std::exception &) {
        finishWait(attempt);
        return;
    }
    whenFinished(this, registered, [this, attempt](QFuture<void> finished) {
        try {
            finished.waitForFinished();
        } catch (...) {
            // A failed registration is left for the next key.
        }
        finishWait(attempt);
    });
    m_timer(waitLimit, [this, attempt] { finishWait(attempt); });
}

void OwnerReviewContextRegistrar::finishWait(quint64 attempt)
{
    // Both the answer and the timer call this. If attempt 1 times out while attempt 2 is waiting,
    // 2 differs from 1 and the wait stays; a second call for a finished attempt finds no match
    // either.
    if (m_waiting == attempt) {
        m_waiting.reset();
    }
}

} // namespace korvane
