/*
 * Translates the team enums to and from their wire names with one table per enum. Both directions
 * scan the same table, so a name that was written reads back as the value it came from, and the
 * public overloads merely pick the table.
 */
#include "teams/viewer_team_enums.h"

#include <array>
#include <utility>

namespace korvane {

namespace {

// Count must equal the number of rows: too many do not compile, while too few leave entries with a
// null name.
template <typename Enum, size_t Count>
using WireNames = std::array<std::pair<Enum, const char *>, Count>;

constexpr WireNames<ViewerTeamRole, 3> kRoleNames{ {
    { ViewerTeamRole::owner, "owner" },
    { ViewerTeamRole::admin, "admin" },
    { ViewerTeamRole::member, "member" },
} };
constexpr WireNames<ViewerTeamInvitationStatus, 4> kInvitationStatusNames{ {
    { ViewerTeamInvitationStatus::pending, "pending" },
    { ViewerTeamInvitationStatus::accepted, "accepted" },
    { ViewerTeamInvitationStatus::revoked, "revoked" },
    { ViewerTeamInvitationStatus::expired, "expired" },
} };
constexpr WireNames<ViewerTeamEmailStatus, 5> kEmailStatusNames{ {
    { ViewerTeamEmailStatus::notSent, "not_sent" },
    { ViewerTeamEmailStatus::sending, "sending" },
    { ViewerTeamEmailStatus::sent, "sent" },
    { ViewerTeamEmailStatus::uncertain, "uncertain" },
    { ViewerTeamEmailStatus::failed, "failed" },
} };

// A value without a row gives a null string rather than an error, so a new enumerator needs a row
// in its table.
template <typename Enum, size_t Count>
QString wireNameIn(const WireNames<Enum, Count> &names, Enum value)
{
    for (const auto &[entry, name] : names) {
        if (entry == value) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

// Nothing is trimmed or folded: "not_sent" gives notSent, while "Not_Sent" gives none. The caller
// decides what none means; the JSON readers turn it into invalidData.
template <typename Enum, size_t Count>
std::optional<Enum> valueIn(const WireNames<Enum, Count> &names, const QString &name)
{
    for (const auto &[entry, wire] : names) {
        if (name == QLatin1String(wire)) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace

QString viewerTeamWireName(ViewerTeamRole role)
{
    return wireNameIn(kRoleNames, role);
}

QString viewerTeamWireName(ViewerTeamInvitationStatus status)
{
    return wireNameIn(kInvitationStatusNames, status);
}

QString viewerTeamWireName(ViewerTeamEmailStatus status)
{
    return wireNameIn(kEmailStatusNames, status);
}

std::optional<ViewerTeamRole> viewerTeamRoleFromWire(const QString &name)
{
    return valueIn(kRoleNames, name);
}

std::optional<ViewerTeamInvitationStatus> viewerTeamInvitationStatusFromWire(const QString &name)
{
    return valueIn(kInvitationStatusNames, name);
}

std::optional<ViewerTeamEmailStatus> viewerTeamEmailStatusFromWire(const QString &name)
{
    return valueIn(kEmailStatusNames, name);
}

} // namespace korvane
