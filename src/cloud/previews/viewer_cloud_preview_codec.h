#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// The contact sheet of one revision: a 720 × 405 baseline JPEG of up to four of its photos.
struct ViewerCloudGeneratedPreview
{
    QByteArray jpegBytes; // passes isValidPreviewJpeg
    int captureCount = 0; // every capture of the manifest (1 to 500), not the tiles shown

    bool operator==(const ViewerCloudGeneratedPreview &) const = default;
};

// Makes the contact sheet of a project package file on disk, on the calling thread. None when
// the package has no photo that can be shown (no captures, or only HEIC and HEIF photos).
// Throws FormatException with the codec's texts; file-system failures pass through. Everything
// it extracts goes to a private folder under `temporaryParent` (the system's temporary folder
// when empty) that never outlives the call.
std::optional<ViewerCloudGeneratedPreview> createPreviewFromPackage(const QString &packagePath,
    const QString &expectedProjectId, const QString &temporaryParent = QString());

// The same on a new background worker; failures arrive through the future.
QFuture<std::optional<ViewerCloudGeneratedPreview>> createViewerCloudPreviewFromPackage(
    const QString &expectedProjectId, const QString &packagePath);

// Whether bytes are an acceptable preview (or card-image) JPEG, on a new background worker.
// Callers never trust such a JPEG from disk or the network before this answers true.
QFuture<bool> validateViewerCloudPreviewJpeg(const QByteArray &jpegBytes);

// What makes a new revision's preview while it is published: the codec, or a fake in tests.
class ViewerCloudPreviewRenderer
{
public:
    virtual ~ViewerCloudPreviewRenderer() = default;
    // As createViewerCloudPreviewFromPackage.
    virtual QFuture<std::optional<ViewerCloudGeneratedPreview>> renderPackage(
        const QString &expectedProjectId, const QString &packagePath) = 0;
};

// The renderer that runs the codec.
class ViewerCloudPreviewCodecRenderer final : public ViewerCloudPreviewRenderer
{
public:
    QFuture<std::optional<ViewerCloudGeneratedPreview>> renderPackage(
        const QString &expectedProjectId, const QString &packagePath) override
    {
        return createViewerCloudPreviewFromPackage(expectedProjectId, packagePath);
    }
};

} // namespace korvane
