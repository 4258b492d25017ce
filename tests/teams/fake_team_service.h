/*
 * Stands in for the team backend by turning each team operation into a recorded call that a test
 * settles by name. The team overrides reduce their arguments to strings and go through one private
 * template, which ties the record to the returned future by a shared promise. That template first
 * looks for a failure or an answer set beforehand; without one the call stays pending until
 * answer() or failWith() finds it. Review operations take another path, straight to a stub, and
 * are not recorded.
 */
#pragma once

#include "base/shared_future.h"
#include "cloud/viewer_team_exception.h"
#include "review/review_failure.h"
#include "support/review_gateway_stub.h"
#include "teams/viewer_team_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <deque>
#include <functional>
#include <map>

namespace korvane::testing {

// A team service for screen tests: every call is recorded with its arguments and left pending
// until the test answers or fails it, unless an answer for that operation is set beforehand
// (`always`, `failAlways`), which finishes the call at once.
class FakeTeamService : public ViewerTeamService
{
public:
    // One recorded operation. The result type is erased, so calls of different types fit in one
    // list; `resolve` unpacks the value again. `finished` is set by the service and not by the two
    // functions, so a test that calls them directly leaves the call counted as pending.
    struct Call
    {
        QString operation;
        QStringList arguments;
        std::function<void(const std::any &)> resolve;
        std::function<void(std::exception_ptr)> fail;
        bool finished = false;
    };

    explicit FakeTeamService(QString account)
        : account(std::move(account))
    {
    }

    std::optional<QString> currentAccountId() const override { return account; }
    void dispose() override { }
    ReviewAccountEvents &accountIds() override { return m_review.events; }

    // The account changes as the cloud reports it.
    void switchAccount(const std::optional<QString> &next)
    {
        // Changed before the signal, so a listener that asks for the current account already gets
        // the new one.
        account = next;
        Q_EMIT accountIdChanged(next);
    }

    // The calls of `operation` so far.
    QList<const Call *> callsOf(const QString &operation) const
    {
        QList<const Call *> found;
        for (const Call &call : calls) {
            if (call.operation == operation) {
                found.append(&call);
            }
        }
        return found;
    }
    // Finishes the first pending call of `operation` with `value` (nothing for a void call).
    template <typename... T>
    bool answer(const QString &operation, T... value)
    {
        for (Call &call : calls) {
            if (call.operation == operation && !call.finished) {
                // Marked before it is resolved, because resolving may run code that answers or
                // makes further calls. The loop is also left right afterwards: a call added
                // meanwhile invalidates the deque's iterators, though not the reference to this
                // element.
                call.finished = true;
                if constexpr (sizeof...(T) == 0) {
                    call.resolve({});
                } else {
                    call.resolve(std::any(value...));
                }
                return true;
            }
        }
        return false;
    }
    // Picks the call as answer() does, the oldest pending one, and returns false when there is
    // none.
    bool failWith(const QString &operation, ViewerTeamFailure failure)
    {
        for (Call &call : calls) {
            if (call.operation == operation && !call.finished) {
                call.finished = true;
                call.fail(std::make_exception_ptr(ViewerTeamException(failure)));
                return true;
            }
        }
        return false;
    }
    int pendingCount() const
    {
        int count = 0;
        for (const Call &call : calls) {
            count += call.finished ? 0 : 1;
        }
        return count;
    }
    // Every later call of `operation` answers with `value` (none for a void call) at once.
    void always(const QString &operation, std::any value = {}) { m_always[operation] = value; }
    // Applies to later calls, not to those already pending, and takes precedence over an answer
    // set with always() for the same operation.
    void failAlways(const QString &operation, ViewerTeamFailure failure)
    {
        m_failures[operation] = failure;
    }
    // Removes both the answer and the failure, so later calls wait for the test again. Calls
    // already finished stay as they are.
    void stopAnswering(const QString &operation)
    {
        m_always.erase(operation);
        m_failures.erase(operation);
    }

