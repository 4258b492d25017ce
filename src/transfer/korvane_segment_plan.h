#pragma once

#include "base/json.h"

#include <QList>
#include <QString>

namespace korvane {

// One content-addressed piece of a package stored in segments: its place in the package,
// its size and digest, and the project-wide object that holds its bytes.
struct KorvaneCloudSegment
{
    qint64 offset = 0;
    qint64 byteLength = 0;
    QString sha256;
    QString path; // "<ownerId>/<projectId>/objects/<sha256>.bin"
    QString kind; // "zipMetadata", "photoBody" or "otherBody"; carried, not acted on

    // offset, byteLength, sha256, path, kind, in this order.
    Json toJson() const;

    bool operator==(const KorvaneCloudSegment &) const = default;
};

// What the revision row says the package must be; the manifest is checked against it.
struct KorvaneSegmentIdentity
{
    qint64 byteLength = 0;
    QString manifestPath;
    QString ownerId;
    QString projectId;
    QString sha256;
};

// A checked segment manifest ("korvane-cloud-segments-v2"): the package as a run of segments
// whose lengths add up to it. Only `decode` makes one, so every plan in hand is valid.
class KorvaneSegmentPlan
{
public:
    static constexpr int kMaxSegments = 4096;
    static constexpr qint64 kMaxSegmentBytes = 5242880; // 5 MiB
    static constexpr qint64 kMaxPackageBytes = 1073741824; // 1 GiB

    static QString format() { return QStringLiteral("korvane-cloud-segments-v2"); }

    // Checks a decoded manifest against the revision's identity, first failed rule first.
    // Throws FormatException with that rule's message.
    static KorvaneSegmentPlan decode(const Json &manifest, const KorvaneSegmentIdentity &expected);

    // Decodes the plan's own manifest again against its own identity; fails as `decode` would.
    void validate() const;

    // The manifest: format, schemaVersion, ownerId, projectId, revisionKey, byteLength,
    // sha256, segments, in this order.
    Json toJson() const;

    const QString &ownerId() const { return m_ownerId; }
    const QString &projectId() const { return m_projectId; }
    const QString &sha256() const { return m_sha256; }
    qint64 byteLength() const { return m_byteLength; }
    const QList<KorvaneCloudSegment> &segments() const { return m_segments; }
    // "<ownerId>/<projectId>/<sha256>/manifest.json".
    QString manifestPath() const;
    KorvaneSegmentIdentity identity() const;

    bool operator==(const KorvaneSegmentPlan &) const = default;

private:
    KorvaneSegmentPlan() = default;

    QString m_ownerId;
    QString m_projectId;
    QString m_sha256;
    qint64 m_byteLength = 0;
    QList<KorvaneCloudSegment> m_segments;
};

// Streams a file through SHA-256: its lower-case hexadecimal digest. Throws
// FileException(readFailed) when the file cannot be read to its end.
QString korvaneSegmentFileSha256(const QString &filePath);

} // namespace korvane
