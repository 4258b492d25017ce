#pragma once

#include "editing/drafts/viewer_draft_scope.h"

#include <QString>

#include <optional>

namespace korvane::drafts {

// The names of the journal's scope folders. A scope's folder is named
//   "<owner tag>-<file tag>-<scope tag>"
// from the lower-case hexadecimal SHA-256 of compact JSON arrays of UTF-8 texts, as the scope's
// key is made: the first 16 digits of that of [ownerId], the first 16 of that of [ownerId,
// projectId, origin], and the first 32 of the scope's key. So the root's listing alone tells
// whose drafts, and which file's, a folder may hold, also while the folder cannot be read: a
// tab waits only for a folder that may hold a draft of its own file.
//
// Journals written before named a folder by the scope's whole key (64 digits), which tells
// nothing until the folder is read: such a folder is still read, and while it cannot be, it
// may hold a draft of any owner and file.

QString scopeFolderName(const ViewerDraftScope &scope);

// Which drafts a question is about: an owner's, and of one file (project and origin) when
// `fileTag` is set.
struct FolderSelection
{
    QString ownerTag;
    std::optional<QString> fileTag;

    static FolderSelection ofOwner(const QString &ownerId);
    static FolderSelection ofFile(
        const QString &ownerId, const QString &projectId, const QString &origin);
    bool matches(const ViewerDraftScope &scope) const;
};

// Whether the folder named `folderName` may hold a draft `selection` asks for: a folder named
// as the journal names them now only when its tags say so; any other when nothing is known of
// it (`known`: the scope a reading of it found).
bool mayHold(const QString &folderName, const FolderSelection &selection,
    const std::optional<ViewerDraftScope> &known = std::nullopt);

// Whether `folderName` is named as the journal names folders now.
bool isTaggedFolderName(const QString &folderName);

} // namespace korvane::drafts