    QFuture<ViewerTeamOverview> listTeams() override
    {
        return call<ViewerTeamOverview>(QStringLiteral("listTeams"), {});
    }
    QFuture<QList<ViewerTeamSharedProject>> listSharedProjects() override
    {
        return call<QList<ViewerTeamSharedProject>>(QStringLiteral("listSharedProjects"), {});
    }
    QFuture<ViewerTeamSharedProject> resolveSharedProject(
        const QString &ownerId, const QString &projectId, const QString &teamId) override
    {
        return call<ViewerTeamSharedProject>(
            QStringLiteral("resolveSharedProject"), { ownerId, projectId, teamId });
    }
    QFuture<ViewerTeamAdminSnapshot> loadAdmin(const QString &teamId) override
    {
        return call<ViewerTeamAdminSnapshot>(QStringLiteral("loadAdmin"), { teamId });
    }
    QFuture<void> setProjectAccess(bool allowed, const ViewerTeamProjectRef &project,
        const QString &teamId, const QString &userId) override
    {
        // The flag comes first as text, then project key, team and user; tests compare the
        // arguments by position.
        return call<void>(QStringLiteral("setProjectAccess"),
            { allowed ? QStringLiteral("true") : QStringLiteral("false"), project.projectKey(),
                teamId, userId });
    }
    QFuture<void> setProjectAccessUntil(const std::optional<Instant> &expiresAt,
        const ViewerTeamProjectRef &project, const QString &teamId, const QString &userId) override
    {
        // No expiry is recorded as "none", so the list has three entries either way.
        return call<void>(QStringLiteral("setProjectAccessUntil"),
            { expiresAt ? formatIso8601Utc(*expiresAt) : QStringLiteral("none"),
                project.projectKey(), teamId, userId });
    }
    QFuture<void> attachProject(const ViewerTeamProjectRef &project, const QString &teamId) override
    {
        return call<void>(QStringLiteral("attachProject"), { project.projectKey(), teamId });
    }
    QFuture<ViewerTeamAccessReview> reviewMemberAccess(
        const QString &teamId, const QString &userId) override
    {
        return call<ViewerTeamAccessReview>(
            QStringLiteral("reviewMemberAccess"), { teamId, userId });
    }
    QFuture<void> setMemberRole(const std::optional<ViewerTeamRole> &role, const QString &teamId,
        const QString &userId) override
    {
        // An absent role is recorded as "none", apart from any role passed by its wire name.
        return call<void>(QStringLiteral("setMemberRole"),
            { role ? viewerTeamWireName(*role) : QStringLiteral("none"), teamId, userId });
    }
    QFuture<void> revokeInvitation(const QString &invitationId) override
    {
        return call<void>(QStringLiteral("revokeInvitation"), { invitationId });
    }
    QFuture<ViewerTeamInvitation> invite(const QString &email,
        const QList<ViewerTeamProjectRef> &projects, const QString &teamId) override
    {
        // The projects follow the fixed arguments, one entry each, so here they start at index 2.
        // For renewing and updating an invitation they start at index 1, after its id.
        return call<ViewerTeamInvitation>(
            QStringLiteral("invite"), QStringList{ email, teamId } + describe(projects));
    }
    QFuture<ViewerTeamInvitation> renewInvitation(const ViewerTeamInvitation &invitation,
        const QList<ViewerTeamProjectRef> &projects) override
    {
        return call<ViewerTeamInvitation>(
            QStringLiteral("renewInvitation"), QStringList{ invitation.id } + describe(projects));
    }
    QFuture<ViewerTeamInvitation> updateInvitation(const ViewerTeamInvitation &invitation,
        const QList<ViewerTeamProjectRef> &projects) override
    {
        return call<ViewerTeamInvitation>(
            QStringLiteral("updateInvitation"), QStringList{ invitation.id } + describe(projects));
    }
    QFuture<ViewerTeam> createTeam(const QString &name) override
    {
        return call<ViewerTeam>(QStringLiteral("createTeam"), { name });
    }
    QFuture<void> accept(const QString &invitationId) override
    {
        return call<void>(QStringLiteral("accept"), { invitationId });
    }
    QFuture<ViewerTeamEmailResult> sendInvitationEmail(const QString &invitationId) override
    {
        return call<ViewerTeamEmailResult>(QStringLiteral("sendInvitationEmail"), { invitationId });
    }
    QFuture<ViewerTeamEmailResult> sendInvitationReminder(const QString &invitationId) override
    {
        return call<ViewerTeamEmailResult>(
            QStringLiteral("sendInvitationReminder"), { invitationId });
    }

