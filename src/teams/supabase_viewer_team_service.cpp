/*
 * Sends team operations to a remote procedure transport and hands each caller a future that
 * belongs to the account signed in at the start. Arguments are checked inside checkedStart, so a
 * refused argument comes back as a failed future. From there call() notes the account and
 * generation, and send() passes the reply through the operation's own check before resolving the
 * promise. m_generation ties calls to accounts: account changes and disposal move it, and a call
 * begun under an earlier value ends as accountChanged. Review and notification operations go to
 * two gateways from the factory, or to fallbacks that fail as unavailable.
 */
#include "teams/supabase_viewer_team_service.h"

#include "base/when_finished.h"
#include "cloud/cloud_future.h"
#include "cloud/viewer_team_exception.h"
#include "review/review_failure.h"
#include "teams/viewer_team_input_rules_p.h"
#include "teams/viewer_team_json_reading_p.h"

#include <QSet>

namespace korvane {

using team_rules::sameId;

namespace {

// The review service of a team service made without one: nothing to read or write.
class UnavailableTeamReviews : public ReviewEditingGateway
{
public:
    // With no account reported, a caller that asks first sees the signed-out state; one that calls
    // anyway gets the failed future below.
    std::optional<QString> currentAccountId() const override { return std::nullopt; }
    ReviewAccountEvents &accountIds() override { return m_events; }
    void dispose() override { }
    QFuture<ReviewSnapshot> loadReview(const ReviewScope &, const std::optional<QString> &) override
    {
        return unavailable();
    }
    QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &, const QList<ReviewCaptureContext> &) override
    {
        return unavailable();
    }
    QFuture<ReviewSnapshot> addComment(const ReviewScope &, const QString &,
        const ReviewCaptureContext &, const QString &, const QString &) override
    {
        return unavailable();
    }
    QFuture<ReviewSnapshot> addPresentedComment(const ReviewScope &, const QString &,
        const ReviewCaptureContext &, const QString &, const QString &,
        const ReviewCommentPresentation &) override
    {
        return unavailable();
    }
    QFuture<ReviewSnapshot> updateComment(const ReviewScope &, const ReviewComment &,
        const QString &, const std::optional<ReviewCommentPresentation> &) override
    {
        return unavailable();
    }
    QFuture<ReviewSnapshot> withdrawComment(const ReviewScope &, const ReviewComment &) override
    {
        return unavailable();
    }
    QFuture<ReviewSnapshot> addMissingMeasurement(const ReviewScope &, const ReviewCaptureContext &,
        const ReviewLineGeometry &, const QString &, const QString &) override
    {
        return unavailable();
    }
    QFuture<ReviewSnapshot> updateMissingGeometry(
        const ReviewScope &, const MissingMeasurementRequest &, const ReviewLineGeometry &) override
    {
        return unavailable();
    }
    QFuture<ReviewSnapshot> transitionMissingMeasurement(const ReviewScope &,
        const MissingMeasurementRequest &, ReviewRequestAction, const QString &) override
    {
        return unavailable();
    }

private:
    // The failure travels in an already finished future instead of being thrown, so callers handle
    // it on the same path as a failure of a working gateway.
    static QFuture<ReviewSnapshot> unavailable()
    {
        return failedFuture<ReviewSnapshot>(ReviewException(ReviewFailure::unavailable));
    }

