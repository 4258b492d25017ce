/*
 * Adapts the program's cloud service to the interface that the page's synchronisation uses. The
 * service is looked up through the handle on each call rather than kept, since it can go away
 * between calls. Without a usable service callers still get ordinary results: a failed future for
 * a load, an already ended stream for a watch.
 */
#include "sync/cloud_sync_service.h"

#include "base/service_failures.h"
#include "base/shared_future.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/realtime/viewer_cloud_sync_hint_stream.h"
#include "cloud/viewer_cloud_service.h"

namespace korvane {

namespace {

// The stream ends its channel when it goes.
class StreamHintWatch : public CloudHintWatch
{
public:
    // Takes the stream over, so destroying the watch destroys the stream with it.
    explicit StreamHintWatch(std::unique_ptr<ViewerCloudSyncHintStream> stream)
        : m_stream(std::move(stream))
    {
    }

private:
    std::unique_ptr<ViewerCloudSyncHintStream> m_stream;
};

class ServiceCloudSync : public CloudSyncService
{
public:
    explicit ServiceCloudSync(ViewerCloudServiceHandle cloud)
        : m_cloud(std::move(cloud))
    {
    }

    bool isAvailable() const override
    {
        const ViewerCloudService *service = m_cloud.service();
        return service && !service->isDisposed();
    }

    QFuture<ViewerCloudLibrary> loadLibrary() override
    {
        // The failure travels in the future, so a caller handles it where it handles a failed
        // load.
        if (!isAvailable()) {
            return failedFuture<ViewerCloudLibrary>(
                StateFailure(QStringLiteral("Korvane Cloud ni na voljo.")));
        }
        return m_cloud.service()->library().loadLibrary();
    }

    std::unique_ptr<CloudHintWatch> watchOwnerChanges(HintHandler hint, EndHandler ended) override
    {
        std::unique_ptr<ViewerCloudSyncHintStream> stream = isAvailable()
            ? m_cloud.service()->watchOwnerChanges()
            : ViewerCloudSyncHintStream::ended();
        // `ended` may run inside this call, before the caller has received the watch.
        stream->listen(std::move(hint), std::move(ended));
        return std::make_unique<StreamHintWatch>(std::move(stream));
    }

private:
    ViewerCloudServiceHandle m_cloud;
};

} // namespace

CloudHintWatch::~CloudHintWatch() = default;
CloudSyncService::~CloudSyncService() = default;

std::unique_ptr<CloudSyncService> viewerCloudSyncServiceOf(ViewerCloudServiceHandle cloud)
{
    return std::make_unique<ServiceCloudSync>(std::move(cloud));
}

} // namespace korvane
