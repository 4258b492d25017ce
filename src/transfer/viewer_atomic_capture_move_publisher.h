#pragma once

#include "cloud/viewer_cloud_account.h"
#include "transfer/viewer_cloud_capture_move_publisher.h"
#include "transfer/viewer_cloud_capture_move_transport.h"

#include <QObject>

#include <functional>
#include <memory>

namespace korvane {

// Publishes a prepared move as one commit of both revisions: the request is checked, both
// packages are verified, stored without overwriting anything and verified again, and both
// revisions are committed by one procedure call under the request id, sent once more after
// a transient failure. Every ending is a result, a conflict, "not sent" or uncertain.
//
// The signed-in account is checked before and after every step: a change before the commit
// was sent fails with the missing-account failure, after it with the uncertain outcome.
// Lives on the UI thread; files are hashed on workers.
class ViewerAtomicCaptureMovePublisher : public QObject, public ViewerCloudCaptureMovePublisher
{
    Q_OBJECT

public:
    // Gives the signed-in account or throws (the cloud service's account requirement).
    using AccountRequirement = std::function<ViewerCloudAccount()>;

    ViewerAtomicCaptureMovePublisher(ViewerCloudCaptureMoveTransport &transport,
        AccountRequirement requireAccount, QObject *parent = nullptr);
    ~ViewerAtomicCaptureMovePublisher() override;

    QFuture<ViewerCloudCaptureMoveResult> publishCaptureMove(
        const ViewerCloudCaptureMoveRequest &request) override;

private:
    struct Run;

    void guard(const Run &run) const;
    void verifyThenUpload(const std::shared_ptr<Run> &run);
    void uploadBoth(const std::shared_ptr<Run> &run);
    void verifyThenCommit(const std::shared_ptr<Run> &run);
    void commit(const std::shared_ptr<Run> &run);
    void retryOnce(const std::shared_ptr<Run> &run);
    void acceptReply(const std::shared_ptr<Run> &run, const Json &reply);

    ViewerCloudCaptureMoveTransport &m_transport;
    AccountRequirement m_requireAccount;
};

} // namespace korvane
