/*
 * Builds a package in stages, each calling the one before: writeTo() writes the bytes of build(),
 * which zips entries(), which starts with the text of manifest(). Nothing is cached, so a change
 * to the public fields shows in the next call. The two edit hooks run at the end of their stage,
 * so they see finished data and have the last word on it.
 */
#include "support/package_fixture.h"

#include "base/sha256.h"
#include "model/measurement_document.h"
#include "model/package_manifest_writer.h"

#include <QFile>

namespace korvane::testing {

// The same seed and length give the same bytes, so a test can compute the expected photo again
// instead of keeping it.
std::string PackageFixture::photoBytes(int seed, qint64 length)
{
    // JPEG-like start so tools recognise it; the rest varies with the seed and position.
    std::string bytes(static_cast<size_t>(length), '\0');
    // Adding 1 keeps seed 0 from starting at state 0. The unsigned arithmetic wraps at 32 bits by
    // design.
    quint32 state = 2654435761u * static_cast<quint32>(seed + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // cycles.
        bytes[i] = static_cast<char>(state >> 24);
    }
    // A photo of 0 or 1 bytes gets no marker, and one of exactly 2 is FF D8 for every seed, so
    // distinct photos need more length.
    if (length >= 2) {
        bytes[0] = '\xFF';
        bytes[1] = '\xD8';
    }
    return bytes;
}

KorvaneCapture PackageFixture::makeCapture(const QString &id, const QString &projectId,
    const QString &folderId, const QString &spaceId, const QString &extension)
{
    const Instant created = Instant::fromMilliseconds(1735000000000, false);
    KorvaneCapture capture;
    capture.id = id;
    capture.projectId = projectId;
    capture.folderId = folderId;
    capture.spaceId = spaceId;
    capture.roomName = QStringLiteral("Kuhinja");
    capture.photoName = QStringLiteral("Photo ") + id;
    capture.kind = KorvaneCaptureKind::photo;
    capture.storedPurpose = KorvaneCapturePurpose::annotation;
    capture.imageAssetName =
        QStringLiteral("captures/") + id + QStringLiteral("/source.") + extension;
    capture.originalFileName = QStringLiteral("IMG_") + id + QStringLiteral(".") + extension;
    // The size is only what the record claims; photoBytes() makes no decodable picture of it.
    capture.imageWidth = 4032;
    capture.imageHeight = 3024;
    capture.document = MeasurementDocument::createEmpty(id, created);
    capture.createdAt = created;
    capture.updatedAt = created;
    return capture;
}

// A count of 0 still gives the project, its root folder and the space, as a base to fill by hand.
PackageFixture PackageFixture::sample(int captureCount, qint64 photoLength)
{
    const Instant created = Instant::fromMilliseconds(1735000000000, false);
    PackageFixture fixture;
    fixture.project.id = QStringLiteral("project-1");
    fixture.project.name = QStringLiteral("Stanovanje Novak");
    fixture.project.createdAt = created;
    fixture.project.updatedAt = created;

    KorvaneFolder root;
    root.id = QStringLiteral("folder-root");
    root.projectId = fixture.project.id;
    root.name = QStringLiteral("Projekt");
    root.isProjectRoot = true;
    root.createdAt = created;
    root.updatedAt = created;
    fixture.folders.append(root);

    KorvaneSpace space;
    space.id = QStringLiteral("space-1");
    space.projectId = fixture.project.id;
    space.folderId = root.id;
    space.name = QStringLiteral("Kuhinja");
    space.createdAt = created;
    space.updatedAt = created;
    fixture.spaces.append(space);

    for (int i = 0; i < captureCount; ++i) {
        FixtureCapture capture;
        capture.capture =
            makeCapture(QStringLiteral("capture-%1").arg(i), fixture.project.id, root.id, space.id);
        capture.capture.sortOrder = i;
        // The index is the seed, so photos differ between captures but stay the same from run to
        // run.
        capture.photo = photoBytes(i, photoLength);
        fixture.captures.push_back(std::move(capture));
    }
    return fixture;
}

Json PackageFixture::manifest() const
{
    QList<Json> entries;
    for (const FixtureCapture &capture : captures) {
        const QByteArray photo(capture.photo.data(), static_cast<qsizetype>(capture.photo.size()));
        // Length and hash come from the photo's current bytes, so replacing `photo` keeps the
        // manifest consistent; a mismatch has to be made in a hook.
        entries.append(package::captureManifestEntry(
            capture.capture, photo.size(), capture.mediaType, sha256Hex(photo)));
    }
    Json manifest = package::buildManifest(project, folders, spaces, entries, exportedAt);
    if (editManifest) {
        editManifest(manifest);
    }
    return manifest;
}

std::vector<ZipEntrySpec> PackageFixture::entries() const
{
    std::vector<ZipEntrySpec> entries;
    ZipEntrySpec manifestEntry;
    manifestEntry.name = "manifest.json";
    manifestEntry.data = writeJson(manifest(), JsonStyle::Indented);
    manifestEntry.method = manifestMethod;
    entries.push_back(std::move(manifestEntry));
    for (const FixtureCapture &capture : captures) {
        ZipEntrySpec photo;
        photo.name = capture.capture.imageAssetName.toStdString();
        photo.data = capture.photo;
        photo.method = photoMethod;
        entries.push_back(std::move(photo));
    }
    // Runs after the manifest is already text, so changing a photo entry here leaves the
    // manifest's length and hash as they were.
    if (editEntries) {
        editEntries(entries);
    }
    return entries;
}

std::string PackageFixture::build() const
{
    ZipBuilder builder;
    // entries() returns a fresh vector that lives until the loop ends, so its elements can be
    // moved out.
    for (ZipEntrySpec &entry : entries()) {
        builder.add(std::move(entry));
    }
    return builder.build();
}

QString PackageFixture::writeTo(const QString &path) const
{
    const std::string bytes = build();
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // The path comes back even if the file did not open, so callers look at the file itself.
    return path;
}

} // namespace korvane::testing
