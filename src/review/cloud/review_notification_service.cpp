/*
 * Turns the four notification requests into backend calls and settles each caller's future with
 * decoded data or a ReviewException. The public methods build the parameters and a reader, then
 * hand both to one shared template, which notes the account and a generation number, sends the
 * request and compares both again when the answer arrives. Account events and disposal raise that
 * number, which cuts off answers still under way. Errors reach the caller through the future,
 * including those found before anything is sent.
 */
#include "review/cloud/review_notification_service.h"

#include "base/shared_future.h"
#include "review/review_validation.h"

#include <QSet>
#include <QTimer>

namespace korvane {

namespace V = ReviewValidation;
using namespace Qt::StringLiterals;

ReviewNotificationService::ReviewNotificationService(
    std::function<std::optional<QString>()> accountReader, const ReviewAccountStream &accountStream,
    std::unique_ptr<ReviewRpcTransport> transport, Timer timer, QObject *parent)
    : QObject(parent)
    , m_accountReader(std::move(accountReader))
    , m_transport(std::move(transport))
    , m_timer(timer ? std::move(timer)
                    : Timer([](std::chrono::milliseconds delay, QObject *context,
                                std::function<void()> action) {
                          QTimer::singleShot(delay, context, std::move(action));
                      }))
{
    if (accountStream) {
        // The generation rises before the signal goes out, so a call started from a slot of that
        // signal takes the new number and is not cut off by the event that caused it.
        m_subscription = accountStream(this, [this] {
            ++*m_generation;
            Q_EMIT m_events.accountIdChanged(currentAccountId());
        });
    }
}

ReviewNotificationService::~ReviewNotificationService()
{
    dispose();
}

std::optional<QString> ReviewNotificationService::currentAccountId() const
{
    // After dispose() this reads as signed out without asking the reader, so later calls that need
    // an account fail with signInRequired.
    return m_disposed || !m_accountReader ? std::nullopt : m_accountReader();
}

void ReviewNotificationService::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    ++*m_generation;
    QObject::disconnect(m_subscription);
}

template <typename T>
QFuture<T> ReviewNotificationService::call(
    const QString &procedure, const Json &parameters, std::function<T(const Json &)> read)
{
    try {
        const std::optional<QString> account = currentAccountId();
        if (!account) {
            throw ReviewException(ReviewFailure::signInRequired);
        }
        // The check is what matters here; the later comparison uses the account text as the reader
        // gave it.
        V::uuid(*account);
        const quint64 generation = *m_generation;
        SharedPromise<T> promise;
        QFuture<Json> reply = m_transport->reviewRpc(procedure, parameters);
        // Nothing cancels this timer when the answer comes first, so the promise must accept a
        // second attempt to settle it.
        m_timer(answerLimit, this,
            [promise] { promise.fail(ReviewException(ReviewFailure::unavailable)); });
        whenFinished(this, reply,
            [this, promise, account, generation, read = std::move(read)](QFuture<Json> done) {
                try {
                    const Json result = done.result();
                    // With generation 4 at the start, an event that repeats the same account makes
                    // it 5, and the answer is dropped although the account still matches.
                    if (m_disposed || *m_generation != generation
                        || currentAccountId() != account) {
                        throw ReviewException(ReviewFailure::accountChanged);
                    }
                    // A void call ignores the answer's content and does not touch `read`, which
                    // may therefore be empty.
                    if constexpr (std::is_void_v<T>) {
                        promise.resolve();
                    } else {
                        promise.resolve(V::decode([&] { return read(result); }));
                    }
                } catch (const ReviewException &failure) {
                    promise.fail(failure);
                } catch (...) {
                    promise.fail(ReviewException(ReviewFailure::unavailable));
                }
            });
        return promise.future();
    } catch (const ReviewException &failure) {
        return failedFuture<T>(failure);
    } catch (...) {
        return failedFuture<T>(ReviewException(ReviewFailure::unavailable));
    }
}

QFuture<QList<ReviewNotification>> ReviewNotificationService::listNotifications()
{
    Json parameters = Json::object();
    parameters["p_limit"] = listLimit;
    return call<QList<ReviewNotification>>(
        u"korvane_review_notifications_list"_s, parameters, [](const Json &result) {
            QList<ReviewNotification> notifications;
            QSet<QString> ids;
            for (const Json &element : V::list(result, listLimit)) {
                notifications.append(ReviewNotification::fromJson(element));
                ids.insert(notifications.last().id);
            }
            // Three entries with two different ids give 2 against 3, and the whole list is refused
            // rather than shortened.
            if (ids.size() != notifications.size()) {
                V::invalid(ReviewFailure::invalidData);
            }
            return notifications;
        });
}

QFuture<void> ReviewNotificationService::acknowledgeNotifications(const QList<QString> &ids)
{
    // Nothing to mark succeeds at once, even when signed out, without a backend call.
    if (ids.isEmpty()) {
        SharedPromise<void> done;
        done.resolve();
        return done.future();
    }
    Json sent = Json::array();
    try {
        // The limit counts the ids as given, before repeats are dropped: 201 copies of one id are
        // refused.
        if (ids.size() > acknowledgeLimit) {
            V::invalid();
        }
        QSet<QString> seen;
        for (const QString &id : ids) {
            // Repeats are found in the form V::uuid returns, and the first of them keeps its place
            // in the order.
            const QString lower = V::uuid(id);
            if (!seen.contains(lower)) {
                seen.insert(lower);
                sent.push_back(jsonString(lower));
            }
        }
    } catch (const ReviewException &failure) {
        return failedFuture<void>(failure);
    }
    Json parameters = Json::object();
    parameters["p_ids"] = std::move(sent);
    return call<void>(u"korvane_review_notifications_ack"_s, parameters, {});
}

QFuture<ReviewNotificationPreferences> ReviewNotificationService::getNotificationPreferences()
{
    return call<ReviewNotificationPreferences>(u"korvane_review_notification_preferences_get"_s,
        Json::object(), &ReviewNotificationPreferences::fromJson);
}

QFuture<ReviewNotificationPreferences> ReviewNotificationService::setNotificationPreferences(
    const ReviewNotificationPreferences &preferences)
{
    // The caller gets the preferences decoded from the backend's answer, not a copy of those
    // passed in.
    return call<ReviewNotificationPreferences>(u"korvane_review_notification_preferences_set"_s,
        preferences.toRpcParameters(), &ReviewNotificationPreferences::fromJson);
}

} // namespace korvane
