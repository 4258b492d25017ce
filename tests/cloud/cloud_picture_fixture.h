#pragma once

#include "base/failure.h"
#include "base/sha256.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "cloud_library_fixture.h"
#include "fake_bounded_http_get.h"

#include <QDir>
#include <QFile>

namespace korvane::testing {

// The text of the failure `run` throws, or "(no failure)".
inline QString failureTextOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return u"(no failure)"_qs;
}

// A stand-in JPEG test: bytes that start like a JPEG pass.
inline QFuture<bool> fakeJpegCheck(const QByteArray &bytes)
{
    return QtFuture::makeReadyFuture(bytes.startsWith("\xFF\xD8"));
}

inline QByteArray fakeJpeg(const char *content)
{
    return QByteArray("\xFF\xD8") + content;
}

// Makes the same contact sheet from any package and counts the packages it was given.
class FakePreviewRenderer : public ViewerCloudPreviewRenderer
{
public:
    QByteArray jpeg = fakeJpeg("made from the package");
    int rendered = 0;

    QFuture<std::optional<ViewerCloudGeneratedPreview>> renderPackage(
        const QString &, const QString &) override
    {
        ++rendered;
        return QtFuture::makeReadyFuture(std::optional(ViewerCloudGeneratedPreview{ jpeg, 7 }));
    }
};

// The library fixture with an object store behind signed links for any of the owner's paths.
struct CloudPictureFixture : CloudLibraryFixture
{
    std::shared_ptr<FakeObjectStore> store = std::make_shared<FakeObjectStore>();

    CloudPictureFixture()
    {
        transport->setStorageHttpClientFactory(
            [store = store] { return std::make_unique<FakeBoundedHttpGet>(store); });
    }

    // Signing works for `path`; the store answers `bytes` there.
    void putObject(const QString &path, const QByteArray &bytes)
    {
        http->routes.insert(u"POST /storage/v1/object/sign/korvane-project-backups/"_qs + path,
            [path](const BackendHttpRequest &) {
                return jsonReply(200,
                    Json{ { "signedURL", (u"https://storage.test/o/"_qs + path).toStdString() } });
            });
        store->put(u"/o/"_qs + path, bytes);
    }
    int downloads(const QString &path) const { return store->count(u"/o/"_qs + path); }

    // A revision of the owner whose package would be `package`.
    static ViewerCloudBackup revisionOf(const QByteArray &package, int n = 1)
    {
        const Json row =
            backupRow(revisionId(n), u"p1"_qs, u"Hiša"_qs, 'a', u"2026-03-01T10:00:00Z"_qs);
        ViewerCloudBackup revision = ViewerCloudBackup::fromJson(row, kOwnerId);
        revision.sha256 = sha256Hex(package);
        revision.revisionKey = revision.sha256;
        revision.byteLength = package.size();
        revision.storagePath = kOwnerId + u"/p1/"_qs + revision.sha256 + u".korvane"_qs;
        return revision;
    }

    static ViewerCloudPreviewMetadata publishedPreviewOf(
        const ViewerCloudBackup &revision, const QByteArray &jpeg)
    {
        ViewerCloudPreviewMetadata preview;
        preview.backupId = revision.id;
        preview.userId = revision.userId;
        preview.projectId = revision.projectId;
        preview.revisionKey = revision.revisionKey;
        preview.sha256 = sha256Hex(jpeg);
        preview.byteLength = jpeg.size();
        preview.storagePath = revision.userId + u'/' + revision.projectId + u'/'
            + revision.revisionKey + u"/preview-v1-"_qs + preview.sha256 + u".jpg"_qs;
        preview.captureCount = 4;
        return preview;
    }

    void writeFile(const QString &file, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    }
    static QByteArray readFile(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
};

} // namespace korvane::testing
