// The four folder operations of ViewerProjectStructureEditor.

#include "floorplans/structure/structure_rules_p.h"
#include "floorplans/structure/structure_texts.h"
#include "floorplans/structure/viewer_project_structure_editor.h"

#include <algorithm>

namespace korvane {

using namespace structureRules;

namespace {

// Levels of non-root folders.
constexpr int kMaxFolderDepth = 4;

// Both sides go through nameKey, so names clash when their keys are equal, even if their spelling
// differs. An empty level has no clash.
bool nameTaken(const QList<const KorvaneFolder *> &level, const QString &name)
{
    const QString key = nameKey(name);
    return std::any_of(level.begin(), level.end(),
        [&key](const KorvaneFolder *folder) { return nameKey(folder->name) == key; });
}

} // namespace

// Adds a folder at the end of its level. No parent means the top level; the id of the project root
// is refused as a parent here, whereas moveFolder reads it as the top level.
ViewerProjectStructureDraft ViewerProjectStructureEditor::createFolder(
    const ViewerProjectPackage &package, const QString &name,
    const std::optional<QString> &parentFolderId) const
{
    const QList<KorvaneFolder> &folders = package.folders;
    if (folders.size() >= kMaxFolders) {
        refuse(structureTexts::folderLimit);
    }
    const QString trimmed = checkedFolderName(name);
    if (parentFolderId) {
        const KorvaneFolder *parent = folderById(folders, *parentFolderId);
        if (!parent || parent->isProjectRoot) {
            refuse(structureTexts::invalidParent);
        }
        // A parent at depth 3 can take a child at depth 4; a parent at depth 4 can take none.
        if (folderDepth(*parent, folders) >= kMaxFolderDepth) {
            refuse(structureTexts::folderDepth);
        }
    }
    // The same level list serves both the name check and the new sort order.
    const QList<const KorvaneFolder *> level = levelFolders(folders, parentFolderId);
    if (nameTaken(level, trimmed)) {
        refuse(structureTexts::duplicateName);
    }
    const Instant time = now();
    KorvaneFolder folder;
    folder.id = newId();
    folder.projectId = package.project.id;
    folder.name = trimmed;
    folder.parentFolderId = parentFolderId;
    folder.sortOrder = nextSortOrder(level);
    folder.createdAt = time;
    folder.updatedAt = time;

    QList<KorvaneFolder> result = folders;
    result << folder;
    return { result, package.spaces, package.captures, folder.id };
}

ViewerProjectStructureDraft ViewerProjectStructureEditor::renameFolder(
    const ViewerProjectPackage &package, const QString &folderId, const QString &name) const
{
    const QList<KorvaneFolder> &folders = package.folders;
    const KorvaneFolder *folder = folderById(folders, folderId);
    if (!folder || folder->isProjectRoot) {
        refuse(structureTexts::cannotRename);
    }
    const QString trimmed = checkedFolderName(name);
    if (nameTaken(levelFolders(folders, levelParent(*folder, folders), folderId), trimmed)) {
        refuse(structureTexts::duplicateName);
    }
    QList<KorvaneFolder> result = folders;
    // The pointer refers into the package's own list, so the difference to its start is the index.
    // The copy has the same order, and writing to it detaches it, which leaves the pointer valid.
    const qsizetype index = folder - folders.constData();
    result[index] = folder->copyWith({ .name = trimmed, .updatedAt = now() });
    return { result, package.spaces, package.captures, folderId };
}

// Moves a folder with everything below it by changing only its own parent and sort order.
// Subfolders, spaces and captures refer to folders by id and follow without being rewritten.
ViewerProjectStructureDraft ViewerProjectStructureEditor::moveFolder(
    const ViewerProjectPackage &package, const QString &folderId,
    const std::optional<QString> &targetFolderId) const
{
    const QList<KorvaneFolder> &folders = package.folders;
    const QString &projectId = package.project.id;
    const KorvaneFolder *folder = folderById(folders, folderId);
    const KorvaneFolder *target = targetFolderId ? folderById(folders, *targetFolderId) : nullptr;
    // The target pointer is null both for no target and for an unknown id, so the argument itself
    // is tested to tell the two apart.
    if (!folder || folder->isProjectRoot || folder->projectId != projectId
        || (targetFolderId && (!target || target->projectId != projectId))) {
        refuse(structureTexts::invalidMove);
    }
    // From here on the project root and no target are the same thing: no parent, at depth 1.
    const std::optional<QString> newParent =
        (!target || target->isProjectRoot) ? std::nullopt : std::optional(target->id);
    if (levelParent(*folder, folders) == newParent) {
        refuse(structureTexts::sameLevel);
    }
    const QSet<QString> branch = folderBranch(folderId, folders);
    requireEditableBranch(branch, folders);
    // A folder placed below its own subfolder would form a loop cut off from the top level.
    if (newParent && branch.contains(*newParent)) {
        refuse(structureTexts::intoItself);
    }
    const int newDepth = newParent ? folderDepth(*target, folders) + 1 : 1;
    const int ownDepth = folderDepth(*folder, folders);
    // Height counts the levels of the branch, 1 for a folder without subfolders. A folder at depth
    // 2 with a child at depth 3 has height 2. Moved under a parent at depth 2 it starts at 3 and
    // ends at 3 + 2 - 1 = 4, which fits; under a parent at depth 3 it would end at 5 and is
    // refused.
    int height = 1;
    for (const KorvaneFolder &member : folders) {
        if (branch.contains(member.id)) {
            height = std::max(height, folderDepth(member, folders) - ownDepth + 1);
        }
    }
    if (newDepth + height - 1 > kMaxFolderDepth) {
        refuse(structureTexts::folderDepth);
    }
    const QList<const KorvaneFolder *> level = levelFolders(folders, newParent, folderId);
    if (nameTaken(level, folder->name)) {
        refuse(structureTexts::duplicateName);
    }
    KorvaneFolder::Changes changes{ .sortOrder = nextSortOrder(level), .updatedAt = now() };
    if (newParent) {
        changes.parentFolderId = newParent;
    } else {
        // Moving to the top level needs this explicit flag, because an unset parent in the changes
        // does not by itself ask for removal.
        changes.clearParentFolderId = true;
    }
    QList<KorvaneFolder> result = folders;
    result[folder - folders.constData()] = folder->copyWith(changes);
    return { result, package.spaces, package.captures, folderId };
}

// Deletes the whole branch: its folders, the spaces in them and the captures in them. Captures
// without a folder stay. The focus returns to the project, since the folder that had it may be
// gone.
ViewerProjectStructureDraft ViewerProjectStructureEditor::deleteFolder(
    const ViewerProjectPackage &package, const QString &folderId) const
{
    const QList<KorvaneFolder> &folders = package.folders;
    const KorvaneFolder *folder = folderById(folders, folderId);
    if (!folder || folder->isProjectRoot) {
        refuse(structureTexts::rootDelete);
    }
    const QSet<QString> branch = folderBranch(folderId, folders);
    requireEditableBranch(branch, folders);

    QList<ViewerCapture> remaining;
    QSet<QString> removedIds;
    for (const ViewerCapture &opened : package.captures) {
        const std::optional<QString> &captureFolder = opened.capture.folderId;
        if (captureFolder && branch.contains(*captureFolder)) {
            removedIds.insert(opened.capture.id);
        } else {
            remaining << opened;
        }
    }
    // The links left pointing at removed photos become pins, checked like every changed
    // document before it can reach a revision.
    const QList<ViewerCapture> captures = unlinkRemovedCaptures(remaining, removedIds, now());

    QList<KorvaneFolder> keptFolders;
    for (const KorvaneFolder &member : folders) {
        if (!branch.contains(member.id)) {
            keptFolders << member;
        }
    }
    // Spaces go by their own folder, regardless of whether any capture used them.
    QList<KorvaneSpace> keptSpaces;
    for (const KorvaneSpace &space : package.spaces) {
        if (!branch.contains(space.folderId)) {
            keptSpaces << space;
        }
    }
    return { keptFolders, keptSpaces, captures, package.project.id };
}

} // namespace korvane
