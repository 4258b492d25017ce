#pragma once

#include "base/json.h"
#include "bridge/store/viewer_tarnel_envelope.h"
#include "cloud/viewer_cloud_account.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <optional>

namespace korvane {

class ViewerCloudGateway;

// One request being carried out, and what its action handlers share: the request as read,
// the launch's background flag, the cloud and the account signed in when the request began,
// the connection records as read for it, and the account watch. A sign-out or a change of
// account seen at any time while the watch runs makes every later checkpoint of the run fail,
// even when the first account is back by then; so does the cloud service going away. Lives on
// the UI thread.
class ViewerTarnelBridgeRun
{
public:
    ViewerTarnelBridgeRun(ViewerTarnelEnvelope envelope, bool background);
    ~ViewerTarnelBridgeRun();
    ViewerTarnelBridgeRun(const ViewerTarnelBridgeRun &) = delete;
    ViewerTarnelBridgeRun &operator=(const ViewerTarnelBridgeRun &) = delete;

    const ViewerTarnelEnvelope &envelope() const { return m_envelope; }
    const ViewerTarnelRequest &request() const { return m_envelope.request; }
    bool isBackground() const { return m_background; }

    // None before the watch started, and once the cloud service is gone.
    ViewerCloudGateway *cloud() const { return m_cloud; }
    const ViewerCloudAccount &startAccount() const { return m_startAccount; }

    // Every connection record, in file order; handlers change entries here and save the whole
    // list. The matching record is the first of the request's company and project (and
    // connection, when the request names one).
    QList<Json> &records() { return m_records; }
    const QList<Json> &records() const { return m_records; }
    void setRecords(QList<Json> records);
    // The matching record's index in `records()`, or none.
    std::optional<qsizetype> matchingIndex() const { return m_matching; }
    Json *matchingRecord();

    // Starts watching `cloud`'s account changes against `startAccount`.
    void watch(ViewerCloudGateway &cloud, const ViewerCloudAccount &startAccount);
    // Ends the watch; the flag stays as it is.
    void stopWatching();
    bool isWatching() const { return bool(m_signInChanges); }
    bool hasAccountChanged() const { return m_accountChanged; }

    // Throws "account_mismatch" / "Račun Korvane se je spremenil. Povezavo ponovno preveri."
    // unless the start account is still signed in and no change was seen since the start.
    void accountCheck() const;
    // The same test, without raising: true while the start account holds.
    bool accountGuard() const;

private:
    ViewerTarnelEnvelope m_envelope;
    bool m_background = false;
    QPointer<ViewerCloudGateway> m_cloud;
    ViewerCloudAccount m_startAccount;
    QList<Json> m_records;
    std::optional<qsizetype> m_matching;
    bool m_accountChanged = false;
    QMetaObject::Connection m_signInChanges;
    QMetaObject::Connection m_cloudGone;
};

} // namespace korvane
