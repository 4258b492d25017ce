/*
 * Makes the names of scope folders and tells from such a name whether the folder may hold a draft
 * that is asked for. Names and selections take their tags from the same two functions, so a tag
 * cut out of a name can be compared as text with one computed from ids. Once a folder's scope is
 * known, that scope decides in place of the name.
 */
#include "editing/drafts/draft_folder_names_p.h"

#include "base/json.h"
#include "base/sha256.h"

namespace korvane::drafts {

namespace {

// Changing one of these counts makes the names already on disk fail isTaggedFolderName, and
// mayHold then rules such a folder out only by its known scope.
constexpr qsizetype kOwnerTagDigits = 16;
constexpr qsizetype kFileTagDigits = 16;
constexpr qsizetype kScopeTagDigits = 32;

QString digestOf(const Json &fields, qsizetype digits)
{
    return sha256Hex(writeJsonBytes(fields)).left(digits);
}

QString ownerTagOf(const QString &ownerId)
{
    return digestOf(Json::array({ jsonString(ownerId) }), kOwnerTagDigits);
}

QString fileTagOf(const QString &ownerId, const QString &projectId, const QString &origin)
{
    // The array keeps the borders between the texts: "ab", "c" and "a", "bc" give different bytes
    // and so different tags.
    return digestOf(Json::array({ jsonString(ownerId), jsonString(projectId), jsonString(origin) }),
        kFileTagDigits);
}

bool isLowerHex(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
        [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

} // namespace

QString scopeFolderName(const ViewerDraftScope &scope)
{
    return ownerTagOf(scope.ownerId) + u'-'
        + fileTagOf(scope.ownerId, scope.projectId, scope.origin) + u'-'
        + scope.key().left(kScopeTagDigits);
}

bool isTaggedFolderName(const QString &folderName)
{
    constexpr qsizetype fileStart = kOwnerTagDigits + 1;
    constexpr qsizetype scopeStart = fileStart + kFileTagDigits + 1;
    // A tagged name has 16 + 1 + 16 + 1 + 32 = 66 characters, with dashes at 16 and 33. The size
    // is tested first, so at() stays in range and a whole key of 64 digits fails here.
    return folderName.size() == scopeStart + kScopeTagDigits
        && folderName.at(kOwnerTagDigits) == u'-' && folderName.at(scopeStart - 1) == u'-'
        && isLowerHex(QStringView(folderName).left(kOwnerTagDigits))
        && isLowerHex(QStringView(folderName).mid(fileStart, kFileTagDigits))
        && isLowerHex(QStringView(folderName).mid(scopeStart));
}

FolderSelection FolderSelection::ofOwner(const QString &ownerId)
{
    return { ownerTagOf(ownerId), std::nullopt };
}

FolderSelection FolderSelection::ofFile(
    const QString &ownerId, const QString &projectId, const QString &origin)
{
    return { ownerTagOf(ownerId), fileTagOf(ownerId, projectId, origin) };
}

bool FolderSelection::matches(const ViewerDraftScope &scope) const
{
    return ownerTagOf(scope.ownerId) == ownerTag
        && (!fileTag || fileTagOf(scope.ownerId, scope.projectId, scope.origin) == *fileTag);
}

bool mayHold(const QString &folderName, const FolderSelection &selection,
    const std::optional<ViewerDraftScope> &known)
{
    if (known) {
        return selection.matches(*known);
    }
    if (!isTaggedFolderName(folderName)) {
        return true; // named before the tags: unknown until read
    }
    return folderName.left(kOwnerTagDigits) == selection.ownerTag
        && (!selection.fileTag
            || folderName.mid(kOwnerTagDigits + 1, kFileTagDigits) == *selection.fileTag);
}

} // namespace korvane::drafts
