#pragma once

#include "teams/viewer_team_service.h"
#include "teams/viewer_team_transport.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

template <typename T>
class SharedPromise;

// What the team service's review gateway is made with: the service's account reader (none
// once it is disposed) and the service, whose accountIdChanged and accountStreamEnded it
// follows.
struct ViewerTeamReviewSetup
{
    std::function<std::optional<QString>()> currentAccountId;
    ViewerCloudTeamGateway &accountChanges;
};
// The review services the team service forwards to: the reviews of cloud and team-shared
// projects and the account's review notifications; either may be missing.
struct ViewerTeamReviewServices
{
    std::unique_ptr<ReviewEditingGateway> reviews;
    std::unique_ptr<ReviewNotificationGateway> notifications;
};
// Makes the review services the team service forwards to; the program gives it, as the review
// services lie in their own library over the cloud.
using ViewerTeamReviewFactory =
    std::function<ViewerTeamReviewServices(const ViewerTeamReviewSetup &setup)>;

// The team service over a team transport, guarding every call with the account it started
// for: the account id and a generation that moves whenever the transport reports another
// account (a sign-out and a sign-in of the same account count twice) and at dispose. A call
// started while the transport's listeners are still being told of a new account (the page's
// own listener may start a load before ours runs) counts for the new account already. A read
// that the transport refused as changed, while the account is the same, met a renewed session
// and is sent once more.
class SupabaseViewerTeamService : public ViewerTeamService
{
public:
    // Without a review factory (or a service it does not make), every review or notification
    // call fails with ReviewException unavailable.
    explicit SupabaseViewerTeamService(std::unique_ptr<ViewerTeamTransport> transport,
        ViewerTeamReviewFactory reviews = {}, std::function<Instant()> clock = {},
        QObject *parent = nullptr);
    ~SupabaseViewerTeamService() override;

    std::optional<QString> currentAccountId() const override;
    void dispose() override;
    bool isDisposed() const { return m_disposed; }

    QFuture<ViewerTeamOverview> listTeams() override;
    QFuture<QList<ViewerTeamSharedProject>> listSharedProjects() override;
    QFuture<ViewerTeamSharedProject> resolveSharedProject(
        const QString &ownerId, const QString &projectId, const QString &teamId) override;
    QFuture<ViewerTeamAdminSnapshot> loadAdmin(const QString &teamId) override;
    QFuture<void> setProjectAccess(bool allowed, const ViewerTeamProjectRef &project,
        const QString &teamId, const QString &userId) override;
    QFuture<void> setProjectAccessUntil(const std::optional<Instant> &expiresAt,
        const ViewerTeamProjectRef &project, const QString &teamId, const QString &userId) override;
    QFuture<void> attachProject(
        const ViewerTeamProjectRef &project, const QString &teamId) override;
    QFuture<ViewerTeamAccessReview> reviewMemberAccess(
        const QString &teamId, const QString &userId) override;
    QFuture<void> setMemberRole(const std::optional<ViewerTeamRole> &role, const QString &teamId,
        const QString &userId) override;
    QFuture<void> revokeInvitation(const QString &invitationId) override;
    QFuture<ViewerTeamInvitation> invite(const QString &email,
        const QList<ViewerTeamProjectRef> &projects, const QString &teamId) override;
    QFuture<ViewerTeamInvitation> renewInvitation(const ViewerTeamInvitation &invitation,
        const QList<ViewerTeamProjectRef> &projects) override;
    QFuture<ViewerTeamInvitation> updateInvitation(const ViewerTeamInvitation &invitation,
        const QList<ViewerTeamProjectRef> &projects) override;
    QFuture<ViewerTeam> createTeam(const QString &name) override;
    QFuture<void> accept(const QString &invitationId) override;
    QFuture<ViewerTeamEmailResult> sendInvitationEmail(const QString &invitationId) override;
    QFuture<ViewerTeamEmailResult> sendInvitationReminder(const QString &invitationId) override;