    // Kept only because accountIds() must return a reference to an object that lives as long as
    // the gateway; this class sends nothing through it.
    ReviewAccountEvents m_events;
};

// Fills the notification slot when the factory is absent or returns no notification gateway, so
// the forwarding methods of SupabaseViewerTeamService need no null check. Its operations fail
// through their futures with ReviewFailure::unavailable.
class UnavailableTeamNotifications : public ReviewNotificationGateway
{
public:
    std::optional<QString> currentAccountId() const override { return std::nullopt; }
    ReviewAccountEvents &accountIds() override { return m_events; }
    void dispose() override { }
    QFuture<QList<ReviewNotification>> listNotifications() override
    {
        return failedFuture<QList<ReviewNotification>>(ReviewException(ReviewFailure::unavailable));
    }
    QFuture<void> acknowledgeNotifications(const QList<QString> &) override
    {
        return failedFuture<void>(ReviewException(ReviewFailure::unavailable));
    }
    QFuture<ReviewNotificationPreferences> getNotificationPreferences() override
    {
        return failedFuture<ReviewNotificationPreferences>(
            ReviewException(ReviewFailure::unavailable));
    }
    QFuture<ReviewNotificationPreferences> setNotificationPreferences(
        const ReviewNotificationPreferences &) override
    {
        // Both operations yield preferences, so the getter's failed future serves here too; the
        // argument is not used.
        return getNotificationPreferences();
    }

private:
    ReviewAccountEvents m_events;
};

// Input rules run before anything is sent: their failure is the operation's future.
template <typename T, typename Start>
QFuture<T> checkedStart(Start start)
{
    // Covers only what runs before start() returns: argument checks, startCall() throwing
    // signInRequired, and a transport that throws while being called. Failures after that arrive
    // through the future start() returned.
    try {
        return start();
    } catch (...) {
        // The exception pointer keeps the concrete type, so a caller can still catch a
        // ViewerTeamException and read its failure.
        return QtFuture::makeExceptionalFuture<T>(std::current_exception());
    }
}

// A JSON value of an unexpected kind inside a record is unreadable data like any other.
template <typename Read>
auto readTeamAnswer(Read read)
{
    // Only JSON library exceptions are translated. A ViewerTeamException thrown by the reader
    // itself, such as uncertain in sendEmailFor, passes through with its own failure.
    try {
        return read();
    } catch (const nlohmann::json::exception &) {
        throw ViewerTeamException::invalidData();
    }
}

// A read the transport refused as changed while the account stayed the same met a renewed
// session (a new access token of the same account): it is sent once more with the new token. A
// second renewal within one call is not waited out.
constexpr int kRenewedSessionResends = 1;

// An exception pointer cannot be inspected directly, so it is rethrown and sorted by type. The
// pointer must not be null; send() passes the one taken inside its catch block.
bool isAccountChange(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerTeamException &team) {
        return team.failure() == ViewerTeamFailure::accountChanged;
    } catch (...) {
        // Exceptions of other types count as ordinary failures, which send() reports without a
        // resend.
        return false;
    }
}

// Elements of an initializer list are const, so each value is copied into the object even where
// the caller moved it into the list. If a key appears twice, the later value wins.
Json teamParameters(std::initializer_list<std::pair<const char *, Json>> members)
{
    // Starting from an explicit object makes an empty list give {} and not null.
    Json parameters = Json::object();
    for (const auto &[key, value] : members) {
        parameters[key] = value;
    }
    return parameters;
}

} // namespace

ViewerTeamService::~ViewerTeamService() = default;

// Default for a team service that has no notifications; SupabaseViewerTeamService replaces this
// and the three operations below by forwarding to m_notifications.
QFuture<QList<ReviewNotification>> ViewerTeamService::listNotifications()
{
    return failedFuture<QList<ReviewNotification>>(ReviewException(ReviewFailure::unavailable));
}

QFuture<void> ViewerTeamService::acknowledgeNotifications(const QList<QString> &)
{
    return failedFuture<void>(ReviewException(ReviewFailure::unavailable));
}

QFuture<ReviewNotificationPreferences> ViewerTeamService::getNotificationPreferences()
{
    return failedFuture<ReviewNotificationPreferences>(ReviewException(ReviewFailure::unavailable));
}

QFuture<ReviewNotificationPreferences> ViewerTeamService::setNotificationPreferences(
    const ReviewNotificationPreferences &)
{
    return getNotificationPreferences();
}

// Members are initialised in their declaration order, so the header must declare m_transport
// before m_lastAccountId, and that before m_announcedAccountId. The transport must not be null,
// since it is read here already. An account signed in at this point counts as announced, so a
// later signal naming the same account emits nothing.
SupabaseViewerTeamService::SupabaseViewerTeamService(std::unique_ptr<ViewerTeamTransport> transport,
    ViewerTeamReviewFactory reviews, std::function<Instant()> clock, QObject *parent)
    : ViewerTeamService(parent)
    , m_transport(std::move(transport))
    , m_clock(clock ? std::move(clock) : std::function<Instant()>(&Instant::now))
    , m_lastAccountId(m_transport->currentAccountId())
    , m_announcedAccountId(m_lastAccountId)
{
    // Both connections are kept as handles so that dispose() can cut them while the transport
    // itself lives on.
    m_accountListener = connect(m_transport.get(), &ViewerTeamTransport::accountIdChanged, this,
        &SupabaseViewerTeamService::followAccount);
    // Signal to signal: the end of the transport's account stream is passed on as our own, without
    // touching the generation.
    m_streamListener = connect(m_transport.get(), &ViewerTeamTransport::accountStreamEnded, this,
        &ViewerCloudTeamGateway::accountStreamEnded);
    if (reviews) {
        // The factory runs inside the constructor and receives a lambda holding this and a
        // reference to this object. What it builds may keep them only as long as the service
        // lives. The lambda goes through currentAccountId(), so it reports no account once the
        // service is disposed.
        ViewerTeamReviewServices services = reviews(ViewerTeamReviewSetup{
            .currentAccountId = [this] { return currentAccountId(); }, .accountChanges = *this });
        m_reviews = std::move(services.reviews);
        m_notifications = std::move(services.notifications);
    }
    // The factory may fill one slot and leave the other null, so each is completed separately.
    // After this both pointers stay non-null for the life of the service, which the forwarding
    // methods rely on.
    if (!m_reviews) {
        m_reviews = std::make_unique<UnavailableTeamReviews>();
    }
    if (!m_notifications) {
        m_notifications = std::make_unique<UnavailableTeamNotifications>();
    }
}

