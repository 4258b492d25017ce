/*
 * Publishes a package as a segmented revision: cuts it, stores each distinct segment, stores a
 * manifest that lists them, then calls the procedure that publishes the revision. The order
 * matters, because the manifest names the segments and the call names the manifest. An exception
 * on the way leaves the call unmade, and segments stored by then are found again by the next
 * attempt.
 */
#include "segments/segmented_revision_writer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>

#include <stdexcept>

namespace korvane::server {
namespace {

// The path depends on the content's hash, so equal bytes within one project share one object. The
// upload and the manifest both build their paths here and so agree.
QString segmentPath(const QString &ownerId, const QString &projectId, const QString &sha256)
{
    return ownerId + u'/' + projectId + QStringLiteral("/objects/") + sha256
        + QStringLiteral(".bin");
}

QString fileSha256(QFile &file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads to the end of the file, so whoever reads from it afterwards has to seek first.
    if (!file.seek(0) || !hash.addData(&file)) {
        throw std::runtime_error("the package cannot be read");
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

nlohmann::ordered_json segmentManifest(const QString &ownerId, const QString &projectId,
    const QString &sha256, std::int64_t byteLength, const std::vector<PackageSegment> &segments)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PackageSegment &segment : segments) {
        // Repeated segments are listed each time they occur, with their own offsets, because the
        // list describes the whole file in order.
        list.push_back({ { "offset", segment.offset }, { "byteLength", segment.byteLength },
            { "sha256", segment.sha256.toStdString() },
            { "path", segmentPath(ownerId, projectId, segment.sha256).toStdString() },
            { "kind", segment.kind.toStdString() } });
    }
    // The package's hash serves both as the revision key and as its checksum.
    return { { "format", "korvane-cloud-segments-v2" }, { "schemaVersion", 2 },
        { "ownerId", ownerId.toStdString() }, { "projectId", projectId.toStdString() },
        { "revisionKey", sha256.toStdString() }, { "byteLength", byteLength },
        { "sha256", sha256.toStdString() }, { "segments", std::move(list) } };
}

WrittenSegmentedRevision writeSegmentedRevision(
    const SegmentedRevisionRequest &request, SegmentedRevisionStore &store)
{
    const std::vector<PackageSegment> segments = cutPackage(request.packageFile);
    QFile file(request.packageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the package cannot be read");
    }
    const QString sha256 = fileSha256(file);
    const std::int64_t byteLength = file.size();

    WrittenSegmentedRevision written;
    // Hashes already handled in this run. With three segments of which two are equal, two are
    // uploaded, the manifest lists three, and the stored and kept counts add up to 2.
    QSet<QString> seen;
    for (const PackageSegment &segment : segments) {
        if (seen.contains(segment.sha256)) {
            continue;
        }
        seen.insert(segment.sha256);
        if (!file.seek(segment.offset)) {
            throw std::runtime_error("the package cannot be read");
        }
        const QByteArray bytes = file.read(segment.byteLength);
        // cutPackage read the file through a handle of its own, so the file may have become
        // shorter since then.
        if (bytes.size() != segment.byteLength) {
            throw std::runtime_error("the package changed while it was written");
        }
        // False means that the path was already taken, for instance by an earlier revision with
        // the same photo; the segment then counts as kept.
        if (store.storeOnce(
                segmentPath(request.ownerId, request.projectId, segment.sha256), bytes)) {
            ++written.storedSegments;
        } else {
            ++written.keptSegments;
        }
    }

    written.manifest =
        segmentManifest(request.ownerId, request.projectId, sha256, byteLength, segments);
    // The revision key is part of the path, so each package content has a manifest of its own.
    const QString manifestPath = request.ownerId + u'/' + request.projectId + u'/' + sha256
        + QStringLiteral("/manifest.json");
    store.store(manifestPath, QByteArray::fromStdString(written.manifest.dump()));

    // The expected key is the head the caller saw, or JSON null when the project had none. That
    // same choice sets the mutation kind: "viewer_project_create" without a head,
    // "viewer_photo_import" with one.
    nlohmann::ordered_json parameters = {
        { "p_project_id", request.projectId.toStdString() },
        { "p_project_name", request.projectName.toStdString() },
        { "p_storage_path", manifestPath.toStdString() },
        { "p_revision_key", sha256.toStdString() },
        { "p_byte_length", byteLength },
        { "p_sha256", sha256.toStdString() },
        { "p_project_updated_at",
            request.projectUpdatedAt.toUTC().toString(Qt::ISODateWithMs).toStdString() },
        { "p_expected_revision_key",
            request.expectedRevisionKey
                ? nlohmann::ordered_json(request.expectedRevisionKey->toStdString())
                : nlohmann::ordered_json(nullptr) },
        { "p_writer_device_id", request.writerDeviceId.toStdString() },
        { "p_mutation_kind",
            request.expectedRevisionKey ? "viewer_photo_import" : "viewer_project_create" },
    };
    written.revisionRow = store.call(QStringLiteral("publish_korvane_viewer_revision"), parameters);
    return written;
}

} // namespace korvane::server
