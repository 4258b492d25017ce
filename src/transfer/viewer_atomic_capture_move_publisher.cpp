/*
 * Publishes a capture move that changes two projects with a single commit call. It validates the
 * request, verifies both package files, uploads both, verifies them again and then commits. The
 * state of one move lives in a shared `Run` that the continuations pass along, and the step that
 * ends the move settles its promise. The account is checked again between steps because it can
 * change during each wait. Once the commit is sent, a lost account or a failed resend is reported
 * as an uncertain outcome, since the backend may already have applied the move.
 */
#include "transfer/viewer_atomic_capture_move_publisher.h"

#include "base/failure.h"
#include "base/service_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "model/background_work_p.h"
#include "transfer/viewer_capture_move_commit_rules.h"
#include "transfer/viewer_capture_move_exceptions.h"
#include "transfer/viewer_capture_move_upload.h"
#include "transfer/viewer_cloud_revision_download.h"

#include <QRegularExpression>

namespace korvane {

namespace {

// Worker: the package file is exactly the one that was prepared.
void verifyPreparedPackage(const ViewerCloudCaptureMoveRevision &revision)
{
    static const QRegularExpression lowerHexSha(QStringLiteral("^[a-f0-9]{64}$"));
    // The order matters: length and digest format are tested first, so a malformed revision is
    // refused before its file is looked at. An upper-case digest is refused, not converted.
    if (revision.byteLength < 1 || revision.byteLength > ViewerCloudBackup::kMaxByteLength
        || !lowerHexSha.match(revision.sha256).hasMatch()
        || !ViewerCloudRevisionDownload::isVerifiedPathNow(
            revision.packageFile, revision.byteLength, revision.sha256)) {
        throw FormatException(QStringLiteral("Pripravljeni paket premika ni veljaven."));
    }
}

QFuture<void> verifyBothPackages(const ViewerCloudCaptureMoveRequest &request)
{
    // Both revisions are copied into the work, which therefore does not depend on the request's
    // lifetime. If both packages are bad, the source's failure is the one reported.
    return runWork<void>([source = request.sourceRevision, target = request.targetRevision] {
        verifyPreparedPackage(source);
        verifyPreparedPackage(target);
    });
}

} // namespace

struct ViewerAtomicCaptureMovePublisher::Run
{
    ViewerCloudCaptureMoveRequest request;
    QString ownerId;
    // Stays true once set: signing out and back in to the same account still ends the move.
    bool accountChanged = false;
    bool dispatched = false;
    std::function<void()> stopListening;
    QString sourcePath;
    QString targetPath;
    // Built once, sent unchanged by the first call and the resend, and used again to read the
    // reply.
    Json parameters;
    SharedPromise<ViewerCloudCaptureMoveResult> promise;

