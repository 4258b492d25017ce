#pragma once

#include "base/json.h"
#include "cloud/viewer_cloud_account.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// What a photo move needs of the cloud connection: the signed-in account and its changes,
// create-once object storage with the authenticated read-back, and the commit call.
class ViewerCloudCaptureMoveTransport
{
public:
    using AccountListener = std::function<void(const std::optional<ViewerCloudAccount> &account)>;

    virtual ~ViewerCloudCaptureMoveTransport() = default;

    // The account the connection is signed in with now.
    virtual std::optional<ViewerCloudAccount> account() const = 0;
    // Calls `listener` at every account change (none: signed out or the stream ended) until
    // the returned cancel is called.
    virtual std::function<void()> listenToAccount(AccountListener listener) = 0;

    // Stores a local file once: false when the path already holds an object, which is left
    // as it was.
    virtual QFuture<bool> createImmutableObject(
        const QString &mediaType, const QString &filePath, const QString &storagePath) = 0;
    // The bytes of one object of the owner's bucket, at most `limit`; a larger object fails.
    virtual QFuture<QByteArray> downloadObject(const QString &storagePath, qint64 limit) = 0;

    // Calls "publish_korvane_viewer_capture_move" once the sign-in is confirmed and gives the
    // reply object. ViewerCloudCaptureMoveNotDispatchedException when the sign-in could not
    // be confirmed (nothing was sent); ViewerCloudCaptureMoveUncertainException for a reply
    // that is no object; procedure, socket and time-out failures pass through as they came.
    virtual QFuture<Json> commitCaptureMove(const Json &parameters) = 0;
};

} // namespace korvane