    // Forwarded to the owned review service, which dispose() disposes too.
    ReviewAccountEvents &accountIds() override;
    QFuture<ReviewSnapshot> loadReview(
        const ReviewScope &scope, const std::optional<QString> &captureId) override;
    QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts) override;
    QFuture<ReviewSnapshot> addComment(const ReviewScope &scope, const QString &body,
        const ReviewCaptureContext &context, const QString &commentId,
        const QString &layerId) override;
    QFuture<ReviewSnapshot> addPresentedComment(const ReviewScope &scope, const QString &body,
        const ReviewCaptureContext &context, const QString &commentId, const QString &layerId,
        const ReviewCommentPresentation &presentation) override;
    QFuture<ReviewSnapshot> updateComment(const ReviewScope &scope, const ReviewComment &comment,
        const QString &body, const std::optional<ReviewCommentPresentation> &presentation) override;
    QFuture<ReviewSnapshot> withdrawComment(
        const ReviewScope &scope, const ReviewComment &comment) override;
    QFuture<ReviewSnapshot> addMissingMeasurement(const ReviewScope &scope,
        const ReviewCaptureContext &context, const ReviewLineGeometry &geometry,
        const QString &requestId, const QString &note) override;
    QFuture<ReviewSnapshot> updateMissingGeometry(const ReviewScope &scope,
        const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry) override;
    QFuture<ReviewSnapshot> transitionMissingMeasurement(const ReviewScope &scope,
        const MissingMeasurementRequest &request, ReviewRequestAction action,
        const QString &resolution) override;

    // Forwarded to the owned notification service, which dispose() disposes too.
    QFuture<QList<ReviewNotification>> listNotifications() override;
    QFuture<void> acknowledgeNotifications(const QList<QString> &ids) override;
    QFuture<ReviewNotificationPreferences> getNotificationPreferences() override;
    QFuture<ReviewNotificationPreferences> setNotificationPreferences(
        const ReviewNotificationPreferences &preferences) override;

private:
    // The account a call started for.
    struct CallAccount
    {
        QString accountId;
        quint64 generation = 0;
    };

    // What a call does: only a read may be sent again.
    enum class CallKind { change, read };

    void followAccount(const std::optional<QString> &accountId);
    // Moves the generation on to an account the transport reports before our listener heard.
    void catchUpWithTransport();
    // The account signed in now, or ViewerTeamException signInRequired.
    CallAccount startCall();
    bool isStill(const CallAccount &account) const;
    // Runs `procedure` under the account guard and reads the answer with `check`.
    template <typename T>
    QFuture<T> call(const QString &procedure, Json parameters,
        std::function<T(const Json &reply)> check, CallKind kind = CallKind::change);
    // Sends one try of a call; `resends` more tries are left for a renewed session.
    template <typename T>
    void send(const QString &procedure, const Json &parameters,
        const std::function<T(const Json &reply)> &check, const CallAccount &account,
        const SharedPromise<T> &promise, int resends);
    QFuture<void> acknowledged(const QString &procedure, Json parameters);
    QFuture<ViewerTeamInvitation> changeInvitation(const QString &procedure,
        const ViewerTeamInvitation &invitation, const QList<ViewerTeamProjectRef> &projects,
        bool newId);
    QFuture<ViewerTeamEmailResult> sendEmailFor(const QString &invitationId);

    std::unique_ptr<ViewerTeamTransport> m_transport;
    std::function<Instant()> m_clock;
    std::optional<QString> m_lastAccountId; // the account of m_generation
    std::optional<QString> m_announcedAccountId; // the last one told to our listeners
    quint64 m_generation = 0;
    bool m_disposed = false;
    QMetaObject::Connection m_accountListener;
    QMetaObject::Connection m_streamListener;
    std::unique_ptr<ReviewEditingGateway> m_reviews;
    std::unique_ptr<ReviewNotificationGateway> m_notifications;
};

} // namespace korvane
