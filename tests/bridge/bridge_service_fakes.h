#pragma once

// A cloud whose account a test sets and switches, and actions whose every answer a test gives,
// for the request service's tests.
#include "bridge/service/viewer_tarnel_bridge_actions.h"
#include "bridge/service/viewer_tarnel_bridge_run.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "cloud/viewer_cloud_gateway.h"

#include <QMetaMethod>

#include <functional>
#include <vector>

namespace korvane::testing {

class FakeBridgeCloud : public ViewerCloudGateway
{
public:
    std::optional<ViewerCloudAccount> signedIn;

    std::optional<ViewerCloudAccount> account() const override { return signedIn; }
    // Signs `account` in (none: signs out) and tells the listeners, as the transport does.
    void switchTo(const std::optional<ViewerCloudAccount> &account)
    {
        signedIn = account;
        Q_EMIT signInChanged(account);
    }
    // Listeners of account changes now.
    int watchers() const { return m_watchers; }

protected:
    void releaseResources() override { }
    void connectNotify(const QMetaMethod &signal) override
    {
        if (signal == QMetaMethod::fromSignal(&ViewerCloudGateway::signInChanged)) {
            ++m_watchers;
        }
    }
    void disconnectNotify(const QMetaMethod &signal) override
    {
        if (signal == QMetaMethod::fromSignal(&ViewerCloudGateway::signInChanged)) {
            --m_watchers;
        }
    }

private:
    int m_watchers = 0;
};

// Every handler runs `act` with the service, the run and the action's group name; without
// one it writes the receipt "synced".
class FakeBridgeActions : public ViewerTarnelBridgeActions
{
public:
    using Act = std::function<QFuture<void>(ViewerTarnelBridgeService &service,
        std::shared_ptr<ViewerTarnelBridgeRun> run, const QString &group)>;

    Act act;
    std::vector<QString> calls; // "<group> <request id>"

    QFuture<void> connectOrSync(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override
    {
        return call(service, std::move(run), QStringLiteral("connectOrSync"));
    }
    QFuture<void> liveLink(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override
    {
        return call(service, std::move(run), QStringLiteral("liveLink"));
    }
    QFuture<void> openReadOnly(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override
    {
        return call(service, std::move(run), QStringLiteral("openReadOnly"));
    }
    QFuture<void> retarget(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run) override
    {
        return call(service, std::move(run), QStringLiteral("retarget"));
    }

private:
    QFuture<void> call(ViewerTarnelBridgeService &service,
        std::shared_ptr<ViewerTarnelBridgeRun> run, const QString &group)
    {
        calls.push_back(group + u' ' + run->request().requestId);
        if (act) {
            return act(service, std::move(run), group);
        }
        Json members = Json::object();
        members["status"] = "synced";
        return service.writeReceipt(run->envelope(), members);
    }
};

} // namespace korvane::testing
