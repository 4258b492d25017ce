#pragma once

#include "base/json.h"
#include "editing/drafts/viewer_edit_draft.h"

#include <QString>

#include <functional>

namespace korvane::drafts {

// The JSON of a draft generation's payload (keys in this order):
//   {"schemaVersion": 1, "scope": {...}, "baseRevisionSha256", "captures": [entry...],
//    "upload": {"blob", "sha256", "byteLength", "projectUpdatedAt", "baseRevisionSha256",
//               "captures"}}          -- "upload" only with an upload
// A removal is {"schemaVersion": 1, "scope": {...}, "removed": true}. The store adds the
// journal's write sequence as a last key, "sequence" (an integer), when it could take one
// (draft_sequence_p.h); readers take a payload without it as one written before.
// A capture entry is {"base": side, "current": side, "locallySavedDocument",
// "locallySavedPhotoSha256" (text or null), "isNewCapture"}, and a side is
// {"capture", "mediaType", "byteLength", "sha256", "blob"}. Photos and packages live beside
// the payload as blobs named by their SHA-256 (packages with ".korvane" appended).

inline constexpr int kSchemaVersion = 1;
inline constexpr char16_t kPackageBlobEnding[] = u".korvane";

// Stores a file as a blob and gives its name: (source file, sha256, byte length, ending).
using BlobWriter =
    std::function<QString(const QString &, const QString &, qint64, const QString &)>;
// Reads a side's or an upload's blob entry, verifies it and gives the blob's path.
using BlobReader = std::function<QString(const Json &)>;

// Throws FormatException "Osnutek ne pripada projektu." unless every capture entry of the
// draft and its upload belongs to the scope's project and to one capture, and
// "Neveljaven SHA-256 osnutka." for a SHA-256 that no blob could be named by. Checked before
// anything is written.
void checkDraftForSave(const ViewerEditDraft &draft);

Json draftPayload(const ViewerEditDraft &draft, const BlobWriter &storeBlob);
Json removalPayload(const ViewerDraftScope &scope);

// The draft of a payload whose schema and scope were already matched to `scope`. Throws on
// anything malformed, which makes the generation unusable.
ViewerEditDraft draftFromPayload(
    const Json &payload, const ViewerDraftScope &scope, const BlobReader &readBlob);

// The scope written in a payload when its four fields are texts, the writer id taken as
// "default" when missing; none otherwise.
std::optional<ViewerDraftScope> scopeOfPayload(const Json &payload);

} // namespace korvane::drafts
