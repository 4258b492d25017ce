#pragma once

#include <QString>

#include <optional>

namespace korvane {

// What decides whether the shown tab may be edited.
struct WorkspaceEditFacts
{
    std::optional<QString> accountId; // the signed-in account
    bool isTeamShared = false;
    bool hasPackage = false;
    std::optional<QString> cloudProjectId;
    std::optional<QString> cloudOwnerId;
    // The account the tab's edits belong to, fixed by its first editor or a restored draft.
    std::optional<QString> editOwnerId;
    bool hasCloudService = false;

    bool operator==(const WorkspaceEditFacts &) const = default;
};

// Signed in, not a team-shared tab, and neither the cloud owner nor the edit owner is another
// account.
bool workspaceCanEdit(const WorkspaceEditFacts &facts);
// Editing is allowed and the tab is the signed-in owner's cloud project, with a cloud service.
bool workspaceCanMutateCloudProject(const WorkspaceEditFacts &facts);

// Why an edit is refused: none when it may go ahead. Actions on the user's own cloud library
// (`ownLibraryAction`) need only a signed-in account.
std::optional<QString> workspaceEditRefusal(const WorkspaceEditFacts &facts, bool ownLibraryAction);

} // namespace korvane
