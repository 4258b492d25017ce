/*
 * Works out, in memory only, how two projects look after photos move between them. The selection
 * is first widened to everything linked to it, then the target's limits and identity clashes are
 * checked, and only then are folders, spaces and photos copied and rewritten for the target. Both
 * packages are read-only inputs; a refusal throws FormatException and leaves no partial plan. New
 * ids and media names come from hashes plus a counter, so the same packages and selection give the
 * same names each time.
 */
#include "transfer/viewer_capture_move_planner.h"

#include "base/failure.h"
#include "base/sha256.h"
#include "cloud/library/viewer_cloud_project.h"

#include <QHash>
#include <QSet>

namespace korvane {

namespace {

[[noreturn]] void refuseCaptureMove(const char16_t *message)
{
    throw FormatException(QString::fromUtf16(message));
}

// The first free id of "<prefix><digits>", then "<prefix><n>-<digits>" from n = 0 upwards.
QString firstFreeMoveId(
    const QString &prefix, const QString &digits, const std::function<bool(const QString &)> &taken)
{
    QString candidate = prefix + digits;
    for (qint64 counter = 0; taken(candidate); ++counter) {
        candidate = prefix + QString::number(counter) + u'-' + digits;
    }
    return candidate;
}

// Any type other than PNG and WebP gets "jpg", so an unknown media type is not an error here.
QString movedMediaExtension(const QString &mediaType)
{
    if (mediaType == u"image/png") {
        return QStringLiteral("png");
    }
    if (mediaType == u"image/webp") {
        return QStringLiteral("webp");
    }
    return QStringLiteral("jpg");
}

QSet<QString> folderIdsOf(const QList<KorvaneFolder> &folders)
{
    QSet<QString> ids;
    for (const KorvaneFolder &folder : folders) {
        ids.insert(folder.id);
    }
    return ids;
}

QSet<QString> spaceIdsOf(const QList<KorvaneSpace> &spaces)
{
    QSet<QString> ids;
    for (const KorvaneSpace &space : spaces) {
        ids.insert(space.id);
    }
    return ids;
}

// Builds a root for a target that has none. The id is derived from the target project's id, and
// only the target's own folders are searched for a clash.
KorvaneFolder newMoveRootFolder(const ViewerProjectPackage &target, const Instant &now)
{
    const QSet<QString> taken = folderIdsOf(target.folders);
    KorvaneFolder folder;
    folder.id = firstFreeMoveId(QStringLiteral("move-root-"), sha256Hex(target.project.id).left(24),
        [&](const QString &id) { return taken.contains(id); });
    folder.projectId = target.project.id;
    folder.name = target.project.name;
    folder.isProjectRoot = true;
    folder.sortOrder = 0;
    folder.kind = KorvaneFolderKind::standard;
    folder.createdAt = now;
    folder.updatedAt = now;
    return folder;
}

} // namespace

// An empty clock is replaced by the system's UTC time, so plan can call m_now without testing it.
ViewerCaptureMovePlanner::ViewerCaptureMovePlanner(Clock now)
    : m_now(now ? std::move(now) : Clock([] { return Instant::now().toUtc(); }))
{
}

// Returns the selection without repeats, followed by every photo reachable through markers,
// however many links away.
QStringList ViewerCaptureMovePlanner::connectedCaptureIds(
    const QStringList &selection, const ViewerProjectPackage &source) const
{
    QSet<QString> captureIds;
    for (const ViewerCapture &capture : source.captures) {
        captureIds.insert(capture.capture.id);
    }
    if (selection.isEmpty()) {
        refuseCaptureMove(u"Izberi fotografije iz odprtega projekta.");
    }
    for (const QString &id : selection) {
        if (!captureIds.contains(id)) {
            refuseCaptureMove(u"Izberi fotografije iz odprtega projekta.");
        }
    }

    // Every link of the package is checked, also those far from the selection.
    QHash<QString, QStringList> links;
    for (const ViewerCapture &capture : source.captures) {
        for (const SketchMarker &marker : capture.capture.document.markers) {
            if (!marker.targetCaptureId) {
                continue;
            }
            const QString &linked = *marker.targetCaptureId;
            if (!captureIds.contains(linked)) {
                refuseCaptureMove(u"Projekt ima neveljavno povezavo fotografij.");
            }
            // Links are stored both ways, so choosing the photo a marker points at also brings the
            // photo that carries the marker.
            links[capture.capture.id].append(linked);
            links[linked].append(capture.capture.id);
        }
    }

    QStringList result;
    QSet<QString> seen;
    for (const QString &id : selection) {
        if (!seen.contains(id)) {
            seen.insert(id);
            result.append(id);
        }
    }
    // The result list is also the work queue: its size is read again on each pass, and an index
    // stays valid when append reallocates. With markers A to B and B to C, selecting C gives C,
    // then B, then A. The seen set stops cycles and self-links.
    for (qsizetype index = 0; index < result.size(); ++index) {
        const QStringList neighbours = links.value(result.at(index));
        for (const QString &linked : neighbours) {
            if (!seen.contains(linked)) {
                seen.insert(linked);
                result.append(linked);
            }
        }
    }
    return result;
}

ViewerCaptureMovePlan ViewerCaptureMovePlanner::plan(const QStringList &selection,
    const ViewerProjectPackage &source, const ViewerProjectPackage &target,
    const std::optional<QString> &targetFolderId) const
{
    if (target.project.id == source.project.id || target.project.isArchived
        || target.project.isInbox || ViewerCloudProject::isInboxProjectName(target.project.name)) {
        refuseCaptureMove(u"Izberi drug aktiven projekt.");
    }
    QList<KorvaneFolder> roots;
    const KorvaneFolder *chosenFolder = nullptr;
    // Notes the roots and the chosen folder in one pass. The pointer refers into target.folders,
    // which is not modified, so it stays valid after the folder list is copied below.
    for (const KorvaneFolder &folder : target.folders) {
        if (folder.isProjectRoot) {
            roots.append(folder);
        }
        if (targetFolderId && folder.id == *targetFolderId && !chosenFolder) {
            chosenFolder = &folder;
        }
    }
    if (targetFolderId && !chosenFolder) {
        refuseCaptureMove(u"Ciljna mapa ne pripada izbranemu projektu.");
    }
    // Several roots are refused even when a folder was chosen; having none is allowed and handled
    // further down.
    if (roots.size() > 1) {
        refuseCaptureMove(u"Ciljni projekt nima veljavne korenske mape.");
    }

    const QStringList movedIds = connectedCaptureIds(selection, source);
    const QSet<QString> moved(movedIds.cbegin(), movedIds.cend());
    // Linked photos count too, so selecting a single photo can exceed the limit.
    if (movedIds.size() + target.captures.size() > kMaxTargetCaptures) {
        refuseCaptureMove(u"Ciljni projekt je dosegel omejitev 500 fotografij.");
    }
    for (const ViewerCapture &capture : target.captures) {
        if (moved.contains(capture.capture.id)) {
            refuseCaptureMove(u"Fotografija s to identiteto že obstaja v ciljnem projektu.");
        }
    }

    // A space moves whole when no staying photo uses it; otherwise it is split.
    QSet<QString> movedSpaces;
    // A space in both sets is split. Photos without a space enter neither set, and a space no
    // photo uses therefore stays with the source.
    QSet<QString> keptSpaces;
    for (const ViewerCapture &capture : source.captures) {
        if (capture.capture.spaceId) {
            (moved.contains(capture.capture.id) ? movedSpaces : keptSpaces)
                .insert(*capture.capture.spaceId);
        }
    }
    const QSet<QString> sourceSpaceIds = spaceIdsOf(source.spaces);
    const QSet<QString> targetSpaceIds = spaceIdsOf(target.spaces);
    // Refuses a photo whose space the source lacks, and a whole space whose id the target already
    // has, since it would keep that id. A split space gets a new id, so the second test does not
    // concern it.
    for (const QString &spaceId : movedSpaces) {
        const bool whole = !keptSpaces.contains(spaceId);
        if (!sourceSpaceIds.contains(spaceId) || (whole && targetSpaceIds.contains(spaceId))) {
            refuseCaptureMove(u"Prostorov fotografij ni mogoče varno premakniti.");
        }
    }

    // The clock is read once, so all records changed by this plan carry the same time.
    const Instant now = m_now().toUtc();

    QList<KorvaneFolder> targetFolders = target.folders;
    QString destinationId;
    if (chosenFolder) {
        destinationId = chosenFolder->id;
    } else if (roots.size() == 1) {
        destinationId = roots.constFirst().id;
    } else {
        // The folder limit matters only here, the one branch that adds a folder.
        if (target.folders.size() >= kMaxTargetFolders) {
            refuseCaptureMove(u"Ciljni projekt je dosegel omejitev map.");
        }
        targetFolders.append(newMoveRootFolder(target, now));
        destinationId = targetFolders.constLast().id;
    }

    QList<KorvaneSpace> movedSpaceRecords;
    QHash<QString, QString> splitSpaceIds; // old id -> the target's new id
    // Starts with the ids of both projects and grows with each new one, so a split space clashes
    // neither with existing spaces nor with another split.
    QSet<QString> takenSpaceIds = sourceSpaceIds + targetSpaceIds;
    for (const KorvaneSpace &space : source.spaces) {
        if (!movedSpaces.contains(space.id)) {
            continue;
        }
        KorvaneSpace copy = space;
        copy.projectId = target.project.id;
        copy.folderId = destinationId;
        copy.updatedAt = now;
        if (keptSpaces.contains(space.id)) {
            // Hashing both package hashes along with the ids ties the new id to these exact
            // package contents; a changed package leads to different digits.
            const QString digits = sha256Hex(QStringList{ source.project.id, source.sha256,
                                                 target.project.id, target.sha256, space.id }
                                                 .join(u'/'))
                                       .left(24);
            copy.id = firstFreeMoveId(QStringLiteral("move-space-"), digits,
                [&](const QString &id) { return takenSpaceIds.contains(id); });
            // The original stays in the source with its cloudSpaceId, so the split copy must not
            // carry the same one. A space that moves whole keeps it.
            copy.cloudSpaceId.reset();
            takenSpaceIds.insert(copy.id);
            splitSpaceIds.insert(space.id, copy.id);
        }
        movedSpaceRecords.append(copy);
    }
    if (target.spaces.size() + movedSpaceRecords.size() > kMaxTargetSpaces) {
        refuseCaptureMove(u"Ciljni projekt je dosegel omejitev prostorov.");
    }

    QSet<QString> mediaNames;
    for (const ViewerCapture &capture : target.captures) {
        mediaNames.insert(capture.capture.imageAssetName);
    }
    QList<ViewerCapture> movedCaptures;
    QList<ViewerCapture> stayingCaptures;
    for (const ViewerCapture &capture : source.captures) {
        if (!moved.contains(capture.capture.id)) {
            stayingCaptures.append(capture);
            continue;
        }
        ViewerCapture copy = capture;
        KorvaneCapture &record = copy.capture;
        // A photo is renamed only on a clash, for example to "media/moved-0-", sixteen hash digits
        // and ".png"; if that is taken, the number becomes 1.
        if (mediaNames.contains(record.imageAssetName)) {
            const QString suffix = u'-' + sha256Hex(record.id).left(16) + u'.'
                + movedMediaExtension(capture.mediaType);
            QString name;
            for (qint64 counter = 0;; ++counter) {
                name = QStringLiteral("media/moved-") + QString::number(counter) + suffix;
                if (!mediaNames.contains(name)) {
                    break;
                }
            }
            record.imageAssetName = name;
        }
        // Recorded for unrenamed photos as well, so two moved photos that share a name cannot both
        // keep it.
        mediaNames.insert(record.imageAssetName);
        record.projectId = target.project.id;
        record.folderId = destinationId;
        // Only photos of a split space need a new space id; those of a whole space still point at
        // the right record.
        if (record.spaceId && splitSpaceIds.contains(*record.spaceId)) {
            record.spaceId = splitSpaceIds.value(*record.spaceId);
        }
        record.floorLevelId.reset();
        record.updatedAt = now;
        movedCaptures.append(copy);
    }

    ViewerCaptureMovePlan result;
    result.movedCaptureIds = movedIds;
    result.sourceStructure.folders = source.folders;
    // A split space stays here unchanged while its copy goes to the target; only spaces that moved
    // whole are left out.
    for (const KorvaneSpace &space : source.spaces) {
        if (!movedSpaces.contains(space.id) || keptSpaces.contains(space.id)) {
            result.sourceStructure.spaces.append(space);
        }
    }
    result.sourceStructure.captures = stayingCaptures;
    result.sourceStructure.focusId = source.project.id;
    result.targetStructure.folders = targetFolders;
    result.targetStructure.spaces = target.spaces + movedSpaceRecords;
    result.targetStructure.captures = target.captures + movedCaptures;
    // The list cannot be empty, because an empty selection was refused and each moved id belongs
    // to a source photo. Its order is that of the source package, so the focused photo may differ
    // from the first id in movedCaptureIds.
    result.targetStructure.focusId = movedCaptures.constFirst().capture.id;
    return result;
}

} // namespace korvane