SupabaseViewerTeamService::~SupabaseViewerTeamService()
{
    // Runs before the members are destroyed, so the gateways and the transport still exist while
    // dispose() uses them. It does nothing if the owner has disposed the service already.
    dispose();
}

std::optional<QString> SupabaseViewerTeamService::currentAccountId() const
{
    // After disposal the answer is empty even if the transport still has an account, which makes
    // startCall() throw signInRequired and isStill() false.
    return m_disposed ? std::nullopt : m_transport->currentAccountId();
}

void SupabaseViewerTeamService::dispose()
{
    if (m_disposed) {
        return;
    }
    // Set before anything else is torn down, so a nested dispose() returns at once and the
    // gateways see no current account while they shut down.
    m_disposed = true;
    ++m_generation; // every call under way ends as an account change
    // Without the disconnects a later sign-in at the transport would still be announced, and the
    // end of its stream would be forwarded after the one emitted below.
    disconnect(m_accountListener);
    disconnect(m_streamListener);
    m_reviews->dispose();
    m_notifications->dispose();
    // Emitted last, so listeners find the service fully disposed. The early return above keeps
    // repeated calls from emitting again.
    Q_EMIT accountStreamEnded();
}

void SupabaseViewerTeamService::followAccount(const std::optional<QString> &accountId)
{
    // The generation moves once per change, whoever notices it first. If account A gives way to B
    // at generation 4, either this branch or catchUpWithTransport() makes it 5; the other then
    // finds m_lastAccountId equal to B and leaves it.
    if (accountId != m_lastAccountId) {
        m_lastAccountId = accountId;
        ++m_generation;
    }
    // A call may have taken the change in already; our listeners still hear of it once.
    if (accountId != m_announcedAccountId) {
        // Stored before the signal goes out, so a listener that causes the same account to be
        // reported again does not trigger a second announcement.
        m_announcedAccountId = accountId;
        Q_EMIT accountIdChanged(accountId);
    }
}

// The transport tells its listeners in the order they connected: one that ran before ours
// (the page starts its team load on a sign-in) must not start a call with the generation of
// the account before, which our listener then moves past.
void SupabaseViewerTeamService::catchUpWithTransport()
{
    const std::optional<QString> accountId = currentAccountId();
    // After disposal currentAccountId() is empty and would look like a sign-out; dispose() has
    // moved the generation already, so that case is left out.
    if (!m_disposed && accountId != m_lastAccountId) {
        // m_announcedAccountId is deliberately untouched here: the difference is what makes
        // followAccount() still emit accountIdChanged when the transport's signal reaches it.
        m_lastAccountId = accountId;
        ++m_generation;
    }
}

// Throws directly when nobody is signed in, so it has to run inside checkedStart or another try
// block that turns the exception into a failed future.
SupabaseViewerTeamService::CallAccount SupabaseViewerTeamService::startCall()
{
    // Must come before m_generation is read; otherwise the call could carry the new account's id
    // with the old generation and be refused as changed once the listener runs.
    catchUpWithTransport();
    const std::optional<QString> accountId = currentAccountId();
    if (!accountId) {
        throw ViewerTeamException(ViewerTeamFailure::signInRequired);
    }
    return { *accountId, m_generation };
}

// The id alone is not enough. If A starts a call at generation 3, signs out (4) and signs in again
// (5), the id matches but 5 is not 3, so the old call is over. The id comparison in turn catches a
// change the transport already reports but our listener has not yet heard of.
bool SupabaseViewerTeamService::isStill(const CallAccount &account) const
{
    return !m_disposed && m_generation == account.generation
        && currentAccountId() == account.accountId;
}

// Common path of the procedure calls: it fixes the account, sends the request and returns the
// future that send() settles later. The check receives the raw reply and either returns the result
// or throws, so a caller never sees a reply that failed it.
template <typename T>
QFuture<T> SupabaseViewerTeamService::call(const QString &procedure, Json parameters,
    std::function<T(const Json &reply)> check, CallKind kind)
{
    const CallAccount account = startCall();
    SharedPromise<T> promise;
    // Only reads get the spare attempt. A write is sent once, because a refusal does not prove
    // that it had no effect, and a repeat could apply it twice.
    send<T>(procedure, parameters, check, account, promise,
        kind == CallKind::read ? kRenewedSessionResends : 0);
    return promise.future();
}

