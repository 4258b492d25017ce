#pragma once

#include "review/cloud/review_rpc_transport.h"
#include "review/cloud/review_service.h"
#include "review/review_notification_gateway.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace korvane {

// The client of the backend's four notification procedures: lists the account's review
// notifications, marks them read, reads and writes the notification switches. Every call is
// guarded by the account it started for: an account generation that rises with every event of
// the account stream (also one repeating the account) and at dispose; an answer after it rose,
// or for another account, fails with accountChanged. A call unanswered for 20 seconds fails
// with unavailable. Lives on the UI thread; calls may overlap.
class ReviewNotificationService : public QObject, public ReviewNotificationGateway
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds answerLimit{ 20000 };
    static constexpr int listLimit = 100;
    static constexpr int acknowledgeLimit = 200;

    // Runs `action` once after `delay` unless `context` is gone; the default is Qt's single-shot
    // timer.
    using Timer = std::function<void(
        std::chrono::milliseconds delay, QObject *context, std::function<void()> action)>;

    ReviewNotificationService(std::function<std::optional<QString>()> accountReader,
        const ReviewAccountStream &accountStream, std::unique_ptr<ReviewRpcTransport> transport,
        Timer timer = {}, QObject *parent = nullptr);
    ~ReviewNotificationService() override;

    std::optional<QString> currentAccountId() const override;
    ReviewAccountEvents &accountIds() override { return m_events; }

    QFuture<QList<ReviewNotification>> listNotifications() override;
    QFuture<void> acknowledgeNotifications(const QList<QString> &ids) override;
    QFuture<ReviewNotificationPreferences> getNotificationPreferences() override;
    QFuture<ReviewNotificationPreferences> setNotificationPreferences(
        const ReviewNotificationPreferences &preferences) override;

    void dispose() override;

private:
    template <typename T>
    QFuture<T> call(
        const QString &procedure, const Json &parameters, std::function<T(const Json &)> read);

    std::function<std::optional<QString>()> m_accountReader;
    std::unique_ptr<ReviewRpcTransport> m_transport;
    Timer m_timer;
    ReviewAccountEvents m_events;
    QMetaObject::Connection m_subscription;
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
    bool m_disposed = false;
};

} // namespace korvane
