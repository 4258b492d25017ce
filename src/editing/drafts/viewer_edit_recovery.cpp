/*
 * Merges unpublished local captures into the captures of an open package. A first pass completes
 * the package's captures with metadata from the draft. A second compares base, local and package
 * content and skips a capture, applies it in place or appends a copy. A last pass repoints
 * floor-plan links, which has to wait until the copies have their ids. Merging a further draft
 * repeats these steps on the first result, then joins the two sets of draft entries. The work is
 * done on local values, so an exception leaves the inputs as they were.
 */
#include "editing/drafts/viewer_edit_recovery.h"

#include "base/failure.h"
#include "base/json.h"
#include "base/sha256.h"
#include "editing/edit_controller.h"
#include "model/viewer_edited_package_service.h"

#include <algorithm>

namespace korvane {

namespace recovery {

namespace {

// Corrections are compared as JSON text; a missing one stays an empty optional, which equals
// another missing one but no text.
std::optional<std::string> correctionText(const KorvaneCapture &capture)
{
    if (!capture.perspectiveCorrection) {
        return std::nullopt;
    }
    return writeJson(capture.perspectiveCorrection->toJson());
}

} // namespace

bool sameContent(const ViewerCapture &a, const ViewerCapture &b)
{
    // The cheap comparisons come first, so the signatures are built only when photo, size and
    // correction already agree.
    return a.sha256 == b.sha256 && a.capture.imageWidth == b.capture.imageWidth
        && a.capture.imageHeight == b.capture.imageHeight
        && correctionText(a.capture) == correctionText(b.capture)
        && ViewerEditController::contentSignature(a.capture.document)
        == ViewerEditController::contentSignature(b.capture.document);
}

ViewerCapture applyLocalContent(const ViewerCapture &package, const ViewerCapture &local)
{
    const KorvaneCapture &l = local.capture;
    const KorvaneCapture &linksFrom = package.sha256 == local.sha256 ? package.capture : l;
    KorvaneCapture::Changes changes;
    changes.document = l.document;
    changes.imageAssetName = l.imageAssetName;
    changes.imageWidth = l.imageWidth;
    changes.imageHeight = l.imageHeight;
    changes.perspectiveCorrection = l.perspectiveCorrection;
    // An unset optional alone cannot say whether to keep a field or to empty it, so a clear flag
    // goes with it, set when the source has no value.
    changes.clearPerspectiveCorrection = !l.perspectiveCorrection;
    changes.sourceImageAssetName = l.sourceImageAssetName;
    changes.clearSourceImageAssetName = !l.sourceImageAssetName;
    changes.floorPlanContext = linksFrom.floorPlanContext;
    changes.clearFloorPlanContext = !linksFrom.floorPlanContext;
    changes.tarnelDoorPlan = linksFrom.tarnelDoorPlan;
    changes.clearTarnelDoorPlan = !linksFrom.tarnelDoorPlan;
    changes.tarnelTextNotes = linksFrom.tarnelTextNotes;
    changes.clearTarnelTextNotes = !linksFrom.tarnelTextNotes;
    changes.tarnelRoomAnchors = linksFrom.tarnelRoomAnchors;
    changes.clearTarnelRoomAnchors = !linksFrom.tarnelRoomAnchors;
    return ViewerCapture{ package.capture.copyWith(changes), local.sourcePath, local.mediaType,
        local.byteLength, local.sha256 };
}

} // namespace recovery

namespace {

using recovery::applyLocalContent;
using recovery::sameContent;

// The length of the hexadecimal digest in a recovered copy's id.
constexpr qsizetype kRecoveredIdDigits = 32;

QString noSpaceMessage()
{
    return QStringLiteral("Cloud projekt nima prostora za obnovo. Lokalni osnutek je ohranjen.");
}

QString conflictingCopyMessage()
{
    return QStringLiteral("Obnovljena kopija ima druge spremembe. Lokalni osnutek je ohranjen.");
}

// The package's captures by id, in order, as the merge replaces and appends them.
class MergedCaptures
{
public:
    explicit MergedCaptures(const QList<ViewerCapture> &captures)
    {
        // Going through put() means a repeated id keeps the first one's place and takes the last
        // one's content.
        for (const ViewerCapture &capture : captures) {
            put(capture);
        }
    }

    // The pointer leads into the list: a later put() may overwrite that capture or move the whole
    // list, so copy what is needed beyond it.
    const ViewerCapture *find(const QString &id) const
    {
        const auto found = m_indexById.constFind(id);
        return found == m_indexById.constEnd() ? nullptr : &m_captures[*found];
    }

    // Replaces the capture of that id, or appends it.
    void put(const ViewerCapture &capture)
    {
        const auto found = m_indexById.constFind(capture.capture.id);
        if (found != m_indexById.constEnd()) {
            m_captures[*found] = capture;
            return;
        }
        // The size before the append is the new capture's index. Captures are not removed, so
        // stored indexes stay right.
        m_indexById.insert(capture.capture.id, m_captures.size());
        m_captures.append(capture);
    }

