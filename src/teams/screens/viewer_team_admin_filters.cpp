/*
 * Decides which members and invitations the team administration lists show and in what order, and
 * answers who owns or may see a project. The functions read a snapshot and return copies, keeping
 * no filter state of their own. Search texts must have passed through viewerTeamSearchText first,
 * because the lists lower only the record's side before comparing.
 */
#include "teams/screens/viewer_team_admin_filters.h"

#include "teams/screens/viewer_team_mail_memory.h"

#include <QDateTime>

#include <algorithm>

namespace korvane {

// Inner spaces stay: "  Ana B " becomes "ana b". Blank input becomes empty, which matches
// everything.
QString viewerTeamSearchText(const QString &typed)
{
    return typed.trimmed().toLower();
}

namespace {

// Returned in microseconds, hence the factor of 1000 on the milliseconds. The fallback is computed
// once, on the first call.
qint64 joinedKey(const ViewerTeamMember &member)
{
    // A member without a joined time counts as joined at the start of 1970, local time.
    static const qint64 start =
        QDateTime(QDate(1970, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
    return member.joinedAt ? member.joinedAt->microsecondsSinceEpoch : start;
}

} // namespace

QList<ViewerTeamMember> viewerTeamShownMembers(
    const ViewerTeamAdminSnapshot &admin, const ViewerTeamAdminFilters &filters)
{
    QList<ViewerTeamMember> shown;
    for (const ViewerTeamMember &member : admin.members) {
        if (member.email.toLower().contains(filters.memberSearch)) {
            shown.append(member);
        }
    }
    // Only "active" and "recent" add a key in front of the email; any other value sorts by email
    // alone. Case is ignored, and members equal in all keys keep the snapshot's order.
    std::stable_sort(
        shown.begin(), shown.end(), [&](const ViewerTeamMember &a, const ViewerTeamMember &b) {
            if (filters.memberSort == u"active" && a.isActive != b.isActive) {
                return a.isActive;
            }
            if (filters.memberSort == u"recent" && joinedKey(a) != joinedKey(b)) {
                return joinedKey(a) > joinedKey(b);
            }
            return a.email.toLower() < b.email.toLower();
        });
    return shown;
}

QString viewerTeamInvitationFilterStatus(const ViewerTeamInvitation &invitation, const Instant &now)
{
    if (invitation.status == ViewerTeamInvitationStatus::pending && !invitation.isPending(now)) {
        return QStringLiteral("expired");
    }
    return viewerTeamWireName(invitation.status);
}

// An invitation has to pass the search, the status filter and the unsent filter together.
QList<ViewerTeamInvitation> viewerTeamShownInvitations(const ViewerTeamAdminSnapshot &admin,
    const ViewerTeamAdminFilters &filters, const ViewerTeamMailMemory &mail, const Instant &now)
{
    QList<ViewerTeamInvitation> shown;
    for (const ViewerTeamInvitation &invitation : admin.invitations) {
        if (!invitation.email.toLower().contains(filters.invitationSearch)) {
            continue;
        }
        if (filters.invitationFilter != u"all"
            && viewerTeamInvitationFilterStatus(invitation, now) != filters.invitationFilter) {
            continue;
        }
        // The delivery status comes from the mail memory and not straight from the invitation.
        // Failed mails count as unsent too.
        const ViewerTeamEmailStatus email = mail.effectiveStatus(invitation);
        if (filters.unsentOnly && email != ViewerTeamEmailStatus::notSent
            && email != ViewerTeamEmailStatus::failed) {
            continue;
        }
        shown.append(invitation);
    }
    // Without a creation time the expiry stands in, so such an invitation sorts by a later moment
    // than its creation.
    const auto created = [](const ViewerTeamInvitation &invitation) {
        return (invitation.createdAt ? *invitation.createdAt : invitation.expiresAt)
            .microsecondsSinceEpoch;
    };
    // Invitations still pending at the given time come first, then the newest within each group.
    std::stable_sort(shown.begin(), shown.end(),
        [&](const ViewerTeamInvitation &a, const ViewerTeamInvitation &b) {
            if (a.isPending(now) != b.isPending(now)) {
                return a.isPending(now);
            }
            return created(a) > created(b);
        });
    return shown;
}

bool viewerTeamOwns(const ViewerTeamMember &member, const ViewerTeamProjectRef &project)
{
    return member.userId == project.ownerId;
}

// The active test applies only to grants: a revoked member still sees a project they own.
bool viewerTeamSees(const ViewerTeamAdminSnapshot &admin, const ViewerTeamMember &member,
    const ViewerTeamProjectRef &project, const Instant &now)
{
    return viewerTeamOwns(member, project)
        || (member.isActive && admin.hasAccess(member.userId, project, now));
}

// Project ids are compared together with the owner's id, so equal ids under different owners do
// not mix. The result is a copy, or empty if nothing matches.
std::optional<ViewerTeamGrant> viewerTeamGrantOf(const ViewerTeamAdminSnapshot &admin,
    const QString &userId, const ViewerTeamProjectRef &project)
{
    for (const ViewerTeamGrant &grant : admin.grants) {
        if (grant.userId == userId && grant.ownerId == project.ownerId
            && grant.projectId == project.projectId) {
            return grant;
        }
    }
    return std::nullopt;
}

} // namespace korvane