    void fail(std::exception_ptr failure)
    {
        // Listening ends before the promise fails, so the account listener is already off when the
        // caller learns of the failure.
        stopListening();
        promise.fail(failure);
    }
};

ViewerAtomicCaptureMovePublisher::ViewerAtomicCaptureMovePublisher(
    ViewerCloudCaptureMoveTransport &transport, AccountRequirement requireAccount, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_requireAccount(std::move(requireAccount))
{
}

ViewerAtomicCaptureMovePublisher::~ViewerAtomicCaptureMovePublisher() = default;

QFuture<ViewerCloudCaptureMoveResult> ViewerAtomicCaptureMovePublisher::publishCaptureMove(
    const ViewerCloudCaptureMoveRequest &request)
{
    auto run = std::make_shared<Run>();
    run->request = request;
    // A do-nothing default lets `fail` call this even when the account requirement throws before
    // listening has begun.
    run->stopListening = [] {};
    try {
        run->ownerId = m_requireAccount().id;
        // The listener holds the run weakly, so that a subscription in the transport does not keep
        // a finished move alive.
        std::weak_ptr<Run> watched = run;
        run->stopListening = m_transport.listenToAccount(
            [watched](const std::optional<ViewerCloudAccount> &account) {
                if (const std::shared_ptr<Run> alive = watched.lock()) {
                    alive->accountChanged =
                        alive->accountChanged || !account || account->id != alive->ownerId;
                }
            });
        // Checking right after subscribing covers a change that came between reading the owner's
        // id and starting to listen.
        guard(*run);
        // Trimmed before validation, so the rules and the commit parameters see the same name; one
        // made only of spaces is validated as empty.
        run->request.targetProjectName = request.targetProjectName.trimmed();
        captureMoveRules::validateRequest(run->request, run->ownerId);
    } catch (...) {
        run->fail(std::current_exception());
        return run->promise.future();
    }
    verifyThenUpload(run);
    return run->promise.future();
}

// Passes only when the account requirement and the transport both name the owner and no change was
// noted in between; an exception from the requirement counts as a no. For example, a sign-out
// during the upload gives the sign-in failure, while the same sign-out after the commit was sent
// gives the uncertain outcome.
void ViewerAtomicCaptureMovePublisher::guard(const Run &run) const
{
    bool holds = false;
    try {
        holds = m_requireAccount().id == run.ownerId;
    } catch (...) {
    }
    const std::optional<ViewerCloudAccount> now = m_transport.account();
    if (holds && now && now->id == run.ownerId && !run.accountChanged) {
        return;
    }
    if (run.dispatched) {
        throw ViewerCloudCaptureMoveUncertainException();
    }
    throw StateFailure(QStringLiteral("Prijava v Korvane račun je potrebna."));
}

void ViewerAtomicCaptureMovePublisher::verifyThenUpload(const std::shared_ptr<Run> &run)
{
    whenFinished(this, verifyBothPackages(run->request), [this, run](QFuture<void> verified) {
        try {
            verified.waitForFinished();
            guard(*run);
        } catch (...) {
            run->fail(std::current_exception());
            return;
        }
        uploadBoth(run);
    });
}

void ViewerAtomicCaptureMovePublisher::uploadBoth(const std::shared_ptr<Run> &run)
{
    // Holds the run weakly, so upload steps that keep this guard do not prolong the run; without a
    // run there is nothing left to check.
    const auto stepGuard = [this, weak = std::weak_ptr<Run>(run)] {
        if (const std::shared_ptr<Run> alive = weak.lock()) {
            guard(*alive);
        }
    };
    const ViewerCloudCaptureMoveRequest &request = run->request;
    QFuture<QString> source = captureMoveUpload::upload(this, m_transport, stepGuard, run->ownerId,
        request.source.projectId, request.sourceRevision);
    QFuture<QString> target = captureMoveUpload::upload(this, m_transport, stepGuard, run->ownerId,
        request.targetProjectId, request.targetRevision);
    // Both run to their end before either failure is raised, the source's first.
    whenFinished(this, source, [this, run, target](QFuture<QString> sourceDone) {
        whenFinished(this, target, [this, run, sourceDone](QFuture<QString> targetDone) {
            try {
                run->sourcePath = QFuture<QString>(sourceDone).result();
                run->targetPath = targetDone.result();
            } catch (...) {
                run->fail(std::current_exception());
                return;
            }
            verifyThenCommit(run);
        });
    });
}

void ViewerAtomicCaptureMovePublisher::verifyThenCommit(const std::shared_ptr<Run> &run)
{
    // A file changed while it was stored is caught here, before anything is committed.
    whenFinished(this, verifyBothPackages(run->request), [this, run](QFuture<void> verified) {
        try {
            verified.waitForFinished();
            guard(*run);
            run->parameters =
                captureMoveRules::commitParameters(run->request, run->sourcePath, run->targetPath);
        } catch (...) {
            run->fail(std::current_exception());
            return;
        }
        commit(run);
    });
}

void ViewerAtomicCaptureMovePublisher::commit(const std::shared_ptr<Run> &run)
{
    // Set before the call and not in its continuation, so that an account change while the commit
    // is under way already counts as uncertain.
    run->dispatched = true;
    whenFinished(
        this, m_transport.commitCaptureMove(run->parameters), [this, run](QFuture<Json> done) {
            Json reply;
            try {
                reply = done.result();
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                // A transient failure leaves open whether the commit took effect, so it is resent
                // once. A conflict is translated to name the side it concerns, and any other
                // failure reaches the caller unchanged.
                if (captureMoveRules::isTransientFailure(failure)) {
                    retryOnce(run);
                    return;
                }
                if (const auto side = captureMoveRules::conflictSideOf(failure)) {
                    run->fail(
                        std::make_exception_ptr(ViewerCloudCaptureMoveConflictException(*side)));
                    return;
                }
                run->fail(failure);
                return;
            }
            acceptReply(run, reply);
        });
}

void ViewerAtomicCaptureMovePublisher::retryOnce(const std::shared_ptr<Run> &run)
{
    QFuture<Json> resent;
    try {
        // `dispatched` is already set, so an account change ends the move here as uncertain and
        // nothing is resent.
        guard(*run);
        resent = m_transport.commitCaptureMove(run->parameters);
    } catch (...) {
        run->fail(std::current_exception());
        return;
    }
    // The first call may have committed: whatever the resend meets, a conflict included, the
    // outcome is unknown unless it answers.
    whenFinished(this, resent, [this, run](QFuture<Json> done) {
        Json reply;
        try {
            reply = done.result();
        } catch (...) {
            run->fail(std::make_exception_ptr(ViewerCloudCaptureMoveUncertainException()));
            return;
        }
        acceptReply(run, reply);
    });
}

void ViewerAtomicCaptureMovePublisher::acceptReply(
    const std::shared_ptr<Run> &run, const Json &reply)
{
    try {
        // Even a good reply is not reported as success after an account change: the guard throws
        // the uncertain outcome instead.
        guard(*run);
        const ViewerCloudCaptureMoveResult result =
            captureMoveRules::readReply(reply, run->parameters, run->ownerId);
        run->stopListening();
        run->promise.resolve(result);
    } catch (...) {
        run->fail(std::current_exception());
    }
}

} // namespace korvane