// Each attempt registers one continuation that settles the promise or hands it to the next
// attempt. Procedure, parameters and check are captured by value because they are needed again
// after the starting call has returned.
template <typename T>
void SupabaseViewerTeamService::send(const QString &procedure, const Json &parameters,
    const std::function<T(const Json &reply)> &check, const CallAccount &account,
    const SharedPromise<T> &promise, int resends)
{
    whenFinished(this, m_transport->teamRpc(procedure, parameters),
        [this, procedure, parameters, check, account, promise, resends](QFuture<Json> done) {
            try {
                // result() rethrows a transport failure, so refused requests and failed checks end
                // in the same catch block.
                const Json reply = done.result();
                // Tested before the reply is read, so data fetched for a former account is not
                // delivered to the current one.
                if (!isStill(account)) {
                    throw ViewerTeamException::accountChanged();
                }
                // For void operations the check runs only for the exceptions it may throw, and the
                // promise is resolved without a value.
                if constexpr (std::is_void_v<T>) {
                    readTeamAnswer([&] { check(reply); });
                    promise.resolve();
                } else {
                    promise.resolve(readTeamAnswer([&] { return check(reply); }));
                }
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                // Comes first so that an account change outranks whatever else went wrong; a
                // network error during a sign-out, for instance, is reported as accountChanged.
                if (!isStill(account)) {
                    promise.fail(std::make_exception_ptr(ViewerTeamException::accountChanged()));
                } else if (resends > 0 && isAccountChange(failure)) {
                    // The resend can throw before its own continuation exists. An exception
                    // leaving this handler would leave the promise unsettled and the caller
                    // waiting, so it is turned into the failure.
                    try {
                        // Keeps the first attempt's account and generation instead of calling
                        // startCall() again, so a real account change in between still ends the
                        // call. The count goes from 1 to 0, and a second refusal falls to the
                        // branch below.
                        send<T>(procedure, parameters, check, account, promise, resends - 1);
                    } catch (...) {
                        promise.fail(std::current_exception());
                    }
                } else {
                    promise.fail(failure);
                }
            }
        });
}

// For writes whose reply carries nothing but a confirmation; team_rules::acknowledgement decides
// whether the reply is one.
QFuture<void> SupabaseViewerTeamService::acknowledged(const QString &procedure, Json parameters)
{
    return call<void>(procedure, std::move(parameters), &team_rules::acknowledgement);
}

QFuture<ViewerTeamOverview> SupabaseViewerTeamService::listTeams()
{
    return checkedStart<ViewerTeamOverview>([&] {
        return call<ViewerTeamOverview>(QStringLiteral("viewer_team_list"), Json::object(),
            &ViewerTeamOverview::fromJson, CallKind::read);
    });
}

QFuture<QList<ViewerTeamSharedProject>> SupabaseViewerTeamService::listSharedProjects()
{
    return checkedStart<QList<ViewerTeamSharedProject>>([&] {
        return call<QList<ViewerTeamSharedProject>>(
            QStringLiteral("viewer_team_shared_projects"), Json::object(),
            [](const Json &reply) {
                const QList<ViewerTeamSharedProject> projects = team_json::list(
                    team_json::object(reply), "projects", ViewerTeamSharedProject::fromJson);
                // Identities are lowered first, so two entries that differ only in letter case
                // count as one project. With three entries of which two match, the set holds 2,
                // the sizes differ and the whole list is refused; an empty list passes.
                QSet<QString> identities;
                for (const ViewerTeamSharedProject &project : projects) {
                    identities.insert(project.identity().toLower());
                }
                if (identities.size() != projects.size()) {
                    throw ViewerTeamException::invalidData();
                }
                return projects;
            },
            CallKind::read);
    });
}

QFuture<ViewerTeamSharedProject> SupabaseViewerTeamService::resolveSharedProject(
    const QString &ownerId, const QString &projectId, const QString &teamId)
{
    return checkedStart<ViewerTeamSharedProject>([&] {
        team_rules::idArgument(teamId);
        // The reference is built without an expiry, so only the owner and project ids are given to
        // the check here.
        team_rules::checkProjectReference(
            { .ownerId = ownerId, .projectId = projectId }, m_clock());
        // The lambda copies the three ids because the reply arrives after the caller's references
        // may have ended.
        return call<ViewerTeamSharedProject>(
            QStringLiteral("viewer_team_resolve_project"),
            teamParameters({ { "p_team_id", jsonString(teamId) },
                { "p_owner_id", jsonString(ownerId) }, { "p_project_id", jsonString(projectId) } }),
            [ownerId, projectId, teamId](const Json &reply) {
                ViewerTeamSharedProject shared = ViewerTeamSharedProject::fromJson(reply);
                // The reply must name what was asked for. Team and owner ids are compared through
                // sameId, the project id exactly.
                if (!sameId(shared.teamId, teamId) || !sameId(shared.project.ownerId, ownerId)
                    || shared.project.projectId != projectId) {
                    throw ViewerTeamException::invalidData();
                }
                return shared;
            },
            CallKind::read);
    });
}

