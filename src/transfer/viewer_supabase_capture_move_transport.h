#pragma once

#include "transfer/viewer_cloud_capture_move_transport.h"

#include <QObject>

#include <chrono>

namespace korvane {

class SupabaseViewerCloudTransport;

// The photo moves' side of the app's cloud transport.
class ViewerSupabaseCaptureMoveTransport : public QObject, public ViewerCloudCaptureMoveTransport
{
    Q_OBJECT

public:
    static constexpr auto kCommitTimeout = std::chrono::seconds(20);

    explicit ViewerSupabaseCaptureMoveTransport(
        SupabaseViewerCloudTransport &transport, QObject *parent = nullptr);

    std::optional<ViewerCloudAccount> account() const override;
    std::function<void()> listenToAccount(AccountListener listener) override;
    QFuture<bool> createImmutableObject(
        const QString &mediaType, const QString &filePath, const QString &storagePath) override;
    QFuture<QByteArray> downloadObject(const QString &storagePath, qint64 limit) override;
    QFuture<Json> commitCaptureMove(const Json &parameters) override;

    // How long one commit call may take before it counts as timed out.
    void setCommitTimeout(std::chrono::milliseconds timeout) { m_commitTimeout = timeout; }

private:
    SupabaseViewerCloudTransport &m_transport;
    std::chrono::milliseconds m_commitTimeout = kCommitTimeout;
};

} // namespace korvane