    // The review side is not what these tests look at.
    QFuture<ReviewSnapshot> loadReview(
        const ReviewScope &s, const std::optional<QString> &c) override
    {
        return m_review.loadReview(s, c);
    }
    QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &s, const QList<ReviewCaptureContext> &c) override
    {
        return m_review.registerReviewContext(s, c);
    }
    QFuture<ReviewSnapshot> addComment(const ReviewScope &s, const QString &b,
        const ReviewCaptureContext &c, const QString &i, const QString &l) override
    {
        return m_review.addComment(s, b, c, i, l);
    }
    QFuture<ReviewSnapshot> withdrawComment(const ReviewScope &s, const ReviewComment &c) override
    {
        return m_review.withdrawComment(s, c);
    }
    QFuture<ReviewSnapshot> addMissingMeasurement(const ReviewScope &s,
        const ReviewCaptureContext &c, const ReviewLineGeometry &g, const QString &i,
        const QString &n) override
    {
        return m_review.addMissingMeasurement(s, c, g, i, n);
    }
    QFuture<ReviewSnapshot> transitionMissingMeasurement(const ReviewScope &s,
        const MissingMeasurementRequest &r, ReviewRequestAction a, const QString &t) override
    {
        return m_review.transitionMissingMeasurement(s, r, a, t);
    }
    QFuture<ReviewSnapshot> addPresentedComment(const ReviewScope &s, const QString &b,
        const ReviewCaptureContext &c, const QString &i, const QString &l,
        const ReviewCommentPresentation &p) override
    {
        return m_review.addPresentedComment(s, b, c, i, l, p);
    }
    QFuture<ReviewSnapshot> updateComment(const ReviewScope &s, const ReviewComment &c,
        const QString &b, const std::optional<ReviewCommentPresentation> &p) override
    {
        return m_review.updateComment(s, c, b, p);
    }
    QFuture<ReviewSnapshot> updateMissingGeometry(const ReviewScope &s,
        const MissingMeasurementRequest &r, const ReviewLineGeometry &g) override
    {
        return m_review.updateMissingGeometry(s, r, g);
    }

    std::optional<QString> account;
    // A deque and not a QList: callsOf() hands out pointers to the elements, and answer() and
    // failWith() hold a reference while new calls may be added.
    std::deque<Call> calls;

private:
    // Gives one text for each project, key and expiry joined by @. A project with the key
    // "bojan/hisa" and no expiry becomes "bojan/hisa@-".
    static QStringList describe(const QList<ViewerTeamProjectRef> &projects)
    {
        QStringList described;
        for (const ViewerTeamProjectRef &project : projects) {
            described.append(project.projectKey() + u'@'
                + (project.expiresAt ? formatIso8601Utc(*project.expiresAt) : QStringLiteral("-")));
        }
        return described;
    }

    // Records an operation and returns its future. Both functions of the record hold a copy of the
    // promise, which shares its state with the future returned, so the call can be settled long
    // after this method has ended.
    template <typename T>
    QFuture<T> call(const QString &operation, QStringList arguments)
    {
        SharedPromise<T> promise;
        Call made{ operation, std::move(arguments),
            [promise](const std::any &value) {
                // A void operation ignores the value, so an empty one will do. Any other needs a
                // value of exactly T, also when it was set with always().
                if constexpr (std::is_void_v<T>) {
                    Q_UNUSED(value);
                    promise.resolve();
                } else {
                    promise.resolve(std::any_cast<T>(value));
                }
            },
            [promise](std::exception_ptr failure) { promise.fail(failure); } };
        // The failure is looked up first and so wins when both are set for the operation.
        if (const auto failure = m_failures.find(operation); failure != m_failures.end()) {
            made.finished = true;
            made.fail(std::make_exception_ptr(ViewerTeamException(failure->second)));
        } else if (const auto value = m_always.find(operation); value != m_always.end()) {
            made.finished = true;
            made.resolve(value->second);
        }
        // Added once any prepared outcome has been applied, so an operation answered at once is
        // recorded as finished and does not add to pendingCount().
        calls.push_back(std::move(made));
        return promise.future();
    }

    ReviewGatewayStub m_review;
    std::map<QString, std::any> m_always;
    std::map<QString, ViewerTeamFailure> m_failures;
};

} // namespace korvane::testing
