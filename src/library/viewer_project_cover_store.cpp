/*
 * Keeps project covers on disk as a picture named by its own hash and a metadata file that points
 * to it. save writes the picture, then the metadata, then deletes superseded pictures, so the
 * metadata does not name a picture before it is written. load follows the metadata to the picture
 * and checks both, turning to the backup metadata when the current one fails. The work runs as
 * jobs in one queue, and placeOf gives the same paths for the same pair of ids.
 */
#include "library/viewer_project_cover_store.h"

#include "base/files.h"
#include "base/json.h"
#include "base/sha256.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace korvane {

namespace {

QFuture<void> failedNow(std::exception_ptr failure)
{
    return QtFuture::makeExceptionalFuture(failure);
}

void checkId(const char *name, const QString &value)
{
    if (!isSafeViewerProjectCoverId(value)) {
        throw ViewerProjectCoverIdFailure(QString::fromLatin1(name), value);
    }
}

// "<target>.<process id>_<microseconds since the epoch>_<n>.tmp".
QString temporaryPathOf(const QString &target)
{
    // The counter keeps two names apart when one process asks twice within the same microsecond;
    // the process id does so between running processes.
    static std::atomic<quint64> counter{ 0 };
    return target + u'.' + QString::number(QCoreApplication::applicationPid()) + u'_'
        + QString::number(Instant::now().microsecondsSinceEpoch) + u'_' + QString::number(++counter)
        + QStringLiteral(".tmp");
}

// Returns nothing when the file cannot be opened or is over the limit. An empty file gives empty
// bytes, which the callers' later checks refuse.
std::optional<QByteArray> readBounded(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit) {
        return std::nullopt;
    }
    // Asking for one byte more than the limit shows a file that grew after the size test: with a
    // limit of 16384, a read of 16385 bytes is refused.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        return std::nullopt;
    }
    return bytes;
}

bool isProjectFile(const QString &name, const QString &stem)
{
    // The dash after the stem leaves out the metadata file, "<stem>.json", while ".tmp" takes in
    // picture writes that were cut short.
    return name.startsWith(stem + u'-')
        && (name.endsWith(QStringLiteral(".jpg")) || name.endsWith(QStringLiteral(".tmp")));
}

QStringList projectFiles(const QString &ownerFolder, const QString &stem)
{
    QStringList found;
    const QStringList names = QDir(ownerFolder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (isProjectFile(name, stem)) {
            found.append(name);
        }
    }
    return found;
}

// A text or an absent key; any other type is a failed check.
bool isTextOrAbsent(const Json &object, const char *key)
{
    return !object.contains(key) || object[key].is_string();
}

QString textOf(const Json &object, const char *key)
{
    return object.contains(key) ? qStringFromJson(object[key]) : QString();
}

} // namespace

// Where one project's cover lives.
struct ViewerProjectCoverStore::Place
{
    QString ownerId;
    QString projectId;
    QString ownerFolder;
    QString stem;
    QString metadataFile;

    QString imageName(const QString &sha256) const
    {
        return stem + u'-' + sha256 + QStringLiteral(".jpg");
    }
};

ViewerProjectCoverStore::ViewerProjectCoverStore(QString root)
    : m_root(std::move(root))
{
}

ViewerProjectCoverStore::~ViewerProjectCoverStore() = default;

ViewerProjectCoverStore::Place ViewerProjectCoverStore::placeOf(
    const QString &ownerId, const QString &projectId) const
{
    const QString ownerFolder = joinPath(m_root, sha256Hex(ownerId));
    // The U+0000 keeps the pair apart: without it "ab" with "c" and "a" with "bc" would hash
    // alike. Since the ids enter the path only as hashes, the place can be worked out before they
    // are checked, as load does.
    const QString stem = sha256Hex(ownerId + QChar(u'\0') + projectId);
    return { ownerId, projectId, ownerFolder, stem,
        joinPath(ownerFolder, stem + QStringLiteral(".json")) };
}

