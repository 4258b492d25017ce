#pragma once

#include "segments/package_segments.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane::server {

// Where a segmented revision's objects go and how it is committed, as its owner.
class SegmentedRevisionStore
{
public:
    virtual ~SegmentedRevisionStore() = default;
    // Stores the object unless one of that path exists; true when it was stored now.
    virtual bool storeOnce(const QString &path, const QByteArray &bytes) = 0;
    // Stores the object, replacing one of that path.
    virtual void store(const QString &path, const QByteArray &bytes) = 0;
    // Calls the procedure with the named parameters; its reply.
    virtual nlohmann::ordered_json call(
        const QString &procedure, const nlohmann::ordered_json &parameters) = 0;
};

struct SegmentedRevisionRequest
{
    QString packageFile;
    QString ownerId;
    QString projectId;
    QString projectName;
    QDateTime projectUpdatedAt;
    // The head the new revision replaces; none for a project's first revision.
    std::optional<QString> expectedRevisionKey;
    QString writerDeviceId; // "viewer-<uuid>"
};

struct WrittenSegmentedRevision
{
    nlohmann::ordered_json manifest;
    nlohmann::ordered_json revisionRow; // the procedure's reply
    int storedSegments = 0; // segment objects stored by this write
    int keptSegments = 0; // distinct segments that were already stored
};

// The manifest ("korvane-cloud-segments-v2") of a package cut into `segments`.
nlohmann::ordered_json segmentManifest(const QString &ownerId, const QString &projectId,
    const QString &sha256, std::int64_t byteLength, const std::vector<PackageSegment> &segments);

// Writes a package as a segmented revision: each distinct segment once at
// "<owner>/<project>/objects/<sha256>.bin" (kept when already there), the manifest at
// "<owner>/<project>/<package sha256>/manifest.json", then publishes the revision and head
// through publish_korvane_viewer_revision. Throws std::runtime_error on any failure.
WrittenSegmentedRevision writeSegmentedRevision(
    const SegmentedRevisionRequest &request, SegmentedRevisionStore &store);

} // namespace korvane::server
