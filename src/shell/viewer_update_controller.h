#pragma once

#include "shell/viewer_update.h"

#include <QFuture>
#include <QObject>

#include <functional>

namespace korvane {

// The state of the app's update checks that the update prompt and the About dialog share. It
// holds the app's identity, the release manifest's address and the check operation, and starts
// idle: nothing in flight, no update offered yet. Running checks (one at a time, counting the
// updates found in `updateOffers`) comes with the update service that fetches the manifest.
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
    bool isCheckInFlight() const { return false; }
    // Grows by one each time a check finds an update, so that each finding is offered once.
    int updateOffers() const { return m_updateOffers; }

Q_SIGNALS:
    void changed();

private:
    QString m_channel;
    ViewerInstalledVersion m_installedVersion;
    QUrl m_manifestAddress;
    CheckOperation m_check;
    ViewerUpdateCheckResult m_result;
    int m_updateOffers = 0;
};

} // namespace korvane
