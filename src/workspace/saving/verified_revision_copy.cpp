/*
 * Copies a finished revision next to its destination, proves the copy against the recorded length
 * and SHA-256, and then renames it into place. A guard object owns the temporary name throughout,
 * so each throw on the way deletes the copy, and only a completed rename lets it go. Nothing but
 * that rename touches the destination.
 */
#include "workspace/saving/verified_revision_copy.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/sha256.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace korvane {

namespace {

std::atomic<int> temporaryCounter{ 0 };

// Removes the temporary file unless the rename took it.
class TemporaryFile
{
public:
    explicit TemporaryFile(QString path)
        : m_path(std::move(path))
    {
    }
    ~TemporaryFile()
    {
        if (!m_released) {
            QFile::remove(m_path);
        }
    }
    const QString &path() const { return m_path; }
    void release() { m_released = true; }

private:
    QString m_path;
    bool m_released = false;
};

} // namespace

QString verifiedRevisionTemporaryPath(const QString &target)
{
    // The process id separates running programs and the counter separates calls within one, so
    // process 4120 saving plan.korvane first uses plan.korvane.4120-1.tmp. Staying in the target's
    // folder keeps the rename on one volume.
    return target
        + QStringLiteral(".%1-%2.tmp")
              .arg(QCoreApplication::applicationPid())
              .arg(++temporaryCounter);
}

void placeVerifiedRevision(const ViewerCloudRevisionArtifact &artifact, const QString &target)
{
    TemporaryFile temporary(verifiedRevisionTemporaryPath(target));
    // QFile::copy refuses to overwrite, so a leftover of the same name has to go first.
    QFile::remove(temporary.path());
    if (!QFile::copy(artifact.file, temporary.path())) {
        throw FileException(FileFailure::writeFailed,
            QStringLiteral("Revizije ni bilo mogoče kopirati v ") + target);
    }
    const qint64 length = QFileInfo(temporary.path()).size();
    const QString digest = sha256HexOfFile(temporary.path());
    // An empty digest counts as a mismatch even if the recorded one is empty too.
    if (length != artifact.byteLength || digest.isEmpty()
        || digest.compare(artifact.sha256, Qt::CaseInsensitive) != 0) {
        throw FormatException(
            QStringLiteral("Shranjena revizija ni prestala zaključnega SHA-256 preverjanja."));
    }
    // One rename replaces the target, also where a file already stands there.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporary.path().toStdU16String()),
        std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        throw FileException(FileFailure::writeFailed,
            QStringLiteral("Revizije ni bilo mogoče shraniti v ") + target);
    }
    temporary.release();
}

} // namespace korvane
