#pragma once

#include "../cloud/cloud_await.h"
#include "../cloud/cloud_client_machine.h"
#include "base/sha256.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "transfer/viewer_cloud_revision_download.h"

#include <QDir>
#include <QDirIterator>
#include <QUuid>

namespace korvane::testing {

// `await` with a longer limit, for large packages.
template <typename T>
T awaitLong(QFuture<T> future, int milliseconds = 120000)
{
    QDeadlineTimer limit(milliseconds);
    while (!future.isFinished() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return await(future);
}

// A signed-in machine against the real server with the revision download over its transport.
struct TransferMachine : ClientMachine
{
    std::unique_ptr<ViewerCloudService> service = start();
    ViewerCloudRevisionDownload downloads{ service->transport(),
        [this] { return service->defaultCacheDirectory(); } };
    QByteArray bearer;

    TransferMachine()
    {
        await(service->signIn(kEmail, kPassword));
        bearer = QByteArray::fromStdString(
            server.signIn(kEmail, kPassword)["access_token"].get<std::string>());
    }

    QString cacheRoot() const { return *environment().cacheRoot; }
    QString accountFolder() const { return QDir(cacheRoot()).filePath(userId); }

    // Stores an object as the signed-in user, replacing one of the same path.
    void storeObject(const QString &path, const QByteArray &bytes) const
    {
        const TestHttpReply reply = server.send("POST",
            QStringLiteral("/storage/v1/object/korvane-project-backups/") + path, bytes, bearer,
            { { "x-upsert", "true" }, { "content-type", "application/octet-stream" } });
        if (reply.status != 200) {
            throw std::runtime_error("the object was not stored: " + reply.body.toStdString());
        }
    }

    // A revision row of `bytes` stored as one object.
    ViewerCloudBackup revisionOf(
        const QByteArray &bytes, const QString &projectId = QStringLiteral("hisa")) const
    {
        ViewerCloudBackup revision;
        revision.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        revision.userId = userId;
        revision.projectId = projectId;
        revision.projectName = QStringLiteral("Hiša");
        revision.sha256 = sha256Hex(bytes);
        revision.revisionKey = revision.sha256;
        revision.byteLength = bytes.size();
        revision.storagePath =
            userId + u'/' + projectId + u'/' + revision.sha256 + QStringLiteral(".korvane");
        return revision;
    }

    // GET requests of storage objects whose path ends with `suffix`.
    int objectReads(const QString &suffix = QString()) const
    {
        int count = 0;
        for (const TestJson &entry : server.hook("GET", QStringLiteral("log"))) {
            count += entry["family"] == "storage" && entry["method"] == "GET"
                    && QString::fromStdString(entry["name"].get<std::string>()).endsWith(suffix)
                ? 1
                : 0;
        }
        return count;
    }

    int objectWrites() const
    {
        int count = 0;
        for (const TestJson &entry : server.hook("GET", QStringLiteral("log"))) {
            count += entry["family"] == "storage" && entry["method"] != "GET" ? 1 : 0;
        }
        return count;
    }

    // Files of the account's cache folder, temporary ones and part folders included.
    QStringList cacheEntries() const
    {
        QStringList entries;
        QDirIterator walk(accountFolder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            entries.append(QDir(accountFolder()).relativeFilePath(walk.next()));
        }
        return entries;
    }
};

// The fixture's photos are no real pictures: no preview is drawn of them, which is no failure.
class NoPreviewRenderer : public ViewerCloudPreviewRenderer
{
public:
    QFuture<std::optional<ViewerCloudGeneratedPreview>> renderPackage(
        const QString &, const QString &) override
    {
        return QtFuture::makeReadyFuture(std::optional<ViewerCloudGeneratedPreview>());
    }
};

} // namespace korvane::testing
