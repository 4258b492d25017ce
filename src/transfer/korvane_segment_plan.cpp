/*
 * Reads and writes the manifest that describes a package as a sequence of segments. Decoding first
 * checks the expected identity itself, then the manifest's header against it, and then each
 * segment in order, with a running total and the lengths seen so far. A plan is returned only when
 * the segments cover the package exactly; otherwise a FormatException is thrown. Validation reuses
 * the same path by encoding the plan and decoding it again.
 */
#include "transfer/korvane_segment_plan.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/sha256.h"
#include "cloud/library/cloud_row_reading_p.h"

#include <QHash>

#include <optional>

namespace korvane {

namespace {

constexpr int kSegmentSchemaVersion = 2;
constexpr int kMaxSegmentIdLength = 100;

[[noreturn]] void refuseSegmentPlan(const char *message)
{
    throw FormatException(QString::fromUtf8(message));
}

[[noreturn]] void refuseSegmentIdentity()
{
    refuseSegmentPlan("Invalid or foreign segmented package identity.");
}

[[noreturn]] void refuseSegmentBoundary()
{
    refuseSegmentPlan("Invalid segmented package boundary, path or checksum.");
}

// Owner and project ids become folder names of the bucket: no dot folders.
bool isSegmentFolderId(const QString &id)
{
    return isSafeCloudId(id, kMaxSegmentIdLength) && id != u"." && id != u"..";
}

// The path depends on the owner, the project and the segment's digest but not on its position, so
// segments with equal content in one project share one object.
QString segmentObjectPath(const KorvaneSegmentIdentity &identity, const QString &segmentSha)
{
    return identity.ownerId + u'/' + identity.projectId + QStringLiteral("/objects/") + segmentSha
        + QStringLiteral(".bin");
}

QString segmentManifestPathOf(const QString &ownerId, const QString &projectId, const QString &sha)
{
    return ownerId + u'/' + projectId + u'/' + sha + QStringLiteral("/manifest.json");
}

// Checks the caller's own expectation before it is used to judge a manifest. The manifest path
// must be exactly the one derived from the ids and the digest, so it cannot point into another
// project's folder.
void checkSegmentIdentity(const KorvaneSegmentIdentity &expected)
{
    if (!isSegmentFolderId(expected.ownerId) || !isSegmentFolderId(expected.projectId)
        || !isSha256Hex(expected.sha256) || expected.byteLength < 1
        || expected.byteLength > KorvaneSegmentPlan::kMaxPackageBytes
        || expected.manifestPath
            != segmentManifestPathOf(expected.ownerId, expected.projectId, expected.sha256)) {
        refuseSegmentIdentity();
    }
}

void checkManifestHeader(const Json &manifest, const KorvaneSegmentIdentity &expected)
{
    // A member that reads as none compares unequal to the expected value and is refused like a
    // wrong one. The package digest has to appear twice, as revisionKey and as sha256.
    if (!manifest.is_object() || rowTextOrNone(manifest, "format") != KorvaneSegmentPlan::format()
        || exactInt(memberOrNull(manifest, "schemaVersion")) != kSegmentSchemaVersion
        || rowTextOrNone(manifest, "ownerId") != expected.ownerId
        || rowTextOrNone(manifest, "projectId") != expected.projectId
        || rowTextOrNone(manifest, "revisionKey") != expected.sha256
        || rowTextOrNone(manifest, "sha256") != expected.sha256
        || exactInt(memberOrNull(manifest, "byteLength")) != expected.byteLength
        || !memberOrNull(manifest, "segments").is_array()) {
        refuseSegmentIdentity();
    }
}

bool isSegmentKind(const QString &kind)
{
    // The comparison is exact, including upper and lower case.
    return kind == u"zipMetadata" || kind == u"photoBody" || kind == u"otherBody";
}

// One descriptor at `runningTotal`; `lengths` holds the length of every digest seen so far.
KorvaneCloudSegment readSegmentDescriptor(const Json &element, qint64 runningTotal,
    const QHash<QString, qint64> &lengths, const KorvaneSegmentIdentity &expected)
{
    if (!element.is_object()) {
        refuseSegmentPlan("Invalid segment descriptor.");
    }
    const std::optional<qint64> offset = exactInt(memberOrNull(element, "offset"));
    const std::optional<qint64> byteLength = exactInt(memberOrNull(element, "byteLength"));
    const std::optional<QString> sha256 = rowTextOrNone(element, "sha256");
    const std::optional<QString> path = rowTextOrNone(element, "path");
    const std::optional<QString> kind = rowTextOrNone(element, "kind");
    // Offsets must follow on without gap or overlap: after segments of 100 and 50 bytes the next
    // offset is 150. A repeated digest must keep its length; one not seen before falls back to its
    // own length and passes. The last test compares with what is left, so in a package of 170
    // bytes the next segment may have at most 20, and no sum can overflow. The presence tests
    // stand before the dereferences they protect.
    if (offset != runningTotal || !byteLength || *byteLength < 1
        || *byteLength > KorvaneSegmentPlan::kMaxSegmentBytes || !sha256 || !isSha256Hex(*sha256)
        || path != segmentObjectPath(expected, *sha256) || !kind || !isSegmentKind(*kind)
        || lengths.value(*sha256, *byteLength) != *byteLength
        || *byteLength > expected.byteLength - runningTotal) {
        refuseSegmentBoundary();
    }
    return { *offset, *byteLength, *sha256, *path, *kind };
}

} // namespace

// The keys must stay those that readSegmentDescriptor() reads, since validate() decodes this
// output again.
Json KorvaneCloudSegment::toJson() const
{
    return Json{ { "offset", offset }, { "byteLength", byteLength },
        { "sha256", jsonString(sha256) }, { "path", jsonString(path) },
        { "kind", jsonString(kind) } };
}

KorvaneSegmentPlan KorvaneSegmentPlan::decode(
    const Json &manifest, const KorvaneSegmentIdentity &expected)
{
    // The order matters: the header check compares with an identity already found valid, and it
    // establishes that `segments` is an array before that member is read below.
    checkSegmentIdentity(expected);
    checkManifestHeader(manifest, expected);
    const Json &elements = manifest.at("segments");
    if (elements.empty() || elements.size() > std::size_t(kMaxSegments)) {
        refuseSegmentPlan("Segment count exceeds its limit.");
    }
    KorvaneSegmentPlan plan;
    plan.m_segments.reserve(qsizetype(elements.size()));
    QHash<QString, qint64> lengths;
    qint64 runningTotal = 0;
    for (const Json &element : elements) {
        KorvaneCloudSegment segment =
            readSegmentDescriptor(element, runningTotal, lengths, expected);
        // Recorded only after the descriptor passed, so a later segment with the same digest is
        // held to this length.
        lengths.insert(segment.sha256, segment.byteLength);
        runningTotal += segment.byteLength;
        plan.m_segments.append(std::move(segment));
    }
    // No segment can run past the end, so what remains to catch here is a shortfall, such as
    // segments of 100 and 50 bytes for a package of 170.
    if (runningTotal != expected.byteLength) {
        refuseSegmentPlan("Segment lengths do not reconstruct the package.");
    }
    plan.m_ownerId = expected.ownerId;
    plan.m_projectId = expected.projectId;
    plan.m_sha256 = expected.sha256;
    plan.m_byteLength = expected.byteLength;
    return plan;
}

void KorvaneSegmentPlan::validate() const
{
    // The decoded plan is dropped; only the exception matters. Header and identity come from the
    // same fields, so this tests the limits on ids, digest and sizes and the rules for the
    // segments.
    decode(toJson(), identity());
}

Json KorvaneSegmentPlan::toJson() const
{
    Json segments = Json::array();
    for (const KorvaneCloudSegment &segment : m_segments) {
        segments.push_back(segment.toJson());
    }
    // The digest is written under both names because the header check asks for both.
    return Json{ { "format", jsonString(format()) }, { "schemaVersion", kSegmentSchemaVersion },
        { "ownerId", jsonString(m_ownerId) }, { "projectId", jsonString(m_projectId) },
        { "revisionKey", jsonString(m_sha256) }, { "byteLength", m_byteLength },
        { "sha256", jsonString(m_sha256) }, { "segments", std::move(segments) } };
}

QString KorvaneSegmentPlan::manifestPath() const
{
    return segmentManifestPathOf(m_ownerId, m_projectId, m_sha256);
}

KorvaneSegmentIdentity KorvaneSegmentPlan::identity() const
{
    // The values are matched to the struct's fields by position, so their order must follow its
    // declaration.
    return { m_byteLength, manifestPath(), m_ownerId, m_projectId, m_sha256 };
}

QString korvaneSegmentFileSha256(const QString &filePath)
{
    // An empty digest can only mean a failed read, since even a file of no bytes has a SHA-256 of
    // 64 hex digits. It becomes an exception here so that it cannot be taken for a checksum.
    const QString digest = sha256HexOfFile(filePath);
    if (digest.isEmpty()) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Segment file could not be read: %1").arg(filePath));
    }
    return digest;
}

} // namespace korvane