QFuture<ViewerTeamAdminSnapshot> SupabaseViewerTeamService::loadAdmin(const QString &teamId)
{
    return checkedStart<ViewerTeamAdminSnapshot>([&] {
        team_rules::idArgument(teamId);
        return call<ViewerTeamAdminSnapshot>(
            QStringLiteral("viewer_team_admin_snapshot"),
            teamParameters({ { "p_team_id", jsonString(teamId) } }),
            [teamId](const Json &reply) {
                ViewerTeamAdminSnapshot snapshot = ViewerTeamAdminSnapshot::fromJson(reply);
                // A snapshot of another team is refused, so an admin view cannot show one team's
                // members under another's id.
                if (!sameId(snapshot.team.id, teamId)) {
                    throw ViewerTeamException::invalidData();
                }
                return snapshot;
            },
            CallKind::read);
    });
}

QFuture<void> SupabaseViewerTeamService::setProjectAccess(
    bool allowed, const ViewerTeamProjectRef &project, const QString &teamId, const QString &userId)
{
    return checkedStart<void>([&] {
        team_rules::idArgument(teamId);
        team_rules::idArgument(userId);
        // Checks the whole reference, including an expiry it may carry, although only the owner
        // and project ids are sent.
        team_rules::checkProjectReference(project, m_clock());
        return acknowledged(QStringLiteral("viewer_team_set_project_access"),
            teamParameters({ { "p_team_id", jsonString(teamId) },
                { "p_user_id", jsonString(userId) }, { "p_owner_id", jsonString(project.ownerId) },
                { "p_project_id", jsonString(project.projectId) }, { "p_allowed", allowed } }));
    });
}

QFuture<void> SupabaseViewerTeamService::setProjectAccessUntil(
    const std::optional<Instant> &expiresAt, const ViewerTeamProjectRef &project,
    const QString &teamId, const QString &userId)
{
    return checkedStart<void>([&] {
        // Read once, so both reference checks below judge expiry against the same instant.
        const Instant now = m_clock();
        team_rules::idArgument(teamId);
        team_rules::idArgument(userId);
        team_rules::checkProjectReference(project, now);
        // The first check took the reference with its own expiry; this one puts the requested
        // expiry in its place, so an unacceptable new date is refused before anything is sent.
        team_rules::checkProjectReference(
            { .ownerId = project.ownerId, .projectId = project.projectId, .expiresAt = expiresAt },
            now);
        // An absent expiry is sent as an explicit null, so the parameter is present in both cases.
        return acknowledged(QStringLiteral("viewer_team_set_project_access_until"),
            teamParameters({ { "p_team_id", jsonString(teamId) },
                { "p_user_id", jsonString(userId) }, { "p_owner_id", jsonString(project.ownerId) },
                { "p_project_id", jsonString(project.projectId) },
                { "p_expires_at",
                    expiresAt ? jsonString(formatIso8601Utc(*expiresAt)) : Json(nullptr) } }));
    });
}

QFuture<void> SupabaseViewerTeamService::attachProject(
    const ViewerTeamProjectRef &project, const QString &teamId)
{
    return checkedStart<void>([&] {
        team_rules::idArgument(teamId);
        team_rules::checkProjectReference(project, m_clock());
        // The reply is a project reference and not a bare confirmation, so this does not go
        // through acknowledged(); the reference is compared with the request and then dropped.
        return call<void>(QStringLiteral("viewer_team_attach_project"),
            teamParameters({ { "p_team_id", jsonString(teamId) },
                { "p_owner_id", jsonString(project.ownerId) },
                { "p_project_id", jsonString(project.projectId) } }),
            [project](const Json &reply) {
                const ViewerTeamProjectRef attached = ViewerTeamProjectRef::fromJson(reply);
                if (!sameId(attached.ownerId, project.ownerId)
                    || attached.projectId != project.projectId) {
                    throw ViewerTeamException::invalidData();
                }
            });
    });
}

