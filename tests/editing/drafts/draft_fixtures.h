#pragma once

#include "editing/drafts/viewer_edit_draft.h"
#include "platform/app_paths.h"

#include <QString>
#include <QStringList>

namespace korvane::testing {

inline const QString kDraftProjectId = QStringLiteral("project-1");
inline const QString kDraftOwnerId = QStringLiteral("owner-1");

// A photo file written for a draft, with what a capture records of it.
struct DraftPhoto
{
    QString path;
    qint64 byteLength = 0;
    QString sha256;
};

// Writes `length` bytes that depend on `seed` to "<folder>/photo-<seed>.jpg" (kept when it is
// already there).
DraftPhoto writeDraftPhoto(const QString &folder, int seed, qint64 length);

// The document with one text note per text, on its active layer.
MeasurementDocument withNotes(const MeasurementDocument &document, const QStringList &texts);

// A capture of the draft project in "space-1", bound to the photo, whose document carries the
// notes.
ViewerCapture draftSide(const QString &id, const DraftPhoto &photo, const QStringList &notes = {},
    const QString &mediaType = QStringLiteral("image/jpeg"));

// base and current of one capture; the saved document is the current one.
ViewerDraftCapture draftCapture(
    const ViewerCapture &base, const ViewerCapture &current, bool isNewCapture = false);

ViewerDraftScope draftScope(
    const QString &writerId = QStringLiteral("window-a"), const QString &ownerId = kDraftOwnerId);

ViewerEditDraft editDraft(const ViewerDraftScope &scope, const QList<ViewerDraftCapture> &captures);

// A local application-data folder inside `folder`.
AppPaths appPathsIn(const QString &folder);

// The draft whose photos and documents a save-loop child writes at step `index`: two
// captures, each with `noteCount` notes, photos of `photoBytes` bytes in `photoFolder`.
ViewerEditDraft crashLoopDraft(
    const QString &photoFolder, int index, qint64 photoBytes, int noteCount);

} // namespace korvane::testing

namespace korvane {

// Readable failures: records print as their JSON and file bindings.
void PrintTo(const ViewerCapture &capture, std::ostream *out);
void PrintTo(const ViewerDraftCapture &capture, std::ostream *out);
void PrintTo(const ViewerEditDraft &draft, std::ostream *out);

} // namespace korvane
