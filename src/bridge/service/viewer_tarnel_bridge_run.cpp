/*
 * Holds the state that one request's handlers share and latches whether the signed-in account
 * changed under them. The watch sets the flag from the cloud's signals, and the guard combines
 * that flag with a fresh look at the account, so a return of the first account does not undo a
 * change already seen. Without a started watch there is no cloud pointer, and the guard fails.
 */
#include "bridge/service/viewer_tarnel_bridge_run.h"

#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/store/viewer_tarnel_connection_records.h"
#include "cloud/viewer_cloud_gateway.h"

namespace korvane {

ViewerTarnelBridgeRun::ViewerTarnelBridgeRun(ViewerTarnelEnvelope envelope, bool background)
    : m_envelope(std::move(envelope))
    , m_background(background)
{
}

ViewerTarnelBridgeRun::~ViewerTarnelBridgeRun()
{
    stopWatching();
}

void ViewerTarnelBridgeRun::setRecords(QList<Json> records)
{
    m_records = std::move(records);
    // Computed once from the list as given: appending keeps the index valid, while removing or
    // reordering earlier entries would make it point elsewhere.
    m_matching = matchingTarnelRecord(m_records, m_envelope.request);
}

Json *ViewerTarnelBridgeRun::matchingRecord()
{
    return m_matching && *m_matching < m_records.size() ? &m_records[*m_matching] : nullptr;
}

void ViewerTarnelBridgeRun::watch(ViewerCloudGateway &cloud, const ViewerCloudAccount &startAccount)
{
    stopWatching();
    m_cloud = &cloud;
    m_startAccount = startAccount;
    // Neither connection has a context object to protect the captured `this`, so both must be cut
    // by stopWatching, which the destructor calls.
    m_signInChanges = QObject::connect(&cloud, &ViewerCloudGateway::signInChanged,
        [this](const std::optional<ViewerCloudAccount> &account) {
            if (!account || account->id != m_startAccount.id) {
                m_accountChanged = true;
            }
        });
    // A cloud service that goes away ends the account with it.
    m_cloudGone =
        QObject::connect(&cloud, &QObject::destroyed, [this] { m_accountChanged = true; });
}

void ViewerTarnelBridgeRun::stopWatching()
{
    QObject::disconnect(m_signInChanges);
    QObject::disconnect(m_cloudGone);
    m_signInChanges = {};
    m_cloudGone = {};
}

bool ViewerTarnelBridgeRun::accountGuard() const
{
    if (m_accountChanged || !m_cloud || m_cloud->isDisposed()) {
        return false;
    }
    const std::optional<ViewerCloudAccount> account = m_cloud->account();
    return account && account->id == m_startAccount.id;
}

void ViewerTarnelBridgeRun::accountCheck() const
{
    if (!accountGuard()) {
        throw ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::accountMismatch,
            QStringLiteral("Račun Korvane se je spremenil. Povezavo ponovno preveri."));
    }
}

} // namespace korvane