QFuture<ViewerProjectCover> ViewerProjectCoverStore::save(const QString &ownerId,
    const QString &projectId, const QString &captureId, const QByteArray &jpegBytes,
    std::optional<Instant> savedAt)
{
    // checkId throws, and the catch below turns that into a failed future, so a bad id does not
    // reach the caller as an exception.
    try {
        checkId("ownerId", ownerId);
        checkId("projectId", projectId);
        checkId("captureId", captureId);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<ViewerProjectCover>(std::current_exception());
    }
    // The job can run later, and jpegBytes may wrap memory that the caller changes or frees before
    // then.
    const QByteArray jpeg(jpegBytes.constData(), jpegBytes.size()); // our own copy
    if (!isValidViewerProjectCoverJpeg(jpeg)) {
        return QtFuture::makeExceptionalFuture<ViewerProjectCover>(
            std::make_exception_ptr(FormatException(QStringLiteral(
                "Project cover must be a valid 720 x 405 JPEG within the safe limit."))));
    }
    // The time is taken when save is called, so waiting in the queue does not shift it.
    const Instant saved = savedAt.value_or(Instant::now()).toUtc();
    return m_mutations.enqueue([place = placeOf(ownerId, projectId), captureId, jpeg, saved] {
        if (!QDir().mkpath(place.ownerFolder)) {
            throw FileException(FileFailure::createFailed,
                QStringLiteral("Could not create the folder %1.").arg(place.ownerFolder));
        }
        const QString sha256 = sha256Hex(jpeg);
        const QString imageName = place.imageName(sha256);
        const QString imageFile = joinPath(place.ownerFolder, imageName);
        if (QFileInfo::exists(imageFile)) {
            // The same picture again is left as it stands.
            const auto existing = readBounded(imageFile, kViewerProjectCoverMaximumBytes);
            // A file under this name whose bytes no longer give the hash in the name is written
            // anew, since load would refuse it.
            if (!existing || sha256Hex(*existing) != sha256
                || !isValidViewerProjectCoverJpeg(*existing)) {
                writeFileAtomically(imageFile, jpeg,
                    AtomicWriteOptions{ .temporaryPath = temporaryPathOf(imageFile),
                        .backup = AtomicBackup::setAside });
            }
        } else {
            writeFileAtomically(imageFile, jpeg,
                AtomicWriteOptions{
                    .temporaryPath = temporaryPathOf(imageFile), .onlyIfAbsent = true });
        }
        // load tests every one of these keys, so a change of a name or form here has to be matched
        // there, or saved covers would read as none.
        const Json metadata{ { "schemaVersion", 1 }, { "ownerId", jsonString(place.ownerId) },
            { "projectId", jsonString(place.projectId) }, { "captureId", jsonString(captureId) },
            { "jpegFile", jsonString(imageName) }, { "byteLength", jpeg.size() },
            { "sha256", jsonString(sha256) }, { "width", kViewerProjectCoverWidth },
            { "height", kViewerProjectCoverHeight },
            { "savedAt", jsonString(formatIso8601Utc(saved)) } };
        writeFileAtomically(place.metadataFile, writeJsonBytes(metadata) + '\n',
            AtomicWriteOptions{ .temporaryPath = temporaryPathOf(place.metadataFile),
                .backup = AtomicBackup::setAside });
        // Superseded pictures go; one that will not is only wasted room.
        for (const QString &name : projectFiles(place.ownerFolder, place.stem)) {
            if (name != imageName) {
                QFile::remove(joinPath(place.ownerFolder, name));
            }
        }
        return ViewerProjectCover{ captureId, QByteArray(jpeg.constData(), jpeg.size()), sha256 };
    });
}

