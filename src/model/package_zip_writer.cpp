#include "model/package_zip_writer.h"

#include "base/files.h"
#include "model/package_format.h"

#include <openssl/crypto.h>
#include <zip.h>

#include <QDateTime>
#include <QFile>

#include <memory>

namespace korvane::package {

namespace {

struct ZipArchiveCloser
{
    void operator()(zip_t *archive) const
    {
        if (archive) {
            zip_discard(archive);
        }
    }
};

[[noreturn]] void zipFailure(zip_t *archive, const QString &what)
{
    const char *detail = archive ? zip_strerror(archive) : "";
    throw FileException(
        FileFailure::writeFailed, what + QStringLiteral(": ") + QString::fromUtf8(detail));
}

} // namespace

void writePackageZip(const QString &path, const QByteArray &manifest,
    const QList<ZipFileEntry> &files, const Instant &writtenAt)
{
    // libzip names its temporary file with OpenSSL's random generator, which keeps state per
    // thread; release it here, since the pool thread lives on long after this write.
    struct ThreadStateRelease
    {
        ~ThreadStateRelease() { OPENSSL_thread_stop(); }
    } releaseOpenSslState;

    int error = 0;
    std::unique_ptr<zip_t, ZipArchiveCloser> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const QString detail = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        throw FileException(
            FileFailure::createFailed, QStringLiteral("Could not create %1: %2").arg(path, detail));
    }
    // Zip entries carry wall-clock fields that libzip fills from local time; shift the
    // moment so that those fields show the time of writing in UTC.
    const QDateTime utc =
        QDateTime::fromMSecsSinceEpoch(writtenAt.microsecondsSinceEpoch / 1000, Qt::UTC);
    const time_t modified =
        static_cast<time_t>(QDateTime(utc.date(), utc.time(), Qt::LocalTime).toSecsSinceEpoch());
    const auto addEntry = [&](const QString &name, zip_source_t *source) {
        if (!source) {
            zipFailure(archive.get(), QStringLiteral("Could not read the content of %1").arg(name));
        }
        const zip_int64_t index = zip_file_add(
            archive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            zipFailure(archive.get(), QStringLiteral("Could not add %1").arg(name));
        }
        if (zip_set_file_compression(
                archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6)
                != 0
            || zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), modified, 0)
                != 0) {
            zipFailure(archive.get(), QStringLiteral("Could not set up %1").arg(name));
        }
    };
    // The manifest buffer outlives the archive: libzip reads sources when it closes.
    addEntry(QString::fromLatin1(package::kManifestEntryName),
        zip_source_buffer(
            archive.get(), manifest.constData(), static_cast<zip_uint64_t>(manifest.size()), 0));
    for (const ZipFileEntry &file : files) {
        addEntry(file.name,
            zip_source_file(archive.get(), QFile::encodeName(file.sourcePath).constData(), 0, -1));
    }
    if (zip_close(archive.get()) != 0) {
        zipFailure(archive.get(), QStringLiteral("Could not write %1").arg(path));
    }
    archive.release(); // closed: nothing left to discard
}

} // namespace korvane::package
