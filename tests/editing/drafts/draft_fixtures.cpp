/*
 * Builds drafts with predictable content for the draft store tests and prints them when a
 * comparison fails. Photos are written to a folder and hashed, draftSide() joins such a photo with
 * a capture and its notes, draftCapture() pairs two sides, and editDraft() gathers the pairs under
 * a scope; crashLoopDraft() runs that whole chain from a single index. The same arguments give the
 * same notes and photo seeds, so a test can rebuild the draft it expects instead of passing it
 * between processes. The PrintTo overloads sit in the namespace of the draft types because
 * GoogleTest finds them by argument-dependent lookup.
 */
#include "editing/drafts/draft_fixtures.h"

#include "base/sha256.h"
#include "support/package_fixture.h"

#include <QFile>
#include <QFileInfo>

namespace korvane::testing {

DraftPhoto writeDraftPhoto(const QString &folder, int seed, qint64 length)
{
    const QString path = folder + QStringLiteral("/photo-%1.jpg").arg(seed);
    const std::string bytes = PackageFixture::photoBytes(seed, length);
    const QByteArray content(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // A file of the right size is kept, which spares rewriting large photos on repeated calls. The
    // same seed with another length replaces the file, so earlier DraftPhoto values for that path
    // no longer match it.
    if (QFileInfo(path).size() != length) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write a draft photo");
        }
    }
    return DraftPhoto{ path, length, sha256Hex(content) };
}

MeasurementDocument withNotes(const MeasurementDocument &document, const QStringList &texts)
{
    std::vector<SketchTextNote> notes = document.textNotes;
    for (const QString &text : texts) {
        // Spreads the notes along a diagonal inside the page: with no notes yet the point is (0.1,
        // 0.9), with 96 it is about (0.892, 0.108), and with 97 it starts over at (0.1, 0.9).
        const double place = 0.1 + 0.8 * double(notes.size() % 97) / 97.0;
        // Numbering goes on from the notes already in the document, so the first one added to an
        // empty document is text-0.
        notes.push_back(SketchTextNote{ QStringLiteral("text-%1").arg(notes.size()),
            NormalizedPoint{ place, 1.0 - place }, text, document.activeLayerId });
    }
    return document.copyWith({ .textNotes = notes });
}

ViewerCapture draftSide(
    const QString &id, const DraftPhoto &photo, const QStringList &notes, const QString &mediaType)
{
    KorvaneCapture capture = PackageFixture::makeCapture(
        id, kDraftProjectId, QStringLiteral("folder-root"), QStringLiteral("space-1"));
    capture.document = withNotes(capture.document, notes);
    // As stored records come back: the document's time in UTC.
    capture = KorvaneCapture::fromJson(capture.toJson());
    return ViewerCapture{ capture, photo.path, mediaType, photo.byteLength, photo.sha256 };
}

ViewerDraftCapture draftCapture(
    const ViewerCapture &base, const ViewerCapture &current, bool isNewCapture)
{
    // The locally saved document and photo hash are copied from the current side, so the draft has
    // no changes beyond its last local save.
    return ViewerDraftCapture{ base, current, current.capture.document, current.sha256,
        isNewCapture };
}

ViewerDraftScope draftScope(const QString &writerId, const QString &ownerId)
{
    return ViewerDraftScope{ ownerId, kDraftProjectId, QStringLiteral("cloud"), writerId };
}

ViewerEditDraft editDraft(const ViewerDraftScope &scope, const QList<ViewerDraftCapture> &captures)
{
    // No upload is set, so PrintTo leaves that key out for these drafts.
    return ViewerEditDraft{ scope, QString(64, u'b'), captures, std::nullopt };
}

AppPaths appPathsIn(const QString &folder)
{
    return AppPaths(PathPolicy::portable(), folder);
}

ViewerEditDraft crashLoopDraft(
    const QString &photoFolder, int index, qint64 photoBytes, int noteCount)
{
    QStringList notes;
    for (int i = 0; i < noteCount; ++i) {
        // The crash test reads the index back from the first note: "save 12, note 0" is cut at the
        // comma and after five characters, leaving 12. A changed wording must be changed there
        // too, and a draft with noteCount 0 has no index to read.
        notes.append(QStringLiteral("save %1, note %2").arg(index).arg(i));
    }
    QList<ViewerDraftCapture> captures;
    for (int side = 0; side < 2; ++side) {
        const QString id = QStringLiteral("capture-%1").arg(side);
        const DraftPhoto basePhoto = writeDraftPhoto(photoFolder, 1000 + side, 4096);
        // Each index gets two photos of its own, such as seeds 6 and 7 for index 3 and 8 and 9 for
        // index 4, while the base photos stay the same. Seeds 1000 and 1001 belong to the base
        // photos, so the index has to stay below 500.
        const DraftPhoto photo = writeDraftPhoto(photoFolder, 2 * index + side, photoBytes);
        captures.append(draftCapture(draftSide(id, basePhoto), draftSide(id, photo, notes)));
    }
    return editDraft(draftScope(QStringLiteral("window-crash")), captures);
}

} // namespace korvane::testing

namespace korvane {

namespace {

Json sideJson(const ViewerCapture &capture)
{
    return Json{ { "capture", capture.capture.toJson() },
        { "sourcePath", capture.sourcePath.toStdString() },
        { "mediaType", capture.mediaType.toStdString() }, { "byteLength", capture.byteLength },
        { "sha256", capture.sha256.toStdString() } };
}

Json draftCaptureJson(const ViewerDraftCapture &capture)
{
    // A missing photo hash is printed as null, which sets it apart from an empty text.
    return Json{ { "base", sideJson(capture.base) }, { "current", sideJson(capture.current) },
        { "locallySavedDocument", capture.locallySavedDocument.toJson() },
        { "locallySavedPhotoSha256",
            capture.locallySavedPhotoSha256 ? Json(capture.locallySavedPhotoSha256->toStdString())
                                            : Json(nullptr) },
        { "isNewCapture", capture.isNewCapture } };
}

} // namespace

void PrintTo(const ViewerCapture &capture, std::ostream *out)
{
    *out << writeJson(sideJson(capture), JsonStyle::Indented);
}

void PrintTo(const ViewerDraftCapture &capture, std::ostream *out)
{
    *out << writeJson(draftCaptureJson(capture), JsonStyle::Indented);
}

void PrintTo(const ViewerEditDraft &draft, std::ostream *out)
{
    Json json = Json{ { "scope", draft.scope.toJson() },
        { "baseRevisionSha256", draft.baseRevisionSha256.toStdString() } };
    // Set before the loop so that a draft without captures prints an empty array rather than no
    // key.
    json["captures"] = Json::array();
    for (const ViewerDraftCapture &capture : draft.captures) {
        json["captures"].push_back(draftCaptureJson(capture));
    }
    if (draft.upload) {
        // The isUtc flag is printed beside the formatted time, so a difference in the flag shows
        // up in the failure message.
        Json upload = Json{ { "file", draft.upload->file.toStdString() },
            { "sha256", draft.upload->sha256.toStdString() },
            { "byteLength", draft.upload->byteLength },
            { "projectUpdatedAt", formatIso8601Utc(draft.upload->projectUpdatedAt).toStdString() },
            { "utc", draft.upload->projectUpdatedAt.isUtc } };
        json["upload"] = upload;
    }
    *out << writeJson(json, JsonStyle::Indented);
}

} // namespace korvane