QFuture<std::optional<ViewerProjectCover>> ViewerProjectCoverStore::load(
    const QString &ownerId, const QString &projectId)
{
    return m_mutations.enqueue([place = placeOf(
                                    ownerId, projectId)]() -> std::optional<ViewerProjectCover> {
        // These stand outside the try below, so a bad id is a failure and not an absent cover.
        checkId("ownerId", place.ownerId);
        checkId("projectId", place.projectId);
        // The first candidate to pass every check wins; a miss moves on to the backup, and after
        // that to none.
        for (const QString &candidate :
            { place.metadataFile, place.metadataFile + QStringLiteral(".bak") }) {
            try {
                const auto bytes = readBounded(candidate, kMaximumMetadataBytes);
                if (!bytes) {
                    continue;
                }
                const Json value = parseJson(*bytes);
                // Types are tested first, because the reads below take text and an integer for
                // granted; a byteLength of 1200.5 is refused here.
                if (!value.is_object() || !isTextOrAbsent(value, "captureId")
                    || !isTextOrAbsent(value, "jpegFile") || !isTextOrAbsent(value, "sha256")
                    || !isTextOrAbsent(value, "savedAt")
                    || (value.contains("byteLength") && !value["byteLength"].is_number_integer())) {
                    continue;
                }
                const QString captureId = textOf(value, "captureId");
                const QString sha256 = textOf(value, "sha256");
                const qint64 byteLength = value.value("byteLength", qint64(0));
                // Absent values fail too: a missing byteLength reads as 0, below the least of 1.
                // The owner and project must be those asked for, and jpegFile must equal the name
                // built from the hash, so the path below does not rest on free text from the
                // metadata.
                if (value.value("schemaVersion", Json()) != Json(1)
                    || value.value("ownerId", Json()) != jsonString(place.ownerId)
                    || value.value("projectId", Json()) != jsonString(place.projectId)
                    || !isSafeViewerProjectCoverId(captureId) || !isSha256Hex(sha256)
                    || byteLength < 1 || byteLength > kViewerProjectCoverMaximumBytes
                    || value.value("width", Json()) != Json(kViewerProjectCoverWidth)
                    || value.value("height", Json()) != Json(kViewerProjectCoverHeight)
                    || !parseIso8601(textOf(value, "savedAt"))
                    || textOf(value, "jpegFile") != place.imageName(sha256)) {
                    continue;
                }
                const QString imageFile = joinPath(place.ownerFolder, place.imageName(sha256));
                // A missing picture has size 0 here and cannot match, as byteLength is at least 1.
                // A picture of the wrong length is refused without being read.
                if (QFileInfo(imageFile).size() != byteLength) {
                    continue;
                }
                const auto jpeg = readBounded(imageFile, kViewerProjectCoverMaximumBytes);
                if (!jpeg || jpeg->size() != byteLength || sha256Hex(*jpeg) != sha256
                    || !isValidViewerProjectCoverJpeg(*jpeg)) {
                    continue;
                }
                return ViewerProjectCover{ captureId, *jpeg, sha256 };
            } catch (const std::exception &) {
                // Unreadable JSON ends up here and counts as one more failed candidate, so the
                // backup still gets its turn.
                continue;
            }
        }
        return std::nullopt;
    });
}

QFuture<void> ViewerProjectCoverStore::remove(const QString &ownerId, const QString &projectId)
{
    try {
        checkId("ownerId", ownerId);
        checkId("projectId", projectId);
    } catch (...) {
        return failedNow(std::current_exception());
    }
    return m_mutations.enqueue([place = placeOf(ownerId, projectId)] {
        if (!QFileInfo(place.ownerFolder).isDir()) {
            return;
        }
        // The metadata goes first: should a later deletion fail, load already finds no cover, and
        // a repeated remove can finish the rest.
        QStringList doomed{ place.metadataFile, place.metadataFile + QStringLiteral(".bak") };
        for (const QString &name : projectFiles(place.ownerFolder, place.stem)) {
            doomed.append(joinPath(place.ownerFolder, name));
        }
        for (const QString &path : doomed) {
            if (QFileInfo::exists(path) && !QFile::remove(path)) {
                throw FileException(
                    FileFailure::writeFailed, QStringLiteral("Could not delete %1.").arg(path));
            }
        }
        // An owner folder left empty goes; one that will not is no failure.
        QDir().rmdir(place.ownerFolder);
    });
}

} // namespace korvane
