#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/realtime/viewer_cloud_sync_hint.h"
#include "cloud/viewer_cloud_service_handle.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace korvane {

// A listener's hold on the signed-in owner's change hints; the hints stop when it goes.
class CloudHintWatch
{
public:
    virtual ~CloudHintWatch();
};

// What the page's cloud synchronisation needs of the cloud service: the owner's library and the
// change hints of the owner's realtime channel. The program gives the one over
// ViewerCloudService; tests give fakes.
class CloudSyncService
{
public:
    using HintHandler = std::function<void(const ViewerCloudSyncHint &)>;
    using EndHandler = std::function<void()>;

    virtual ~CloudSyncService();

    // The service exists and has not been disposed.
    virtual bool isAvailable() const = 0;
    // One load of the signed-in account's library; loads of one account in flight are shared.
    virtual QFuture<ViewerCloudLibrary> loadLibrary() = 0;
    // The signed-in owner's hints, each to `hint`; `ended` runs once when the stream ends or
    // fails (also at once, when nobody is signed in), never after the watch has gone.
    virtual std::unique_ptr<CloudHintWatch> watchOwnerChanges(
        HintHandler hint, EndHandler ended) = 0;
};

// Over the program's cloud service, asked of `cloud` at every call: unavailable while there is
// none, in a build without a cloud, and once it has been disposed or has gone.
std::unique_ptr<CloudSyncService> viewerCloudSyncServiceOf(ViewerCloudServiceHandle cloud);

} // namespace korvane