QFuture<ViewerTeamAccessReview> SupabaseViewerTeamService::reviewMemberAccess(
    const QString &teamId, const QString &userId)
{
    return checkedStart<ViewerTeamAccessReview>([&] {
        team_rules::idArgument(teamId);
        team_rules::idArgument(userId);
        return call<ViewerTeamAccessReview>(
            QStringLiteral("viewer_team_review_member_access"),
            teamParameters(
                { { "p_team_id", jsonString(teamId) }, { "p_user_id", jsonString(userId) } }),
            [teamId, userId](const Json &reply) {
                ViewerTeamAccessReview review = ViewerTeamAccessReview::fromJson(reply);
                // Both ids must match, since a review of another member of the same team would
                // otherwise look valid.
                if (!sameId(review.teamId, teamId) || !sameId(review.userId, userId)) {
                    throw ViewerTeamException::invalidData();
                }
                return review;
            },
            CallKind::read);
    });
}

QFuture<void> SupabaseViewerTeamService::setMemberRole(
    const std::optional<ViewerTeamRole> &role, const QString &teamId, const QString &userId)
{
    return checkedStart<void>([&] {
        team_rules::idArgument(teamId);
        team_rules::idArgument(userId);
        // The owner role cannot be given through this call. An empty role is not equal to owner,
        // so it passes and is sent as null.
        if (role == ViewerTeamRole::owner) {
            throw ViewerTeamException(ViewerTeamFailure::invalidInput);
        }
        return acknowledged(QStringLiteral("viewer_team_set_member"),
            teamParameters(
                { { "p_team_id", jsonString(teamId) }, { "p_user_id", jsonString(userId) },
                    { "p_role", role ? jsonString(viewerTeamWireName(*role)) : Json(nullptr) } }));
    });
}

QFuture<void> SupabaseViewerTeamService::revokeInvitation(const QString &invitationId)
{
    return checkedStart<void>([&] {
        team_rules::idArgument(invitationId);
        return call<void>(QStringLiteral("viewer_team_revoke_invitation"),
            teamParameters({ { "p_invitation_id", jsonString(invitationId) } }),
            [invitationId](const Json &reply) {
                const ViewerTeamInvitation revoked = ViewerTeamInvitation::fromJson(reply);
                // A readable reply is not enough: it must concern the same invitation and show it
                // as revoked, otherwise the call fails although the server answered.
                if (!sameId(revoked.id, invitationId)
                    || revoked.status != ViewerTeamInvitationStatus::revoked) {
                    throw ViewerTeamException::invalidData();
                }
            });
    });
}

QFuture<ViewerTeamInvitation> SupabaseViewerTeamService::invite(
    const QString &email, const QList<ViewerTeamProjectRef> &projects, const QString &teamId)
{
    return checkedStart<ViewerTeamInvitation>([&] {
        team_rules::idArgument(teamId);
        // From here on the address returned by emailArgument is used both in the request and for
        // comparing the reply, not the text the caller typed.
        const QString recipient = team_rules::emailArgument(email);
        // Built before the call because it is moved into the parameters; the lambda keeps its own
        // copy of the projects for the comparison with the reply.
        Json selection = team_rules::projectSelection(projects, m_clock());
        return call<ViewerTeamInvitation>(QStringLiteral("viewer_team_invite"),
            teamParameters({ { "p_team_id", jsonString(teamId) },
                { "p_email", jsonString(recipient) }, { "p_projects", std::move(selection) } }),
            [teamId, recipient, projects](const Json &reply) {
                ViewerTeamInvitation invitation = ViewerTeamInvitation::fromJson(reply);
                if (!sameId(invitation.teamId, teamId) || invitation.email != recipient) {
                    throw ViewerTeamException::invalidData();
                }
                // The invitation is handed out only after its projects have been compared with the
                // requested ones.
                team_rules::sameSelection(invitation.projects, projects);
                return invitation;
            });
    });
}

// Renewing replaces the invitation: the reply must carry a new id, which the final true demands.
QFuture<ViewerTeamInvitation> SupabaseViewerTeamService::renewInvitation(
    const ViewerTeamInvitation &invitation, const QList<ViewerTeamProjectRef> &projects)
{
    return changeInvitation(
        QStringLiteral("viewer_team_renew_invitation"), invitation, projects, true);
}

// Updating changes the invitation in place: the reply must keep its id, hence the final false.
QFuture<ViewerTeamInvitation> SupabaseViewerTeamService::updateInvitation(
    const ViewerTeamInvitation &invitation, const QList<ViewerTeamProjectRef> &projects)
{
    return changeInvitation(
        QStringLiteral("viewer_team_update_invitation"), invitation, projects, false);
}

