/*
 * Fetches an installer into the update folder and hands out its path only when its size and
 * SHA-256 match the release. The body goes to a ".part" file, which gets the target name by a
 * rename after the check, so an unfinished download does not bear that name. The transfer, a hash
 * in the background and the final move are chained as futures and share one PartialDownload, kept
 * alive by the lambdas that capture it. A target that already matches ends the call without a
 * request.
 */
#include "shell/update/viewer_update_service.h"

#include "base/async.h"
#include "base/files.h"
#include "base/sha256.h"
#include "base/shared_future.h"
#include "shell/update/update_http_get.h"
#include "shell/update/viewer_update_failure.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The partial file of one download: written as the body arrives, removed on any failure.
struct PartialDownload
{
    // Kept apart from the file object, which gets its name only once a good head has arrived;
    // discard() can then remove by path at any stage.
    QString path;
    QFile file;
    qint64 received = 0;

    void discard()
    {
        // Closed first, because Windows does not delete a file that is still open.
        file.close();
        QFile::remove(path);
    }
};

ViewerUpdateException downloadFailure(ViewerUpdateFailureKind kind, const QString &message)
{
    return ViewerUpdateException(kind, message);
}

} // namespace

// False means a missing or different file, while an exception means that a file of the right
// length could not be read. The length is compared first, so a wrong size costs no hashing.
bool ViewerUpdateService::matchesRelease(const QString &path, const ViewerUpdate &update)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() != update.length) {
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed,
            u"The installer %1 cannot be read: %2"_s.arg(path, file.errorString()));
    }
    // Reading in blocks of 1,048,576 bytes keeps memory use level whatever the installer's size.
    constexpr qint64 kReadBlock = 1 << 20;
    Sha256 hash;
    QByteArray block(kReadBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), kReadBlock);
        // An error must not pass for the end of the file, or the hash of a part would be compared.
        if (read < 0) {
            throw FileException(FileFailure::readFailed,
                u"The installer %1 cannot be read: %2"_s.arg(path, file.errorString()));
        }
        if (read == 0) {
            break;
        }
        hash.addData(block.constData(), read);
    }
    // Only the computed digest is put in upper case, so update.sha256 must already be upper case
    // to match.
    return hash.hexResult().toUpper() == update.sha256;
}

QFuture<QString> ViewerUpdateService::downloadAndVerify(
    const ViewerUpdate &update, ProgressCallback onProgress)
{
    try {
        // Both tests come before the folder is prepared or a request is made. The channels are
        // compared in upper case, so "Beta" equals "BETA".
        if (!isTrustedInstallerUrl(update.installerUrl)
            || update.channel.toUpper() != m_options.origin.channel.toUpper()) {
            throw downloadFailure(
                ViewerUpdateFailureKind::download, u"Posodobitev nima dovoljenega izvora."_s);
        }
        const QString folder = m_options.updateFolder();
        m_options.prepareUpdateFolder(folder);
        const QString target = joinPath(folder, update.installerUrl.fileName());
        const auto report = [onProgress](qint64 received, qint64 total) {
            if (onProgress) {
                onProgress({ received, total });
            }
        };
        if (matchesRelease(target, update)) {
            report(update.length, update.length);
            return QtFuture::makeReadyFuture(target);
        }
        auto partial = std::make_shared<PartialDownload>();
        partial->path = target + u".part"_s;
        // Downloads are not resumed: what an earlier run left behind is dropped and the body
        // starts from zero.
        QFile::remove(partial->path);

        UpdateHttpGet get;
        get.address = update.installerUrl;
        get.accept = "application/octet-stream";
        get.tls = m_options.tls;
        get.headTimeout = m_options.networkTimeout;
        // No overall limit is set, so a slow download may go on as long as its chunks keep
        // arriving in time.
        get.chunkTimeout = m_options.downloadChunkTimeout;
        const auto onHead = [partial, update](const UpdateHttpHead &head) {
            // The status is checked before the length, since an error page usually has another
            // size and would hide the real cause. The file is opened last, so a refused answer
            // leaves nothing on disk.
            if (head.status != 200) {
                throw downloadFailure(ViewerUpdateFailureKind::http,
                    u"Strežnik je vrnil "_s + QString::number(head.status) + u'.');
            }
            if (head.contentLength && *head.contentLength != update.length) {
                throw downloadFailure(ViewerUpdateFailureKind::download,
                    u"Velikost posodobitve se ne ujema z manifestom."_s);
            }
            partial->file.setFileName(partial->path);
            if (!partial->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                throw FileException(FileFailure::writeFailed, partial->file.errorString());
            }
        };
        const auto onChunk = [partial, update, report](const QByteArray &chunk) {
            // Counted before writing, so excess never reaches the disk: with 1000 bytes expected
            // and 900 received, a chunk of 200 makes 1100 and fails unwritten.
            partial->received += chunk.size();
            if (partial->received > update.length) {
                throw downloadFailure(ViewerUpdateFailureKind::download,
                    u"Posodobitev presega pričakovano velikost."_s);
            }
            if (partial->file.write(chunk) != chunk.size()) {
                throw FileException(FileFailure::writeFailed, partial->file.errorString());
            }
            report(partial->received, update.length);
        };
        const QString failure = u"Prenesena posodobitev ni prestala varnostnega preverjanja."_s;
        QFuture<bool> hashed = continueOn(this, runUpdateHttpGet(get, onHead, onChunk),
            [partial, update, failure](QFuture<void> downloaded) {
                finishedResult(downloaded); // rethrows the download's failure
                // Flushing brings out write errors that buffering had held back, and closing lets
                // the hash read the complete file by its path. The count catches a short body, say
                // 950 of 1000 bytes, when the head stated no length.
                const bool flushed = partial->file.flush();
                partial->file.close();
                if (!flushed || partial->received != update.length) {
                    throw downloadFailure(ViewerUpdateFailureKind::download, failure);
                }
                // Hashing a large installer takes a while: off the UI thread.
                return runInBackground(
                    [path = partial->path, update] { return matchesRelease(path, update); });
            });
        return continueOn(this, hashed, [partial, target, failure](QFuture<bool> matched) {
            try {
                // Failures of the transfer and of the hash surface here as well, so the catch
                // below is the one place that removes the partial file for all three stages.
                if (!finishedResult(matched)) {
                    throw downloadFailure(ViewerUpdateFailureKind::download, failure);
                }
                // QFile::rename does not overwrite, so an old file under the target name has to go
                // first.
                QFile::remove(target);
                if (!QFile::rename(partial->path, target)) {
                    throw FileException(FileFailure::writeFailed,
                        u"The installer could not be moved to %1."_s.arg(target));
                }
                return target;
            } catch (...) {
                partial->discard();
                throw;
            }
        });
    } catch (...) {
        // Failures before the transfer starts also arrive through the future, so the caller has
        // one way to handle errors.
        return failedFuture<QString>(std::current_exception());
    }
}

} // namespace korvane
