#pragma once

#include "base/shared_future.h"
#include "shell/viewer_update.h"

#include <QFuture>
#include <QObject>

#include <optional>

#include <functional>

namespace korvane {

// The state of the app's update checks that the update prompt and the About dialog share. It
// holds the app's identity, the release manifest's address and the check operation, and starts
// idle. It runs one check at a time: callers that ask during a check share its outcome, and
// each check that finds an update adds one to `updateOffers`.
class ViewerUpdateController : public QObject
{
    Q_OBJECT

public:
    // Fetches and checks the manifest; never fails (a failure is the status `unavailable`).
    using CheckOperation = std::function<QFuture<ViewerUpdateCheckResult>()>;

    ViewerUpdateController(QString channel, ViewerInstalledVersion installedVersion,
        QUrl manifestAddress, CheckOperation check, QObject *parent = nullptr);

    const QString &channel() const { return m_channel; }
    const ViewerInstalledVersion &installedVersion() const { return m_installedVersion; }
    const QUrl &manifestAddress() const { return m_manifestAddress; }
    const CheckOperation &checkOperation() const { return m_check; }
    const ViewerUpdateCheckResult &result() const { return m_result; }
    bool isCheckInFlight() const { return m_inFlight.has_value(); }
    // Grows by one each time a check finds an update, so that each finding is offered once.
    int updateOffers() const { return m_updateOffers; }

    // Runs a check, or joins the one in flight; gives the update found, or none. Never fails.
    QFuture<std::optional<ViewerUpdate>> checkForUpdate();

Q_SIGNALS:
    void changed();

private:
    QString m_channel;
    ViewerInstalledVersion m_installedVersion;
    QUrl m_manifestAddress;
    CheckOperation m_check;
    ViewerUpdateCheckResult m_result;
    int m_updateOffers = 0;
    // Each caller follows the check with a future of its own: a QFuture runs one continuation.
    std::optional<SharedPromise<std::optional<ViewerUpdate>>> m_inFlight;
    quint64 m_checkNumber = 0;
};

} // namespace korvane