QFuture<ViewerTeamInvitation> SupabaseViewerTeamService::changeInvitation(const QString &procedure,
    const ViewerTeamInvitation &invitation, const QList<ViewerTeamProjectRef> &projects, bool newId)
{
    return checkedStart<ViewerTeamInvitation>([&] {
        team_rules::idArgument(invitation.id);
        Json selection = team_rules::projectSelection(projects, m_clock());
        // The version sent is that of the caller's copy; it is not read afresh here, so callers
        // should pass the invitation as they last received it.
        return call<ViewerTeamInvitation>(procedure,
            teamParameters({ { "p_invitation_id", jsonString(invitation.id) },
                { "p_expected_version", invitation.version },
                { "p_projects", std::move(selection) } }),
            [invitation, projects, newId](const Json &reply) {
                ViewerTeamInvitation changed = ViewerTeamInvitation::fromJson(reply);
                // The last condition covers both uses. For a renewal newId is true, so an
                // unchanged id gives true == true and is refused. For an update newId is false, so
                // a different id gives false == false and is refused.
                if (!sameId(changed.teamId, invitation.teamId) || changed.email != invitation.email
                    || changed.status != ViewerTeamInvitationStatus::pending
                    || sameId(changed.id, invitation.id) == newId) {
                    throw ViewerTeamException::invalidData();
                }
                team_rules::sameSelection(changed.projects, projects);
                return changed;
            });
    });
}

QFuture<ViewerTeam> SupabaseViewerTeamService::createTeam(const QString &name)
{
    return checkedStart<ViewerTeam>([&] {
        // teamName() runs while the parameters are being built, still inside checkedStart, so a
        // name it rejects fails the future and nothing is sent.
        return call<ViewerTeam>(QStringLiteral("viewer_team_create"),
            teamParameters({ { "p_name", jsonString(team_rules::teamName(name)) } }),
            &ViewerTeam::fromJson);
    });
}

QFuture<void> SupabaseViewerTeamService::accept(const QString &invitationId)
{
    return checkedStart<void>([&] {
        team_rules::idArgument(invitationId);
        // The reply is parsed as a team only to prove that it is one; the parsed value is dropped,
        // and an unreadable reply fails the call.
        return call<void>(QStringLiteral("viewer_team_accept"),
            teamParameters({ { "p_invitation_id", jsonString(invitationId) } }),
            [](const Json &reply) { ViewerTeam::fromJson(reply); });
    });
}

QFuture<ViewerTeamEmailResult> SupabaseViewerTeamService::sendInvitationEmail(
    const QString &invitationId)
{
    return checkedStart<ViewerTeamEmailResult>([&] {
        team_rules::idArgument(invitationId);
        return sendEmailFor(invitationId);
    });
}

// Does not check the id itself; both callers do so first. It has its own continuation because the
// e-mail goes through a different transport method than teamRpc, and it never resends, so one call
// requests one e-mail.
QFuture<ViewerTeamEmailResult> SupabaseViewerTeamService::sendEmailFor(const QString &invitationId)
{
    const CallAccount account = startCall();
    SharedPromise<ViewerTeamEmailResult> promise;
    whenFinished(this, m_transport->teamSendInvitationEmail(invitationId),
        [this, promise, account, invitationId](QFuture<Json> done) {
            try {
                const Json reply = done.result();
                if (!isStill(account)) {
                    throw ViewerTeamException::accountChanged();
                }
                promise.resolve(readTeamAnswer([&] {
                    const Json &answer = team_json::object(reply);
                    const Json &answeredId = team_json::member(answer, "invitation_id");
                    // An answer about another invitation says nothing of this one's e-mail.
                    if (!answeredId.is_string()
                        || !sameId(qStringFromJson(answeredId), invitationId)) {
                        throw ViewerTeamException(ViewerTeamFailure::uncertain);
                    }
                    return ViewerTeamEmailResult::fromJson(answer);
                }));
            } catch (...) {
                // As in send(), a change of account replaces the original failure.
                promise.fail(isStill(account)
                        ? std::current_exception()
                        : std::make_exception_ptr(ViewerTeamException::accountChanged()));
            }
        });
    return promise.future();
}

