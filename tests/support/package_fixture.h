#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "model/korvane_capture.h"
#include "model/korvane_folder.h"
#include "model/korvane_project.h"
#include "model/korvane_space.h"
#include "support/zip_builder.h"

#include <QList>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace korvane::testing {

// One capture of a fixture package with the bytes of its photo.
struct FixtureCapture
{
    KorvaneCapture capture;
    std::string photo;
    QString mediaType = QStringLiteral("image/jpeg");
};

// Writes ".korvane" files from records, valid by default; the hooks break any rule of the
// format: edit the manifest before it is written, or the zip entries before they are built.
class PackageFixture
{
public:
    // Project "project-1" with a root folder, one space and `captureCount` photo captures
    // "capture-<i>" whose photos hold `photoBytes` bytes each (distinct for each capture).
    static PackageFixture sample(int captureCount = 1, qint64 photoBytes = 64);

    static KorvaneCapture makeCapture(const QString &id, const QString &projectId,
        const QString &folderId, const QString &spaceId,
        const QString &extension = QStringLiteral("jpg"));
    static std::string photoBytes(int seed, qint64 length);

    KorvaneProject project;
    QList<KorvaneFolder> folders;
    QList<KorvaneSpace> spaces;
    std::vector<FixtureCapture> captures;
    uint16_t photoMethod = 0; // 0 stored, 8 deflate
    uint16_t manifestMethod = 8;
    Instant exportedAt = Instant::fromMilliseconds(1735689600000); // 2025-01-01T00:00:00Z

    std::function<void(Json &manifest)> editManifest;
    std::function<void(std::vector<ZipEntrySpec> &entries)> editEntries;

    Json manifest() const;
    std::vector<ZipEntrySpec> entries() const;
    std::string build() const;
    // Writes the package and returns the path.
    QString writeTo(const QString &path) const;
};

} // namespace korvane::testing
