/*
 * Answers three questions from one set of facts: whether the shown tab may be edited, whether its
 * cloud project may be changed, and which sentence explains a refusal. The other two rules both
 * start from workspaceCanEdit.
 */
#include "workspace/workspace_edit_rules.h"

namespace korvane {

namespace {

// Absent, or the signed-in account's own id.
bool isOwnOrNone(const std::optional<QString> &id, const QString &accountId)
{
    return !id || *id == accountId;
}

} // namespace

bool workspaceCanEdit(const WorkspaceEditFacts &facts)
{
    return facts.accountId && !facts.isTeamShared
        && isOwnOrNone(facts.cloudOwnerId, *facts.accountId)
        && isOwnOrNone(facts.editOwnerId, *facts.accountId);
}

bool workspaceCanMutateCloudProject(const WorkspaceEditFacts &facts)
{
    // An absent cloud owner passes workspaceCanEdit but fails here: accountId is set by now, and
    // an empty optional never equals a filled one.
    return workspaceCanEdit(facts) && facts.hasPackage && facts.cloudProjectId
        && facts.cloudOwnerId == facts.accountId && facts.hasCloudService;
}

std::optional<QString> workspaceEditRefusal(const WorkspaceEditFacts &facts, bool ownLibraryAction)
{
    if (workspaceCanEdit(facts) || (ownLibraryAction && facts.accountId)) {
        return std::nullopt;
    }
    if (facts.isTeamShared && !ownLibraryAction) {
        return QStringLiteral("Skupni projekt je na voljo samo za ogled.");
    }
    return QStringLiteral("Urejanje je na voljo samo s prijavljenim računom lastnika projekta.");
}

} // namespace korvane