// Two requests in a row: the reminder is prepared on the server, and only when that succeeds is
// the e-mail requested. One promise stands for both, so the caller gets the e-mail's result or the
// first failure.
QFuture<ViewerTeamEmailResult> SupabaseViewerTeamService::sendInvitationReminder(
    const QString &invitationId)
{
    return checkedStart<ViewerTeamEmailResult>([&] {
        team_rules::idArgument(invitationId);
        // Taken separately from the account that acknowledged() records for itself, because this
        // one has to hold until the second request starts.
        const CallAccount account = startCall();
        SharedPromise<ViewerTeamEmailResult> promise;
        whenFinished(this,
            acknowledged(QStringLiteral("viewer_team_prepare_invitation_reminder"),
                teamParameters({ { "p_invitation_id", jsonString(invitationId) } })),
            [this, promise, account, invitationId](QFuture<void> prepared) {
                try {
                    prepared.waitForFinished(); // rethrows the preparation's failure
                    // Without this test sendEmailFor() would start a new call under whoever is
                    // signed in now, and a reminder begun by one account would be sent by another.
                    if (!isStill(account)) {
                        throw ViewerTeamException::accountChanged();
                    }
                    // sendEmailFor() can throw before it returns a future; the outer catch takes
                    // that case.
                    whenFinished(this, sendEmailFor(invitationId),
                        [promise](QFuture<ViewerTeamEmailResult> sent) {
                            // Runs after the outer try block has been left, so it needs its own to
                            // carry a failed e-mail into the promise.
                            try {
                                promise.resolve(sent.result());
                            } catch (...) {
                                promise.fail(std::current_exception());
                            }
                        });
                } catch (...) {
                    promise.fail(std::current_exception());
                }
            });
        return promise.future();
    });
}

ReviewAccountEvents &SupabaseViewerTeamService::accountIds()
{
    // These events come from the review gateway and are separate from accountIdChanged, which this
    // service emits itself.
    return m_reviews->accountIds();
}

QFuture<ReviewSnapshot> SupabaseViewerTeamService::loadReview(
    const ReviewScope &scope, const std::optional<QString> &captureId)
{
    // This and the review methods below pass arguments and futures through unchanged: no
    // startCall(), no generation test and no resend happen here. The pointer stays valid after
    // dispose(), which disposes the gateway but does not release it.
    return m_reviews->loadReview(scope, captureId);
}

QFuture<ReviewSnapshot> SupabaseViewerTeamService::registerReviewContext(
    const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts)
{
    return m_reviews->registerReviewContext(scope, contexts);
}

QFuture<ReviewSnapshot> SupabaseViewerTeamService::addComment(const ReviewScope &scope,
    const QString &body, const ReviewCaptureContext &context, const QString &commentId,
    const QString &layerId)
{
    return m_reviews->addComment(scope, body, context, commentId, layerId);
}

QFuture<ReviewSnapshot> SupabaseViewerTeamService::addPresentedComment(const ReviewScope &scope,
    const QString &body, const ReviewCaptureContext &context, const QString &commentId,
    const QString &layerId, const ReviewCommentPresentation &presentation)
{
    return m_reviews->addPresentedComment(scope, body, context, commentId, layerId, presentation);
}

QFuture<ReviewSnapshot> SupabaseViewerTeamService::updateComment(const ReviewScope &scope,
    const ReviewComment &comment, const QString &body,
    const std::optional<ReviewCommentPresentation> &presentation)
{
    return m_reviews->updateComment(scope, comment, body, presentation);
}

QFuture<ReviewSnapshot> SupabaseViewerTeamService::withdrawComment(
    const ReviewScope &scope, const ReviewComment &comment)
{
    return m_reviews->withdrawComment(scope, comment);
}

QFuture<ReviewSnapshot> SupabaseViewerTeamService::addMissingMeasurement(const ReviewScope &scope,
    const ReviewCaptureContext &context, const ReviewLineGeometry &geometry,
    const QString &requestId, const QString &note)
{
    return m_reviews->addMissingMeasurement(scope, context, geometry, requestId, note);
}

QFuture<ReviewSnapshot> SupabaseViewerTeamService::updateMissingGeometry(const ReviewScope &scope,
    const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry)
{
    return m_reviews->updateMissingGeometry(scope, request, geometry);
}

QFuture<ReviewSnapshot> SupabaseViewerTeamService::transitionMissingMeasurement(
    const ReviewScope &scope, const MissingMeasurementRequest &request, ReviewRequestAction action,
    const QString &resolution)
{
    return m_reviews->transitionMissingMeasurement(scope, request, action, resolution);
}

QFuture<QList<ReviewNotification>> SupabaseViewerTeamService::listNotifications()
{
    // The notification methods forward in the same way, to a gateway that may come from the
    // factory while the review gateway is the fallback, or the reverse.
    return m_notifications->listNotifications();
}

QFuture<void> SupabaseViewerTeamService::acknowledgeNotifications(const QList<QString> &ids)
{
    return m_notifications->acknowledgeNotifications(ids);
}

QFuture<ReviewNotificationPreferences> SupabaseViewerTeamService::getNotificationPreferences()
{
    return m_notifications->getNotificationPreferences();
}

QFuture<ReviewNotificationPreferences> SupabaseViewerTeamService::setNotificationPreferences(
    const ReviewNotificationPreferences &preferences)
{
    return m_notifications->setNotificationPreferences(preferences);
}

} // namespace korvane
