#pragma once

#include "transfer/viewer_cloud_capture_move_publisher.h"

#include <QObject>

#include <memory>

namespace korvane {

class ViewerAtomicCaptureMovePublisher;
class ViewerCloudRevisionDownload;
class ViewerCloudRevisionPublish;
class ViewerSupabaseCaptureMoveTransport;

// The cloud connection's publisher of moves: publishes through the atomic publisher for the
// signed-in account and then copies both committed packages into the package cache, best
// effort and only while that account is still signed in; caching never fails a move.
class ViewerCloudCachingCaptureMovePublisher : public QObject,
                                               public ViewerCloudCaptureMovePublisher
{
    Q_OBJECT

public:
    ViewerCloudCachingCaptureMovePublisher(ViewerCloudRevisionDownload &downloads,
        ViewerCloudRevisionPublish &publish, QObject *parent = nullptr);
    ~ViewerCloudCachingCaptureMovePublisher() override;

    QFuture<ViewerCloudCaptureMoveResult> publishCaptureMove(
        const ViewerCloudCaptureMoveRequest &request) override;

    ViewerSupabaseCaptureMoveTransport &moveTransport() { return *m_transport; }

private:
    ViewerCloudRevisionDownload &m_downloads;
    ViewerCloudRevisionPublish &m_publish;
    std::unique_ptr<ViewerSupabaseCaptureMoveTransport> m_transport;
    std::unique_ptr<ViewerAtomicCaptureMovePublisher> m_publisher;
};

} // namespace korvane