    const QList<ViewerCapture> &captures() const { return m_captures; }

private:
    QList<ViewerCapture> m_captures;
    QHash<QString, qsizetype> m_indexById;
};

// The same local change recovered twice gets the same id.
QString recoveredCopyId(const ViewerDraftCapture &draft)
{
    // A further local edit of the document gives another id. Image size and perspective correction
    // are not part of it, so copies that differ only there share an id and meet the content check
    // in recoverViewerEdits().
    const Json identity = Json::array({ jsonString(draft.current.capture.id),
        jsonString(ViewerEditController::contentSignature(draft.base.capture.document)),
        jsonString(ViewerEditController::contentSignature(draft.current.capture.document)),
        jsonString(draft.current.sha256) });
    return QStringLiteral("recovered-")
        + sha256Hex(writeJsonBytes(identity)).left(kRecoveredIdDigits);
}

const KorvaneSpace &spaceForCopy(const ViewerProjectPackage &package,
    const ViewerCapture *packageCapture, const ViewerCapture &local)
{
    // The package capture's space wins over the local one. If the wanted space is not in the
    // package, the first space is used, so the caller must have made sure that there is one. The
    // result refers into the package.
    const std::optional<QString> &wanted = packageCapture && packageCapture->capture.spaceId
        ? packageCapture->capture.spaceId
        : local.capture.spaceId;
    for (const KorvaneSpace &space : package.spaces) {
        if (wanted && space.id == *wanted) {
            return space;
        }
    }
    return package.spaces.first();
}

QString assetExtension(const QString &mediaType)
{
    if (mediaType == u"image/png") {
        return QStringLiteral("png");
    }
    if (mediaType == u"image/webp") {
        return QStringLiteral("webp");
    }
    return QStringLiteral("jpg");
}

ViewerCapture recoveredCopy(const ViewerDraftCapture &draft, const ViewerCapture *packageCapture,
    const ViewerProjectPackage &package, const QString &copyId)
{
    const ViewerCapture &local = draft.current;
    const KorvaneSpace &space = spaceForCopy(package, packageCapture, local);
    // The document names its capture in two places, its own id and photo links that point back at
    // it, and both must follow the new id.
    const MeasurementDocument document =
        local.capture.document.remapPhotoLinkTargets({ { local.capture.id, copyId } })
            .copyWith({ .captureId = copyId });
    QString photoName = local.capture.displayPhotoName();
    // A capture marked new keeps its plain name, even when its id was taken and it gets a
    // recovered one.
    if (!draft.isNewCapture) {
        photoName += QStringLiteral(" · Obnovljeno");
    }
    Json record = local.capture.toJson();
    record["id"] = jsonString(copyId);
    record["projectId"] = jsonString(package.project.id);
    record["folderId"] = jsonString(space.folderId);
    record["spaceId"] = jsonString(space.id);
    record["roomName"] = jsonString(space.name);
    // The record still holds the local floor level here, so without a level from the package it
    // has to be overwritten with null.
    record["floorLevelId"] = packageCapture && packageCapture->capture.floorLevelId
        ? jsonString(*packageCapture->capture.floorLevelId)
        : Json(nullptr);
    record["photoName"] = jsonString(photoName);
    record["imageAssetName"] = jsonString(QStringLiteral("captures/") + copyId
        + QStringLiteral("/source.") + assetExtension(local.mediaType));
    record["document"] = document.toJson();
    return ViewerCapture{ KorvaneCapture::fromJson(record), local.sourcePath, local.mediaType,
        local.byteLength, local.sha256 };
}

// Points a kept capture's floor-plan link at the plan as it is now (perhaps a recovered
// copy), or drops it when no such floor plan is left.
ViewerCapture relinkFloorPlan(const ViewerCapture &capture, const MergedCaptures &merged,
    const QHash<QString, QString> &idMap)
{
    const KorvaneFloorPlanContext &link = *capture.capture.floorPlanContext;
    // An id without an entry in the map stands for itself, so a link to a plan that was not copied
    // is looked up unchanged.
    const QString planId = idMap.value(link.floorPlanCaptureId, link.floorPlanCaptureId);
    const ViewerCapture *plan = merged.find(planId);
    KorvaneCapture::Changes changes;
    if (plan && plan->capture.kind == KorvaneCaptureKind::floorPlan) {
        KorvaneFloorPlanContext moved = link;
        moved.floorPlanCaptureId = planId;
        changes.floorPlanContext = moved;
    } else {
        changes.clearFloorPlanContext = true;
    }
    ViewerCapture relinked = capture;
    relinked.capture = capture.capture.copyWith(changes);
    return relinked;
}

} // namespace

ViewerEditRecovery recoverViewerEdits(
    const QList<ViewerDraftCapture> &draftCaptures, const ViewerProjectPackage &package)
{
    MergedCaptures merged(package.captures);
    // What the package lacks of a photo (floor-plan link, sibling data) comes from the draft.
    for (const ViewerDraftCapture &draft : draftCaptures) {
        const ViewerCapture *packageCapture = merged.find(draft.current.capture.id);
        if (!draft.isNewCapture && packageCapture) {
            merged.put(preserveViewerCaptureMetadata(*packageCapture, draft.current));
        }
    }

    ViewerEditRecovery result;
    for (const ViewerDraftCapture &draft : draftCaptures) {
        const ViewerCapture &base = draft.base;
        const ViewerCapture &local = draft.current;
        const ViewerCapture *packageCapture = merged.find(local.capture.id);
        // For a new capture, equal base and current do not mean "no change": copies made below are
        // stored with both equal, yet the cloud still lacks them.
        if ((!draft.isNewCapture && sameContent(base, local))
            || (packageCapture && sameContent(*packageCapture, local))) {
            continue; // no local change, or the package already carries it
        }
        if (packageCapture && !draft.isNewCapture && sameContent(*packageCapture, base)) {
            // Nobody else changed the capture since the draft's base.
            const ViewerCapture packageVersion = *packageCapture;
            const ViewerCapture applied = applyLocalContent(packageVersion, local);
            // This overwrites the capture packageCapture points at, which is why the package's
            // version was copied out first; it becomes the entry's new base.
            merged.put(applied);
            result.draftCaptures.append(ViewerDraftCapture{ packageVersion, applied,
                draft.locallySavedDocument, draft.locallySavedPhotoSha256, false });
            continue;
        }
        // What gets here was changed on both sides, is gone from the package, or is new. With base
        // content 1 and local content 3, package content 1 was applied in place and 3 was skipped,
        // while 2 or no package capture leads to a copy, which needs a space.
        if (package.spaces.isEmpty()) {
            throw FormatException(noSpaceMessage());
        }
        // Only a new capture whose id is free keeps that id; the others get one derived from their
        // content.
        const QString copyId =
            !draft.isNewCapture || packageCapture ? recoveredCopyId(draft) : local.capture.id;
        const ViewerCapture copy = recoveredCopy(draft, packageCapture, package, copyId);
        // A hit means the same local change was recovered earlier, by this draft or one already in
        // the package. Equal content needs no second copy; other content under that id must not be
        // overwritten.
        if (const ViewerCapture *earlier = merged.find(copyId)) {
            if (!sameContent(*earlier, copy)) {
                throw FormatException(conflictingCopyMessage());
            }
            continue; // recovered before
        }
        merged.put(copy);
        // A new capture that kept its id is mapped to itself.
        result.idMap.insert(local.capture.id, copyId);
        result.draftCaptures.append(ViewerDraftCapture{ copy, copy,
            draft.locallySavedDocument.copyWith({ .captureId = copyId }),
            draft.locallySavedPhotoSha256, true });
    }

    // Runs after the loop because a photo may come before its plan in the draft, and the plan's
    // new id is not known until the plan's turn.
    for (ViewerDraftCapture &kept : result.draftCaptures) {
        if (!kept.current.capture.floorPlanContext) {
            continue;
        }
        const ViewerCapture relinked = relinkFloorPlan(kept.current, merged, result.idMap);
        merged.put(relinked);
        kept.current = relinked;
        // A new capture has no cloud version to differ from, so its base moves along; otherwise
        // the base keeps the package's link.
        if (kept.isNewCapture) {
            kept.base = relinked;
        }
    }
    result.captures = merged.captures();
    return result;
}

ViewerEditRecovery recoverFurtherViewerEdits(const ViewerEditRecovery &recovered,
    const QList<ViewerDraftCapture> &draftCaptures, const ViewerProjectPackage &package)
{
    ViewerProjectPackage installed = package;
    // The first result takes the place of the package's captures, so edits of the first draft
    // count as changes from the other side.
    installed.captures = recovered.captures;
    const ViewerEditRecovery further = recoverViewerEdits(draftCaptures, installed);

    ViewerEditRecovery result = recovered;
    result.captures = further.captures;
    for (const ViewerDraftCapture &change : further.draftCaptures) {
        // Entries are matched by the id after merging, so a copy made for the further draft does
        // not match the entry of the capture it was copied from.
        const auto earlier = std::find_if(result.draftCaptures.begin(), result.draftCaptures.end(),
            [&](const ViewerDraftCapture &kept) {
                return kept.current.capture.id == change.current.capture.id;
            });
        if (earlier == result.draftCaptures.end()) {
            result.draftCaptures.append(change); // its base is the package's capture
            continue;
        }
        // Applied over the first draft's version: the base stays the package's.
        earlier->current = change.current;
        earlier->locallySavedDocument = change.locallySavedDocument;
        earlier->locallySavedPhotoSha256 = change.locallySavedPhotoSha256;
        // A capture the first draft added has no package version to stay based on, so base and
        // current are kept equal.
        if (earlier->isNewCapture) {
            earlier->base = change.current;
        }
    }
    // When both drafts had the same capture copied, the further draft's id replaces the earlier
    // one in the map.
    result.idMap.insert(further.idMap);
    return result;
}

} // namespace korvane
